/*
 * Builds a one-match review bar and turns its clicks into session calls. The constructor creates
 * two rows of widgets and wires them once; after that, showMatch() sets the current index and
 * refresh() redraws the bar from the session's result, decisions and original result. Click
 * handlers change only the session, never the labels, so a new decision or position appears when
 * the owner calls showMatch() again. The handlers share index_, and confirmation_ holds the one
 * open question about leaving a match visible.
 */
#include "app/window/MatchInspector.h"

#include "app/session/Session.h"
#include "app/session/Utf16.h"
#include "app/style/Icons.h"
#include "app/window/CategoryDisplay.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {

namespace {

QString secondaryStyle()
{
    return QStringLiteral("color: palette(placeholder-text);");
}

// The button starts without a parent; it gets one, and with it an owner, when its row joins the
// column layout of the inspector.
QPushButton* button(const QString& title, const QString& symbol = {})
{
    auto* b = new QPushButton(title);
    if (!symbol.isEmpty()) b->setIcon(Icons::icon(symbol));
    return b;
}

} // namespace

// Both rows must exist before connectButtons(), which uses the widget pointers they set. The
// labels stay empty until the first showMatch().
MatchInspector::MatchInspector(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("matchInspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 12, 18, 12);
    column->setSpacing(10);
    column->addLayout(navigationRow());
    column->addLayout(decisionRow());
    connectButtons();
}

// Previous, the position, next, the token and its method, and Done.
QHBoxLayout* MatchInspector::navigationRow()
{
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(8);
    previous_ = new QToolButton;
    previous_->setIcon(Icons::icon(QStringLiteral("chevron.left")));
    previous_->setToolTip(QStringLiteral("Previous"));
    previous_->setAccessibleName(QStringLiteral("Previous"));
    previous_->setAutoRaise(true);
    position_ = new QLabel;
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    position_->setFont(digits);
    next_ = new QToolButton;
    next_->setIcon(Icons::icon(QStringLiteral("chevron.right")));
    next_->setToolTip(QStringLiteral("Next"));
    next_->setAccessibleName(QStringLiteral("Next"));
    next_->setAutoRaise(true);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(14);
    token_ = new QLabel;
    QFont tokenFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    tokenFont.setBold(true);
    token_->setFont(tokenFont);
    // Without this, QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown literally.
    token_->setTextFormat(Qt::PlainText);
    method_ = new QLabel;
    method_->setStyleSheet(secondaryStyle());
    method_->setToolTip(QStringLiteral("Confidence describes the detection method and is an estimate."));
    done_ = button(QStringLiteral("Done"));
    for (QWidget* w : std::initializer_list<QWidget*>{previous_, position_, next_, divider, token_, method_})
        navigation->addWidget(w);
    navigation->addStretch(1);
    navigation->addWidget(done_);
    return navigation;
}

// Approve, Change Mask, Leave Visible, the permanent-mask note, Undo, the reviewed count and Reset All.
QHBoxLayout* MatchInspector::decisionRow()
{
    auto* decisions = new QHBoxLayout;
    decisions->setSpacing(10);
    approve_ = button(QStringLiteral("Approve"), QStringLiteral("checkmark"));
    // A push button draws its menu arrow beside the title, with room of its own.
    change_ = button(QStringLiteral("Change Mask"));
    // The menu is built once for all matches: its actions read index_ when triggered, not when
    // created, so each applies to the match then shown.
    changeMenu_ = new QMenu(change_);
    changeMenu_->addAction(QStringLiteral("Permanent Mask"), this,
                           [this] { session_.decide(ReviewDecision::mask(), index_); });
    changeMenu_->addSeparator();
    for (Category category : kAllCategories) {
        // A match can't be re-tagged as a secret by hand; every other category is offered.
        if (category == Category::secret) continue;
        changeMenu_->addAction(CategoryDisplay::settingsTitle(category), this,
                               [this, category] { session_.decide(ReviewDecision::tagAs(category), index_); });
    }
    change_->setMenu(changeMenu_);
    leaveVisible_ = button(QStringLiteral("Leave Visible…"));
    // The icon and its text share one container, so refresh() can show or hide the note with a
    // single call.
    permanent_ = new QWidget;
    {
        auto* row = new QHBoxLayout(permanent_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* lock = new QLabel;
        lock->setPixmap(Icons::icon(QStringLiteral("lock.fill"), palette().color(QPalette::PlaceholderText)).pixmap(14, 14));
        auto* text = new QLabel(QStringLiteral("Permanent mask"));
        text->setStyleSheet(secondaryStyle());
        row->addWidget(lock);
        row->addWidget(text);
    }
    undo_ = button(QStringLiteral("Undo Decision"));
    reviewed_ = new QLabel;
    reviewed_->setStyleSheet(secondaryStyle());
    resetAll_ = button(QStringLiteral("Reset All"));
    for (QWidget* w : std::initializer_list<QWidget*>{approve_, change_, leaveVisible_, permanent_, undo_})
        decisions->addWidget(w);
    decisions->addStretch(1);
    decisions->addWidget(reviewed_);
    decisions->addWidget(resetAll_);
    return decisions;
}

// Previous and Next pass their neighbour index unchecked. They rely on refresh() having disabled
// them at the first and last match.
void MatchInspector::connectButtons()
{
    connect(previous_, &QToolButton::clicked, this, [this] {
        session_.recordActivity();
        session_.setReviewing(index_ - 1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        session_.recordActivity();
        session_.setReviewing(index_ + 1);
    });
    connect(done_, &QPushButton::clicked, this, [this] { session_.setReviewing(std::nullopt); });
    connect(approve_, &QPushButton::clicked, this, [this] {
        // Copied because decide() changes the session, and index_ may move if that leads back to
        // showMatch(). The next position is counted from the match that was approved.
        const int index = index_;
        session_.decide(ReviewDecision::approve(), index);
        const auto& result = session_.result();
        // The result is read after the decision, which may have replaced it. With three findings,
        // approving index 1 moves on to 2, while approving index 2 stays there.
        if (result && index + 1 < int(result->findings.size())) {
            session_.recordActivity();
            session_.setReviewing(index + 1);
        }
    });
    connect(leaveVisible_, &QPushButton::clicked, this, &MatchInspector::confirmVisible);
    // An empty decision withdraws the one stored for this match; resetReview() covers all matches
    // at once.
    connect(undo_, &QPushButton::clicked, this, [this] { session_.decide(std::nullopt, index_); });
    connect(resetAll_, &QPushButton::clicked, this, [this] { session_.resetReview(); });
}

void MatchInspector::showMatch(int index)
{
    // An open question belongs to the match it was asked about, so moving on cancels it. A refresh
    // of the same match leaves it open.
    if (index != index_ && confirmation_) confirmation_->reject();
    index_ = index;
    refresh();
}

void MatchInspector::refresh()
{
    const auto& result = session_.result();
    // The negative check comes first, since a negative index cast to size_t would become huge. On
    // a missing result or an index out of range the bar keeps its previous contents.
    if (!result || index_ < 0 || size_t(index_) >= result->findings.size()) return;
    const int count = int(result->findings.size());
    const ReviewDecisions& decisions = session_.decisions();
    // Decisions are keyed by match index; an index that isn't in the map is still undecided.
    const auto found = decisions.find(index_);
    const std::optional<ReviewDecision> decision =
        found == decisions.end() ? std::nullopt : std::optional<ReviewDecision>(found->second);
    const bool visible = decision && decision->kind == ReviewDecision::Kind::visible;

    previous_->setEnabled(index_ > 0);
    position_->setText(QStringLiteral("%1 of %2").arg(index_ + 1).arg(count));
    next_->setEnabled(index_ + 1 < count);
    // Ranges and findings are parallel: the same index must name the same match in both, as only
    // the findings' size is checked above.
    const TextRange token = result->ranges[size_t(index_)];
    token_->setText(visible ? QStringLiteral("Left visible")
                            : qstringOf(result->text.substr(size_t(token.location), size_t(token.length))));
    const Finding& finding = result->findings[size_t(index_)];
    method_->setText(qstringOf(finding.method) + QStringLiteral(" · ") +
                     qstringOf(finding.confidence) + QStringLiteral(" confidence"));

    approve_->setText(decision && decision->kind == ReviewDecision::Kind::approve ? QStringLiteral("Approved")
                                                                                  : QStringLiteral("Approve"));
    // Any decision disables Approve, not just an approval. After a re-tag the button still reads
    // "Approve" but stays disabled until Undo Decision.
    approve_->setEnabled(!decision);
    // Permission is judged on the scan's protection, so a match masked by the user
    // keeps its controls.
    const auto& original = session_.originalResult();
    // Without an original result the match counts as unchangeable: the permanent note replaces
    // both Change Mask and Leave Visible.
    const bool changeable = original && original->permitsChange(index_);
    change_->setVisible(changeable);
    leaveVisible_->setVisible(changeable);
    leaveVisible_->setEnabled(!visible);
    permanent_->setVisible(!changeable);
    undo_->setEnabled(decision.has_value());
    // Counts decisions of every kind, so two approvals and one match left visible give "3
    // reviewed".
    reviewed_->setText(QString::number(decisions.size()) + QStringLiteral(" reviewed"));
    resetAll_->setEnabled(!decisions.empty());
}

void MatchInspector::confirmVisible()
{
    // One question at a time: a further request while the dialog is open is ignored.
    if (confirmation_) return;
    confirmation_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Hushmark"),
                                    QStringLiteral("Leave this occurrence visible?"), QMessageBox::NoButton, this);
    confirmation_->setInformativeText(QStringLiteral(
        "The original value will be included when you copy this text. Other matches and file exports stay unchanged."));
    QPushButton* cancel = confirmation_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* leave = confirmation_->addButton(QStringLiteral("Leave Visible"), QMessageBox::DestructiveRole);
    // Enter and Escape both cancel, so exposing the value takes a deliberate choice of the other
    // button.
    confirmation_->setDefaultButton(cancel);
    confirmation_->setEscapeButton(cancel);
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    // The decision goes to the match the question was asked about, whatever index_ holds when the
    // dialog ends.
    const int index = index_;
    connect(confirmation_, &QMessageBox::finished, this, [this, leave, index] {
        const bool chosen = confirmation_ && confirmation_->clickedButton() == leave;
        // The dialog deletes itself on closing, so the pointer must be cleared on every outcome,
        // or later requests would be ignored and showMatch() would reject a deleted dialog.
        // Clearing it before decide() also means a showMatch() reached from there finds no open
        // question.
        confirmation_ = nullptr;
        if (chosen) session_.decide(ReviewDecision::visible(), index);
    });
    // open() returns at once; the answer arrives through the finished handler.
    confirmation_->open();
}

} // namespace hushmark
