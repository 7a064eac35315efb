#include "app/window/TextPane.h"

#include "app/style/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace hushmark {

namespace {

// The characters QTextDocument turns into a paragraph break when text is inserted.
bool becomesBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// What the document holds for a text, paragraph breaks written as "\n".
QString displayOf(const QString& text)
{
    // Most texts hold no break but "\n": the text itself, without a copy.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c != u'\n' && becomesBreak(c); })) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue;
        out.append(becomesBreak(c) ? QChar(u'\n') : c);
    }
    return out;
}

// A word longer than this is no word but a blob (hex, base64, a minified line). Qt
// looks for a word boundary to the end of such a run for every line it lays out, which
// freezes the window for seconds on 150,000 characters; breaking it anywhere lays each
// line out in the time of its own characters. No word of any language comes near this.
constexpr qsizetype kLongestWord = 1000;

bool holdsBlob(const QString& text)
{
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestWord) return true;
    }
    return false;
}

QString rawDisplay(const QTextDocument* document)
{
    QString raw = document->toRawText();
    raw.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return raw;
}

} // namespace

QColor highlightColor(const ReviewDecisions& decisions, int32_t index, std::optional<int32_t> focused)
{
    QColor color = Palette::accent;
    if (auto it = decisions.find(index); it != decisions.end())
        color = it->second.kind == ReviewDecision::Kind::visible ? Palette::leftVisible : Palette::approved;
    color.setAlphaF(focused == index ? 0.53f : 0.22f);
    return color;
}

PaneOffsets::PaneOffsets(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'\r' && text.at(i + 1) == u'\n') {
            documentBreaks_.push_back(int32_t(i) - int32_t(pairs_.size()));
            pairs_.push_back(int32_t(i));
            ++i;
        }
    }
}

int32_t PaneOffsets::toDocument(int32_t textOffset) const
{
    // Pairs that end before the offset each count one character less.
    auto end = std::lower_bound(pairs_.begin(), pairs_.end(), textOffset - 1);
    return textOffset - int32_t(end - pairs_.begin());
}

int32_t PaneOffsets::toText(int32_t documentOffset) const
{
    auto end = std::lower_bound(documentBreaks_.begin(), documentBreaks_.end(), documentOffset);
    return documentOffset + int32_t(end - documentBreaks_.begin());
}

TextPane::TextPane(bool editable, QWidget* parent) : QPlainTextEdit(parent), editable_(editable)
{
    setReadOnly(!editable);
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // Drops belong to the main window's pane area, not to the text.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The pane owns its documents (the read-only pane two, see setHoldsForNextText()).
    setDocument(newDocument());
    if (!editable_) spare_ = newDocument();
    setViewportMargins(8, 11, 8, 11);  // with the document margin: 12 by 15
    setAccessibleName(editable ? QStringLiteral("Input text") : QStringLiteral("Reviewed output"));
    // The keyboard must be able to leave the pane; a pasted tab is still kept.
    setTabChangesFocus(true);

    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        if (!updating_) editHint_ = editHint_ < 0 ? position : std::min(editHint_, position);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] { documentChanged(0, 0, 0); });
    // Select-all at the end of the text emits only the second of these.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextPane::selectionMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextPane::selectionMoved);
}

QTextDocument* TextPane::newDocument()
{
    auto* document = new QTextDocument(this);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDocumentMargin(4);
    document->setUndoRedoEnabled(false);
    return document;
}

void TextPane::setHoldsForNextText(bool holds)
{
    holdsNext_ = holds && spare_;
    if (holdsNext_ || spareDisplay_.isEmpty()) return;
    spare_->clear();
    spareDisplay_.clear();
}

void TextPane::swapDocuments()
{
    QTextDocument* shown = document();
    spare_->setDefaultFont(font());
    setDocument(spare_);
    spare_ = shown;
    std::swap(display_, spareDisplay_);
}

void TextPane::apply(const QString& text, const std::vector<TextRange>& highlights,
                     std::optional<int32_t> focused, const ReviewDecisions& decisions, int fontSize)
{
    const bool sameFocus = focused == focused_;
    const bool sameDecisions = sameFocus && decisions == decisions_;
    if (text == text_ && sameFocus && sameDecisions && fontSize == fontSize_ && highlights == highlights_) return;

    updating_ = true;
    if (text != text_) {
        replaceText(text);
        if (!focused) verticalScrollBar()->setValue(0);
    }
    if (fontSize != fontSize_) {
        QFont f = font();
        f.setPixelSize(fontSize);
        setFont(f);
    }
    fontSize_ = fontSize;
    highlights_ = highlights;
    focused_ = focused;
    decisions_ = decisions;
    applyHighlights();
    if (focused && *focused >= 0 && size_t(*focused) < highlights_.size()) scrollToHighlight(*focused);
    updating_ = false;
}

