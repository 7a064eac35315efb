// The Secrets tab, which the settings window draws itself: masking technical secrets,
// what is checked, and the secret formats of the user.
#include "app/settings/SettingsWindow.h"

#include "app/session/Session.h"
#include "app/settings/CustomFormats.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace hushmark {

// Builds the page from top to bottom and returns it without a parent; the caller places it in a
// tab. The switch has no state of its own: it mirrors whether the secret category is in the
// preferences' enabled set.
QWidget* SettingsWindow::buildSecrets()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("secretsTab"));
    QVBoxLayout* column = SettingsForm::column(page);
    // The lambdas below capture the session through this reference and not the window. They
    // outlive this function, so the session has to outlive the page.
    Session& session = session_;
    QCheckBox* mask = SettingsForm::boundSwitch(
        QStringLiteral("Permanently mask technical secrets"), page,
        [&session] { return session.preferences().enabled.contains(Category::secret); },
        [&session](bool on) {
            // Changes one category in a copy and writes the whole back, so the other preferences
            // stay as they are.
            Preferences next = session.preferences();
            if (on) next.enabled.insert(Category::secret);
            else next.enabled.erase(Category::secret);
            session.setPreferences(next);
        },
        [&session, page](const std::function<void()>& refresh) {
            // With the page as context, the connection ends when the page is destroyed, and
            // refresh does not run on a deleted checkbox.
            connect(&session, &Session::preferencesChanged, page, refresh);
        });
    mask->setObjectName(QStringLiteral("maskSecrets"));
    column->addWidget(SettingsForm::section({}, {mask}, QStringLiteral("Matches become [SECRET]. They cannot be restored, even when a glossary rule overlaps.")));
    column->addWidget(SettingsForm::section(QStringLiteral("What Hushmark checks"),
                              {SettingsStyle::iconLabel(QStringLiteral("key"), QStringLiteral("Known API key formats and access tokens")),
                               SettingsStyle::iconLabel(QStringLiteral("lock"), QStringLiteral("Password assignments and authentication headers")),
                               SettingsStyle::iconLabel(QStringLiteral("doc.badge.gearshape"),
                                                        QStringLiteral("Private key blocks and credential-bearing URLs"))}));
    // Works on the same category as the switch above.
    column->addWidget(SettingsForm::section({}, {new CustomFormats(session_, Category::secret)}));
    column->addWidget(SettingsStyle::secondary(QStringLiteral("Check credentials before copying text or logs.")));
    // Takes up the spare height, so the sections stay together at the top.
    column->addStretch(1);
    return page;
}

} // namespace hushmark
