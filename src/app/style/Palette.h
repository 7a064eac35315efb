// The application's own colours, written once: the accent of buttons, marks and match
// highlights, the highlight colours of review decisions, the red of error sentences and
// the orange of a caution. The accent and the red have a brighter variant for dark
// desktops; the highlight hues stay (under text they read on both, see PaletteTest);
// lines, secondary texts and disabled controls are drawn from the desktop palette's
// roles, so they show on light and dark.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace hushmark::Palette {

inline const QColor accent(0x30, 0xB0, 0xC7);         // teal
inline const QColor accentPressed(0x27, 0x97, 0xA9);  // the accent of a pressed button
inline const QColor leftVisible(0xFF, 0x95, 0x00);    // a match the user chose to leave visible
inline const QColor approved(0x34, 0xC7, 0x59);       // a replacement the user approved
inline const QColor problem(0xD7, 0x28, 0x28);        // error sentences and their marks
inline const QColor caution(0xFF, 0x95, 0x00);        // advice to heed (too little memory for a model)

inline const QColor accentDark(0x40, 0xC8, 0xE0);
inline const QColor problemDark(0xFF, 0x6B, 0x6B);

// True when the palette draws light text on a dark window.
bool isDark(const QPalette& palette);

// The hues as the palette needs them.
QColor accentFor(const QPalette& palette);
QColor problemFor(const QPalette& palette);

// A separator line: the window's text colour faded, so it shows on any window colour
// (the palette's Mid role is near the window colour in many dark themes).
QColor line(const QPalette& palette);
// Secondary texts: the window's text colour, faded but still readable.
QColor secondaryText(const QPalette& palette);

// The filled button of the one main action of a window ("Copy text", "Export").
struct ButtonColours {
    QColor background;
    QColor text;
};
ButtonColours prominent(const QPalette& palette, bool enabled);
// The style sheet of such a button, for the palette and the button's object name.
QString prominentStyle(const QPalette& palette, const QString& objectName);

// `top` painted over the opaque `bottom`.
QColor composite(const QColor& top, const QColor& bottom);
// WCAG contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);

// A dark desktop palette like those of common dark themes, for the screenshot tool and
// the tests that check the window on a dark desktop.
QPalette darkDesktop();

// The colour as a style-sheet value ("#30b0c7", or rgba() when translucent).
QString css(const QColor& color);

} // namespace hushmark::Palette
