// The colours drawn from the palette stay visible and readable on a light and on a
// dark desktop: lines show against the window and the text panes, secondary texts and
// the labels of the main buttons read as body text does, a disabled label stays
// legible, and every highlight both shows on the pane and keeps its text readable.
#include "app/style/Palette.h"
#include "app/window/TextPane.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

struct Desktop {
    const char* name;
    QPalette palette;
};

std::vector<Desktop> desktops()
{
    return {{"light", QApplication::style()->standardPalette()}, {"dark", Palette::darkDesktop()}};
}

TEST(PaletteTest, KnowsLightFromDark)
{
    EXPECT_FALSE(Palette::isDark(QApplication::style()->standardPalette()));
    EXPECT_TRUE(Palette::isDark(Palette::darkDesktop()));
    EXPECT_NEAR(Palette::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Palette::contrast(Qt::white, Qt::white), 1.0, 0.01);
}

TEST(PaletteTest, LinesAndTextsShowOnBothDesktops)
{
    for (const Desktop& d : desktops()) {
        SCOPED_TRACE(d.name);
        const QPalette& p = d.palette;
        const QColor window = p.color(QPalette::Window), base = p.color(QPalette::Base);
        EXPECT_GE(Palette::contrast(Palette::line(p), window), 1.4);
        EXPECT_GE(Palette::contrast(Palette::line(p), base), 1.4);
        EXPECT_GE(Palette::contrast(Palette::secondaryText(p), window), 4.5);

        const Palette::ButtonColours on = Palette::prominent(p, true), off = Palette::prominent(p, false);
        EXPECT_GE(Palette::contrast(on.text, on.background), 4.5);
        EXPECT_GE(Palette::contrast(off.text, off.background), 2.5);
        EXPECT_LT(Palette::contrast(off.text, off.background), Palette::contrast(p.color(QPalette::ButtonText), off.background));
        // The main button stands out from the window around it.
        EXPECT_GE(Palette::contrast(on.background, window), 1.5);
    }
}

TEST(PaletteTest, HighlightsShowAndKeepTheirTextReadable)
{
    const ReviewDecisions decisions{{1, ReviewDecision::visible()}, {2, ReviewDecision::approve()}};
    for (const Desktop& d : desktops()) {
        SCOPED_TRACE(d.name);
        const QColor base = d.palette.color(QPalette::Base), text = d.palette.color(QPalette::Text);
        for (int index : {0, 1, 2})
            for (std::optional<int32_t> focused : {std::optional<int32_t>(), std::optional<int32_t>(index)}) {
                SCOPED_TRACE(index);
                const QColor shown = Palette::composite(highlightColor(decisions, index, focused), base);
                EXPECT_GE(Palette::contrast(shown, base), focused ? 1.4 : 1.15);
                // The inspected match is drawn stronger; its text keeps more than 4:1.
                EXPECT_GE(Palette::contrast(text, shown), focused ? 4.0 : 4.5);
            }
    }
}

} // namespace
} // namespace hushmark
