/*
 * Builds the main window's content around one Session and keeps the widgets in step with it. The
 * constructor assembles header, panes, inspector and footer, then connects user actions to session
 * calls and the session's change signals to refresh(), refreshIssue() and refreshBatch(). Data
 * therefore runs in a circle: an edit or click changes the session, and the refresh functions set
 * the widgets again from the session's state. The build functions must run before restyle() and
 * refresh(), which use the widgets they store in members. What the view keeps for itself, such as
 * the input selection and the drag state, is dropped by resetViewState().
 */
#include "app/window/Workspace.h"

#include "app/session/Utf16.h"
#include "app/style/Icons.h"
#include "app/style/Palette.h"
#include "app/window/MatchInspector.h"
#include "app/window/TextPane.h"
#include "app/window/WorkspaceDecisions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {

namespace {


// The button is made without a parent; the layout each caller adds it to gives it one, and with it
// an owner.
QToolButton* borderless(const QString& title, const QString& symbol, const QString& help = {})
{
    auto* b = new QToolButton;
    b->setText(title);
    b->setIcon(Icons::icon(symbol));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    if (!help.isEmpty()) b->setToolTip(help);
    return b;
}

// A one-pixel line in the palette's line colour, drawn when painted so that it follows
// a change between a light and a dark desktop. Emphasised, it fills its whole thickness
// in the accent colour (the rule of a pane with the keyboard focus).
class Rule final : public QWidget {
public:
    // thickness_ is set in the initialiser list because setOrientation() already reads it in the
    // body.
    explicit Rule(Qt::Orientation orientation, int thickness = 1) : thickness_(thickness)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setOrientation(orientation);
    }
    void setOrientation(Qt::Orientation orientation)
    {
        orientation_ = orientation;
        // A fixed height or width sets both the minimum and the maximum of that side. Without
        // lifting the old limits first, a rule turned from vertical to horizontal would keep its
        // one-pixel width as well as gain a fixed height.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (orientation_ == Qt::Horizontal) setFixedHeight(thickness_);
        else setFixedWidth(thickness_);
    }
    void setEmphasised(bool emphasised)
    {
        if (emphasised_ == emphasised) return;
        emphasised_ = emphasised;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (emphasised_) {
            painter.fillRect(rect(), Palette::accentFor(palette()));
            return;
        }
        // One pixel at the far edge, so a two-pixel rule keeps its line where a thin one has it.
        const QRect thin = orientation_ == Qt::Horizontal ? QRect(0, height() - 1, width(), 1)
                                                          : QRect(width() - 1, 0, 1, height());
        // For a title rule of thickness 2 the plain line is the row at y = 1. The widget's size is
        // the same with and without emphasis, so gaining the focus repaints the rule but moves
        // nothing in the layout.
        painter.fillRect(thin, Palette::line(palette()));
    }

private:
    const int thickness_;
    Qt::Orientation orientation_ = Qt::Horizontal;
    bool emphasised_ = false;
};

// The 4-pixel teal frame over the pane area while files hover over it.
class DropFrame final : public QWidget {
public:
    // Starts hidden and lets mouse events through to the panes it covers. eventFilter() shows and
    // hides it, placeOverlays() gives it its size.
    explicit DropFrame(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Palette::accentFor(palette()), 4));
        // A 4-pixel pen paints 2 pixels to each side of its path, so the inset of 2 keeps the
        // whole stroke visible. In a frame 100 pixels wide the path runs from 2 to 98 and the
        // stroke from 0 to 100.
        painter.drawRect(rect().adjusted(2, 2, -2, -2));
    }
};

} // namespace

