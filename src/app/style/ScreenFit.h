// Sizes and places the application's windows on the screen they open on: a window's
// own size and minimum are wishes that give way to the screen's available area (a
// small screen, or a large scale factor), and a window that belongs to another opens
// centred over it rather than where the desktop happens to put new windows.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace hushmark::ScreenFit {

// What the window decorations take, until the desktop has reported them.
inline constexpr QMargins kAssumedFrame{4, 32, 4, 4};

// The area a window's contents may take on the screen of `widget` (or the primary
// screen): the available geometry less the decorations.
QRect contentArea(const QWidget* widget);

// `wanted`, no larger than `area` in either direction.
QSize bounded(QSize wanted, QSize area);

// Gives a top-level window the size `preferred` and the minimum `minimum` (none when
// empty: the layout's), each no larger than the content area of its screen.
void fit(QWidget* window, QSize preferred, QSize minimum);

// Moves a top-level window so that it is centred over `owner`'s window, kept inside
// the available area of that screen, and tells the desktop it belongs to it.
void centreOver(QWidget* window, const QWidget* owner);

} // namespace hushmark::ScreenFit
