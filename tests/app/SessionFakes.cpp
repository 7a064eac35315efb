/*
 * Produces predictable protections and drives a real session through its states without real
 * delays. The harness builds the session over shared fakes, hands it input, advances the manual
 * scheduler past the pause and then processes events until the worker's result shows. A wait that
 * runs out ends the whole test program through qFatal.
 */
#include "SessionFakes.h"

#include <QDir>
#include <QFile>

namespace hushmark::testing {

// Repeatedly takes the nearest match and copies the text before it unchanged. "Dear Anna" gives
// "Dear [PERSON_1]" with range {5, 10}, source range {5, 4} and a count of 1.
Protection fakeProtection(std::u16string_view text)
{
    struct Pattern {
        std::u16string_view value, token, category;
        bool restorable;
    };
    static const Pattern patterns[] = {{u"Anna", u"[PERSON_1]", u"person", true},
                                       {u"sk-live-42", u"[SECRET]", u"secret", false}};
    Protection p;
    size_t at = 0;
    while (at < text.size()) {
        const Pattern* found = nullptr;
        size_t where = std::u16string_view::npos;
        for (const Pattern& pattern : patterns) {
            const size_t w = text.find(pattern.value, at);
            // npos is the largest size_t, so a pattern that does not occur can never win.
            if (w < where) {
                where = w;
                found = &pattern;
            }
        }
        if (found == nullptr) break;
        p.text.append(text.substr(at, where - at));
        // The start is read after the gap is appended and before the token is, which makes it an
        // offset into the protected text.
        p.ranges.push_back({static_cast<int32_t>(p.text.size()), static_cast<int32_t>(found->token.size())});
        p.sourceRanges.push_back({static_cast<int32_t>(where), static_cast<int32_t>(found->value.size())});
        p.text.append(found->token);
        p.findings.push_back({std::u16string(found->category), u"High", u"Pattern"});
        // A repeated value keeps its single mapping entry, though findings and count still grow.
        // Secrets get no entry, so their tokens cannot be restored.
        if (found->restorable) p.mapping.emplace(found->token, found->value);
        ++p.count;
        at = where + found->value.size();
    }
    p.text.append(text.substr(std::min(at, text.size())));
    return p;
}

SessionHarness::SessionHarness() = default;

SessionHarness::~SessionHarness()
{
    stop();
}

void SessionHarness::stop()
{
    // Opened first, so that no job is left waiting at the gate while the session is destroyed.
    // Calling stop() again does no harm, and the destructor does so after a fixture's teardown.
    probe->gate.open();
    session_.reset();
}

std::filesystem::path SessionHarness::settingsFile() const
{
    return std::filesystem::path(QFile::encodeName(dir.path()).toStdString()) / "Quarn" / "Glossary.json";
}

void SessionHarness::write(const QString& name, const QByteArray& bytes) const
{
    const QString file = path(name);
    // Lets a name contain subfolders that do not exist yet.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a fixture");
    out.write(bytes);
}

SessionServices SessionHarness::services()
{
    SessionServices services;
    services.clock = clock;
    services.clipboard = clipboard;
    services.dialogs = dialogs;
    services.scheduler = scheduler;
    services.userDefaultsFile = defaultsFile();
    // Read when the session is built, so realProtector must be set before start().
    if (!realProtector) services.makeProtector = probe->factory();
    services.readDocument = readDocument;
    services.unloadModel = unloadModel;
    return services;
}

Session& SessionHarness::start()
{
    // A second call invalidates references to the earlier session.
    session_ = std::make_unique<Session>(settingsFile(), services());
    return *session_;
}

void SessionHarness::settle()
{
    scheduler->advance(Session::scanDelay);
    // A closed gate keeps the session busy, so open it before settling.
    if (!waitUntil([this] { return !session_->busy(); })) qFatal("the scan never finished");
}

void SessionHarness::protect(const QString& text)
{
    session_->setSource(text);
    settle();
}

void SessionHarness::restoreReply(const QString& reply)
{
    session_->setRestoring(true);
    session_->setReply(reply);
    scheduler->advance(Session::restoreDelay);
    // Completion is recognised by non-empty text, so the reply must restore to something.
    if (!waitUntil([this] { return !session_->restored().isEmpty(); })) qFatal("the restoration never finished");
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

} // namespace hushmark::testing
