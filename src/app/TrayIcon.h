// The tray icon that stands in for a menu-bar extra: show the window, protect the
// clipboard's text, open the settings, quit.
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace hushmark {

class Session;

class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // reveal shows the main window; settings opens the settings window.
    TrayIcon(Session& session, std::function<void()> reveal, std::function<void()> settings, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon where the desktop has a tray; false where it has none.
    bool show();

    QMenu* menu() const { return menu_; }
    QAction* protectClipboardAction() const { return protectClipboard_; }

private:
    Session& session_;
    QMenu* menu_;
    QAction* protectClipboard_;
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace hushmark
