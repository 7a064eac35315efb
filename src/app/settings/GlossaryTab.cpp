/*
 * Shows the glossary rules as a list beside a stacked pane and swaps both pane and footer
 * according to the selection and the open draft. The session's preferences hold the rules; the tab
 * keeps just the selected id and the editor pointer and looks the rule up again when it needs it.
 * Changes run in a loop: a copy of the rules is edited and written to the session, whose
 * preferencesChanged signal rebuilds the list and refreshes the pane. The builders must run before
 * the first refresh, because the refresh methods use the widgets they create.
 */
#include "app/settings/GlossaryTab.h"

#include "app/session/Session.h"
#include "app/session/Utf16.h"
#include "app/settings/GlossaryEditor.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"
#include "app/style/Palette.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {
namespace {

// The rows carry their second line and their rule id as item data, so the delegate and the
// selection handler need no access to the rules themselves.
constexpr int kSubtitleRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

// A rule has no name of its own: its first alias stands in for it. The empty check comes first
// because front() on an empty vector is undefined.
QString ruleName(const GlossaryRule& rule)
{
    return rule.aliases.empty() ? QStringLiteral("Untitled Rule") : qstringOf(rule.aliases.front());
}

// A rule row: the name in medium weight on one line, below it "Disabled" or the mode.
class RuleRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height must agree with paint(): two text lines and the 3-pixel gap, plus 12 pixels that
    // paint() takes off again as 6 above and 6 below. With a line height of 17 this gives 34 + 3 +
    // 8 + 4 = 49, which leaves 37 for the text. Width 0 puts no minimum on the row, and long names
    // are elided.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QFontMetrics metrics(option.font);
        return QSize(0, metrics.height() * 2 + 3 + 2 * 4 + 4);
    }

    // Works in two passes: the style draws the row's background and selection, then both text
    // lines are painted on top by hand.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // Without this the style would draw the display text too, and the name would appear twice.
        base.text.clear();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled;
        QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        QRect area = option.rect.adjusted(10, 6, -10, -6);
        QFont name = option.font;
        name.setWeight(QFont::Medium);
        painter->save();
        painter->setFont(name);
        painter->setPen(text);
        const QFontMetrics nameMetrics(name);
        // drawText with a point takes the baseline, not the top edge, so the ascent is added to
        // place the line inside the area.
        painter->drawText(area.left(), area.top() + nameMetrics.ascent(),
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
        QFont callout = option.font;
        callout.setPointSizeF(option.font.pointSizeF() * 0.92);
        painter->setFont(callout);
        // The second line reuses the name's colour with less opacity, so it follows the selected
        // and disabled states. It is dimmed less on a selected row.
        text.setAlphaF(selected ? 0.85f : 0.62f);
        painter->setPen(text);
        painter->drawText(area.left(), area.top() + nameMetrics.height() + 3 + QFontMetrics(callout).ascent(),
                          index.data(kSubtitleRole).toString());
        painter->restore();
    }
};

// The button is created without a parent; the layout it is added to gives it one, and with that an
// owner.
QToolButton* footerButton(const QString& title, const QString& symbol, const QString& help = {})
{
    auto* button = new QToolButton;
    button->setText(title);
    button->setIcon(Icons::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!help.isEmpty()) button->setToolTip(help);
    return button;
}

