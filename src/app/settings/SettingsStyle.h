// The settings window's building blocks, so every tab looks alike: the single-line
// input style, headlines, secondary and error texts, dividers and icon labels (the
// colours come from Palette).
#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace hushmark::SettingsStyle {

// A line edit in the settings input style: larger text and height, no visible label
// (the accessible name carries it), the placeholder as its prompt.
QLineEdit* input(const QString& accessibleName, const QString& prompt);
QLabel* headline(const QString& text);
QLabel* secondary(const QString& text, bool wrap = true);
// Medium-weight caption before an input.
QLabel* caption(const QString& text);
QLabel* error(const QString& text);
QFrame* divider(bool vertical = false);
// A symbol of the bundled set followed by a text, in one row.
QWidget* iconLabel(const QString& symbol, const QString& text, bool secondaryColour = false);
// The palette's text colour, dimmed for secondary texts.
QColor secondaryColour(const QWidget* widget = nullptr);

} // namespace hushmark::SettingsStyle
