#include "app/session/Utf16.h"
#include "app/style/Palette.h"
#include "app/window/TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

class TextPaneTest : public ::testing::Test {
protected:
    static std::unique_ptr<TextPane> shownPane(bool editable)
    {
        auto pane = std::make_unique<TextPane>(editable);
        pane->resize(500, 300);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        return pane;
    }

    static QString selectedHighlight(const TextPane& pane, int i)
    {
        const TextRange range = pane.drawnHighlights().at(i).range;
        return pane.document()->toRawText().mid(range.location, range.length).replace(QChar::ParagraphSeparator, u'\n');
    }
};

struct FidelityCase {
    std::u16string_view text;
    TextRange highlight;      // a range of the text
    const char16_t* shown;    // what the highlight covers, breaks as "\n"
};

// The pane's text stays the session's text, and ranges still hit the same characters,
// whatever the document makes of line breaks and special spaces.
TEST_F(TextPaneTest, KeepsTextVerbatimAndMapsRanges)
{
    const FidelityCase cases[] = {
        {u"Dear Ann,\r\n\r\nwrite to Bob", {22, 3}, u"Bob"},
        {u"one\rtwo\nBob", {8, 3}, u"Bob"},
        {u"a\u00A0b\u2028Bob", {4, 3}, u"Bob"},
        {u"x\u2029y\r\nBob", {5, 3}, u"Bob"},
        {u"\U0001F600\r\nBob\r\n", {4, 3}, u"Bob"},
        {u"Ann\r\nLee", {0, 8}, u"Ann\nLee"},
        {u"\uFEFF\t Bob", {3, 3}, u"Bob"},
        {u"\u000B\u000C Bob", {3, 3}, u"Bob"},
        {u"\u00AD\uFFFC Bob", {3, 3}, u"Bob"},
        {std::u16string_view(u"\u0000 Bob", 5), {2, 3}, u"Bob"},
        {u"x\uFDD0y\uFDD1 Bob", {5, 3}, u"Bob"},
    };
    for (const auto& c : cases) {
        const QString text = qstringOf(c.text);
        SCOPED_TRACE(text.toStdString());
        auto pane = shownPane(true);
        QSignalSpy edits(pane.get(), &TextPane::textEdited);
        pane->apply(text, {c.highlight}, std::nullopt, {}, 15);
        EXPECT_EQ(pane->text(), text);
        EXPECT_EQ(edits.count(), 0) << "an outside change is no edit";
        EXPECT_EQ(pane->document()->characterCount() - 1, PaneOffsets(text).toDocument(int32_t(text.size())));
        ASSERT_EQ(pane->drawnHighlights().size(), 1u);
        EXPECT_EQ(selectedHighlight(*pane, 0), QString::fromUtf16(c.shown));

        pane->select(c.highlight);
        EXPECT_EQ(pane->selection(), c.highlight);

        // Typing at the end keeps every character before it.
        pane->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane.get(), "Z");
        ASSERT_EQ(edits.count(), 1);
        EXPECT_EQ(edits.last().at(0).toString(), text + u'Z');
        EXPECT_EQ(pane->text(), text + u'Z');
    }
}

// A new text replaces only what changed; the document must read exactly as a pane that
// was given the whole text at once, whatever the change does to breaks at its edges.
TEST_F(TextPaneTest, ChangedTextReadsAsWholeText)
{
    const std::u16string_view texts[] = {
        u"Dear [PERSON_1],\r\nplease call [PHONE_1].\r\n",
        u"Dear [PERSON_1],\r\nplease call [PHONE_1] today.\r\n",
        u"Dear [PERSON_1],\rplease call [PHONE_1] today.\n",
        u"Dear [PERSON_2],\r\n\r\nplease call [PHONE_1] today.\n",
        u"Dear [PERSON_2],\r\n\r\nplease call today.\n\u2029x",
        u"",
        u"Dear [PERSON_2],\r\n\r\nplease call today.\n\u2029x",
        u"Completely different",
    };
    auto pane = shownPane(false);
    for (const auto& t : texts) {
        const QString text = qstringOf(t);
        SCOPED_TRACE(text.toStdString());
        pane->apply(text, {}, std::nullopt, {}, 15);
        TextPane fresh(false);
        fresh.apply(text, {}, std::nullopt, {}, 15);
        EXPECT_EQ(pane->document()->toRawText(), fresh.document()->toRawText());
        EXPECT_EQ(pane->document()->blockCount(), fresh.document()->blockCount());
        EXPECT_EQ(pane->textCursor().position(), 0);
        EXPECT_EQ(pane->text(), text);
    }
}

