// The bar below the text panes while one match is being reviewed: what the match was
// replaced with, how it was found, navigation between matches and the review decisions
// (approve, re-tag, mask, leave visible, undo one or all). Every decision goes through
// the session, which rebuilds the shown protection from the scan's.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace hushmark {

class Session;

class MatchInspector final : public QWidget {
    Q_OBJECT
public:
    explicit MatchInspector(Session& session, QWidget* parent = nullptr);

    // Shows match `index` of the session's current result; the caller shows the bar
    // only while that index lies inside the result's matches.
    void showMatch(int index);
    int index() const { return index_; }

private:
    QHBoxLayout* navigationRow();
    QHBoxLayout* decisionRow();
    void connectButtons();
    void refresh();
    void confirmVisible();

    Session& session_;
    int index_ = 0;
    QToolButton* previous_;
    QLabel* position_;
    QToolButton* next_;
    QLabel* token_;
    QLabel* method_;
    QPushButton* done_;
    QPushButton* approve_;
    QPushButton* change_;
    QMenu* changeMenu_;
    QPushButton* leaveVisible_;
    QWidget* permanent_;
    QPushButton* undo_;
    QLabel* reviewed_;
    QPushButton* resetAll_;
    QMessageBox* confirmation_ = nullptr;
};

} // namespace hushmark
