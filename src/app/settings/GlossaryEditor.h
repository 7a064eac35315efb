// The editor pane of the Glossary tab: the aliases, the replacement mode and text of one
// draft, and the reason it cannot be saved yet. Typing changes only the draft; the
// Glossary tab saves it into the rules.
#pragma once

// Qt before the engine types: moc cannot parse <compare> unless Qt brought it in first.
#include <QWidget>

#include "app/settings/GlossaryDraft.h"

#include <functional>
#include <optional>

#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace hushmark {

class GlossaryEditor final : public QWidget {
    Q_OBJECT
public:
    // rules: every current rule, for validation; read at each change.
    GlossaryEditor(GlossaryDraft draft, std::function<const std::vector<GlossaryRule>&()> rules, QWidget* parent = nullptr);

    const GlossaryDraft& draft() const { return draft_; }
    QPlainTextEdit* aliasEditor() const { return aliases_; }
    QLineEdit* replacementField() const { return replacement_; }
    QLabel* issueLabel() const { return issue_; }
    void setMode(ReplacementMode mode);
    // Why the draft cannot be saved among the current rules; none when it can.
    const std::optional<GlossaryDraft::ValidationIssue>& issue() const { return problem_; }
    // Revalidates after an edit of the draft.
    void refresh();
    // Revalidates after the rules changed underneath the draft.
    void rulesChanged();

signals:
    void draftChanged();

private:
    QWidget* buildAliasField();
    QWidget* buildReplacementFields();

    GlossaryDraft draft_;
    std::function<const std::vector<GlossaryRule>&()> rules_;
    QPlainTextEdit* aliases_;
    QButtonGroup* modes_;
    QWidget* replacementRow_;
    QLabel* replacementCaption_;
    QLineEdit* replacement_;
    QLabel* example_;
    QLabel* help_;
    QWidget* issueRow_;
    QLabel* issue_;
    GlossaryDraft::OtherAliases others_;
    std::optional<GlossaryDraft::ValidationIssue> problem_;
};

} // namespace hushmark
