/*
 * Mirrors the updater's state in check boxes and buttons and passes the user's clicks back to it.
 * The constructor creates the widgets, lays them out, connects both directions and ends with
 * refresh, which copies the full state anew on each call. The updater is held by reference, so it
 * must outlive this view.
 */
#include "app/settings/UpdateSettingsView.h"

#include "app/settings/SettingsStyle.h"
#include "app/updates/AppUpdater.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hushmark {

namespace {

// The stretch behind the widget takes the spare width, so a button keeps its natural size instead
// of filling the row.
QHBoxLayout* leftAligned(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

UpdateSettingsView::UpdateSettingsView(AppUpdater& updater, QWidget* parent)
    : QGroupBox(QStringLiteral("Updates"), parent), updater_(updater)
{
    setObjectName(QStringLiteral("updateSettings"));
    checks_ = new QCheckBox(QStringLiteral("Automatically check for updates"));
    installs_ = new QCheckBox(QStringLiteral("Download updates and install when the app quits"));
    check_ = new QPushButton(QStringLiteral("Check for Updates…"));
    unavailable_ = SettingsStyle::secondary(QStringLiteral(
        "Automatic updates are unavailable in this build. Download the signed alpha installer to enable updates."));
    alpha_ = new QPushButton(QStringLiteral("Open Alpha Downloads…"));
    // Explains the button that refresh disables on the same condition.
    if (!updater_.canOpenAlphaDownloads()) alpha_->setToolTip(QStringLiteral("This build names no downloads page."));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(checks_);
    layout->addWidget(installs_);
    layout->addLayout(leftAligned(check_));
    layout->addWidget(unavailable_);
    layout->addLayout(leftAligned(alpha_));

    // Uses clicked, which setChecked does not emit, so refresh cannot trigger a write. The box has
    // already flipped when this runs; the explicit refresh turns it back if the updater kept its
    // old value and therefore sent no change signal.
    connect(checks_, &QCheckBox::clicked, this, [this](bool on) {
        updater_.setAutomaticallyChecks(on);
        refresh();
    });
    connect(installs_, &QCheckBox::clicked, this, [this](bool on) {
        updater_.setAutomaticallyInstalls(on);
        refresh();
    });
    connect(check_, &QPushButton::clicked, &updater_, &AppUpdater::checkForUpdates);
    connect(alpha_, &QPushButton::clicked, &updater_, &AppUpdater::openAlphaDownloads);
    // The braced list needs one common pointer type, so a signal with different parameters would
    // need a connect of its own.
    for (auto changed : {&AppUpdater::automaticAvailableChanged, &AppUpdater::canCheckChanged,
                         &AppUpdater::automaticallyChecksChanged, &AppUpdater::automaticallyInstallsChanged})
        connect(&updater_, changed, this, &UpdateSettingsView::refresh);
    // Must come after the layout has given the widgets a parent: showing one without a parent
    // would open it as a separate window.
    refresh();
}

void UpdateSettingsView::refresh()
{
    const bool available = updater_.automaticAvailable();
    checks_->setVisible(available);
    installs_->setVisible(available);
    check_->setVisible(available);
    unavailable_->setVisible(!available);
    // Both blockers last to the end of the method and keep toggled silent while the published
    // values are copied in.
    const QSignalBlocker blockChecks(checks_);
    const QSignalBlocker blockInstalls(installs_);
    checks_->setChecked(updater_.automaticallyChecks());
    installs_->setChecked(updater_.automaticallyInstalls());
    // Installing depends on checking, so this box is greyed while checks are off but still shows
    // its stored value.
    installs_->setEnabled(updater_.automaticallyChecks());
    check_->setEnabled(updater_.canCheck());
    alpha_->setEnabled(updater_.canOpenAlphaDownloads());
}

} // namespace hushmark