void TextPane::reset()
{
    setHoldsForNextText(false);
    updating_ = true;
    replaceText(QString());
    highlights_.clear();
    focused_.reset();
    decisions_.clear();
    drawn_.clear();
    viewport()->update();
    updating_ = false;
}

void TextPane::fitWrapping()
{
    const QTextOption::WrapMode mode =
        holdsBlob(text_) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void TextPane::replaceText(const QString& text)
{
    text_ = text;
    offsets_ = PaneOffsets(text_);
    fitWrapping();
    const QString display = displayOf(text_);
    if (spare_ && display.isEmpty() && !display_.isEmpty() && holdsNext_) {
        // Emptied while a new text is on its way: the old one waits aside, unseen.
        if (!spareDisplay_.isEmpty()) {
            spare_->clear();
            spareDisplay_.clear();
        }
        swapDocuments();
    } else if (spare_ && !display.isEmpty() && display_.isEmpty() && !spareDisplay_.isEmpty()) {
        swapDocuments();
    }
    if (!replaceChangedPart(display)) {
        setPlainText(text_);
        display_ = rawDisplay(document());
    }
    editHint_ = -1;
    reportedSelection_.reset();
}

// A new protection of a long text differs from the last one in a few places: setting
// the whole text again would rebuild and lay out every paragraph, replacing the span
// between the common start and end lays out only the paragraphs it touches. The
// document then reads as setPlainText() leaves it (the same insertion underneath),
// caret at the start.
bool TextPane::replaceChangedPart(const QString& display)
{
    const qsizetype oldLength = display_.size(), newLength = display.size();
    const qsizetype shortest = std::min(oldLength, newLength);
    qsizetype prefix = 0;
    while (prefix < shortest && display_.at(prefix) == display.at(prefix)) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shortest - prefix && display_.at(oldLength - 1 - suffix) == display.at(newLength - 1 - suffix))
        ++suffix;
    if (prefix + suffix == 0 && !(oldLength == 0 && newLength == 0)) return false;
    QTextCursor cursor(document());
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(oldLength - suffix), QTextCursor::KeepAnchor);
    const QString middle = display.mid(prefix, newLength - suffix - prefix);
    if (middle.isEmpty()) cursor.removeSelectedText();
    else cursor.insertText(middle);
    setTextCursor(QTextCursor(document()));
    display_ = rawDisplay(document());
    return display_ == display;
}

std::optional<TextRange> TextPane::documentRange(TextRange r) const
{
    if (r.location < 0 || r.length < 0 || r.end() > text_.size()) return std::nullopt;
    const int32_t start = offsets_.toDocument(r.location);
    return TextRange{start, offsets_.toDocument(r.end()) - start};
}

void TextPane::applyHighlights()
{
    drawn_.clear();
    drawn_.reserve(highlights_.size());
    for (size_t i = 0; i < highlights_.size(); ++i) {
        auto range = documentRange(highlights_[i]);
        if (!range || range->length == 0) continue;
        drawn_.push_back({int32_t(i), *range, highlightColor(decisions_, int32_t(i), focused_)});
    }
    std::stable_sort(drawn_.begin(), drawn_.end(),
                     [](const DrawnHighlight& a, const DrawnHighlight& b) { return a.range.location < b.range.location; });
    viewport()->update();
}

void TextPane::paintEvent(QPaintEvent* event)
{
    if (!drawn_.empty()) {
        QPainter painter(viewport());
        paintHighlights(painter, event->rect());
    }
    // The text and the user's own selection are drawn over the highlights.
    QPlainTextEdit::paintEvent(event);
}