// Aliases and replacements are user text, so the format is fixed to plain: with Qt's automatic
// detection an alias such as <b>x</b> would be rendered as markup instead of shown literally.
QLabel* selectable(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The list, the pane and the footer are built first and refreshed last. rebuildList() also calls
// refreshFooter(), so even the first list fill needs footer_ and delete_ to exist.
GlossaryTab::GlossaryTab(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("glossaryTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* panel = new QHBoxLayout;
    panel->setSpacing(0);
    panel->addWidget(buildRuleList());
    panel->addWidget(SettingsStyle::divider(true));
    pane_ = new QStackedWidget;
    pane_->addWidget(buildPlaceholder());
    pane_->addWidget(buildDetails());
    panel->addWidget(pane_, 1);
    column->addLayout(panel, 1);
    column->addWidget(SettingsStyle::divider());
    column->addWidget(buildFooter());

    // Every rule change comes back through here, whether it was made in this tab or elsewhere. An
    // open editor is told as well, since its draft is checked against the other rules, and
    // refreshPane() then keeps it in front.
    connect(&session_, &Session::preferencesChanged, this, [this] {
        rebuildList();
        if (editor_) editor_->rulesChanged();
        refreshPane();
    });
    rebuildList();
    refreshPane();
    refreshFooter();
}

const std::vector<GlossaryRule>& GlossaryTab::rules() const
{
    return session_.preferences().rules;
}

// Starts from a copy of the current preferences so that the other settings survive. The rules come
// by value: callers edit their own copy and move it in, and never touch the vector the session
// holds.
void GlossaryTab::writeRules(std::vector<GlossaryRule> rules)
{
    Preferences next = session_.preferences();
    next.rules = std::move(rules);
    session_.setPreferences(next);
}

QWidget* GlossaryTab::buildRuleList()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("ruleColumn"));
    box->setFixedWidth(238);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.035f);
    // Mixes 3.5 % of the text colour into the window colour, channel by channel, which gives an
    // opaque tint in light and dark palettes alike. A white window with black text gives 1 * 0.965
    // + 0 * 0.035 = 0.965 per channel.
    palette.setColor(QPalette::Window, QColor::fromRgbF(
        palette.color(QPalette::Window).redF() * (1 - fill.alphaF()) + fill.redF() * fill.alphaF(),
        palette.color(QPalette::Window).greenF() * (1 - fill.alphaF()) + fill.greenF() * fill.alphaF(),
        palette.color(QPalette::Window).blueF() * (1 - fill.alphaF()) + fill.blueF() * fill.alphaF()));
    box->setPalette(palette);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = SettingsStyle::headline(QStringLiteral("Rules"));
    header->setContentsMargins(16, 12, 16, 12);
    column->addWidget(header);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("ruleList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new RuleRowDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The viewport and the style sheet both leave the background unpainted, so the tint of the
    // surrounding box shows through.
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    column->addWidget(list_, 1);
    // Runs when the user moves through the list. Code that changes the current row blocks the
    // list's signals, so select() does not come back here. A null item means the list lost its
    // current row and leaves the selection alone.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item) return;
        select(Uuid::parse(item->data(kIdRole).toString().toStdString()));
    });
    return box;
}

// One page serves two cases, an empty glossary and no selection. The title stays empty here
// because refreshPane() sets it and hides or shows the note.
QWidget* GlossaryTab::buildPlaceholder()
{
    placeholder_ = new QWidget;
    auto* column = new QVBoxLayout(placeholder_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new QLabel;
    symbol->setPixmap(Icons::icon(QStringLiteral("text.book.closed"), Palette::accent).pixmap(30, 30));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    placeholderTitle_ = SettingsStyle::headline({});
    placeholderTitle_->setObjectName(QStringLiteral("placeholderTitle"));
    column->addWidget(placeholderTitle_, 0, Qt::AlignHCenter);
    placeholderNote_ = SettingsStyle::secondary(
        QStringLiteral("Use a rule for a person, organization, or project you refer to by several names."));
    placeholderNote_->setAlignment(Qt::AlignHCenter);
    placeholderNote_->setMaximumWidth(274);
    column->addWidget(placeholderNote_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return placeholder_;
}

QWidget* GlossaryTab::buildDetails()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // pane_ holds the scroll area, not the widget inside it, so this is the pointer that
    // refreshPane() has to hand to setCurrentWidget().
    detailsPage_ = scroll;
    details_ = new QWidget;
    details_->setObjectName(QStringLiteral("ruleDetails"));
    scroll->setWidget(details_);
    auto* column = new QVBoxLayout(details_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(21);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    detailsTitle_ = new QLabel;
    detailsTitle_->setTextFormat(Qt::PlainText);
    detailsTitle_->setWordWrap(true);
    QFont title = detailsTitle_->font();
    title.setPointSizeF(title.pointSizeF() * 1.25);
    title.setWeight(QFont::DemiBold);
    detailsTitle_->setFont(title);
    detailsEnabled_ = new QCheckBox(QStringLiteral("Enabled"));
    detailsEnabled_->setObjectName(QStringLiteral("ruleEnabled"));
    top->addWidget(detailsTitle_, 1, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(detailsEnabled_, 0, Qt::AlignTop);
    column->addLayout(top);
    // Reacts to the user's clicks; refreshPane() blocks the signal while it shows a rule's state.
    // The id is read at the time of the click, so one connection serves whichever rule is
    // selected.
    connect(detailsEnabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (selectedID_) setRuleEnabled(*selectedID_, on);
    });

    auto* aliases = new QVBoxLayout;
    aliases->setSpacing(6);
    aliases->addWidget(SettingsStyle::headline(QStringLiteral("Aliases")));
    detailsAliases_ = selectable(new QLabel);
    detailsAliases_->setObjectName(QStringLiteral("ruleAliases"));
    aliases->addWidget(detailsAliases_);
    column->addLayout(aliases);

    auto* replacement = new QVBoxLayout;
    replacement->setSpacing(6);
    replacement->addWidget(SettingsStyle::headline(QStringLiteral("Replacement")));
    detailsPreview_ = selectable(new QLabel);
    detailsPreview_->setObjectName(QStringLiteral("rulePreview"));
    detailsPreview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    replacement->addWidget(detailsPreview_);
    detailsMode_ = SettingsStyle::secondary({}, false);
    detailsMode_->setObjectName(QStringLiteral("ruleMode"));
    replacement->addWidget(detailsMode_);
    column->addLayout(replacement);

    auto* edit = new QPushButton(QStringLiteral("Edit Rule…"));
    edit->setObjectName(QStringLiteral("editRule"));
    column->addWidget(edit, 0, Qt::AlignLeft);
    column->addStretch(1);
    // The rule is looked up on each click, because a pointer kept from an earlier refresh could
    // dangle once the rules were rewritten.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (const GlossaryRule* rule = selectedRule()) startDraft(rule);
    });
    return scroll;
}