// The read-only pane emptied while a new text is on its way looks empty (its
// placeholder shows) and the next text reads as if set whole; once nothing is on its
// way, no old text is kept.
TEST_F(TextPaneTest, HeldTextIsUnseenAndDroppedWhenNotAwaited)
{
    const QString first = u"Dear [PERSON_1],\r\nplease call [PHONE_1].\n"_qs;
    const QString second = u"Dear [PERSON_1],\r\nplease call [PHONE_2] now.\n"_qs;
    auto pane = shownPane(false);
    pane->setPlaceholderText(u"Checking locally…"_qs);
    auto fresh = shownPane(false);
    fresh->setPlaceholderText(u"Checking locally…"_qs);
    fresh->apply(QString(), {}, std::nullopt, {}, 15);

    pane->apply(first, {{5, 10}}, std::nullopt, {}, 15);
    pane->setHoldsForNextText(true);
    pane->apply(QString(), {}, std::nullopt, {}, 15);
    EXPECT_TRUE(pane->document()->isEmpty());
    EXPECT_TRUE(pane->drawnHighlights().empty());
    EXPECT_EQ(pane->viewport()->grab().toImage(), fresh->viewport()->grab().toImage());

    pane->setHoldsForNextText(false);  // the scan ended with the new text
    pane->apply(second, {{5, 10}}, std::nullopt, {}, 15);
    fresh->apply(second, {{5, 10}}, std::nullopt, {}, 15);
    EXPECT_EQ(pane->document()->toRawText(), fresh->document()->toRawText());
    EXPECT_EQ(pane->viewport()->grab().toImage(), fresh->viewport()->grab().toImage());

    // Held, then given up (Clear): nothing of the text stays in the pane.
    pane->setHoldsForNextText(true);
    pane->apply(QString(), {}, std::nullopt, {}, 15);
    pane->setHoldsForNextText(false);
    for (QTextDocument* document : pane->findChildren<QTextDocument*>())
        EXPECT_TRUE(document->isEmpty());
}

// Highlights are painted by the pane: a highlighted run of spaces shows the highlight
// over the base colour; a stale highlight shows nothing.
TEST_F(TextPaneTest, PaintsHighlightsUnderText)
{
    auto pane = shownPane(false);
    pane->apply(u"ab      cd"_qs, {{2, 6}, {8, 40}}, 0, {}, 15);
    const QImage image = pane->viewport()->grab().toImage();
    const QColor base = pane->palette().color(QPalette::Base);
    const QColor expected = Palette::composite(highlightColor({}, 0, 0), base);
    const QColor painted = image.pixelColor(pane->characterRect(4).center());
    EXPECT_NEAR(painted.red(), expected.red(), 2);
    EXPECT_NEAR(painted.green(), expected.green(), 2);
    EXPECT_NEAR(painted.blue(), expected.blue(), 2);
    const QPoint past = pane->characterRect(9).topRight() + QPoint(20, 2);
    EXPECT_EQ(image.pixelColor(past).rgb(), base.rgb());
}

// Tab leaves the pane for the next control instead of typing a tab; a pasted tab stays.
TEST_F(TextPaneTest, TabMovesFocusAndPastedTabsStay)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new TextPane(true);
    auto* after = new QPushButton(u"After"_qs);
    layout->addWidget(pane);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->setFocus();
    QTest::keyClicks(pane, u"a"_qs);
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_EQ(pane->text(), u"a"_qs);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), pane);

    QApplication::clipboard()->setText(u"x\ty"_qs);
    pane->paste();
    EXPECT_EQ(pane->text(), u"ax\ty"_qs);
}

TEST_F(TextPaneTest, TypingInsideCrlfTextKeepsOtherBreaks)
{
    auto pane = shownPane(true);
    QSignalSpy edits(pane.get(), &TextPane::textEdited);
    pane->apply(u"ab\r\ncd\r\nef"_qs, {}, std::nullopt, {}, 15);
    pane->select({5, 0});  // between c and d
    QTest::keyClicks(pane.get(), "X");
    EXPECT_EQ(pane->text(), u"ab\r\ncXd\r\nef"_qs);
    QTest::keyClick(pane.get(), Qt::Key_Return);
    EXPECT_EQ(pane->text(), u"ab\r\ncX\nd\r\nef"_qs);
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    EXPECT_EQ(pane->text(), u"ab\r\ncd\r\nef"_qs);
    // Deleting a CRLF removes both of its characters.
    pane->select({2, 0});
    QTest::keyClick(pane.get(), Qt::Key_Delete);
    EXPECT_EQ(pane->text(), u"abcd\r\nef"_qs);
    EXPECT_EQ(edits.count(), 5);
}

