// The text area of the main window, used as the editable input pane and as the
// read-only output pane. The text it shows is the session's text verbatim; highlights
// are painted under it by the pane itself (never stored in the document, and no cursor
// per highlight, which the document would move on every keystroke), a click or a
// selection inside a highlight asks to inspect that match, and edits travel back as
// whole new texts. Tab moves the focus on, as in any other control.
//
// QTextDocument does not keep a string verbatim (a CRLF becomes one paragraph break),
// so the pane keeps the session's text itself and maps UTF-16 offsets between the two.
#pragma once

#include "core/engine/ReviewDecision.h"
#include "core/engine/TextRange.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

#include <optional>
#include <vector>

namespace hushmark {

// The background of highlight `index`: teal while undecided, orange when left visible,
// green once decided otherwise; stronger for the match being inspected. The same on
// light and dark panes (PaletteTest checks both).
QColor highlightColor(const ReviewDecisions& decisions, int32_t index, std::optional<int32_t> focused);

// Offsets between a text and the QTextDocument made from it, where each CRLF pair is
// one character (a paragraph break). Every other character maps one to one.
class PaneOffsets {
public:
    PaneOffsets() = default;
    explicit PaneOffsets(const QString& text);
    int32_t toDocument(int32_t textOffset) const;
    int32_t toText(int32_t documentOffset) const;

private:
    std::vector<int32_t> pairs_;           // text offsets of the CR of each CRLF
    std::vector<int32_t> documentBreaks_;  // the document offset of each such pair
};

class TextPane final : public QPlainTextEdit {
    Q_OBJECT
public:
    // One highlight as the pane draws it: its index, its range of the document (see
    // PaneOffsets) and its colour. Sorted by range.
    struct DrawnHighlight {
        int32_t index;
        TextRange range;
        QColor colour;
    };

    explicit TextPane(bool editable, QWidget* parent = nullptr);

    // Brings the pane in line with new values; does nothing when all are unchanged.
    // Highlights are ranges of `text`; those ending beyond it are neither drawn nor
    // clickable.
    void apply(const QString& text, const std::vector<TextRange>& highlights,
               std::optional<int32_t> focused, const ReviewDecisions& decisions, int fontSize);

    // Forgets what was applied, caret and scroll included, as a newly built pane would.
    void reset();

    // While set, emptying the read-only pane keeps the text it showed aside, unseen, so
    // that the next text (a rescan empties the output, then shows it again with a few
    // changes) replaces only what changed instead of building every paragraph anew.
    // Cleared, the kept text is dropped at once.
    void setHoldsForNextText(bool holds);

    // The text as last applied or edited, verbatim.
    const QString& text() const { return text_; }
    // The selection as a range of text().
    TextRange selection() const;
    // Places the selection (a range of text()), as the user would.
    void select(TextRange range);
    // The viewport rectangle of the character at a text() offset (where a click on it
    // lands).
    QRect characterRect(int32_t textOffset) const;
    // The highlights as drawn: those that fit the text, in document order.
    const std::vector<DrawnHighlight>& drawnHighlights() const { return drawn_; }

signals:
    // The user changed the text; carries the whole new text.
    void textEdited(const QString& text);
    // The selection of the editable pane changed (also to empty).
    void selectionEdited(hushmark::TextRange range);
    // The user picked highlight `index`.
    void inspect(int32_t index);
    // The pane gained or lost the keyboard focus.
    void focusChanged(bool focused);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void documentChanged(int position, int removed, int added);
    void selectionMoved();
    void inspectAt(QPoint viewportPoint);
    QTextDocument* newDocument();
    void swapDocuments();
    void replaceText(const QString& text);
    bool replaceChangedPart(const QString& display);
    // Word wrapping, or wrapping anywhere for a text that holds a blob without breaks.
    void fitWrapping();
    void applyHighlights();
    void paintHighlights(QPainter& painter, const QRect& area);
    void scrollToHighlight(int32_t index);
    // `shown` is what the document now holds (rawDisplay).
    void adoptEdit(const QString& newText, int32_t caret, QString shown);
    std::optional<TextRange> documentRange(TextRange textRange) const;

    bool editable_;
    QString text_;
    QString display_;  // the document's raw text, breaks as "\n"
    QTextDocument* spare_ = nullptr;  // the read-only pane's other document: empty, or a held text
    QString spareDisplay_;
    bool holdsNext_ = false;
    PaneOffsets offsets_;
    std::vector<TextRange> highlights_;
    std::vector<DrawnHighlight> drawn_;
    std::optional<int32_t> focused_;
    ReviewDecisions decisions_;
    int fontSize_ = 0;
    bool updating_ = false;
    int editHint_ = -1;  // where the document reported its latest change
    bool singleClick_ = false;
    std::optional<TextRange> reportedSelection_;  // both Qt signals fire for one change
};

} // namespace hushmark
