/*
 * Keeps one menu action in step with the updater: the updater's change signals lead to refresh(),
 * which rewrites the text and enabled state, while a click goes back to the updater.
 */
#include "app/updates/UpdateMenuItems.h"

#include "app/updates/AppUpdater.h"

#include <QAction>
#include <QMenu>

namespace hushmark {

UpdateMenuItems::UpdateMenuItems(AppUpdater& updater, QMenu* menu)
    : QObject(menu), updater_(updater), action_(menu->addAction(QString()))
{
    action_->setObjectName(QStringLiteral("updateMenuItem"));
    // The mode is read at click time, so the action matches the updater's current state rather
    // than that of construction.
    connect(action_, &QAction::triggered, this, [this] {
        if (updater_.automaticAvailable()) updater_.checkForUpdates();
        else updater_.openAlphaDownloads();
    });
    connect(&updater_, &AppUpdater::automaticAvailableChanged, this, &UpdateMenuItems::refresh);
    connect(&updater_, &AppUpdater::canCheckChanged, this, &UpdateMenuItems::refresh);
    // The signals report only later changes, so the initial text has to be set here.
    refresh();
}

void UpdateMenuItems::refresh()
{
    if (updater_.automaticAvailable()) {
        action_->setText(QStringLiteral("Check for Updates…"));
        action_->setEnabled(updater_.canCheck());
    } else {
        action_->setText(QStringLiteral("Open Alpha Downloads…"));
        // A build that names no downloads page has nothing to open.
        action_->setEnabled(updater_.canOpenAlphaDownloads());
    }
}

} // namespace hushmark
