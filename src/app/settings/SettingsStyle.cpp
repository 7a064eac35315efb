/*
 * Creates small, uniformly styled widgets for the settings pages. Each function returns a new
 * widget without a parent, so the caller must add it to a layout or otherwise own it. Colours and
 * fonts are changed on a copy of the widget's own palette or font, which leaves its other
 * properties as they were.
 */
#include "app/settings/SettingsStyle.h"

#include "app/style/Icons.h"
#include "app/style/Palette.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace hushmark::SettingsStyle {

// Without a widget the application's palette is used. Dimming is done through opacity, so the text
// blends with whatever lies behind it.
QColor secondaryColour(const QWidget* widget)
{
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.62f);
    return c;
}

namespace {

QLabel* weighted(const QString& text, QFont::Weight weight)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

QLineEdit* input(const QString& accessibleName, const QString& prompt)
{
    auto* field = new QLineEdit;
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(prompt);
    field->setMinimumHeight(30);
    QFont font = field->font();
    // Scales the platform's own size instead of fixing one: 10 points become 11.
    font.setPointSizeF(font.pointSizeF() * 1.1);
    field->setFont(font);
    return field;
}

QLabel* headline(const QString& text)
{
    QLabel* label = weighted(text, QFont::DemiBold);
    // The bold weight says nothing to a screen reader; this description does.
    label->setAccessibleDescription(QStringLiteral("heading"));
    return label;
}

QLabel* secondary(const QString& text, bool wrap)
{
    auto* label = new QLabel(text);
    label->setWordWrap(wrap);
    QPalette palette = label->palette();
    // The colour is worked out once, from the palette the label has at creation.
    palette.setColor(QPalette::WindowText, secondaryColour(label));
    label->setPalette(palette);
    return label;
}

QLabel* caption(const QString& text)
{
    return weighted(text, QFont::Medium);
}

QLabel* error(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::problem);
    label->setPalette(palette);
    return label;
}

QFrame* divider(bool vertical)
{
    auto* line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    // A plain frame is drawn in the palette's WindowText colour, which is why lowering that
    // colour's opacity below makes the line faint.
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.15f);
    palette.setColor(QPalette::WindowText, c);
    line->setPalette(palette);
    return line;
}

// Inside this function the flag hides the function of the same name; the dimmed text comes from
// secondary().
QWidget* iconLabel(const QString& symbol, const QString& text, bool secondaryColour)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(Icons::icon(symbol).pixmap(16, 16));
    // Wider than the 16-pixel symbol, so the texts of stacked rows start at the same place.
    icon->setFixedWidth(20);
    layout->addWidget(icon);
    layout->addWidget(secondaryColour ? secondary(text, false) : new QLabel(text), 1);
    return row;
}

} // namespace hushmark::SettingsStyle
