// The main window ("workspace"): the Workspace with the application's menus. Closing
// it forgets the text, the reply, the result and the mapping.
#pragma once

#include <QMainWindow>

#include <functional>

class QAction;

namespace hushmark {

class AppUpdater;
class Session;
class Workspace;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Session& session, QWidget* parent = nullptr);

    Workspace* workspace() const { return workspace_; }
    QAction* openDocumentAction() const { return openDocument_; }
    QAction* exportAction() const { return export_; }
    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }

    // showNormal, raise and activate.
    void reveal();

    // Adds the update entry to the Help menu.
    void setUpdater(AppUpdater& updater);

signals:
    // The window was shown (again).
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshActions();

    Session& session_;
    Workspace* workspace_;
    QAction* openDocument_;
    QAction* export_;
    QAction* settings_;
    QAction* quit_;
};

} // namespace hushmark