// The session is borrowed, not owned, and has to outlive the workspace, since nearly every method
// here reads it.
Workspace::Workspace(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("workspace"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything except the reading overlay and the shortcuts lives in this inner widget.
    // refresh() disables it during a read, while the overlay and the Escape shortcut, being
    // children of the workspace itself, stay usable.
    content_ = new QWidget;
    outer->addWidget(content_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(new Rule(Qt::Horizontal));
    stack->addWidget(buildPaneArea(), 1);
    inspector_ = new MatchInspector(session_);
    inspectorDivider_ = new Rule(Qt::Horizontal);
    stack->addWidget(inspector_);
    stack->addWidget(inspectorDivider_);
    stack->addWidget(buildFooter());

    // A child of the workspace but in no layout, so it can float over the content; placeOverlays()
    // centres it.
    readingOverlay_ = new QFrame(this);
    readingOverlay_->setObjectName(QStringLiteral("readingOverlay"));
    readingOverlay_->setStyleSheet(QStringLiteral(
        "#readingOverlay { background: palette(window); border: 1px solid palette(mid); border-radius: 14px; }"));
    {
        auto* column = new QVBoxLayout(readingOverlay_);
        column->setContentsMargins(30, 30, 30, 30);
        auto* bar = new QProgressBar;
        // A range of 0 to 0 makes the bar show activity without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        column->addWidget(bar, 0, Qt::AlignHCenter);
        column->addWidget(new QLabel(QStringLiteral("Extracting text…")), 0, Qt::AlignHCenter);
    }
    readingOverlay_->hide();
    stopReading_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // refresh() enables this only while a read is running, so at other times Escape is left to
    // whichever widget has the focus.
    stopReading_->setEnabled(false);
    connect(stopReading_, &QShortcut::activated, this, &Workspace::clearAll);

    connect(&session_, &Session::stateChanged, this, &Workspace::refresh);
    // The selection is a pair of offsets into the old text and means nothing in a new one, so it
    // goes whenever the source changes.
    connect(&session_, &Session::sourceChanged, this, [this] { selection_ = {}; });
    connect(&session_, &Session::restoringChanged, this, &Workspace::modeChanged);
    connect(&session_, &Session::issueChanged, this, &Workspace::refreshIssue);
    connect(&session_, &Session::batchChanged, this, &Workspace::refreshBatch);
    // There may be no user defaults. refresh() then falls back to side-by-side panes and the
    // 15-pixel font, and there is nothing to listen to.
    if (UserDefaults* defaults = session_.userDefaults()) {
        connect(defaults, &UserDefaults::stackedChanged, this, &Workspace::refresh);
        connect(defaults, &UserDefaults::largeTextChanged, this, &Workspace::refresh);
    }
    expiry_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(Session::expiryCheckInterval));
    // The session is asked at a fixed interval whether it has expired; the timer itself knows
    // nothing about how long the session has been idle.
    connect(&expiry_, &QTimer::timeout, &session_, &Session::expire);
    expiry_.start();
    // Signals report only later changes, so the state the session already has is shown once by
    // hand.
    restyle();
    refresh();
    refreshIssue();
}

void Workspace::restyle()
{
    // Built from the palette's roles and checked for contrast on light and dark
    // desktops; built again when the desktop switches between them.
    const QPalette p = palette();
    const Palette::ButtonColours selected = Palette::prominent(p, true);
    // %1 is the line colour, %2 and %3 are the background and text of the chosen segment, and %4
    // is the text of a disabled one. The Restore segment has no left border, so the two share a
    // single line between them; it gets one back while focused, to close its focus ring.
    modeControl_->setStyleSheet(
        QStringLiteral(
            "QToolButton { border: 1px solid %1; padding: 3px 0; background: palette(button); color: palette(button-text); }"
            "QToolButton:checked { background: %2; color: %3; border-color: %2; }"
            "QToolButton:focus { border: 2px solid palette(window-text); }"
            "QToolButton:disabled { color: %4; }"
            "QToolButton:disabled:checked { background: palette(midlight); color: %4; border-color: %1; }"
            "#protectMode { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
            "#restoreMode { border-top-right-radius: 6px; border-bottom-right-radius: 6px; border-left: none; }"
            "#restoreMode:focus { border-left: 2px solid palette(window-text); }")
            .arg(Palette::css(Palette::line(p)), Palette::css(selected.background), Palette::css(selected.text),
                 Palette::css(Palette::secondaryText(p))));
    // The style is made for the button's object name, so buildFooter() must have set that name
    // before this runs.
    copyText_->setStyleSheet(Palette::prominentStyle(p, copyText_->objectName()));
    // Changing a copy of the label's palette leaves its other colour roles as they were.
    QPalette secondary = status_->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryText(p));
    status_->setPalette(secondary);
}

