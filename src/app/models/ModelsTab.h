// The Models tab: the machine's memory, one row per detector with its size, model card,
// memory advice and description, and per row the controls to download, use, remove or
// cancel. It keeps no state of its own: it shows the session's model and the download
// manager, and every control acts on them.
#pragma once

#include "app/models/DetectorChoice.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace hushmark {

class Session;

class ModelsTab final : public QWidget {
    Q_OBJECT
public:
    // physicalMemory: the machine's memory in bytes (ModelAdvice::physicalMemory()).
    ModelsTab(Session& session, std::uint64_t physicalMemory, QWidget* parent = nullptr);

private:
    struct Row {
        DetectorChoice choice;
        QLabel* mark;
        QProgressBar* progress;
        QPushButton* cancel;
        QLabel* inUse;
        QPushButton* use;
        QToolButton* remove;
        QPushButton* download;
        QLabel* unpinned;  // why there is nothing to download, for a model this build has not pinned
    };

    QWidget* buildRow(DetectorChoice choice);
    QWidget* buildDescription(DetectorChoice choice, Row& controls);
    void refresh();

    Session& session_;
    const std::uint64_t memory_;
    std::vector<Row> rows_;
    QLabel* error_;
};

} // namespace hushmark
