// The batch export sheet over the main window: collects files and folders (from the
// main window's drop, the file panels or drops onto the sheet), the destination folder,
// starts and cancels the export and shows one row per file with its outcome. All logic
// lives in its BatchState; the sheet shows that state and forwards the user's actions.
#pragma once

#include "app/batch/BatchState.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <memory>

class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace hushmark {

class Dialogs;
class Session;

class BatchSheet final : public QDialog {
    Q_OBJECT
public:
    // `initialURLs` are the request's files; `work` replaces the exporter in tests.
    BatchSheet(Session& session, const QList<QUrl>& initialURLs, BatchState::Work work = {}, QWidget* parent = nullptr);
    ~BatchSheet() override;

    BatchState& batch() const { return *batch_; }

    // The symbol of an item's label: "folder" for a folder, "doc" for anything else.
    static QString symbol(const QUrl& url);

public slots:
    // Escape: cancels a run in progress, closes the sheet otherwise.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildContent();
    QWidget* buildFooter();
    void refresh();
    void refreshList();
    void pickFiles();
    void pickFolder();
    void pickDestination();
    bool handleDrag(QEvent* event);
    void setDropping(bool dropping);

    Session& session_;
    std::unique_ptr<BatchState> batch_;
    bool dropping_ = false;

    QLabel* subtitle_;
    QPushButton* addSources_;
    QLabel* destinationPath_;
    QPushButton* chooseFolder_;
    QFrame* dropZone_;
    QStackedWidget* zoneContent_;
    QListWidget* list_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* clear_;
    QPushButton* cancel_;
    QPushButton* done_;
    QPushButton* export_;
};

} // namespace hushmark
