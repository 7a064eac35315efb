#include "app/HushmarkApp.h"

#include "app/desktop/SelectionService.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TrayIcon.h"
#include "app/session/Session.h"
#include "app/settings/UpdateSettingsView.h"
#include "app/style/ScreenFit.h"
#include "app/window/MainWindow.h"
#include "app/window/Workspace.h"
#include "core/engine/Redactor.h"

#include <QAction>
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

namespace hushmark {

namespace {

// After the window is shown; long enough for its first paint.
constexpr std::chrono::milliseconds kWarmUpDelay{200};

} // namespace

HushmarkApp::HushmarkApp(std::filesystem::path settingsFile, SessionServices services, AppUpdaterServices updates,
                         QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(std::move(settingsFile), std::move(services))),
      updater_(std::make_unique<AppUpdater>(std::move(updates))),
      window_(std::make_unique<MainWindow>(*session_)),
      selection_(std::make_unique<SelectionService>(*session_))
{
    MainWindow* window = window_.get();
    tray_ = std::make_unique<TrayIcon>(*session_, [window] { window->reveal(); }, [this] { showSettings(); });
    selection_->setPrompt(SelectionService::replacePrompt([window] { return static_cast<QWidget*>(window); }));
    // Until the window was first shown, a request only activates the application.
    connect(window_.get(), &MainWindow::shown, this, [this, window] {
        selection_->setReveal([window] { window->reveal(); });
        updater_->start();
        // The first scan then finds the expressions compiled and the name data loaded
        // (only the first showing does the work). Started once the window has had its
        // first paint, so that it never competes with drawing it.
        QTimer::singleShot(kWarmUpDelay, this, [] { QThreadPool::globalInstance()->start([] { Redactor::warmUp(); }); });
    });
    window_->setUpdater(*updater_);
    updateSection_ = [this] { return new UpdateSettingsView(*updater_); };
    connect(window_->settingsAction(), &QAction::triggered, this, &HushmarkApp::showSettings);
    window_->workspace()->setSettingsAction([this] { showSettings(); });
}

HushmarkApp::~HushmarkApp()
{
    delete settings_.data();
    server_.reset();
    tray_.reset();
    selection_.reset();
    // Closing the window closes a batch export sheet, which cancels its run; waiting for
    // the run to stop lets it remove its staging folder.
    window_.reset();
    updater_.reset();
    QThreadPool::globalInstance()->waitForDone();
    session_.reset();
}

bool HushmarkApp::listen(const QString& socketPath)
{
    server_ = std::make_unique<InstanceServer>([this](const InstanceRequest& request, auto reply, QObject* requester) {
        selection_->handle(request, std::move(reply), requester);
    });
    if (server_->listen(socketPath)) return true;
    server_.reset();
    return false;
}

void HushmarkApp::start()
{
    // Without a tray, closing the window is the only way to quit; once a tray appears,
    // its menu is.
    connect(tray_.get(), &TrayIcon::appeared, this, [] { QApplication::setQuitOnLastWindowClosed(false); });
    QApplication::setQuitOnLastWindowClosed(!tray_->show());
    window_->show();
}

void HushmarkApp::showSettings()
{
    const bool opening = !settings_;
    if (opening) {
        // A new window on each opening, so drafts and hover state start afresh.
        settings_ = new SettingsWindow(*session_, updateSection_);
        settings_->setAttribute(Qt::WA_DeleteOnClose);
        ScreenFit::centreOver(settings_, window_.get());
    }
    if (settings_->isMinimized() || !settings_->isVisible()) settings_->showNormal();
    // Once more with the decorations the platform now reports (where it knows them).
    if (opening) ScreenFit::centreOver(settings_, window_.get());
    settings_->raise();
    settings_->activateWindow();
}

} // namespace hushmark
