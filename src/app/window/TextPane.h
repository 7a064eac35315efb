// The text area of the main window, used as the editable input pane and as the
// read-only output pane. The text it shows is the session's text verbatim; highlights
// are painted over it (never stored in the document), a click or a selection inside a
// highlight asks to inspect that match, and edits travel back as whole new texts.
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
// green once decided otherwise; stronger for the match being inspected.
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
    explicit TextPane(bool editable, QWidget* parent = nullptr);

    // Brings the pane in line with new values; does nothing when all are unchanged.
    // Highlights are ranges of `text`; those ending beyond it are neither drawn nor
    // clickable.
    void apply(const QString& text, const std::vector<TextRange>& highlights,
               std::optional<int32_t> focused, const ReviewDecisions& decisions, int fontSize);

    // Forgets what was applied, caret and scroll included, as a newly built pane would.
    void reset();

    // The text as last applied or edited, verbatim.
    const QString& text() const { return text_; }
    // The selection as a range of text().
    TextRange selection() const;
    // Places the selection (a range of text()), as the user would.
    void select(TextRange range);
    // The viewport rectangle of the character at a text() offset (where a click on it
    // lands).
    QRect characterRect(int32_t textOffset) const;

signals:
    // The user changed the text; carries the whole new text.
    void textEdited(const QString& text);
    // The selection of the editable pane changed (also to empty).
    void selectionEdited(hushmark::TextRange range);
    // The user picked highlight `index`.
    void inspect(int32_t index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void documentChanged(int position, int removed, int added);
    void selectionMoved();
    void inspectAt(QPoint viewportPoint);
    void replaceText(const QString& text);
    // Word wrapping, or wrapping anywhere for a text that holds a blob without breaks.
    void fitWrapping();
    void applyHighlights();
    void scrollToHighlight(int32_t index);
    void adoptEdit(const QString& newText, int32_t caret);
    std::optional<TextRange> documentRange(TextRange textRange) const;

    bool editable_;
    QString text_;
    QString display_;  // the document's raw text, breaks as "\n"
    PaneOffsets offsets_;
    std::vector<TextRange> highlights_;
    std::optional<int32_t> focused_;
    ReviewDecisions decisions_;
    int fontSize_ = 0;
    bool updating_ = false;
    int editHint_ = -1;  // where the document reported its latest change
    bool singleClick_ = false;
    std::optional<TextRange> reportedSelection_;  // both Qt signals fire for one change
};

} // namespace hushmark
