// The General tab, which the settings window draws itself: the workspace switches,
// strict mode, the selected-text command and the updates section.
#include "app/settings/SettingsWindow.h"

#include "app/session/Session.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace hushmark {

// Each switch is given three functions: one reads the current value, one writes a new one, and one
// connects a refresh to the matching change signal. The value itself stays in the user defaults or
// the session, so a change made elsewhere can reach the switch.
QWidget* SettingsWindow::buildGeneral()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("generalTab"));
    QVBoxLayout* column = SettingsForm::column(page);
    // A reference to the session itself, not to a local object, so the functions below can go on
    // using it after this method returns. The session has to outlive the page.
    Session& session = session_;
    UserDefaults* defaults = session_.userDefaults();

    // The page is the context of the connection, so Qt drops it when the page is destroyed and the
    // refresh is not called after that.
    QCheckBox* stacked = SettingsForm::boundSwitch(
        QStringLiteral("Stack text panes"), page, [defaults] { return defaults->stacked(); },
        [defaults](bool on) { defaults->setStacked(on); },
        [defaults, page](const std::function<void()>& refresh) { connect(defaults, &UserDefaults::stackedChanged, page, refresh); });
    QCheckBox* large = SettingsForm::boundSwitch(
        QStringLiteral("Larger text"), page, [defaults] { return defaults->largeText(); },
        [defaults](bool on) { defaults->setLargeText(on); },
        [defaults, page](const std::function<void()>& refresh) { connect(defaults, &UserDefaults::largeTextChanged, page, refresh); });
    column->addWidget(SettingsForm::section(QStringLiteral("Workspace"), {stacked, large}));

    // Strict mode lives in the session's preferences, not in the user defaults. Its refresh
    // therefore runs on any change of preferences, including one to a different setting.
    strict_ = SettingsForm::boundSwitch(
        QStringLiteral("Strict mode"), page, [&session] { return session.preferences().strict; },
        [&session](bool on) {
            // Changes one field of a copy, so the remaining preferences are written back as they
            // were.
            Preferences next = session.preferences();
            next.strict = on;
            session.setPreferences(next);
        },
        [&session, page](const std::function<void()>& refresh) {
            connect(&session, &Session::preferencesChanged, page, refresh);
        });
    strict_->setObjectName(QStringLiteral("strictMode"));
    column->addWidget(SettingsForm::section({}, {strict_},
                              QStringLiteral("Check for extra business details in text and file exports. Strict mode may mask harmless text.")));

    // The label is left on automatic text format, and the code element in the string is what makes
    // Qt show it as rich text.
    auto* command = new QLabel(QStringLiteral("Select text in any app and send it to <code>hushmark --protect-selection</code>, "
                                              "for example through a keyboard shortcut set in your desktop’s settings."));
    command->setWordWrap(true);
    column->addWidget(SettingsForm::section(QStringLiteral("Selected text"),
                              {command, SettingsStyle::secondary(QStringLiteral(
                                            "The command reads the text from standard input. "
                                            "Hushmark opens a review without modifying the original app."))}));

    // The "Updates" section goes here, below the selected-text hint.
    if (updateSection_)
        if (QWidget* updates = updateSection_()) column->addWidget(updates);
    // The stretch takes up the spare height and keeps the sections together at the top.
    column->addStretch(1);
    return page;
}

} // namespace hushmark
