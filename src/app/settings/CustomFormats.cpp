/*
 * Two widgets manage the custom formats of one category: a settings row with a status line, and a
 * dialog that adds and deletes formats. The dialog collects the typed text and the chosen kind in
 * a draft, which answers whether it can be added and supplies the hint and preview. Changes go to
 * the session as a modified copy of its preferences, and both widgets redraw on
 * preferencesChanged, so neither has to notify the other. Any category other than secret gets the
 * ID wording.
 */
#include "app/settings/CustomFormats.h"

#include "app/session/Session.h"
#include "app/session/Utf16.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {
namespace {

using Kind = CustomFormat::Kind;

QString kindTitle(Kind kind)
{
    return kind == Kind::prefix ? QStringLiteral("Prefix") : QStringLiteral("Field name");
}

QFont monospaced(const QFont& base)
{
    // The system's fixed font comes with a size of its own; taking the base font's point size
    // keeps it level with the text around it.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

} // namespace

CustomFormats::CustomFormats(Session& session, Category category, QWidget* parent)
    : QWidget(parent), session_(session), category_(category)
{
    setObjectName(category_ == Category::secret ? QStringLiteral("secretFormats") : QStringLiteral("identifierFormats"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(SettingsStyle::headline(category_ == Category::secret ? QStringLiteral("Custom secret formats")
                                                                          : QStringLiteral("Custom ID formats")));
    status_ = SettingsStyle::secondary({});
    status_->setObjectName(QStringLiteral("formatStatus"));
    text->addWidget(status_);
    row->addLayout(text, 1);
    manage_ = new QPushButton(QStringLiteral("Manage…"));
    manage_->setAccessibleName(category_ == Category::secret ? QStringLiteral("Manage secret formats")
                                                             : QStringLiteral("Manage ID formats"));
    row->addWidget(manage_, 0, Qt::AlignVCenter);
    connect(manage_, &QPushButton::clicked, this, &CustomFormats::showEditor);
    // Follows both changes to the formats and the switching of the category, since the status line
    // depends on the two together.
    connect(&session_, &Session::preferencesChanged, this, &CustomFormats::refresh);
    refresh();
}

void CustomFormats::refresh()
{
    const Preferences& preferences = session_.preferences();
    // With three formats saved, the line starts with "3 saved" while the category is on. Once it
    // is off the count gives way to the paused notice, but the formats themselves stay in the
    // preferences.
    if (preferences.enabled.contains(category_)) {
        const size_t count = FormatDraft::entries(preferences.formats, category_).size();
        status_->setText(QString::number(count) + QStringLiteral(" saved · Match by prefix or field name"));
    } else {
        status_->setText(QStringLiteral("Paused · Turn on ") +
                         (category_ == Category::secret ? QStringLiteral("secret masking") : QStringLiteral("Identification Numbers")) +
                         QStringLiteral(" to apply."));
    }
}

void CustomFormats::showEditor()
{
    // A second click on the button brings the open sheet forward instead of stacking another one
    // on it.
    if (editor_) {
        editor_->raise();
        return;
    }
    // A new sheet each time: prefix, an empty input and no pending deletion.
    editor_ = new FormatEditor(session_, category_, this);
    // Closing destroys the sheet, so editor_ has to read as null afterwards for the check above to
    // let a new one open.
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    // open() makes the sheet window-modal and returns at once; results arrive through the session,
    // not through a return value.
    editor_->open();
}

FormatEditor::FormatEditor(Session& session, Category category, QWidget* parent) : QDialog(parent), session_(session)
{
    // Set before anything else because the category decides which entries are listed and goes with
    // the draft into each refresh below.
    draft_.category = category;
    const bool secret = category == Category::secret;
    setObjectName(QStringLiteral("formatEditor"));
    setWindowTitle(secret ? QStringLiteral("Custom Secret Formats") : QStringLiteral("Custom ID Formats"));
    resize(580, 465);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* title = new QLabel(windowTitle());
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addWidget(SettingsStyle::secondary(QStringLiteral(
        "Enter only a public prefix or field name. Never paste an actual value. "
        "Formats ignore case and are included in exported rules.")));

    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    picker->addWidget(SettingsStyle::caption(QStringLiteral("Match by")));
    picker->addSpacing(10);
    kinds_ = new QButtonGroup(this);
    for (Kind kind : {Kind::prefix, Kind::field}) {
        auto* segment = new QPushButton(kind == Kind::prefix ? QStringLiteral("Prefix") : QStringLiteral("Field Name"));
        segment->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return in the
        // input would then press one of them.
        segment->setAutoDefault(false);
        segment->setChecked(kind == draft_.kind);
        // The kind doubles as the button id, which lets the click handler and setKind() convert
        // between the two directly. The group is exclusive by default, so one segment stays
        // checked.
        kinds_->addButton(segment, int(kind));
        picker->addWidget(segment);
    }
    picker->addStretch(1);
    column->addLayout(picker);
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { setKind(Kind(id)); });

    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(10);
    inputCaption_ = SettingsStyle::caption(kindTitle(draft_.kind));
    input_ = SettingsStyle::input(kindTitle(draft_.kind), QStringLiteral("For example, ") + qstringOf(draft_.example()));
    add_ = new QPushButton(QStringLiteral("Add"));
    add_->setAutoDefault(false);
    inputRow->addWidget(inputCaption_);
    inputRow->addWidget(input_, 1);
    inputRow->addWidget(add_);
    column->addLayout(inputRow);
    // This is where the draft receives its text, so clearing the input elsewhere empties the draft
    // as well. The list is not rebuilt on each keystroke.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_.input = text.toStdU16String();
        refresh();
    });
    connect(input_, &QLineEdit::returnPressed, this, &FormatEditor::add);
    connect(add_, &QPushButton::clicked, this, &FormatEditor::add);

