// hm_screenshots OUTDIR [--dark]
// Renders the main window in its typical states (protect and restore mode, side by
// side and stacked, a match under inspection) and every tab of the settings window
// (with the rule editor, the format editor, long rule names, a full format list and a
// failed model download),
// and saves each as a PNG, so a change to the layout can be looked at. Runs against a
// settings file in a temporary folder with a few glossary rules, so the sample letter
// shows highlights whatever detectors exist.
// Ends with the batch export sheet: empty, with a folder chosen, and after an export.
// --dark draws everything with a dark desktop palette; the scale comes from
// QT_SCALE_FACTOR, the screen from the platform (tools/screenshots.sh runs each).
#include "app/HushmarkApp.h"
#include "app/batch/BatchSheet.h"
#include "app/session/Session.h"
#include "app/settings/CustomFormats.h"
#include "app/settings/GlossaryEditor.h"
#include "app/settings/GlossaryTab.h"
#include "app/settings/SettingsWindow.h"
#include "app/style/AppStyle.h"
#include "app/style/Palette.h"
#include "app/window/MainWindow.h"
#include "app/window/TextPane.h"
#include "app/window/Workspace.h"
#include "app/window/WorkspaceDecisions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QDeadlineTimer>
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace hushmark;

namespace {

bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Let the coalesced state change and the repaint through.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return true;
}

GlossaryRule rule(std::vector<std::u16string> aliases, ReplacementMode mode, std::u16string replacement)
{
    GlossaryRule r;
    r.id = Uuid::random();
    r.aliases = std::move(aliases);
    r.mode = mode;
    r.replacement = std::move(replacement);
    return r;
}