void Workspace::focusInput()
{
    input_->setFocus(Qt::OtherFocusReason);
}

void Workspace::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // restyle() sets style sheets and a palette, which can bring further palette events. The flag
    // keeps such an event from starting another round inside this one.
    if (event->type() == QEvent::PaletteChange && !restyling_) {
        restyling_ = true;
        restyle();
        // Needed after restyle() because the icon of the large copy button is drawn in a palette
        // colour that refresh() picks.
        refresh();
        restyling_ = false;
    }
}

QWidget* Workspace::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(12);

    auto* left = new QHBoxLayout;
    left->setSpacing(16);
    open_ = borderless(QStringLiteral("Open…"), QStringLiteral("folder"), QStringLiteral("Open a document (Ctrl+O)"));
    paste_ = borderless(QStringLiteral("Paste"), QStringLiteral("clipboard"));
    left->addWidget(open_);
    left->addWidget(paste_);
    left->addStretch(1);

    modeControl_ = new QWidget;
    modeControl_->setObjectName(QStringLiteral("modeControl"));
    modeControl_->setAccessibleName(QStringLiteral("Mode"));
    modeControl_->setFixedWidth(220);
    modeControl_->setToolTip(QStringLiteral("Protect text first. Only unambiguous replacements can be restored."));
    auto* segments = new QHBoxLayout(modeControl_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    mode_ = new QButtonGroup(this);
    mode_->setExclusive(true);
    for (bool restore : {false, true}) {
        auto* b = new QToolButton;
        b->setObjectName(restore ? QStringLiteral("restoreMode") : QStringLiteral("protectMode"));
        b->setText(restore ? QStringLiteral("Restore") : QStringLiteral("Protect"));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The ids are fixed here, 0 for Protect and 1 for Restore; the idClicked handler and
        // refresh() rely on them.
        mode_->addButton(b, restore ? 1 : 0);
        segments->addWidget(b);
    }

    auto* right = new QHBoxLayout;
    right->setSpacing(14);
    copy_ = borderless(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), QStringLiteral("Copy the output text (Ctrl+Return)"));
    export_ = borderless(QStringLiteral("Export…"), QStringLiteral("square.and.arrow.up"),
                         QStringLiteral("Export protected files and folders (Shift+Ctrl+E)"));
    clear_ = borderless(QStringLiteral("Clear"), QStringLiteral("trash"), QStringLiteral("Clear both panes and forget replacements"));
    right->addStretch(1);
    right->addWidget(copy_);
    right->addWidget(export_);
    right->addWidget(clear_);

    // Both sides get the same stretch, which keeps the fixed-width mode control in the middle
    // although the sides hold different numbers of buttons.
    row->addLayout(left, 1);
    row->addWidget(modeControl_);
    row->addLayout(right, 1);

    connect(open_, &QToolButton::clicked, &session_, &Session::open);
    connect(paste_, &QToolButton::clicked, this, [this] {
        selection_ = {};
        session_.paste();
    });
    // The group has already checked the clicked segment when this runs. If the session cannot
    // restore, refresh() moves the check back to the mode the session is really in. Since
    // refresh() uses setChecked(), which does not emit idClicked, this cannot loop.
    connect(mode_, &QButtonGroup::idClicked, this, [this](int id) {
        if (session_.canRestore()) session_.setRestoring(id == 1);
        refresh();
    });
    connect(copy_, &QToolButton::clicked, &session_, &Session::copyOutput);
    // An export from the header is a batch request without any files. The fresh id is what lets
    // refreshBatch() tell it from a request already shown.
    connect(export_, &QToolButton::clicked, this, [this] {
        session_.setBatch(Session::BatchRequest{QUuid::createUuid(), {}});
    });
    connect(clear_, &QToolButton::clicked, this, &Workspace::clearAll);
    return header;
}

