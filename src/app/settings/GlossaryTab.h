// The Glossary tab: the list of glossary rules, the selected rule's details, and the
// editor that replaces the details while a rule is added or edited. Saving, enabling and
// deleting write the session's rules at once; import and export go through the session.
// While a draft is open the list is disabled and only Cancel and the save button act.
#pragma once

// Qt before the engine types: moc cannot parse <compare> unless Qt brought it in first.
#include <QPointer>
#include <QWidget>

#include "app/settings/GlossaryDraft.h"

#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace hushmark {

class GlossaryEditor;
class Session;

class GlossaryTab final : public QWidget {
    Q_OBJECT
public:
    explicit GlossaryTab(Session& session, QWidget* parent = nullptr);

    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    void select(const std::optional<Uuid>& id);
    // The selected rule; none when nothing is selected or the rule no longer exists.
    const GlossaryRule* selectedRule() const;
    bool editing() const { return !editor_.isNull(); }
    GlossaryEditor* editor() const;

    // Opens the editor on a new rule (no rule) or on a copy of the given rule.
    void startDraft(const GlossaryRule* rule);
    void cancelDraft();
    // Stores the draft when it is valid: replaces the edited rule in place, keeping its
    // enabled state, or appends a new, enabled rule; then selects it.
    void saveRule();
    // Removes the selected rule and selects the one now at its place, else the last.
    void removeRule();
    // Shows "Delete this rule?"; "Delete Rule" calls removeRule().
    void confirmRemoval();
    void setRuleEnabled(const Uuid& id, bool enabled);

    QListWidget* ruleList() const { return list_; }

signals:
    // A draft came into being or went away.
    void editingChanged(bool editing);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildRuleList();
    QWidget* buildPlaceholder();
    QWidget* buildDetails();
    QWidget* buildFooter();
    void rebuildList();
    void refreshPane();
    void refreshFooter();
    void closeEditor();
    const std::vector<GlossaryRule>& rules() const;
    void writeRules(std::vector<GlossaryRule> rules);

    Session& session_;
    std::optional<Uuid> selectedID_;
    QPointer<GlossaryEditor> editor_;

    QListWidget* list_;
    QStackedWidget* pane_;
    QWidget* placeholder_;
    QLabel* placeholderTitle_;
    QLabel* placeholderNote_;
    QWidget* detailsPage_;
    QWidget* details_;
    QLabel* detailsTitle_;
    QCheckBox* detailsEnabled_;
    QLabel* detailsAliases_;
    QLabel* detailsPreview_;
    QLabel* detailsMode_;
    QStackedWidget* footer_;
    QToolButton* delete_;
    QPushButton* save_;
};

} // namespace hushmark