// Builds two button rows, one for browsing and one for an open draft. refreshFooter() picks them
// by index, so browse must be added first (0) and edit second (1).
QWidget* GlossaryTab::buildFooter()
{
    footer_ = new QStackedWidget;
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* browse = new QWidget;
    auto* row = new QHBoxLayout(browse);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    QToolButton* add = footerButton(QStringLiteral("Add Rule"), QStringLiteral("plus"), QStringLiteral("Add a glossary rule"));
    delete_ = footerButton(QStringLiteral("Delete…"), QStringLiteral("minus"), QStringLiteral("Delete the selected rule"));
    QToolButton* import = footerButton(QStringLiteral("Import…"), QStringLiteral("square.and.arrow.down"));
    QToolButton* exportRules = footerButton(QStringLiteral("Export…"), QStringLiteral("square.and.arrow.up"));
    row->addWidget(add);
    row->addWidget(delete_);
    row->addStretch(1);
    row->addWidget(import);
    row->addWidget(exportRules);
    connect(add, &QToolButton::clicked, this, [this] { startDraft(nullptr); });
    connect(delete_, &QToolButton::clicked, this, &GlossaryTab::confirmRemoval);
    connect(import, &QToolButton::clicked, &session_, &Session::chooseRules);
    connect(exportRules, &QToolButton::clicked, &session_, &Session::exportRules);

    auto* edit = new QWidget;
    auto* editRow = new QHBoxLayout(edit);
    editRow->setContentsMargins(16, 12, 16, 12);
    editRow->setSpacing(10);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Has no caption yet: refreshFooter() sets it when a draft opens, depending on whether the
    // draft edits a rule or adds one.
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("saveRule"));
    save_->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 5px; padding: 5px 14px; font-weight: 600; }"
        "QPushButton:disabled { background: palette(mid); color: palette(window); }").arg(Palette::accent.name()));
    editRow->addStretch(1);
    editRow->addWidget(cancel);
    editRow->addWidget(save_);
    connect(cancel, &QPushButton::clicked, this, &GlossaryTab::cancelDraft);
    connect(save_, &QPushButton::clicked, this, &GlossaryTab::saveRule);

    footer_->addWidget(browse);
    footer_->addWidget(edit);
    return footer_;
}

GlossaryEditor* GlossaryTab::editor() const
{
    return editor_;
}

// The pointer leads into the session's own vector. Use it at once and do not keep it across
// writeRules(), which replaces the rules.
const GlossaryRule* GlossaryTab::selectedRule() const
{
    if (!selectedID_) return nullptr;
    for (const GlossaryRule& rule : rules())
        if (rule.id == *selectedID_) return &rule;
    return nullptr;
}