TEST_F(TextPaneTest, BreakTypedAfterLoneCarriageReturnFormsOnePair)
{
    auto pane = shownPane(true);
    pane->apply(u"ab\r"_qs, {}, std::nullopt, {}, 15);
    pane->moveCursor(QTextCursor::End);
    QTest::keyClick(pane.get(), Qt::Key_Return);
    QTest::keyClicks(pane.get(), "c");
    EXPECT_EQ(pane->text(), u"ab\r\nc"_qs);
    pane->apply(pane->text(), {{4, 1}}, std::nullopt, {}, 15);
    EXPECT_EQ(selectedHighlight(*pane, 0), u"c"_qs);
}

TEST_F(TextPaneTest, PastedTextKeepsItsLineBreaks)
{
    auto pane = shownPane(true);
    QSignalSpy edits(pane.get(), &TextPane::textEdited);
    pane->apply(u"start end"_qs, {}, std::nullopt, {}, 15);
    pane->select({6, 3});  // "end"
    QApplication::clipboard()->setText(u"one\r\ntwo"_qs);
    pane->paste();
    EXPECT_EQ(pane->text(), u"start one\r\ntwo"_qs);
    EXPECT_EQ(edits.last().at(0).toString(), u"start one\r\ntwo"_qs);
    EXPECT_EQ(pane->selection(), (TextRange{14, 0}));
}