    hint_ = SettingsStyle::secondary({});
    hint_->setObjectName(QStringLiteral("formatHint"));
    column->addWidget(hint_);
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("formatPreview"));
    preview_->setFont(monospaced(font()));
    preview_->setWordWrap(true);
    // Limits the preview to two lines so that a long input cannot push the list down: with a line
    // spacing of 17 pixels the limit is 36.
    preview_->setMaximumHeight(preview_->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(preview_);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("formatList"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    empty_ = SettingsStyle::secondary(QStringLiteral("No custom formats"), false);
    empty_->setAlignment(Qt::AlignCenter);
    auto* listBox = new QVBoxLayout(list_->viewport());
    listBox->addWidget(empty_, 0, Qt::AlignCenter);
    column->addWidget(list_, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(SettingsStyle::secondary(secret ? QStringLiteral("Secret masks are permanent.")
                                                      : QStringLiteral("ID tags can be restored in this session."), false));
    footer->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setAutoDefault(false);
    footer->addWidget(done);
    column->addLayout(footer);
    // Escape closes through reject(); no button is the default, so Return only adds.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    // The form is refreshed as well as the list, because adding or deleting a format can change
    // whether the current draft may be added.
    connect(&session_, &Session::preferencesChanged, this, [this] {
        refresh();
        refreshList();
    });
    refresh();
    refreshList();
}

void FormatEditor::setKind(Kind kind)
{
    // Keeps the segments right when the kind is set from code and not by a click. setChecked()
    // does not emit idClicked, so this does not call back into the method.
    kinds_->button(int(kind))->setChecked(true);
    // Clicking the segment that is already active leaves the typed text alone; only a real change
    // of kind clears it.
    if (draft_.kind == kind) return;
    draft_.kind = kind;
    inputCaption_->setText(kindTitle(kind));
    input_->setAccessibleName(kindTitle(kind));
    input_->setPlaceholderText(QStringLiteral("For example, ") + qstringOf(draft_.example()));
    input_->clear();
    // Needed although clear() usually refreshes through textChanged: an input that was already
    // empty emits nothing, and the hint and preview would still describe the previous kind.
    refresh();
}

void FormatEditor::refresh()
{
    const std::vector<CustomFormat>& formats = session_.preferences().formats;
    add_->setEnabled(draft_.canAdd(formats));
    hint_->setText(qstringOf(draft_.hint(formats)));
    preview_->setText(qstringOf(draft_.preview()));
}

void FormatEditor::refreshList()
{
    list_->clear();
    const std::vector<CustomFormat> entries = FormatDraft::entries(session_.preferences().formats, draft_.category);
    empty_->setVisible(entries.empty());
    for (const CustomFormat& format : entries) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 3, 6, 3);
        auto* kind = SettingsStyle::secondary(kindTitle(format.kind), false);
        // A fixed width lines up the terms in one column, whether the kind reads "Prefix" or
        // "Field name".
        kind->setFixedWidth(84);
        auto* term = new QLabel(qstringOf(format.term));
        term->setFont(monospaced(term->font()));
        term->setTextFormat(Qt::PlainText);
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("Delete…"));
        remove->setIcon(Icons::icon(QStringLiteral("trash")));
        remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        remove->setAutoRaise(true);
        layout->addWidget(kind);
        layout->addWidget(term, 1);
        layout->addWidget(remove);
        // The handler captures the format by value, since the local vector it comes from is gone
        // by the time of the click.
        connect(remove, &QToolButton::clicked, this, [this, format] { confirmDeletion(format); });
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
}

void FormatEditor::add()
{
    const std::vector<CustomFormat>& formats = session_.preferences().formats;
    // Return calls this even while the button is disabled, so the draft is checked again.
    if (!draft_.canAdd(formats)) return;
    Preferences next = session_.preferences();
    next.formats.push_back(draft_.candidate());
    // Must come after candidate(): clearing the input empties the draft through textChanged, and
    // the format would be built from an empty text.
    input_->clear();
    session_.setPreferences(next);
}

// Asks first and returns immediately; the deletion happens later, in the handler of the Delete
// button. Cancel needs no handler, because closing the alert changes nothing.
void FormatEditor::confirmDeletion(const CustomFormat& format)
{
    const QString title = QStringLiteral("Delete this format?");
    auto* alert = new QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, this);
    alert->setInformativeText(QStringLiteral("Hushmark will stop checking for “") + qstringOf(format.term) +
                              QStringLiteral("” with this rule."));
    alert->setTextFormat(Qt::PlainText);
    alert->setObjectName(QStringLiteral("deleteFormat"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    alert->addButton(QMessageBox::Cancel);
    connect(remove, &QPushButton::clicked, this, [this, format] {
        // The preferences are read at the moment of the click, not when the alert opened, so
        // changes made in between are not overwritten.
        Preferences next = session_.preferences();
        next.formats = FormatDraft::removing(next.formats, format);
        session_.setPreferences(next);
    });
    alert->open();
}

} // namespace hushmark
