// From one keystroke in an input of 10,000 units up to the text limit to the
// highlighted protected text in the output pane: the pane's edit mapping, the session, the protector on the worker and
// both panes' update. The 240 ms typing pause is left out by a scheduler that runs
// delayed calls on the next turn of the event loop.
#include "BenchTexts.h"

#include "app/session/Session.h"
#include "app/window/MainWindow.h"
#include "app/window/TextPane.h"
#include "app/window/Workspace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace hushmark {
namespace {

class NextTurnScheduler final : public Scheduler {
public:
    void after(std::chrono::milliseconds, QObject* context, std::function<void()> fn) override
    {
        QTimer::singleShot(0, context, std::move(fn));
    }
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_keystroke_latency";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A session whose settings and user defaults live in a temporary folder, with the
// next-turn scheduler.
struct BenchSession {
    QTemporaryDir home;
    Session session{std::filesystem::path(home.filePath(QStringLiteral("Glossary.json")).toStdString()), services(home)};

    static SessionServices services(const QTemporaryDir& home)
    {
        SessionServices services;
        services.scheduler = std::make_shared<NextTurnScheduler>();
        services.userDefaultsFile = home.filePath(QStringLiteral("defaults.ini"));
        return services;
    }
};

void press(QWidget* target, Qt::Key key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// rulesOnly: glossary rules alone, so the widgets' share of the time shows with many
// highlights; otherwise the default preferences with every detector on. The input holds
// state.range(0) units; at the text limit the first key deletes, so the text never
// grows past the limit (where it would not be scanned).
void keystrokeToHighlightedOutput(benchmark::State& state, bool rulesOnly)
{
    const auto units = size_t(state.range(0));
    application();
    BenchSession bench;
    Session& session = bench.session;
    if (rulesOnly) {
        Preferences preferences;
        GlossaryRule rule;
        rule.id = Uuid::random();
        rule.aliases = {u"Anna Schneider", u"Northwind Traders GmbH", u"Contoso", u"Sarah Miller", u"Berlin"};
        rule.mode = ReplacementMode::tag;
        rule.replacement = u"Contact";
        preferences.rules = {rule};
        session.setPreferences(preferences);
    }
    MainWindow window(session);
    window.show();
    TextPane* input = window.workspace()->inputPane();
    TextPane* output = window.workspace()->outputPane();

    auto shown = [&] {
        const auto& result = session.result();
        return !session.busy() && result && output->text() == QString::fromStdU16String(result->text) &&
               input->drawnHighlights().size() == result->sourceRanges.size();
    };
    auto waitShown = [&] {
        while (!shown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();  // the repaint
    };

    session.setSource(QString::fromStdU16String(bench::mixedText(units)));
    waitShown();
    input->setFocus();
    input->moveCursor(QTextCursor::End);
    size_t matches = session.result()->findings.size();
    bool add = units < size_t(Session::textLimit);
    for (auto _ : state) {
        if (add) press(input, Qt::Key_X, QStringLiteral("x"));
        else press(input, Qt::Key_Backspace, QString());
        add = !add;
        waitShown();
    }
    state.counters["matches"] = double(matches);
    state.counters["units"] = double(units);
}
void BM_KeystrokeToHighlightedOutput(benchmark::State& state)
{
    keystrokeToHighlightedOutput(state, false);
}
void BM_KeystrokeToHighlightedOutputRulesOnly(benchmark::State& state)
{
    keystrokeToHighlightedOutput(state, true);
}
// A 150,000-character blob without break opportunities (hex, as in a pasted key dump)
// put into the input: from the new text to both panes laid out and painted. Each
// round alternates between two blobs so every round lays a new text out.
void BM_BlobToBothPanes(benchmark::State& state)
{
    application();
    BenchSession bench;
    Session& session = bench.session;
    MainWindow window(session);
    window.show();
    TextPane* input = window.workspace()->inputPane();
    TextPane* output = window.workspace()->outputPane();
    QString blobs[2];
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < Session::textLimit; ++i) blobs[b] += QChar(u"0123456789abcdef"[(i * 7919 + b) % 16]);
    int round = 0;
    for (auto _ : state) {
        const QString& blob = blobs[round++ % 2];
        session.setSource(blob);
        while (session.busy() || input->text() != blob || !session.result() ||
               output->text() != QString::fromStdU16String(session.result()->text))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        input->repaint();
        output->repaint();
    }
    state.counters["units"] = double(Session::textLimit);
}

// A short text, a long one, and one at the limit, where the typed key must not pass it.
void textLengths(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000)->Arg(140'000)->Arg(Session::textLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(BM_KeystrokeToHighlightedOutput)->Apply(textLengths);
BENCHMARK(BM_KeystrokeToHighlightedOutputRulesOnly)->Apply(textLengths);
BENCHMARK(BM_BlobToBothPanes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
} // namespace hushmark
