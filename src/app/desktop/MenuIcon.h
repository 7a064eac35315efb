// The tray icon's picture: a rounded square with two text bars cut out and a small
// block beside it, drawn in one colour that stands out against the panel.
#pragma once

#include <QColor>
#include <QPixmap>

namespace hushmark::MenuIcon {

// 21 by 18 device-independent pixels at device pixel ratio 2.
QPixmap pixmap(QColor ink);

} // namespace hushmark::MenuIcon
