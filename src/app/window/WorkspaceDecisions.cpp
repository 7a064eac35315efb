/*
 * Turns facts gathered by the caller into the window's wording and choices. Nothing is kept
 * between calls; apart from the isDirectory callback that drop() consults, the arguments alone
 * settle each answer. status(), hint() and drop() return at the first condition that fits, so the
 * order of their tests is part of the behaviour.
 */
#include "app/window/WorkspaceDecisions.h"

#include "app/session/Utf16.h"

#include "core/documents/BatchExport.h"

#include <QFileInfo>

namespace hushmark::WorkspaceDecisions {

QString status(const StatusFacts& f)
{
    if (f.unavailable) return QStringLiteral("Glossary unavailable. Protection paused.");
    // Exactly 150,000 units pass and 150,001 get this sentence. The number in the text is typed by
    // hand and must follow textLimit.
    if (f.inputLength > BatchExport::textLimit)
        return QStringLiteral("Text exceeds 150,000 UTF-16 units. Split it into smaller sections.");
    if (f.sourceEmpty) return QStringLiteral("Open a file to review text. Use Export for formatted copies.");
    if (f.restoring) return QStringLiteral("Restored text may contain private information. Keep it local.");
    if (f.anyVisible)
        return QStringLiteral("You left some matches visible in this text. Check them before copying.");
    if (f.warnings.size() == 1) return qstringOf(f.warnings.front());
    if (f.warnings.size() >= 2)
        return QStringLiteral("Multiple code names are ambiguous. These will stay masked when restoring.");
    // Strict mode counts only while some category is on; otherwise the last sentence applies.
    if (f.strict && !f.enabledEmpty)
        return QStringLiteral("Strict mode can mask harmless text. Click a highlight to check it.");
    if (!f.enabledEmpty) return QStringLiteral("Click a highlight to review it. Select missed text to mask it.");
    return QStringLiteral("Automatic detection is off. Only glossary rules apply.");
}

QString paneTitle(bool input, bool restoring)
{
    if (input) return restoring ? QStringLiteral("AI response") : QStringLiteral("Original");
    return restoring ? QStringLiteral("Restored text") : QStringLiteral("Protected text");
}

QString hint(bool input, bool restoring, bool busy)
{
    if (restoring)
        return input ? QStringLiteral("Paste the response with its tags intact.")
                     : QStringLiteral("Original details will appear here.");
    if (input) return QStringLiteral("Paste or type text, or drop files, a folder or a rule file here.");
    return busy ? QStringLiteral("Checking locally…") : QStringLiteral("Review replacements here before copying.");
}

QString engineLine(const QString& detectorLabel)
{
    return QStringLiteral("On device  ·  ") + detectorLabel + QStringLiteral(" engine  ·  Clears after 15 min idle");
}

// With matches 0 and 1 decided out of 4 the result is 2. It is 0 when all are decided, but also
// when matchCount is 0, so the result alone does not prove that a match exists.
int reviewStart(std::optional<int> reviewing, const ReviewDecisions& decisions, int matchCount)
{
    if (reviewing) return *reviewing;
    for (int i = 0; i < matchCount; ++i)
        if (!decisions.contains(i)) return i;
    return 0;
}

DropOutcome drop(const QList<QUrl>& urls, bool reading, bool unavailable, bool restoring,
                 const std::function<bool(const QUrl&)>& isDirectory)
{
    if (reading || unavailable || urls.isEmpty()) return {};
    // One URL that is not a local file refuses the whole drop, even beside usable files.
    for (const QUrl& url : urls)
        if (!url.isLocalFile()) return {};
    if (urls.size() == 1) {
        const QUrl& url = urls.front();
        // A trailing slash already settles it, and isDirectory is then not called.
        const bool folder = url.path().endsWith(u'/') || isDirectory(url);
        if (!folder) {
            // Only the part after the last dot counts, in any case: "names.v2.HUSHMARK" is read
            // while restoring, "names.txt" is refused.
            if (restoring && QFileInfo(url.path()).suffix().toLower() != u"hushmark") return {};
            return {DropOutcome::Kind::read, {url}};
        }
    }
    return {DropOutcome::Kind::batch, urls};
}

std::optional<TextRange> maskRange(const QString& source, TextRange s)
{
    if (s.length < 1 || s.location < 0 || s.end() > source.size()) return std::nullopt;
    // Neither end may fall between the two halves of a surrogate pair.
    auto splits = [&](int32_t at) {
        // The bounds come first so that both at() calls stay inside the text. With a pair at units
        // 4 and 5, an end at 5 splits it, while 4 and 6 do not.
        return at > 0 && at < source.size() && source.at(at - 1).isHighSurrogate() && source.at(at).isLowSurrogate();
    };
    if (splits(s.location) || splits(s.end())) return std::nullopt;
    return s;
}

QString sampleText()
{
    return QStringLiteral(
        "Dear Jana Keller,\n"
        "\n"
        "Please contact FNX about invoice RE-2024-0117 at jana.keller@example.com or +49 151 23456789.\n"
        "\n"
        "Viele Grüße\n"
        "Jürgen Müller");
}

} // namespace hushmark::WorkspaceDecisions