QWidget* Workspace::buildPaneArea()
{
    paneArea_ = new QWidget;
    paneArea_->setObjectName(QStringLiteral("paneArea"));
    paneArea_->setAutoFillBackground(true);
    paneArea_->setBackgroundRole(QPalette::Base);
    paneArea_->setAcceptDrops(true);
    // Drags, drops and resizes of the pane area are handled in eventFilter(), so the area can stay
    // a plain QWidget.
    paneArea_->installEventFilter(this);
    paneLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, paneArea_);
    paneLayout_->setContentsMargins(0, 0, 0, 0);
    paneLayout_->setSpacing(0);
    separator_ = new Rule(Qt::Vertical);
    paneLayout_->addWidget(buildPaneColumn(true), 1);
    paneLayout_->addWidget(separator_);
    paneLayout_->addWidget(buildPaneColumn(false), 1);
    // Has the pane area as parent but is not in its layout, so it can lie across both columns.
    dropFrame_ = new DropFrame(paneArea_);
    return paneArea_;
}

// Builds either column from the same parts. `input` decides whether the pane is editable, which
// buttons join the title row and which members receive the widgets.
QWidget* Workspace::buildPaneColumn(bool input)
{
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* titleRow = new QWidget;
    // A fixed height keeps both title rows equal, whichever of their buttons are visible at the
    // moment.
    titleRow->setFixedHeight(46);
    auto* row = new QHBoxLayout(titleRow);
    row->setContentsMargins(17, 0, 17, 0);
    row->setSpacing(10);
    auto* title = new QLabel;
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPixelSize(14);
    title->setFont(headline);
    row->addWidget(title);
    row->addStretch(1);
    stack->addWidget(titleRow);

    auto* dividerRow = new QWidget;
    auto* dividerLayout = new QHBoxLayout(dividerRow);
    dividerLayout->setContentsMargins(17, 0, 17, 0);
    auto* rule = new Rule(Qt::Horizontal, 2);
    dividerLayout->addWidget(rule);
    stack->addWidget(dividerRow);

    auto* pane = new TextPane(input);
    stack->addWidget(pane, 1);
    connect(pane, &TextPane::inspect, this, &Workspace::inspect);
    // The pane's own mark of the keyboard focus: its title's rule in the accent colour.
    connect(pane, &TextPane::focusChanged, rule, &Rule::setEmphasised);

    if (input) {
        inputTitle_ = title;
        input_ = pane;
        maskSelection_ = new QPushButton(QStringLiteral("Mask selection"));
        row->addWidget(maskSelection_);
        connect(maskSelection_, &QPushButton::clicked, this, &Workspace::mask);
        // The input pane serves both modes: in restore mode its text is the reply, otherwise the
        // source. Sending an edit to the wrong one would overwrite the text of the other mode.
        connect(pane, &TextPane::textEdited, this, [this](const QString& text) {
            if (session_.restoring()) session_.setReply(text);
            else session_.setSource(text);
        });
        // Selections change often, so only the one button that depends on them is updated here.
        // The condition is the same as in refresh() and the two must stay alike.
        connect(pane, &TextPane::selectionEdited, this, [this](TextRange range) {
            selection_ = range;
            maskSelection_->setVisible(!session_.restoring() && selection_.length >= 1);
        });
    } else {
        outputTitle_ = title;
        output_ = pane;
        tryExample_ = new QPushButton(QStringLiteral("Try example"));
        checking_ = new QProgressBar;
        checking_->setRange(0, 0);
        checking_->setTextVisible(false);
        checking_->setFixedSize(60, 8);
        review_ = new QPushButton(Icons::icon(QStringLiteral("list.bullet")), QString());
        row->addWidget(tryExample_);
        row->addWidget(checking_);
        row->addWidget(review_);
        connect(tryExample_, &QPushButton::clicked, this, [this] { session_.setSource(WorkspaceDecisions::sampleText()); });
        connect(review_, &QPushButton::clicked, this, &Workspace::review);
    }
    return column;
}