// Every tab of the settings window, then the editors and the crowded cases.
int settingsShots(HushmarkApp& hushmark, const QDir& out)
{
    Session& session = hushmark.session();
    int failures = 0;
    Preferences preferences = session.preferences();
    preferences.rules.push_back(rule({u"Internationale Gesellschaft für Zusammenarbeit und Entwicklungsförderung mbH",
                                      u"IGZE"},
                                     ReplacementMode::tag, u"Partner Organisation"));
    preferences.formats = {{CustomFormat::Kind::prefix, Category::identifier, u"CASE-"},
                           {CustomFormat::Kind::field, Category::identifier, u"Staff ID"},
                           {CustomFormat::Kind::prefix, Category::secret, u"demo_key_"}};
    preferences.allowlist = {u"Fictionex Support", u"Help Desk"};
    session.setPreferences(preferences);

    hushmark.showSettings();
    SettingsWindow* settings = hushmark.settings();
    waitFor([&] { return settings->isVisible(); });
    auto shot = [&](QWidget* widget, const char* name) {
        waitFor([] { return true; });
        const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!widget->grab().save(file)) ++failures;
        std::printf("%s\n", qPrintable(file));
    };
    const char* names[] = {"settings-glossary", "settings-detection", "settings-secrets", "settings-allowlist",
                           "settings-models", "settings-general", "settings-about"};
    for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
        settings->tabs()->setCurrentIndex(tab);
        shot(settings, names[tab]);
    }

    settings->tabs()->setCurrentIndex(SettingsWindow::glossary);
    auto* glossary = settings->findChild<GlossaryTab*>();
    glossary->select(session.preferences().rules.back().id);
    shot(settings, "settings-glossary-long-name");
    glossary->startDraft(nullptr);
    glossary->editor()->aliasEditor()->setPlainText(QStringLiteral("Fictionex, FNX"));
    glossary->editor()->replacementField()->setText(QStringLiteral("Client"));
    glossary->editor()->setMode(ReplacementMode::tag);
    shot(settings, "settings-glossary-editor-issue");
    glossary->cancelDraft();

    settings->tabs()->setCurrentIndex(SettingsWindow::detection);
    preferences = session.preferences();
    preferences.formats.clear();
    for (int i = 0; i < 64; ++i)
        preferences.formats.push_back({i % 3 ? CustomFormat::Kind::prefix : CustomFormat::Kind::field, Category::identifier,
                                       (i % 3 ? u"CASE" : u"Staff ID ") + QString::number(i).toStdU16String() + (i % 3 ? u"-" : u"")});
    session.setPreferences(preferences);
    auto* row = settings->findChild<CustomFormats*>(QStringLiteral("identifierFormats"));
    row->showEditor();
    waitFor([&] { return row->editor() && row->editor()->isVisible(); });
    row->editor()->input()->setText(QStringLiteral("ORDER-"));
    shot(row->editor(), "settings-formats-64");
    row->editor()->close();

    // The built-in catalog names no hub address: a download ends with its error at once.
    settings->tabs()->setCurrentIndex(SettingsWindow::models);
    if (auto* download = settings->findChild<QPushButton*>(QStringLiteral("download.windrose"))) download->click();
    waitFor([&] { return !session.downloads()->installing(); });
    shot(settings, "settings-models-error");
    settings->close();
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new AppStyle);  // as the application has it
    QApplication::setApplicationName(QStringLiteral("Hushmark"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: hm_screenshots OUTDIR [--dark]\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "--dark") == 0) QApplication::setPalette(Palette::darkDesktop());
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    SessionServices services;
    services.userDefaultsFile = home.filePath(QStringLiteral("defaults.ini"));
    HushmarkApp hushmark(std::filesystem::path(home.filePath(QStringLiteral("Glossary.json")).toStdString()), services);
    Session& session = hushmark.session();
    MainWindow& window = hushmark.window();

    window.show();
    waitFor([&] { return window.isVisible(); });
    int failures = 0;
    auto shot = [&](const char* name) {
        waitFor([] { return true; });
        const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!window.grab().save(file)) ++failures;
        std::printf("%s\n", qPrintable(file));
    };

    shot("empty");
    // Keyboard focus: Tab from the input to the output pane, and on to the footer.
    QApplication::setActiveWindow(&window);
    window.workspace()->inputPane()->setFocus(Qt::TabFocusReason);
    session.setSource(WorkspaceDecisions::sampleText());
    waitFor([&] { return !session.busy() && session.result().has_value(); });
    auto tab = [] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, &press);
        waitFor([] { return true; });
    };
    for (int i = 0; i < 20 && QApplication::focusWidget() != window.workspace()->outputPane(); ++i) tab();
    shot("focus-output-pane");
    tab();
    shot("focus-next-control");
    session.clear();
    window.workspace()->focusInput();
    // "Try example" with the default settings: whatever the built-in detectors find.
    session.setSource(WorkspaceDecisions::sampleText());
    if (!waitFor([&] { return !session.busy() && session.result().has_value(); })) ++failures;
    shot("example-default-settings");
    session.clear();

    Preferences preferences = session.preferences();
    preferences.rules = {
        rule({u"Fictionex Holdings", u"FNX"}, ReplacementMode::code, u"BLUE"),
        rule({u"Jana Keller", u"Jürgen Müller"}, ReplacementMode::tag, u"Person"),
        rule({u"jana.keller@example.com"}, ReplacementMode::tag, u"Email"),
        rule({u"+49 151 23456789"}, ReplacementMode::tag, u"Phone"),
        rule({u"RE-2024-0117"}, ReplacementMode::mask, u""),
    };
    session.setPreferences(preferences);
    session.setSource(WorkspaceDecisions::sampleText() +
                      QStringLiteral("\n\nP.S. The build token is ghp_R2d2C3po4Luke5Leia6Han7Solo8Chewie9Yod"));
    if (!waitFor([&] { return !session.busy() && session.result().has_value(); })) ++failures;
    session.setReviewing(1);
    shot("protect-side-by-side");
    session.setReviewing(std::nullopt);
    session.userDefaults()->setStacked(true);
    shot("protect-stacked");

    session.setRestoring(true);
    session.setReply(QStringLiteral("Thanks! I wrote to [PERSON_1] at [EMAIL_1] and asked BLUE about the invoice."));
    if (!waitFor([&] { return !session.restored().isEmpty(); })) ++failures;
    shot("restore-stacked");
    session.userDefaults()->setStacked(false);
    shot("restore-side-by-side");
    session.setRestoring(false);
    failures += settingsShots(hushmark, out);

    session.clear();
    window.exportAction()->trigger();
    BatchSheet* sheet = nullptr;
    if (!waitFor([&] { return (sheet = window.findChild<BatchSheet*>()) && sheet->isVisible(); })) return 1;
    auto sheetShot = [&](const char* name) {
        waitFor([] { return true; });
        const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!sheet->grab().save(file)) ++failures;
        std::printf("%s\n", qPrintable(file));
    };
    sheetShot("batch-empty");
    QDir(home.path()).mkpath(QStringLiteral("Letters/Archive"));
    QDir(home.path()).mkpath(QStringLiteral("Protected copies"));
    std::ofstream(home.filePath(QStringLiteral("Letters/offer.txt")).toStdString())
        << "Dear Jana Keller,\nplease write to jana.keller@example.com.\n";
    std::ofstream(home.filePath(QStringLiteral("Letters/notes.md")).toStdString()) << "# Notes\n\nNothing to hide.\n";
    std::ofstream(home.filePath(QStringLiteral("Letters/Archive/scan.pdf")).toStdString()) << "%PDF-1.4 damaged";
    sheet->batch().add({QUrl::fromLocalFile(home.filePath(QStringLiteral("Letters"))),
                        QUrl::fromLocalFile(home.filePath(QStringLiteral("Letters/offer.txt")))});
    sheet->batch().setDestination(QUrl::fromLocalFile(home.filePath(QStringLiteral("Protected copies"))));
    sheetShot("batch-sources");
    sheet->batch().run(session.makeProtector());
    if (!waitFor([&] { return !sheet->batch().running(); }, 60000)) ++failures;
    sheetShot("batch-finished");
    return failures == 0 ? 0 : 1;
}
