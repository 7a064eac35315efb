/*
 * Builds a menu whose actions call the two callbacks, drive the session or quit, and creates the
 * tray icon only at the first successful show. The menu exists from construction on, so its
 * accessors work even on a desktop without a tray.
 */
#include "app/TrayIcon.h"

#include "app/MenuIcon.h"
#include "app/Session.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace hushmark {

TrayIcon::TrayIcon(Session& session, std::function<void()> reveal, std::function<void()> settings, QObject* parent)
    : QObject(parent), session_(session), menu_(new QMenu)
{
    menu_->addAction(QStringLiteral("Show Hushmark"), this, [reveal] { reveal(); });
    protectClipboard_ = menu_->addAction(QStringLiteral("Protect Clipboard Text"), this, [this, reveal] {
        reveal();
        session_.setRestoring(false);
        session_.paste();
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Settings…"), this, [settings] { settings(); });
    // Queued, so the application quits from the event loop after the menu has finished handling
    // the click.
    menu_->addAction(QStringLiteral("Quit Hushmark"), qApp, &QApplication::quit, Qt::QueuedConnection);
    connect(&session_, &Session::stateChanged, this, [this] { protectClipboard_->setEnabled(!session_.reading()); });
    // The signal covers later changes only; this sets the first state.
    protectClipboard_->setEnabled(!session_.reading());
}

TrayIcon::~TrayIcon()
{
    // Neither object has a parent, so both are deleted here, the icon first because it refers to
    // the menu. The icon is null if show never created it.
    delete icon_;
    delete menu_;
}

bool TrayIcon::show()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    if (!icon_) {
        icon_ = new QSystemTrayIcon;
        // No template images here: draw in the panel's text colour.
        icon_->setIcon(QIcon(MenuIcon::pixmap(QApplication::palette().color(QPalette::WindowText))));
        icon_->setToolTip(QStringLiteral("Hushmark"));
        icon_->setContextMenu(menu_);
    }
    icon_->show();
    return true;
}

} // namespace hushmark
