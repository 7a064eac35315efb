// Rule-file commands of the session: import a rule file into the preferences, choose one
// to import, export the preferences as one. They report in the settings window's alert
// when it asked, else in the main window's.
#include "app/session/ErrorSentence.h"
#include "app/session/Session.h"

#include "core/settings/RulePack.h"

#include <QFile>

#include <exception>

namespace hushmark {
namespace {

const QString kImportPaused = QStringLiteral("Existing settings could not be loaded. Import is paused.");
const QString kAlreadyInUse = QStringLiteral("These settings are already in use.");

std::filesystem::path localPath(const QUrl& url)
{
    // Anything but a local file becomes the empty path, which the rule-file reader refuses.
    if (!url.isLocalFile()) return {};
    return std::filesystem::path(QFile::encodeName(url.toLocalFile()).toStdString());
}

} // namespace

void Session::importRules(const QUrl& url, bool fromSettings)
{
    assertGuiThread();
    if (unavailable_) {
        // Always the main window: the settings window's editors are disabled meanwhile.
        setIssue(kImportPaused);
        return;
    }
    QString message;
    try {
        const Preferences merged = RulePack::merging(localPath(url), preferences_);
        if (merged == preferences_) {
            message = kAlreadyInUse;
        } else {
            setPreferences(merged);
            // A failed save (or any message still open in the main window) wins over the summary.
            message = issue_ ? *issue_
                             : QStringLiteral("Rules imported. You now have %1 glossary groups and %2 custom formats.")
                                   .arg(preferences_.rules.size())
                                   .arg(preferences_.formats.size());
        }
    } catch (const std::exception& error) {
        message = errorSentence(error);
    }
    if (fromSettings)
        setSettingsMessage(message);
    else
        setIssue(message);
}

void Session::chooseRules()
{
    assertGuiThread();
    if (const std::optional<QUrl> url = services_.dialogs->chooseRuleFile()) importRules(*url, true);
}

void Session::exportRules()
{
    assertGuiThread();
    const std::optional<QUrl> url = services_.dialogs->chooseRuleDestination();
    if (!url) return;
    try {
        RulePack::exportTo(preferences_, localPath(*url));
    } catch (const std::exception& error) {
        setSettingsMessage(errorSentence(error));
    }
}

} // namespace hushmark
