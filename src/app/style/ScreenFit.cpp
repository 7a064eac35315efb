/*
 * Fits windows to their screen by simple rectangle arithmetic on QWidget geometry. The sizing path
 * goes from the widget's screen to its available area, takes off the window frame and caps the
 * wished sizes at what is left. The placing path adds the frame back, because a position refers to
 * the frame's corner. Both use the same frame estimate, so they agree before a window has been
 * shown.
 */
#include "app/style/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace hushmark::ScreenFit {

namespace {

QScreen* screenOf(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

QMargins frameOf(const QWidget* window)
{
    // A window not yet shown has no decorations to measure, so the assumed ones stand in.
    if (!window || !window->isVisible()) return kAssumedFrame;
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins reported(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                            frame.bottom() - inner.bottom());
    // Platforms without decorations (and X11 before the window manager answered)
    // report none.
    return reported.isNull() ? kAssumedFrame : reported;
}

} // namespace

QRect contentArea(const QWidget* widget)
{
    QScreen* screen = screenOf(widget);
    if (!screen) return {};
    // For example, an available area of 1280 x 720 less the assumed frame leaves 1272 x 684.
    return screen->availableGeometry() - frameOf(widget ? widget->window() : nullptr);
}

QSize bounded(QSize wanted, QSize area)
{
    return {std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height())};
}

void fit(QWidget* window, QSize preferred, QSize minimum)
{
    const QSize area = contentArea(window).size();
    // Empty when there is no screen, or when the frame takes all of it; capping to that would
    // collapse the window, so the wishes apply unchanged.
    if (area.isEmpty()) {
        if (!minimum.isEmpty()) window->setMinimumSize(minimum);
        window->resize(preferred);
        return;
    }
    if (!minimum.isEmpty()) window->setMinimumSize(bounded(minimum, area));
    window->resize(bounded(preferred, area));
}

void centreOver(QWidget* window, const QWidget* owner)
{
    const QWidget* ownerWindow = owner ? owner->window() : nullptr;
    if (!ownerWindow || !ownerWindow->isVisible()) return;
    // winId() forces the native window into being; before that windowHandle() is null and no
    // transient parent could be set.
    if (window->windowHandle() == nullptr) window->winId();
    if (QWindow* handle = window->windowHandle()) handle->setTransientParent(ownerWindow->windowHandle());

    const QMargins frame = frameOf(window);
    const QSize outer = window->size().grownBy(frame);
    QRect place(QPoint(), outer);
    place.moveCenter(ownerWindow->frameGeometry().center());
    if (QScreen* screen = screenOf(ownerWindow)) {
        const QRect available = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on 0..1279 a 600 wide window may
        // start at 680 at most. The inner max keeps the upper bound from falling below the lower
        // one, which std::clamp does not allow; a window too large for the screen then starts at
        // its left or top edge.
        place.moveLeft(std::clamp(place.left(), available.left(), std::max(available.left(), available.right() - outer.width() + 1)));
        place.moveTop(std::clamp(place.top(), available.top(), std::max(available.top(), available.bottom() - outer.height() + 1)));
    }
    // move() places the frame's top-left corner.
    window->move(place.topLeft());
}

} // namespace hushmark::ScreenFit
