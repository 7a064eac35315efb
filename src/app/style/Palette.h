// The application's own colours, written once: the accent of buttons, marks and match
// highlights, the highlight colours of review decisions, the red of error sentences and
// the orange of a caution. Everything else follows the desktop palette.
#pragma once

#include <QColor>
#include <QString>

namespace hushmark::Palette {

inline const QColor accent(0x30, 0xB0, 0xC7);         // teal
inline const QColor accentPressed(0x27, 0x97, 0xA9);  // the accent of a pressed button
inline const QColor leftVisible(0xFF, 0x95, 0x00);    // a match the user chose to leave visible
inline const QColor approved(0x34, 0xC7, 0x59);       // a replacement the user approved
inline const QColor problem(0xD7, 0x28, 0x28);        // error sentences and their marks
inline const QColor caution(0xFF, 0x95, 0x00);        // advice to heed (too little memory for a model)

// The colour as a style-sheet value ("#30b0c7").
inline QString css(const QColor& color)
{
    return color.name();
}

} // namespace hushmark::Palette