// Only the blocks in view are visited, and in each only the highlights that reach it,
// so drawing costs what is visible, however many matches the text holds.
void TextPane::paintHighlights(QPainter& painter, const QRect& area)
{
    // The longest highlight bounds how far before a block one may begin and still reach
    // into it.
    int32_t longest = 0;
    for (const DrawnHighlight& h : drawn_) longest = std::max(longest, h.range.length);
    // Block by block from the first in view, as the base class lays them out.
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF blockRect = blockBoundingRect(block).translated(offset);
        if (blockRect.top() > area.bottom()) break;
        offset.ry() += blockRect.height();
        if (!block.isVisible() || blockRect.bottom() < area.top() || !block.layout()) continue;
        const int32_t blockStart = block.position(), blockEnd = blockStart + block.length();
        auto it = std::lower_bound(drawn_.begin(), drawn_.end(), blockStart - longest,
                                   [](const DrawnHighlight& h, int32_t at) { return h.range.location < at; });
        const QTextLayout* layout = block.layout();
        for (; it != drawn_.end() && it->range.location < blockEnd; ++it) {
            const int32_t from = std::max(it->range.location, blockStart) - blockStart;
            const int32_t to = std::min(it->range.end(), blockEnd) - blockStart;
            if (from >= to) continue;
            for (int l = 0; l < layout->lineCount(); ++l) {
                const QTextLine line = layout->lineAt(l);
                const int lineFrom = std::max(from, line.textStart());
                const int lineTo = std::min(to, line.textStart() + line.textLength());
                if (lineFrom >= lineTo) continue;
                const qreal x1 = line.cursorToX(lineFrom), x2 = line.cursorToX(lineTo);
                const QRectF box(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
                painter.fillRect(box.translated(blockRect.topLeft() + layout->position()), it->colour);
            }
        }
    }
}

void TextPane::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void TextPane::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

void TextPane::scrollToHighlight(int32_t index)
{
    auto range = documentRange(highlights_[size_t(index)]);
    if (!range) return;
    // The plain layout scrolls by lines: let the cursor find the line, then put the
    // user's own cursor back without moving the view again.
    const QTextCursor saved = textCursor();
    QTextCursor match(document());
    match.setPosition(range->location);
    match.setPosition(range->end(), QTextCursor::KeepAnchor);
    setTextCursor(match);
    ensureCursorVisible();
    const int value = verticalScrollBar()->value();
    setTextCursor(saved);
    verticalScrollBar()->setValue(value);
}

TextRange TextPane::selection() const
{
    const QTextCursor cursor = textCursor();
    const int32_t start = offsets_.toText(cursor.selectionStart());
    return TextRange{start, offsets_.toText(cursor.selectionEnd()) - start};
}

