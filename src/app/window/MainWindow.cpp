#include "app/window/MainWindow.h"

#include "app/batch/BatchSheet.h"
#include "app/session/Session.h"
#include "app/style/Icons.h"
#include "app/style/ScreenFit.h"
#include "app/updates/UpdateMenuItems.h"
#include "app/window/Workspace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

namespace hushmark {

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), session_(session)
{
    setObjectName(QStringLiteral("workspace"));
    setWindowTitle(QStringLiteral("Hushmark"));
    setWindowIcon(Icons::applicationIcon());
    workspace_ = new Workspace(session_);
    setCentralWidget(workspace_);
    ScreenFit::fit(this, QSize(1010, 665), QSize(790, 540));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    openDocument_ = file->addAction(QStringLiteral("Open Document…"));
    openDocument_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    export_ = file->addAction(QStringLiteral("Export Protected Files…"));
    export_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    // Stays available while a document is read, when the window's own controls are
    // disabled: clearing ends the read and its reader process at once.
    clear_ = file->addAction(QStringLiteral("Clear"));
    clear_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Backspace));
    connect(clear_, &QAction::triggered, workspace_, &Workspace::clearAll);
    file->addSeparator();
    settings_ = file->addAction(QStringLiteral("Settings…"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    file->addSeparator();
    quit_ = file->addAction(QStringLiteral("Quit Hushmark"));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The menu commands also work while the settings window has the focus.
    for (QAction* action : {openDocument_, export_, settings_, quit_}) action->setShortcutContext(Qt::ApplicationShortcut);

    connect(openDocument_, &QAction::triggered, this, [this] {
        reveal();
        session_.open();
    });
    connect(export_, &QAction::triggered, this, [this] {
        reveal();
        session_.setBatch(Session::BatchRequest{QUuid::createUuid(), {}});
    });
    // One sheet per request; closing it ends the request, so the next one starts afresh.
    workspace_->setBatchSheet([this](const Session::BatchRequest& request) {
        auto* sheet = new BatchSheet(session_, request.files, {}, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { session_.setBatch(std::nullopt); });
        sheet->open();
    });
    connect(quit_, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
    connect(&session_, &Session::stateChanged, this, &MainWindow::refreshActions);
    refreshActions();
}

void MainWindow::refreshActions()
{
    openDocument_->setEnabled(!session_.restoring() && !session_.reading());
    export_->setEnabled(!session_.unavailable() && !session_.reading() && !session_.batch());
    clear_->setEnabled(!session_.source().isEmpty() || session_.reading());
}

void MainWindow::reveal()
{
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void MainWindow::setUpdater(AppUpdater& updater)
{
    // Linux has no application menu: the update entry stands in the Help menu.
    new UpdateMenuItems(updater, menuBar()->addMenu(QStringLiteral("&Help")));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    session_.clear();
    workspace_->resetViewState();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Ready for a paste, rather than on the first button of the header.
    workspace_->focusInput();
    emit shown();
}

} // namespace hushmark
