/*
 * Derives accent, line, text and button colours from a QPalette and writes them as style sheet
 * text. Colours are read from the Active group, and the window colour's lightness picks the light
 * or dark variant. Translucent colours are flattened by composite before contrast measures them,
 * because luminance ignores alpha. Nothing is cached, so callers have to ask again after the
 * palette changes.
 */
#include "app/style/Palette.h"

#include <algorithm>
#include <cmath>

namespace hushmark::Palette {

namespace {

// WCAG's threshold for body text, and the least a disabled label keeps: dimmer than an
// enabled one, still legible.
constexpr double kReadable = 4.5;
constexpr double kDimmedButLegible = 2.5;

// Undoes the sRGB curve for one channel from 0 to 1, so that the weighted sum in luminance is
// linear in light: 0.5 becomes about 0.214.
double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Returns an opaque mix, so the result looks the same on any background. With darkDesktop, 0.25 of
// text 240 over window 53 gives about 100 per channel.
QColor faded(const QPalette& palette, double alpha)
{
    QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    text.setAlphaF(float(alpha));
    return composite(text, palette.color(QPalette::Active, QPalette::Window));
}

} // namespace

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

QColor accentFor(const QPalette& palette)
{
    return isDark(palette) ? accentDark : accent;
}

QColor problemFor(const QPalette& palette)
{
    return isDark(palette) ? problemDark : problem;
}

QColor line(const QPalette& palette)
{
    return faded(palette, 0.25);
}

QColor secondaryText(const QPalette& palette)
{
    return faded(palette, 0.66);
}

ButtonColours prominent(const QPalette& palette, bool enabled)
{
    if (!enabled) {
        // The palette's own button, its label halfway to the window text.
        const QColor background = palette.color(QPalette::Active, QPalette::Button);
        QColor label = palette.color(QPalette::Active, QPalette::ButtonText);
        label.setAlphaF(0.5f);
        QColor text = composite(label, background);
        // Raises the label's opacity in steps of 0.1 until it is legible. With darkDesktop the
        // first blend, about 0x96 on 0x3C, already has a contrast near 3.7, so the loop does not
        // run.
        for (float a = 0.6f; contrast(text, background) < kDimmedButLegible && a <= 1.0f; a += 0.1f) {
            label.setAlphaF(a);
            text = composite(label, background);
        }
        return {background, text};
    }
    // White on the accent, deepened until the label reads as body text does.
    QColor background = accentFor(palette);
    // Each pass below divides the background's brightness by 1.06. The loop must end, since white
    // on black reaches 21; an accent that already meets the threshold stays as it is.
    const QColor white(Qt::white);
    while (contrast(white, background) < kReadable) background = background.darker(106);
    return {background, white};
}

QString prominentStyle(const QPalette& palette, const QString& objectName)
{
    const ButtonColours on = prominent(palette, true), off = prominent(palette, false);
    const QColor focus = palette.color(QPalette::Active, QPalette::WindowText);
    // The rules match by object name, so the button must carry exactly this one. The transparent 2
    // pixel border reserves the room for the focus border, so the label does not move when focus
    // arrives.
    return QStringLiteral(
               "#%1 { background: %2; color: %3; border: 2px solid transparent; border-radius: 6px; padding: 5px 12px;"
               " font-weight: 600; }"
               "#%1:pressed { background: %4; }"
               "#%1:focus { border-color: %5; }"
               "#%1:disabled { background: %6; color: %7; border: 1px solid %8; }")
        .arg(objectName, css(on.background), css(on.text), css(on.background.darker(115)), css(focus),
             css(off.background), css(off.text), css(line(palette)));
}

// Ignores the alpha of the bottom colour and returns an opaque one. Clamping keeps rounding errors
// inside the range that fromRgbF accepts.
QColor composite(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return std::clamp(a * t + (1 - a) * b, 0.0, 1.0); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

// The order of the arguments does not matter. Results run from 1 for equal luminance to 21 for
// black and white, and the 0.05 keeps the divisor above zero.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkDesktop()
{
    const QColor window(0x35, 0x35, 0x35), base(0x2A, 0x2A, 0x2A), text(0xF0, 0xF0, 0xF0), dimmed(0x80, 0x80, 0x80);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    // As in many dark themes, Mid sits next to the window colour.
    p.setColor(QPalette::Mid, QColor(0x38, 0x38, 0x38));
    p.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x5E, 0xB0, 0xFF));
    // Setting a role without a group fills all groups, so these disabled colours must come after
    // the calls above or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}

// An opaque colour becomes #rrggbb. That form drops alpha, so others are written as rgba with
// alpha from 0 to 255, for example rgba(255, 0, 0, 128).
QString css(const QColor& color)
{
    if (color.alpha() == 255) return color.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace hushmark::Palette
