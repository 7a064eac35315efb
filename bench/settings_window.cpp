// The settings window with a large glossary (500 rules of 20 aliases each): opening the
// window on its Glossary tab, switching back to that tab, opening the rule editor and
// validating the edited rule as the user types (each keystroke revalidates the draft).
#include "app/session/Session.h"
#include "app/settings/GlossaryDraft.h"
#include "app/settings/SettingsWindow.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hushmark;

namespace {

std::vector<GlossaryRule> largeGlossary()
{
    std::vector<GlossaryRule> rules;
    for (int r = 0; r < 500; ++r) {
        GlossaryRule rule;
        rule.id = Uuid::random();
        for (int a = 0; a < 20; ++a)
            rule.aliases.push_back(u"Client " + QString::number(r).toStdU16String() + u" Alias " + QString::number(a).toStdU16String());
        rule.mode = r % 3 == 0 ? ReplacementMode::tag : ReplacementMode::code;
        rule.replacement = u"CODE" + QString::number(r).toStdU16String();
        rules.push_back(std::move(rule));
    }
    return rules;
}

// A session over a settings file in a temporary folder, holding the large glossary.
struct LargeSession {
    LargeSession()
    {
        SessionServices services;
        services.userDefaultsFile = dir.filePath(QStringLiteral("defaults.ini"));
        session = std::make_unique<Session>(std::filesystem::path(dir.filePath(QStringLiteral("Glossary.json")).toStdString()), services);
        Preferences preferences = session->preferences();
        preferences.rules = largeGlossary();
        session->setPreferences(preferences);
    }
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
};

void settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Building the window and drawing it with the Glossary tab in front.
void BM_OpenOnGlossaryTab(benchmark::State& state)
{
    LargeSession large;
    {
        // Fonts, styles and icons load once per process, not per window.
        SettingsWindow warm(*large.session);
        warm.show();
        settle();
        benchmark::DoNotOptimize(warm.grab());
    }
    for (auto _ : state) {
        SettingsWindow window(*large.session);
        window.show();
        settle();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_OpenOnGlossaryTab)->Unit(benchmark::kMillisecond)->UseRealTime();

// From another tab back to the Glossary tab, which selects the first rule again.
void BM_SwitchToGlossaryTab(benchmark::State& state)
{
    LargeSession large;
    SettingsWindow window(*large.session);
    window.show();
    settle();
    for (auto _ : state) {
        window.tabs()->setCurrentIndex(SettingsWindow::detection);
        settle();
        window.tabs()->setCurrentIndex(SettingsWindow::glossary);
        settle();
        benchmark::DoNotOptimize(window.tabs()->currentWidget()->grab());
    }
}
BENCHMARK(BM_SwitchToGlossaryTab)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the editor on a rule: the other rules' aliases indexed once.
void BM_IndexOtherAliases(benchmark::State& state)
{
    const std::vector<GlossaryRule> rules = largeGlossary();
    const GlossaryDraft draft(&rules[250]);
    for (auto _ : state) benchmark::DoNotOptimize(draft.otherAliases(rules));
}
BENCHMARK(BM_IndexOtherAliases)->Unit(benchmark::kMillisecond);

// One keystroke in the editor of a 21-alias rule: the whole draft checked again.
void BM_ValidateEditedRule(benchmark::State& state)
{
    const std::vector<GlossaryRule> rules = largeGlossary();
    GlossaryDraft draft(&rules[250]);
    draft.aliasText += u"\nNew alias";
    const GlossaryDraft::OtherAliases others = draft.otherAliases(rules);
    for (auto _ : state) benchmark::DoNotOptimize(draft.validationIssue(others));
}
BENCHMARK(BM_ValidateEditedRule)->Unit(benchmark::kMillisecond);

} // namespace

// The widgets need one application for the whole run, ended before the process exits.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