// Sets the id first, then brings the list, the pane and the footer in line with it. An id that
// matches no rule is kept, but no row is marked and the pane shows the placeholder. Passing no id
// clears the selection.
void GlossaryTab::select(const std::optional<Uuid>& id)
{
    selectedID_ = id;
    {
        // Without the blocker, setCurrentRow() would emit currentItemChanged, whose handler calls
        // select() again.
        const QSignalBlocker block(list_);
        const QString key = id ? QString::fromStdString(id->toString()) : QString();
        // Clears the current row first, so a missing or unknown id does not leave the previous
        // rule highlighted.
        list_->setCurrentRow(-1);
        for (int row = 0; id && row < list_->count(); ++row) {
            if (list_->item(row)->data(kIdRole).toString() == key) {
                list_->setCurrentRow(row);
                break;
            }
        }
    }
    refreshPane();
    refreshFooter();
}

// Fills the list anew from the rules and marks the selected id again; selectedID_ itself is not
// changed. The blocker keeps clear() and the new rows from being taken for a selection by the
// user.
void GlossaryTab::rebuildList()
{
    const QSignalBlocker block(list_);
    list_->clear();
    int current = -1;
    for (const GlossaryRule& rule : rules()) {
        auto* item = new QListWidgetItem(ruleName(rule), list_);
        item->setData(kSubtitleRole, rule.isEnabled ? qstringOf(modeTitle(rule.mode)) : QStringLiteral("Disabled"));
        item->setData(kIdRole, QString::fromStdString(rule.id.toString()));
        // The item's constructor has already appended it to the list, so its row is the count less
        // one: the third rule makes the count 3 and sits in row 2. Without a match, current stays
        // -1 and no row is marked.
        if (selectedID_ && rule.id == *selectedID_) current = list_->count() - 1;
    }
    list_->setCurrentRow(current);
    refreshFooter();
}

// Picks the page by priority: an open editor first, then the placeholder when no rule is selected,
// else the details. Because the editor returns early, the details are not updated during a draft;
// closeEditor() calls this again to catch up.
void GlossaryTab::refreshPane()
{
    if (editor_) {
        pane_->setCurrentWidget(editor_);
        return;
    }
    const GlossaryRule* rule = selectedRule();
    if (!rule) {
        const bool none = rules().empty();
        placeholderTitle_->setText(none ? QStringLiteral("Add your first rule") : QStringLiteral("Select a rule"));
        placeholderNote_->setVisible(none);
        pane_->setCurrentWidget(placeholder_);
        return;
    }
    detailsTitle_->setText(ruleName(*rule));
    {
        // Without the blocker, merely showing a rule with a different state would fire toggled and
        // write the preferences.
        const QSignalBlocker block(detailsEnabled_);
        detailsEnabled_->setChecked(rule->isEnabled);
    }
    QString aliases;
    for (size_t i = 0; i < rule->aliases.size(); ++i) {
        if (i > 0) aliases += QLatin1Char('\n');
        aliases += qstringOf(rule->aliases[i]);
    }
    detailsAliases_->setText(aliases);
    detailsPreview_->setText(qstringOf(preview(rule->mode, rule->replacement)));
    detailsMode_->setText(qstringOf(modeTitle(rule->mode)));
    pane_->setCurrentWidget(detailsPage_);
}

// Derives the footer from the current state and keeps none of its own, so it can be called at any
// time after the widgets exist. It also runs on each draftChanged, which turns the save button on
// and off as the draft becomes valid or invalid.
void GlossaryTab::refreshFooter()
{
    footer_->setCurrentIndex(editor_ ? 1 : 0);
    delete_->setEnabled(selectedRule() != nullptr);
    if (editor_) {
        save_->setText(editor_->draft().ruleID ? QStringLiteral("Save Rule") : QStringLiteral("Add Rule"));
        save_->setEnabled(!editor_->issue().has_value());
    }
}

void GlossaryTab::startDraft(const GlossaryRule* rule)
{
    // One draft at a time: a second request is dropped, so the text being edited is not lost.
    if (editor_) return;
    // The editor gets a function, not a copy of the rules, so each call sees the rules as they are
    // then, including changes made while the draft is open.
    editor_ = new GlossaryEditor(GlossaryDraft(rule), [this]() -> const std::vector<GlossaryRule>& { return rules(); });
    connect(editor_, &GlossaryEditor::draftChanged, this, &GlossaryTab::refreshFooter);
    pane_->addWidget(editor_);
    // Keeps the user from selecting another rule during the draft; closeEditor() enables the list
    // again.
    list_->setEnabled(false);
    refreshPane();
    refreshFooter();
    editor_->aliasEditor()->setFocus();
    emit editingChanged(true);
}

