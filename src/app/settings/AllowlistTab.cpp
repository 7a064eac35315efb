/*
 * Shows the session's allowlist as rows and edits it through AllowlistDraft, which decides what is
 * valid and what counts as equal. Adding and removing both copy the preferences, change the copy
 * and hand it back to the session. Neither touches the rows: those are rebuilt when the session
 * emits preferencesChanged, so a change made elsewhere shows up the same way.
 */
#include "app/settings/AllowlistTab.h"

#include "app/session/Session.h"
#include "app/session/Utf16.h"
#include "app/settings/AllowlistDraft.h"
#include "app/settings/SettingsStyle.h"
#include "app/style/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hushmark {

AllowlistTab::AllowlistTab(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("allowlistTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    column->addWidget(SettingsStyle::headline(QStringLiteral("Leave these exact matches visible")));
    column->addWidget(SettingsStyle::secondary(QStringLiteral(
        "Case matters. Exceptions apply to complete matches, including glossary entries. "
        "Detected secrets stay masked. Exceptions are saved only on this computer.")));

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    draft_ = SettingsStyle::input(QStringLiteral("Exception"), QStringLiteral("Public name or phrase"));
    add_ = new QPushButton(QStringLiteral("Add"));
    row->addWidget(SettingsStyle::caption(QStringLiteral("Exception")));
    row->addWidget(draft_, 1);
    row->addWidget(add_);
    column->addLayout(row);
    // Typing only re-evaluates the button; the rows depend on the preferences alone.
    connect(draft_, &QLineEdit::textChanged, this, &AllowlistTab::refreshButton);
    connect(draft_, &QLineEdit::returnPressed, this, &AllowlistTab::add);
    connect(add_, &QPushButton::clicked, this, &AllowlistTab::add);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("allowlist"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    empty_ = SettingsStyle::secondary(QStringLiteral("No exceptions"), false);
    // The layout sits on the viewport, so the notice is centred over the area where the rows would
    // be.
    auto* overlay = new QVBoxLayout(list_->viewport());
    overlay->addWidget(empty_, 0, Qt::AlignCenter);
    column->addWidget(list_, 1);

    connect(&session_, &Session::preferencesChanged, this, [this] {
        // The button is refreshed too, because a changed list can make the current draft a
        // duplicate or valid again.
        refreshList();
        refreshButton();
    });
    refreshList();
    refreshButton();
}

void AllowlistTab::refreshButton()
{
    add_->setEnabled(AllowlistDraft::entry(draft_->text().toStdU16String(), session_.preferences().allowlist).has_value());
}

void AllowlistTab::refreshList()
{
    list_->clear();
    const std::vector<std::u16string>& entries = session_.preferences().allowlist;
    empty_->setVisible(entries.empty());
    for (const std::u16string& entry : entries) {
        const QString text = qstringOf(entry);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 2, 6, 2);
        auto* label = new QLabel(text);
        // An entry such as "<b>x</b>" has to appear as typed, not as bold text.
        label->setTextFormat(Qt::PlainText);
        auto* removeButton = new QToolButton;
        removeButton->setText(QStringLiteral("Remove"));
        removeButton->setIcon(Icons::icon(QStringLiteral("minus.circle")));
        removeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        removeButton->setAutoRaise(true);
        layout->addWidget(label, 1);
        layout->addWidget(removeButton);
        // The handler keeps its own copy of the text instead of a row number, which would go stale
        // once the list is rebuilt.
        connect(removeButton, &QToolButton::clicked, this, [this, text] { remove(text); });
        auto* item = new QListWidgetItem(list_);
        // The list does not size an item from the widget placed on it, so the row's height has to
        // be passed on.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
}

void AllowlistTab::add()
{
    const std::optional<std::u16string> entry =
        AllowlistDraft::entry(draft_->text().toStdU16String(), session_.preferences().allowlist);
    // Return reaches this method even while the button is disabled, so the draft is validated
    // again here.
    if (!entry) return;
    Preferences next = session_.preferences();
    next.allowlist.push_back(*entry);
    // Clearing emits textChanged, which disables the button for the now empty draft. The entry is
    // already in the copied preferences by then.
    draft_->clear();
    session_.setPreferences(next);
}

void AllowlistTab::remove(const QString& entry)
{
    Preferences next = session_.preferences();
    next.allowlist = AllowlistDraft::removing(next.allowlist, entry.toStdU16String());
    session_.setPreferences(next);
}

} // namespace hushmark
