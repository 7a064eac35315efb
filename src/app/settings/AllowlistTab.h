// The Allowlist tab: exact texts that protection leaves visible. An exception is added
// with "Add" or Return when it is valid (the button stays disabled otherwise, with no
// message); "Remove" deletes every equal entry. Each change writes the session's
// preferences at once.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hushmark {

class Session;

class AllowlistTab final : public QWidget {
    Q_OBJECT
public:
    explicit AllowlistTab(Session& session, QWidget* parent = nullptr);

    QLineEdit* draft() const { return draft_; }
    QPushButton* addButton() const { return add_; }
    QListWidget* list() const { return list_; }

    void add();
    void remove(const QString& entry);

private:
    void refreshButton();
    void refreshList();

    Session& session_;
    QLineEdit* draft_;
    QPushButton* add_;
    QListWidget* list_;
    QLabel* empty_;
};

} // namespace hushmark
