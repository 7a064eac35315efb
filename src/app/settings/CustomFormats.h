// Custom formats of one category (identifier or secret): the row that counts them and
// opens the editor, and the editor sheet where formats are added and deleted. Every
// addition and deletion writes the session's preferences at once.
#pragma once

#include "app/settings/FormatDraft.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hushmark {

class Session;
class FormatEditor;

class CustomFormats final : public QWidget {
    Q_OBJECT
public:
    CustomFormats(Session& session, Category category, QWidget* parent = nullptr);

    // The open editor sheet, if any.
    FormatEditor* editor() const { return editor_; }
    // Opens the editor sheet (the "Manage…" button).
    void showEditor();

private:
    void refresh();

    Session& session_;
    const Category category_;
    QLabel* status_;
    QPushButton* manage_;
    QPointer<FormatEditor> editor_;
};

// The sheet: pick prefix or field name, type a term, add it; the saved formats of the
// category with "Delete…". Return in the input adds; Escape and "Done" close it.
class FormatEditor final : public QDialog {
    Q_OBJECT
public:
    FormatEditor(Session& session, Category category, QWidget* parent = nullptr);

    QLineEdit* input() const { return input_; }
    QPushButton* addButton() const { return add_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* previewLabel() const { return preview_; }
    QListWidget* list() const { return list_; }
    void setKind(CustomFormat::Kind kind);

    // Appends the candidate when it may be added, and empties the input.
    void add();
    // Asks "Delete this format?"; "Delete" removes every format equal to this one.
    void confirmDeletion(const CustomFormat& format);

private:
    void refresh();
    void refreshList();

    Session& session_;
    FormatDraft draft_;
    QButtonGroup* kinds_;
    QLabel* inputCaption_;
    QLineEdit* input_;
    QPushButton* add_;
    QLabel* hint_;
    QLabel* preview_;
    QListWidget* list_;
    QLabel* empty_;
};

} // namespace hushmark