// The shared end of saving and cancelling. The draft is discarded here, so saveRule() has to store
// it first.
void GlossaryTab::closeEditor()
{
    if (!editor_) return;
    GlossaryEditor* editor = editor_;
    // Must be cleared before the refreshes below, which take a non-null editor_ to mean that a
    // draft is still open.
    editor_ = nullptr;
    pane_->removeWidget(editor);
    // Deletion waits for the event loop, because the call can come from a key press that is still
    // on its way up from a widget inside the editor.
    editor->deleteLater();
    list_->setEnabled(true);
    refreshPane();
    refreshFooter();
    emit editingChanged(false);
}

void GlossaryTab::cancelDraft()
{
    closeEditor();
}

void GlossaryTab::saveRule()
{
    if (!editor_) return;
    const GlossaryDraft draft = editor_->draft();
    // Checked again although the save button is disabled for an invalid draft, since the Return
    // key gets here without the button. The draft then simply stays open.
    if (draft.validationIssue(rules())) return;
    std::vector<GlossaryRule> next = rules();
    // end() stands for "no rule to replace": either the draft is new, or the rule it edits has
    // been removed meanwhile. In both cases the result is appended, enabled.
    auto existing = next.end();
    if (draft.ruleID)
        existing = std::find_if(next.begin(), next.end(), [&](const GlossaryRule& r) { return r.id == *draft.ruleID; });
    const GlossaryRule rule = draft.makeRule(existing != next.end() ? existing->isEnabled : true);
    if (existing != next.end()) *existing = rule;
    else next.push_back(rule);
    // Set before the write, so the list rebuilt by preferencesChanged already marks the saved
    // rule.
    selectedID_ = rule.id;
    writeRules(std::move(next));
    closeEditor();
    select(rule.id);
}

// With rules A, B, C, removing B (index 1) selects C, which moved to index 1. Removing C (index 2)
// leaves two rules, so the last one, B, is selected. Removing the only rule leaves no selection.
void GlossaryTab::removeRule()
{
    if (!selectedID_) return;
    std::vector<GlossaryRule> next = rules();
    const auto it = std::find_if(next.begin(), next.end(), [&](const GlossaryRule& r) { return r.id == *selectedID_; });
    if (it == next.end()) return;
    // The position is taken before erase(), which invalidates the iterator.
    const size_t index = size_t(it - next.begin());
    next.erase(it);
    std::optional<Uuid> following;
    if (index < next.size()) following = next[index].id;
    else if (!next.empty()) following = next.back().id;
    selectedID_ = following;
    writeRules(std::move(next));
    select(following);
}

// open() returns at once, so nothing is decided here: removal hangs on the button's click, and
// Cancel just closes the box. The box deletes itself when closed.
void GlossaryTab::confirmRemoval()
{
    if (!selectedRule()) return;
    const QString title = QStringLiteral("Delete this rule?");
    auto* alert = new QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("deleteRule"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(QStringLiteral("Hushmark will stop replacing the aliases in this rule through the glossary."));
    QPushButton* remove = alert->addButton(QStringLiteral("Delete Rule"), QMessageBox::DestructiveRole);
    alert->addButton(QMessageBox::Cancel);
    connect(remove, &QPushButton::clicked, this, &GlossaryTab::removeRule);
    alert->open();
}

// Changes the stored rule only; the row's subtitle follows when preferencesChanged rebuilds the
// list. An id without a rule is ignored.
void GlossaryTab::setRuleEnabled(const Uuid& id, bool enabled)
{
    std::vector<GlossaryRule> next = rules();
    const auto it = std::find_if(next.begin(), next.end(), [&](const GlossaryRule& r) { return r.id == id; });
    if (it == next.end()) return;
    it->isEnabled = enabled;
    writeRules(std::move(next));
}

// Also runs when the user returns from another tab. A draft left open stays in view, since
// refreshPane() prefers the editor, and saveRule() goes by the draft's own id, not by the
// selection.
void GlossaryTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing of the tab starts at the first rule.
    select(rules().empty() ? std::nullopt : std::optional<Uuid>(rules().front().id));
}

// Sees the keys that the focused child did not use. Returning without the base call keeps the
// event accepted, so Escape ends the draft and does not travel on to the settings window, which
// would close.
void GlossaryTab::keyPressEvent(QKeyEvent* event)
{
    if (editor_ && event->key() == Qt::Key_Escape) {
        cancelDraft();
        return;
    }
    if (editor_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        saveRule();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace hushmark