QWidget* Workspace::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);

    auto* settings = borderless(QStringLiteral("Settings"), QStringLiteral("gearshape"), QStringLiteral("Settings (Ctrl+,)"));
    settings->setObjectName(QStringLiteral("settingsLink"));
    auto* settingsBox = new QWidget;
    // As wide as the copy button on the other side, so that the engine and status lines between
    // them sit in the centre.
    settingsBox->setFixedWidth(132);
    auto* settingsRow = new QHBoxLayout(settingsBox);
    settingsRow->setContentsMargins(0, 0, 0, 0);
    settingsRow->addWidget(settings);
    settingsRow->addStretch(1);
    connect(settings, &QToolButton::clicked, this, [this] {
        // The callback is optional; without one the button does nothing.
        if (openSettings_) openSettings_();
    });

    auto* middle = new QVBoxLayout;
    middle->setSpacing(5);
    auto* engineRow = new QHBoxLayout;
    engineRow->setSpacing(5);
    auto* lock = new QLabel;
    lock->setPixmap(Icons::icon(QStringLiteral("lock")).pixmap(14, 14));
    engine_ = new QLabel;
    QFont medium = engine_->font();
    medium.setWeight(QFont::Medium);
    engine_->setFont(medium);
    engineRow->addStretch(1);
    engineRow->addWidget(lock);
    engineRow->addWidget(engine_);
    engineRow->addStretch(1);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignHCenter);
    middle->addLayout(engineRow);
    middle->addWidget(status_);

    copyText_ = new QPushButton;
    copyText_->setObjectName(QStringLiteral("copyText"));
    copyText_->setFixedWidth(132);
    copyText_->setMinimumHeight(32);
    // A QShortcut, not the button's: setText() replaces a button's shortcut with its mnemonic.
    auto* copyShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(copyShortcut, &QShortcut::activated, copyText_, [this] {
        // The shortcut belongs to the workspace and stays active when content_ is disabled. The
        // button's state also reflects its disabled parents, so this one test covers a running
        // read, a busy session and an empty output.
        if (copyText_->isEnabled()) copyText_->click();
    });
    connect(copyText_, &QPushButton::clicked, &session_, &Session::copyOutput);

    row->addWidget(settingsBox, 0, Qt::AlignLeft);
    row->addLayout(middle, 1);
    row->addWidget(copyText_, 0, Qt::AlignRight);
    return footer;
}

