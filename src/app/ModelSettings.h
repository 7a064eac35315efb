// The Models tab. This build downloads no models yet: the tab says so and shows the
// standard detector, and a choice left over in the user defaults that names a model
// (every scan then fails) is undone here with "Use", back to the standard detector.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace hushmark {

class Session;

class ModelSettings final : public QWidget {
    Q_OBJECT
public:
    explicit ModelSettings(Session& session, QWidget* parent = nullptr);

private:
    void refresh();

    Session& session_;
    QLabel* inUse_;
    QPushButton* use_;
    QLabel* stale_;
};

} // namespace hushmark
