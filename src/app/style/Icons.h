// The application's symbols: one name map from the symbol names used across the
// windows ("folder", "lock.fill", a category's symbol) to the bundled SVG icons, drawn
// in the palette's text colour so they follow light and dark themes.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace hushmark::Icons {

// True when the bundle has an icon of that symbol name.
bool has(const QString& symbol);
// The icon tinted with the given colour, or with the application palette's button text
// (and its disabled form); a null icon for an unknown name.
QIcon icon(const QString& symbol, QColor tint = {});
// The application icon (also installed for the desktop entry).
QIcon applicationIcon();

} // namespace hushmark::Icons