// Sets all widgets from the session's current state rather than from what changed, so it may be
// called at any time and any number of times. TextPane::apply() returns early when nothing
// differs, which keeps repeated calls cheap.
void Workspace::refresh()
{
    const bool restoring = session_.restoring();
    const bool busy = session_.busy();
    const bool reading = session_.reading();
    // The protection's text unit for unit (see Utf16.h), so its ranges fit.
    const QString output = session_.restoring() || !session_.result() ? session_.output() : qstringOf(session_.result()->text);
    // May be empty, so each use below first checks it, directly or through a flag that includes
    // the check.
    const auto& result = session_.result();
    const UserDefaults* defaults = session_.userDefaults();
    const bool stacked = defaults && defaults->stacked();
    const int fontSize = defaults && defaults->largeText() ? 18 : 15;

    // Header.
    open_->setEnabled(!restoring);
    const bool copied = session_.copied();
    // Shared by both copy buttons, and through the large one by Ctrl+Return as well.
    const bool copyEnabled = !output.isEmpty() && !busy;
    copy_->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    copy_->setIcon(Icons::icon(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")));
    copy_->setEnabled(copyEnabled);
    // Blocked while a batch request is set, so a second one cannot replace it from here.
    export_->setEnabled(!session_.unavailable() && !session_.batch());
    clear_->setEnabled(!session_.source().isEmpty());
    // The group is exclusive, so checking one segment unchecks the other.
    mode_->button(restoring ? 1 : 0)->setChecked(true);
    modeControl_->setEnabled(session_.canRestore());

    // Panes.
    paneLayout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The cast holds because buildPaneArea() creates separator_ as a Rule. The line runs across
    // the layout's direction: panes one above the other need a horizontal one.
    static_cast<Rule*>(separator_)->setOrientation(stacked ? Qt::Horizontal : Qt::Vertical);
    inputTitle_->setText(WorkspaceDecisions::paneTitle(true, restoring));
    outputTitle_->setText(WorkspaceDecisions::paneTitle(false, restoring));
    maskSelection_->setVisible(!restoring && selection_.length >= 1);
    const bool sourceEmpty = session_.source().isEmpty();
    tryExample_->setVisible(sourceEmpty);
    checking_->setVisible(!sourceEmpty && busy);
    const bool showReview = !sourceEmpty && !busy && !restoring && result;
    review_->setVisible(showReview);
    if (showReview) {
        // The label counts the findings while the tooltip gives result->count, a separate number.
        // With no findings the button reads "Review 0" and is disabled.
        const int n = int(result->findings.size());
        review_->setText(QStringLiteral("Review ") + QString::number(n));
        review_->setEnabled(n > 0);
        review_->setToolTip(QString::number(result->count) + QStringLiteral(" replaced. Click any highlight to inspect it."));
    }
    // Gives the choices below an existing empty vector to refer to, so that neither branch has to
    // make a temporary one.
    static const std::vector<TextRange> none;
    const bool highlighted = !restoring && result;
    // Each pane gets the ranges that fit its own text, but both get the same reviewed index and
    // decisions, so a match is emphasised on both sides at once.
    input_->apply(session_.input(), highlighted ? result->sourceRanges : none, session_.reviewing(),
                  session_.decisions(), fontSize);
    // While a scan runs, the emptied output keeps its last text aside for the new one;
    // dropped once nothing is on its way (Clear, an idle timeout, restore mode).
    const bool awaitingText = busy && !restoring;
    // Must come before apply(): this is the call that may empty the pane, and text not held by
    // then is lost.
    if (awaitingText) output_->setHoldsForNextText(true);
    output_->apply(output, highlighted ? result->ranges : none, session_.reviewing(), session_.decisions(), fontSize);
    // Must come after apply(): when a scan has just ended, that call still uses the held text to
    // replace only the parts that changed.
    if (!awaitingText) output_->setHoldsForNextText(false);
    input_->setPlaceholderText(WorkspaceDecisions::hint(true, restoring, busy));
    output_->setPlaceholderText(WorkspaceDecisions::hint(false, restoring, busy));

    // Inspector.
    const auto reviewing = session_.reviewing();
    // The reviewed index may not fit the present result. With three findings, 0 to 2 open the
    // inspector, while -1 or 3 leave it hidden.
    const bool inspecting = !restoring && reviewing && result && *reviewing >= 0 &&
                            size_t(*reviewing) < result->findings.size();
    // Filled before it is made visible, so it never appears with the previous match.
    if (inspecting) inspector_->showMatch(*reviewing);
    inspector_->setVisible(inspecting);
    inspectorDivider_->setVisible(inspecting);

    // Footer.
    engine_->setText(WorkspaceDecisions::engineLine(detectorLabel(session_.model())));
    WorkspaceDecisions::StatusFacts facts;
    facts.unavailable = session_.unavailable();
    facts.inputLength = session_.input().size();
    facts.sourceEmpty = sourceEmpty;
    facts.restoring = restoring;
    // A single match left visible is enough to set the fact, whatever the other decisions are.
    for (const auto& [index, decision] : session_.decisions())
        if (decision.kind == ReviewDecision::Kind::visible) facts.anyVisible = true;
    if (result) facts.warnings = result->warnings;
    facts.strict = session_.preferences().strict;
    facts.enabledEmpty = session_.preferences().enabled.empty();
    status_->setText(WorkspaceDecisions::status(facts));
    copyText_->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy text"));
    copyText_->setEnabled(copyEnabled);
    // The icon is a picture that the style sheet cannot colour, so it is made in the text colour
    // that fits the button's enabled or disabled look.
    copyText_->setIcon(Icons::icon(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                   Palette::prominent(palette(), copyEnabled).text));

    content_->setEnabled(!reading);
    readingOverlay_->setVisible(reading);
    stopReading_->setEnabled(reading);
    placeOverlays();
}

void Workspace::modeChanged()
{
    // The reviewed index and the selection both refer to the texts of the mode being left.
    session_.setReviewing(std::nullopt);
    selection_ = {};
    // A new mode shows other texts: start both panes afresh (caret, scroll).
    input_->reset();
    output_->reset();
    session_.recordActivity();
}

// Both panes report here, and highlight 2 means the same match in either of them.
void Workspace::inspect(int index)
{
    session_.setReviewing(index);
    session_.recordActivity();
}

void Workspace::review()
{
    const auto& result = session_.result();
    // The button is hidden without a result, but the dereference below still depends on this
    // check.
    if (!result) return;
    session_.setReviewing(WorkspaceDecisions::reviewStart(session_.reviewing(), session_.decisions(), int(result->findings.size())));
    session_.recordActivity();
}

void Workspace::mask()
{
    const QString source = session_.source();
    // The range to replace is the one maskRange() returns, not the raw selection; when it returns
    // none, the text stays untouched.
    const auto range = WorkspaceDecisions::maskRange(source, selection_);
    if (!range) return;
    QString masked = source;
    // For "Call Anna now" and a range at location 5 with length 4, exactly "Anna" gives way to the
    // mask text. Offsets are UTF-16 units, the same as QString's.
    masked.replace(range->location, range->length, QString::fromUtf16(WorkspaceDecisions::kMaskText));
    session_.setSource(masked);
    // The mask may differ in length from what it replaced, so the old offsets no longer fit. The
    // refresh that follows then hides the button.
    selection_ = {};
    refresh();
}

// Serves the Clear button and, during a read, Escape. The focus has to be set after the refresh,
// because a disabled widget does not accept it and the panes are disabled while reading.
void Workspace::clearAll()
{
    session_.clear();
    refresh();  // a clear during a read enables the panes at once
    // Ready for the next text to be pasted or typed.
    input_->setFocus(Qt::OtherFocusReason);
}

// Returns the view to its starting state without changing the session. Since reset() makes the
// panes forget what was applied, the final refresh fills them again from the session.
void Workspace::resetViewState()
{
    selection_ = {};
    targeted_ = false;
    dropFrame_->hide();
    input_->reset();
    output_->reset();
    refresh();
}

void Workspace::refreshIssue()
{
    const auto& issue = session_.issue();
    if (!issue) {
        // Closing emits finished, and the handler below clears the pointer.
        if (issueBox_) issueBox_->close();
        return;
    }
    // A message that arrives while an alert is open replaces its text, so alerts do not pile up.
    if (issueBox_) {
        issueBox_->setText(*issue);
        return;
    }
    // An alert opens over its window: a message that comes before the window is shown
    // (the settings file failed to load at start) waits for it.
    if (!window()->isVisible()) return;
    issueBox_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Hushmark"), *issue, QMessageBox::Ok, this);
    issueBox_->setObjectName(QStringLiteral("issueAlert"));
    issueBox_->setAttribute(Qt::WA_DeleteOnClose);
    // However the alert goes away, the message is done with.
    connect(issueBox_, &QMessageBox::finished, this, [this] {
        // Cleared before the issue is reset: if that call leads back into refreshIssue(), a
        // pointer still set would close a box that is already closing.
        issueBox_ = nullptr;
        session_.setIssue(std::nullopt);
    });
    // Returns at once, so the session goes on working behind the alert.
    issueBox_->open();
}

// The id in shownBatch_ ensures that a request is handed on once, however often the session
// reports a change while it is set.
void Workspace::refreshBatch()
{
    const auto& batch = session_.batch();
    if (!batch) {
        shownBatch_.reset();
        return;
    }
    if (shownBatch_ == batch->id) return;
    if (!showBatch_) {
        // With nobody to show it, the request is withdrawn; left in place, it would keep the
        // export button disabled.
        session_.setBatch(std::nullopt);
        return;
    }
    // Stored before the call, as the callback may change the batch and so bring control back here.
    shownBatch_ = batch->id;
    showBatch_(*batch);
}

// Returning true ends an event here, false lets the pane area handle it as usual.
bool Workspace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != paneArea_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // A drag without URLs, such as plain text, is not taken here.
        if (!drag->mimeData()->hasUrls()) return false;
        drag->acceptProposedAction();
        // In restore mode the drag is still accepted but no frame invites it; handleDrop() makes
        // the decision.
        targeted_ = !session_.restoring();
        dropFrame_->setVisible(targeted_);
        dropFrame_->raise();
        return true;
    }
    case QEvent::DragMove:
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        targeted_ = false;
        dropFrame_->hide();
        return true;
    case QEvent::Drop:
        targeted_ = false;
        dropFrame_->hide();
        return handleDrop(event);
    case QEvent::Resize:
        placeOverlays();
        // The area still needs the event to lay out its columns.
        return false;
    default:
        return false;
    }
}

