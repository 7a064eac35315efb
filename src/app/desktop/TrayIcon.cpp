#include "app/desktop/TrayIcon.h"

#include "app/desktop/MenuIcon.h"
#include "app/session/Session.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>

namespace hushmark {
namespace {

// Panels are black, white, grey or translucent: a panel's text colour can equal its
// background (black on black), so the picture is drawn in a teal of middle lightness
// that keeps a contrast of at least 3:1 against both ends.
const QColor kTrayInk(0x1f, 0x8f, 0xa3);

constexpr int kTrayWatchMs = 5000;

} // namespace

TrayIcon::TrayIcon(Session& session, std::function<void()> reveal, std::function<void()> settings, QObject* parent,
                   std::function<bool()> trayAvailable)
    : QObject(parent),
      session_(session),
      trayAvailable_(trayAvailable ? std::move(trayAvailable) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      menu_(new QMenu)
{
    menu_->addAction(QStringLiteral("Show Hushmark"), this, [reveal] { reveal(); });
    protectClipboard_ = menu_->addAction(QStringLiteral("Protect Clipboard Text"), this, [this, reveal] {
        reveal();
        session_.setRestoring(false);
        session_.paste();
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Settings…"), this, [settings] { settings(); });
    menu_->addAction(QStringLiteral("Quit Hushmark"), qApp, &QApplication::quit, Qt::QueuedConnection);
    connect(&session_, &Session::stateChanged, this, [this] { protectClipboard_->setEnabled(!session_.reading()); });
    protectClipboard_->setEnabled(!session_.reading());
}

TrayIcon::~TrayIcon()
{
    delete icon_;
    delete menu_;
}

QPixmap TrayIcon::picture()
{
    return MenuIcon::pixmap(kTrayInk);
}

bool TrayIcon::show()
{
    if (trayAvailable_()) {
        showIcon();
        return true;
    }
    if (!watch_) {
        watch_ = new QTimer(this);
        watch_->setInterval(kTrayWatchMs);
        connect(watch_, &QTimer::timeout, this, &TrayIcon::recheck);
    }
    watch_->start();
    return false;
}

void TrayIcon::recheck()
{
    if (visible() || !trayAvailable_()) return;
    if (watch_) watch_->stop();
    showIcon();
    emit appeared();
}

bool TrayIcon::visible() const
{
    return icon_ && icon_->isVisible();
}

void TrayIcon::showIcon()
{
    if (!icon_) {
        icon_ = new QSystemTrayIcon;
        icon_->setIcon(QIcon(picture()));
        icon_->setToolTip(QStringLiteral("Hushmark"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
    }
    icon_->show();
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason)
{
    // The context menu already opens on a right click; a left (or middle) click opens
    // the same menu where a menu-bar extra would.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) menu_->popup(QCursor::pos());
}

} // namespace hushmark
