// The Detection tab: one switch per automatic category (all but technical secrets, which
// have the Secrets tab) in two fixed columns, the count of those turned on, and the
// custom identifier formats. Each switch writes the session's preferences at once.
#pragma once

#include "core/engine/Category.h"

#include <QWidget>

#include <map>

class QCheckBox;
class QLabel;

namespace hushmark {

class Session;

class DetectionTab final : public QWidget {
    Q_OBJECT
public:
    explicit DetectionTab(Session& session, QWidget* parent = nullptr);

    QCheckBox* categorySwitch(Category category) const { return switches_.at(category); }
    // "E of 12 enabled".
    QString count() const;

private:
    QWidget* column(std::initializer_list<Category> categories);
    void refresh();

    Session& session_;
    QLabel* count_;
    std::map<Category, QCheckBox*> switches_;
};

} // namespace hushmark
