// The "Updates" section of the settings window's General tab: the two automatic-update
// switches and "Check for Updates…" when this build updates itself, otherwise a line
// saying it does not; "Open Alpha Downloads…" in every case. A switch never sets what
// it shows: the change goes to the updater and comes back through its published value.
#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPushButton;

namespace hushmark {

class AppUpdater;

class UpdateSettingsView final : public QGroupBox {
    Q_OBJECT
public:
    explicit UpdateSettingsView(AppUpdater& updater, QWidget* parent = nullptr);

private:
    void refresh();

    AppUpdater& updater_;
    QCheckBox* checks_;
    QCheckBox* installs_;
    QPushButton* check_;
    QLabel* unavailable_;
    QPushButton* alpha_;
};

} // namespace hushmark