void TextPane::select(TextRange range)
{
    auto documentSpan = documentRange(range);
    if (!documentSpan) return;
    QTextCursor cursor(document());
    cursor.setPosition(documentSpan->location);
    cursor.setPosition(documentSpan->end(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QRect TextPane::characterRect(int32_t textOffset) const
{
    QTextCursor cursor(document());
    cursor.setPosition(offsets_.toDocument(textOffset));
    QRect start = cursorRect(cursor);
    cursor.movePosition(QTextCursor::NextCharacter);
    QRect end = cursorRect(cursor);
    if (end.top() != start.top()) end = start.translated(fontMetrics().averageCharWidth(), 0);
    return QRect(start.topLeft(), QPoint(end.left(), start.bottom()));
}

void TextPane::documentChanged(int, int, int)
{
    if (updating_) return;
    const QString now = rawDisplay(document());
    const qsizetype oldLength = display_.size(), newLength = now.size();
    qsizetype prefix = 0;
    const qsizetype shortest = std::min(oldLength, newLength);
    while (prefix < shortest && display_.at(prefix) == now.at(prefix)) ++prefix;
    // Where the document says the edit began decides between equal neighbours, so a
    // break typed before a CRLF is not taken as one typed after it.
    if (editHint_ >= 0) prefix = std::min<qsizetype>(prefix, editHint_);
    editHint_ = -1;
    qsizetype suffix = 0;
    while (suffix < shortest - prefix && display_.at(oldLength - 1 - suffix) == now.at(newLength - 1 - suffix))
        ++suffix;

    const int32_t from = offsets_.toText(int32_t(prefix));
    const int32_t to = offsets_.toText(int32_t(oldLength - suffix));
    const QString inserted = now.mid(prefix, newLength - suffix - prefix);
    const QString newText = text_.left(from) + inserted + text_.mid(to);
    const int32_t caret = offsets_.toText(int32_t(prefix)) + int32_t(inserted.size());
    adoptEdit(newText, caret, now);
}

void TextPane::adoptEdit(const QString& newText, int32_t caret, QString shown)
{
    const QString expected = displayOf(newText);
    text_ = newText;
    offsets_ = PaneOffsets(text_);
    fitWrapping();
    // The drawn ranges belong to the text before the edit; the new protection brings
    // its own.
    if (!drawn_.empty()) {
        drawn_.clear();
        viewport()->update();
    }
    if (expected != shown) {
        // The edit joined a CR and an LF into one pair (or the reverse): show the text
        // as it now reads, caret where the user left it.
        updating_ = true;
        const int scroll = verticalScrollBar()->value();
        setPlainText(text_);
        QTextCursor cursor(document());
        cursor.setPosition(std::min(offsets_.toDocument(caret), int32_t(document()->characterCount() - 1)));
        setTextCursor(cursor);
        verticalScrollBar()->setValue(scroll);
        updating_ = false;
        shown = rawDisplay(document());
    }
    display_ = std::move(shown);
    emit textEdited(text_);
    selectionMoved();
}

void TextPane::insertFromMimeData(const QMimeData* source)
{
    if (!editable_ || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Pasted text keeps its own line breaks: the document would fold a CRLF into one.
    const QString pasted = source->text();
    const TextRange range = selection();
    const QString newText = text_.left(range.location) + pasted + text_.mid(range.end());
    const int32_t caret = range.location + int32_t(pasted.size());
    updating_ = true;
    text_ = newText;
    offsets_ = PaneOffsets(text_);
    fitWrapping();
    setPlainText(text_);
    display_ = rawDisplay(document());
    QTextCursor cursor(document());
    cursor.setPosition(offsets_.toDocument(caret));
    setTextCursor(cursor);
    ensureCursorVisible();
    updating_ = false;
    // The drawn ranges belong to the text before the paste.
    drawn_.clear();
    viewport()->update();
    emit textEdited(text_);
    selectionMoved();
}

void TextPane::selectionMoved()
{
    if (updating_) return;
    const TextRange range = selection();
    if (range == reportedSelection_) return;
    reportedSelection_ = range;
    if (editable_) emit selectionEdited(range);
    if (range.length == 0) return;
    for (size_t i = 0; i < highlights_.size(); ++i) {
        const TextRange h = highlights_[i];
        if (h.end() > text_.size()) continue;
        if (range.location >= h.location && range.location < h.end() && range.end() <= h.end()) {
            emit inspect(int32_t(i));
            return;
        }
    }
}

void TextPane::mousePressEvent(QMouseEvent* event)
{
    singleClick_ = true;
    QPlainTextEdit::mousePressEvent(event);
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    singleClick_ = false;
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void TextPane::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool single = singleClick_ && event->button() == Qt::LeftButton;
    singleClick_ = false;
    QPlainTextEdit::mouseReleaseEvent(event);
    if (single && !textCursor().hasSelection()) inspectAt(point);
}

void TextPane::inspectAt(QPoint point)
{
    if (highlights_.empty()) return;
    const QTextBlock block = cursorForPosition(point).block();
    if (!block.isValid() || !block.layout()) return;
    const QRectF blockRect = blockBoundingGeometry(block).translated(contentOffset());
    const QPointF local = QPointF(point) - blockRect.topLeft();
    const QTextLayout* layout = block.layout();
    for (int l = 0; l < layout->lineCount(); ++l) {
        const QTextLine line = layout->lineAt(l);
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) continue;
        // The character under the point, not the nearest insertion point.
        const int documentIndex = block.position() + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        const int32_t index = offsets_.toText(documentIndex);
        for (size_t i = 0; i < highlights_.size(); ++i) {
            if (!highlights_[i].contains(index)) continue;
            auto range = documentRange(highlights_[i]);
            if (!range) return;
            // A click beside the text maps to its nearest character: require the
            // point to lie on the highlight's part of this line.
            const int lineStart = block.position() + line.textStart();
            const int from = std::max(range->location, lineStart);
            const int to = std::min(range->end(), lineStart + line.textLength());
            if (from >= to) return;
            const qreal x1 = line.cursorToX(from - block.position());
            const qreal x2 = line.cursorToX(to - block.position());
            if (local.x() >= std::min(x1, x2) && local.x() < std::max(x1, x2)) emit inspect(int32_t(i));
            return;
        }
        return;
    }
}

} // namespace hushmark
