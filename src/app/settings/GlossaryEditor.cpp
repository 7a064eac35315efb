/*
 * Shows one glossary draft and checks it again after each edit. The text fields and the mode
 * buttons write into draft_ and then call refresh(), which updates the widgets that depend on the
 * mode, stores the current problem and emits draftChanged. The aliases of the other rules are
 * cached in others_, which rulesChanged() rebuilds, so whoever changes the rules has to call it.
 */
#include "app/settings/GlossaryEditor.h"

#include "app/session/Utf16.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"
#include "app/style/Palette.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hushmark {
namespace {

QString helpText(ReplacementMode mode)
{
    switch (mode) {
    case ReplacementMode::code:
        return QStringLiteral("Uses one code name for every match. When several originals share it, the code name stays in the restored text.");
    case ReplacementMode::tag:
        return QStringLiteral("Gives each distinct original a numbered tag that Hushmark can restore in this session.");
    case ReplacementMode::mask: return QStringLiteral("Permanently replaces every match with [REDACTED].");
    }
    return {};
}

} // namespace

// Keeps a function that returns the rules, not a copy of them, so rulesChanged() reads the list as
// it is at that moment. The function has to stay callable as long as the editor exists.
GlossaryEditor::GlossaryEditor(GlossaryDraft draft, std::function<const std::vector<GlossaryRule>&()> rules, QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)), rules_(std::move(rules))
{
    setObjectName(QStringLiteral("glossaryEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 19, 24, 19);
    column->setSpacing(15);

    auto* title = new QLabel(draft_.ruleID ? QStringLiteral("Edit Rule") : QStringLiteral("New Rule"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addWidget(buildAliasField());
    column->addWidget(buildReplacementFields());

    // The mark and the text share one row widget, so refresh() can hide both at once.
    issueRow_ = new QWidget;
    auto* issueLine = new QHBoxLayout(issueRow_);
    issueLine->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel;
    mark->setPixmap(Icons::icon(QStringLiteral("exclamationmark.circle"), Palette::problem).pixmap(14, 14));
    issue_ = SettingsStyle::error({});
    issue_->setObjectName(QStringLiteral("draftIssue"));
    // The message quotes aliases as the user typed them. Plain text keeps an alias that contains
    // markup from being drawn as formatted text.
    issue_->setTextFormat(Qt::PlainText);
    issueLine->addWidget(mark, 0, Qt::AlignTop);
    issueLine->addWidget(issue_, 1);
    column->addWidget(issueRow_);
    column->addStretch(1);

    aliases_->setFocus();
    // Has to come after all the widgets are built, because refresh() uses nearly all of them.
    rulesChanged();
}

// Collecting the aliases walks over all the rules, so it happens here and not on each keystroke.
void GlossaryEditor::rulesChanged()
{
    others_ = draft_.otherAliases(rules_());
    refresh();
}

QWidget* GlossaryEditor::buildAliasField()
{
    auto* block = new QWidget;
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    lines->addWidget(SettingsStyle::headline(QStringLiteral("Aliases")));
    aliases_ = new QPlainTextEdit;
    aliases_->setObjectName(QStringLiteral("aliases"));
    aliases_->setAccessibleName(QStringLiteral("Aliases"));
    aliases_->setAccessibleDescription(QStringLiteral("Separate aliases with commas or line breaks"));
    // Tab moves on to the next field instead of putting a tab character into the aliases.
    aliases_->setTabChangesFocus(true);
    aliases_->setFixedHeight(75);
    // Set before textChanged is connected. Otherwise the handler would call refresh() while the
    // issue row and the replacement widgets do not exist yet. The replacement field below follows
    // the same order.
    aliases_->setPlainText(qstringOf(draft_.aliasText));
    aliases_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; padding: 4px 3px; }"
        "QPlainTextEdit:focus { border-color: %1; }").arg(Palette::accent.name()));
    lines->addWidget(aliases_);
    lines->addWidget(SettingsStyle::secondary(QStringLiteral("Separate aliases with commas or line breaks. Matching ignores case.")));
    connect(aliases_, &QPlainTextEdit::textChanged, this, [this] {
        draft_.aliasText = aliases_->toPlainText().toStdU16String();
        refresh();
    });
    return block;
}

QWidget* GlossaryEditor::buildReplacementFields()
{
    auto* block = new QWidget;
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(7);
    lines->addWidget(SettingsStyle::headline(QStringLiteral("Replacement")));

    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    modes_ = new QButtonGroup(this);
    for (ReplacementMode mode : kAllReplacementModes) {
        auto* segment = new QPushButton(qstringOf(modeTitle(mode)));
        segment->setCheckable(true);
        segment->setChecked(mode == draft_.mode);
        // The button id is the mode's number, which the click handler and setMode() convert back
        // and forth. The group is exclusive by default, so checking one button clears the others.
        modes_->addButton(segment, int(mode));
        picker->addWidget(segment);
    }
    picker->addStretch(1);
    lines->addLayout(picker);
    // idClicked is emitted for clicks and not for setChecked(), so a call to setMode() from code
    // does not come back through here.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { setMode(ReplacementMode(id)); });

    replacementRow_ = new QWidget;
    auto* row = new QHBoxLayout(replacementRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    replacementCaption_ = SettingsStyle::caption({});
    replacement_ = SettingsStyle::input({}, {});
    replacement_->setObjectName(QStringLiteral("replacement"));
    replacement_->setText(qstringOf(draft_.replacement));
    example_ = SettingsStyle::secondary({}, false);
    example_->setObjectName(QStringLiteral("exampleTag"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    example_->setFont(mono);
    // The same width at which refresh() shortens the example; change both together.
    example_->setMaximumWidth(154);
    row->addWidget(replacementCaption_);
    row->addWidget(replacement_, 1);
    row->addWidget(example_);
    lines->addWidget(replacementRow_);
    connect(replacement_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_.replacement = text.toStdU16String();
        refresh();
    });

    help_ = SettingsStyle::secondary({});
    lines->addWidget(help_);
    return block;
}

// Serves both clicks and calls from code. The button is checked first, so the picker agrees with
// the mode in either case. Choosing the current mode then stops before refresh(), and no
// draftChanged is emitted.
void GlossaryEditor::setMode(ReplacementMode mode)
{
    {
        const QSignalBlocker block(modes_);
        modes_->button(int(mode))->setChecked(true);
    }
    if (draft_.mode == mode) return;
    draft_.mode = mode;
    refresh();
}

void GlossaryEditor::refresh()
{
    const ReplacementMode mode = draft_.mode;
    const bool tag = mode == ReplacementMode::tag;
    // A mask only hides the row. The typed replacement stays in the draft and is there again when
    // the user returns to another mode.
    replacementRow_->setVisible(mode != ReplacementMode::mask);
    const QString caption = tag ? QStringLiteral("Tag label") : QStringLiteral("Code name");
    replacementCaption_->setText(caption);
    replacement_->setAccessibleName(caption);
    replacement_->setPlaceholderText(tag ? QStringLiteral("CLIENT") : QStringLiteral("BLUE"));
    example_->setVisible(tag);
    if (tag) {
        // The full example is kept for the accessible name, while the label shows it shortened in
        // the middle, which leaves the end with its number visible.
        const QString example = qstringOf(preview(mode, draft_.replacement));
        example_->setText(example_->fontMetrics().elidedText(example, Qt::ElideMiddle, 154));
        example_->setAccessibleName(QStringLiteral("Example tag ") + example);
    }
    help_->setText(helpText(mode));

    problem_ = draft_.validationIssue(others_);
    // A problem can exist without a message: with no aliases, problem_ is set but the row stays
    // hidden. Whether the draft can be saved must therefore be read from issue(), not from the
    // visible text.
    const std::optional<std::u16string> message = problem_ ? problem_->message() : std::nullopt;
    issueRow_->setVisible(message.has_value());
    issue_->setText(message ? qstringOf(*message) : QString());
    // Emitted last, so a listener that reads draft() and issue() gets the new state. The emission
    // during construction reaches no outside listener, since none can be connected yet.
    emit draftChanged();
}

} // namespace hushmark
