// The top of the application: the one session, the main window with its menus, the
// tray icon, the settings entry points and the selection service behind the
// single-instance socket.
#pragma once

#include "app/session/SessionServices.h"
#include "app/settings/SettingsWindow.h"
#include "app/updates/AppUpdater.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>

namespace hushmark {

class InstanceServer;
class MainWindow;
class SelectionService;
class Session;
class TrayIcon;

class HushmarkApp final : public QObject {
    Q_OBJECT
public:
    explicit HushmarkApp(std::filesystem::path settingsFile, SessionServices services = {},
                         AppUpdaterServices updates = {}, QObject* parent = nullptr);
    ~HushmarkApp() override;

    // Answers later `hushmark` processes; call while holding the InstanceLock. False
    // when the socket can't be made.
    bool listen(const QString& socketPath);
    // Shows the tray icon (where there is a tray) and the main window. Without a tray,
    // closing the main window quits.
    void start();

    // Opens the settings window, or raises the one already open. The File menu, Ctrl+,
    // the tray and the footer link all come here.
    void showSettings();
    SettingsWindow* settings() const { return settings_; }

    Session& session() const { return *session_; }
    MainWindow& window() const { return *window_; }
    SelectionService& selection() const { return *selection_; }
    TrayIcon& tray() const { return *tray_; }
    AppUpdater& updater() const { return *updater_; }

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SelectionService> selection_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<InstanceServer> server_;
    QPointer<SettingsWindow> settings_;
    SettingsWindow::SectionFactory updateSection_;
};

} // namespace hushmark
