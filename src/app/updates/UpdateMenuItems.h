// The update entry of the main window's menu: "Check for Updates…" while automatic
// updates are available (enabled while a check may start), "Open Alpha Downloads…" in
// a build without them.
#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace hushmark {

class AppUpdater;

class UpdateMenuItems final : public QObject {
    Q_OBJECT
public:
    // Adds the entry to the end of `menu`.
    UpdateMenuItems(AppUpdater& updater, QMenu* menu);

    QAction* action() const { return action_; }

private:
    void refresh();

    AppUpdater& updater_;
    QAction* action_;
};

} // namespace hushmark