// WorkspaceDecisions::drop() chooses the outcome from the URLs and the session's state; this
// method only supplies the test for folders and carries the outcome out.
bool Workspace::handleDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const auto outcome = WorkspaceDecisions::drop(drop->mimeData()->urls(), session_.reading(), session_.unavailable(),
                                              session_.restoring(), [](const QUrl& url) {
                                                  return QFileInfo(url.toLocalFile()).isDir();
                                              });
    switch (outcome.kind) {
    case WorkspaceDecisions::DropOutcome::Kind::refuse:
        // The source of the drag learns of the refusal through ignore(), while true still stops
        // the event from travelling further.
        drop->ignore();
        return true;
    case WorkspaceDecisions::DropOutcome::Kind::read:
        // A read takes one document, so only the first URL is used, whereas a batch gets the whole
        // list.
        session_.read(outcome.urls.front());
        break;
    case WorkspaceDecisions::DropOutcome::Kind::batch:
        session_.setBatch(Session::BatchRequest{QUuid::createUuid(), outcome.urls});
        break;
    }
    drop->acceptProposedAction();
    return true;
}

// Catches up on an issue that refreshIssue() put off because the window was not yet visible.
void Workspace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the window has been placed.
    QTimer::singleShot(0, this, &Workspace::refreshIssue);
}

void Workspace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Places by hand the two widgets that are in no layout, so it has to run after each change of size
// and whenever the reading overlay may have appeared.
void Workspace::placeOverlays()
{
    dropFrame_->setGeometry(paneArea_->rect());
    // Must precede the move, which uses the resulting size. A 220-pixel overlay in a 900-pixel
    // workspace lands at x = 340.
    readingOverlay_->adjustSize();
    readingOverlay_->move((width() - readingOverlay_->width()) / 2, (height() - readingOverlay_->height()) / 2);
    readingOverlay_->raise();
}

} // namespace hushmark
