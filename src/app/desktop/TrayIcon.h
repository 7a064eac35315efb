// The tray icon that stands in for a menu-bar extra: show the window, protect the
// clipboard's text, open the settings, quit. The menu opens on either click, and a
// tray that appears after the start (a panel started late or restarted) is used too.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QAction;
class QMenu;
class QTimer;

namespace hushmark {

class Session;

class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // reveal shows the main window; settings opens the settings window; trayAvailable
    // tells whether the desktop has a tray now (empty: ask Qt).
    TrayIcon(Session& session, std::function<void()> reveal, std::function<void()> settings,
             QObject* parent = nullptr, std::function<bool()> trayAvailable = {});
    ~TrayIcon() override;

    // Shows the icon where the desktop has a tray. Where it has none yet, returns false
    // and keeps looking; the icon appears (and appeared() is emitted) with the tray.
    bool show();
    // Looks for a tray once; the watch timer calls it.
    void recheck();
    bool visible() const;

    // A click on the icon: either button opens the menu.
    void activate(QSystemTrayIcon::ActivationReason reason);

    QMenu* menu() const { return menu_; }
    QAction* protectClipboardAction() const { return protectClipboard_; }

    // The picture: one mid-tone ink that stands out on light and on dark panels alike.
    static QPixmap picture();

signals:
    void appeared();

private:
    void showIcon();

    Session& session_;
    std::function<bool()> trayAvailable_;
    QMenu* menu_;
    QAction* protectClipboard_;
    QSystemTrayIcon* icon_ = nullptr;
    QTimer* watch_ = nullptr;
};

} // namespace hushmark