// A blob without break opportunities is wrapped anywhere (looking for a word boundary
// in 150,000 characters froze the window for seconds); prose keeps word wrapping, and
// the choice follows pasting and typing.
TEST_F(TextPaneTest, ABlobIsWrappedAnywhereAndProseAtWords)
{
    auto input = shownPane(true);
    auto output = shownPane(false);
    QString blob;
    for (int i = 0; i < 150'000; ++i) blob += QChar(u"0123456789abcdef"[(i * 7919) % 16]);
    const QString prose = QString(u"a fairly ordinary sentence "_qs).repeated(500);
    struct Row {
        const char* name;
        QString text;
        QTextOption::WrapMode mode;
    } rows[] = {
        {"blob", blob, QTextOption::WrapAnywhere},
        {"prose", prose, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"blob inside prose", prose + blob + prose, QTextOption::WrapAnywhere},
        {"the longest word", QString(1000, u'x'), QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const Row& row : rows) {
        for (TextPane* pane : {input.get(), output.get()}) {
            pane->apply(row.text, {}, std::nullopt, {}, 15);
            EXPECT_EQ(pane->wordWrapMode(), row.mode) << row.name;
        }
    }
    // One more letter typed makes the longest word a blob; a pasted space breaks it.
    input->moveCursor(QTextCursor::End);
    QTest::keyClicks(input.get(), u"x"_qs);
    EXPECT_EQ(input->wordWrapMode(), QTextOption::WrapAnywhere);
    input->select({500, 0});
    QApplication::clipboard()->setText(u" "_qs);
    input->paste();
    EXPECT_EQ(input->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(TextPaneTest, HighlightColours)
{
    const QColor teal(0x30, 0xB0, 0xC7), orange(0xFF, 0x95, 0x00), green(0x34, 0xC7, 0x59);
    ReviewDecisions decisions{{1, ReviewDecision::visible()},
                              {2, ReviewDecision::approve()},
                              {3, ReviewDecision::mask()},
                              {4, ReviewDecision::tagAs(Category::email)}};
    struct Row {
        int index;
        QColor rgb;
        double alphaUnfocused;
    } rows[] = {{0, teal, 0.22}, {1, orange, 0.22}, {2, green, 0.22}, {3, green, 0.22}, {4, green, 0.22}};
    for (const auto& row : rows) {
        QColor c = highlightColor(decisions, row.index, 2);
        EXPECT_EQ(c.rgb(), row.rgb.rgb()) << row.index;
        EXPECT_NEAR(c.alphaF(), row.index == 2 ? 0.53 : row.alphaUnfocused, 0.005) << row.index;
    }
    EXPECT_NEAR(highlightColor({}, 0, std::nullopt).alphaF(), 0.22, 0.005);

    auto pane = shownPane(false);
    pane->apply(u"aa bb cc"_qs, {{0, 2}, {3, 2}, {6, 2}}, 1, {{0, ReviewDecision::visible()}}, 15);
    const auto& drawn = pane->drawnHighlights();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].colour, highlightColor({{0, ReviewDecision::visible()}}, 0, 1));
    EXPECT_NEAR(drawn[1].colour.alphaF(), 0.53, 0.005);
    EXPECT_NEAR(drawn[2].colour.alphaF(), 0.22, 0.005);
}

TEST_F(TextPaneTest, ClickRule)
{
    auto pane = shownPane(false);
    QSignalSpy inspected(pane.get(), &TextPane::inspect);
    const QString text = u"Hello Alice here\r\nand Bob"_qs;
    pane->apply(text, {{6, 5}, {22, 3}}, std::nullopt, {}, 15);
    auto* view = pane->viewport();

    QRect first = pane->characterRect(6);
    QTest::mouseClick(view, Qt::LeftButton, {}, first.center());
    ASSERT_EQ(inspected.count(), 1);
    EXPECT_EQ(inspected.last().at(0).toInt(), 0);

    // The right half of the highlight's last character still belongs to it.
    QRect last = pane->characterRect(10);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(last.right() - 1, last.center().y()));
    EXPECT_EQ(inspected.count(), 2);

    QRect bob = pane->characterRect(23);
    QTest::mouseClick(view, Qt::LeftButton, {}, bob.center());
    ASSERT_EQ(inspected.count(), 3);
    EXPECT_EQ(inspected.last().at(0).toInt(), 1);

    // Beside the end of the line "and Bob", which maps to the nearest character.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 5, bob.center().y()));
    // Outside any highlight.
    QTest::mouseClick(view, Qt::LeftButton, {}, pane->characterRect(1).center());
    // A drag inside the first highlight selects text: the selection rule applies, not the click.
    EXPECT_EQ(inspected.count(), 3);
}

TEST_F(TextPaneTest, SelectionRule)
{
    auto pane = shownPane(false);
    QSignalSpy inspected(pane.get(), &TextPane::inspect);
    pane->apply(u"Hello Alice Smith"_qs, {{6, 11}}, std::nullopt, {}, 15);
    pane->select({8, 3});
    ASSERT_EQ(inspected.count(), 1);
    EXPECT_EQ(inspected.last().at(0).toInt(), 0);
    pane->select({4, 4});  // crosses the highlight's start
    EXPECT_EQ(inspected.count(), 1);
}

TEST_F(TextPaneTest, OnlyTheEditablePaneWritesItsSelection)
{
    auto output = shownPane(false);
    QSignalSpy outputSelections(output.get(), &TextPane::selectionEdited);
    output->apply(u"some text"_qs, {}, std::nullopt, {}, 15);
    output->select({0, 4});
    EXPECT_EQ(outputSelections.count(), 0);

    auto input = shownPane(true);
    QSignalSpy inputSelections(input.get(), &TextPane::selectionEdited);
    input->apply(u"some text"_qs, {}, std::nullopt, {}, 15);
    input->select({0, 4});
    ASSERT_GE(inputSelections.count(), 1);
    EXPECT_EQ(inputSelections.last().at(0).value<TextRange>(), (TextRange{0, 4}));
    input->select({2, 0});
    EXPECT_EQ(inputSelections.last().at(0).value<TextRange>(), (TextRange{2, 0}));
}

TEST_F(TextPaneTest, StaleHighlightIsNeitherDrawnNorClickable)
{
    auto pane = shownPane(false);
    QSignalSpy inspected(pane.get(), &TextPane::inspect);
    pane->apply(u"short"_qs, {{0, 2}, {3, 10}}, std::nullopt, {}, 15);
    EXPECT_EQ(pane->drawnHighlights().size(), 1u);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->characterRect(4).center());
    pane->select({3, 2});
    EXPECT_EQ(inspected.count(), 0);
}

TEST_F(TextPaneTest, UnchangedValuesDoNothingAndFocusScrolls)
{
    auto pane = shownPane(false);
    QString text;
    for (int i = 0; i < 200; ++i) text += u"line %1\r\n"_qs.arg(i);
    const int32_t target = int32_t(text.indexOf(u"line 150"_qs));
    std::vector<TextRange> highlights{{0, 4}, {target, 8}};
    pane->apply(text, highlights, std::nullopt, {}, 15);
    EXPECT_EQ(pane->verticalScrollBar()->value(), 0);

    pane->apply(text, highlights, 1, {}, 15);
    const int scrolled = pane->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_TRUE(pane->viewport()->rect().contains(pane->characterRect(target).center()));

    QSignalSpy contents(pane->document(), &QTextDocument::contentsChange);
    pane->apply(text, highlights, 1, {}, 15);
    EXPECT_EQ(contents.count(), 0);
    EXPECT_EQ(pane->verticalScrollBar()->value(), scrolled);

    // A new text with nothing focused starts at the top.
    pane->apply(text + u"more"_qs, highlights, std::nullopt, {}, 15);
    EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace hushmark
