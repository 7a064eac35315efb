// Drives the real application from inside its own process, the way a user would: it is
// loaded into bin/hushmark with LD_PRELOAD by ApplicationEndToEndTest and, once the main
// window shows, opens documents through "Open Document…" and its file panel, drops
// documents and folders on the panes, and runs the batch export sheet. Nothing of the
// application is replaced; what the window shows is written to a JSON report.
//
// HM_DRIVER_STEPS names a file of steps, one a line: "open PATH", "drop PATH" or
// "batch FOLDER DESTINATION". HM_DRIVER_REPORT names the report to write; the
// application quits when every step is done.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>

namespace {

// The visible widget of that name in any window.
QWidget* findWidget(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible()) return child;
    }
    return nullptr;
}

QMainWindow* mainWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(top); window && window->isVisible()) return window;
    return nullptr;
}

QPlainTextEdit* inputPane()
{
    if (QMainWindow* window = mainWindow())
        for (auto* pane : window->findChildren<QPlainTextEdit*>())
            if (!pane->isReadOnly()) return pane;
    return nullptr;
}

QFileDialog* fileDialog()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Answers the open file panel with `path`, once the panel has taken it.
bool answerFileDialog(const QString& path)
{
    QFileDialog* dialog = fileDialog();
    if (!dialog) return false;
    if (!dialog->selectedFiles().contains(path)) {
        // Typed, as selectFile() leaves a focused name field alone.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
        return false;
    }
    QDialog* asDialog = dialog;  // accept() is public there
    QTimer::singleShot(0, asDialog, [asDialog] { asDialog->accept(); });
    return true;
}

void drop(const QString& path)
{
    QWidget* area = findWidget(QStringLiteral("paneArea"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint centre = area->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    QDropEvent dropped(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &dropped);
}

class Driver final : public QObject {
public:
    Driver()
    {
        QFile steps(qEnvironmentVariable("HM_DRIVER_STEPS"));
        if (!steps.open(QIODevice::ReadOnly)) return;
        const QStringList lines = QString::fromUtf8(steps.readAll()).split(u'\n', Qt::SkipEmptyParts);
        tasks_.push_back([] { return mainWindow() && inputPane() && findWidget(QStringLiteral("paneArea")); });
        for (const QString& line : lines) plan(line.split(u' '));
        tasks_.push_back([this] { return finish(); });
        connect(&timer_, &QTimer::timeout, this, &Driver::tick);
        timer_.start(50);
    }

private:
    void plan(const QStringList& step)
    {
        if (step.size() == 2 && step[0] == u"open") {
            tasks_.push_back([this] { return startRead(); });
            tasks_.push_back([] {
                for (QAction* action : mainWindow()->findChildren<QAction*>())
                    if (action->text() == u"Open Document…" && action->isEnabled()) {
                        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
                        return true;
                    }
                return false;
            });
            tasks_.push_back([path = step[1]] { return answerFileDialog(path); });
            tasks_.push_back([this, path = step[1]] { return readDone(path); });
        } else if (step.size() == 2 && step[0] == u"drop") {
            tasks_.push_back([this] { return startRead(); });
            tasks_.push_back([path = step[1]] {
                drop(path);
                return true;
            });
            tasks_.push_back([this, path = step[1]] { return readDone(path); });
        } else if (step.size() == 3 && step[0] == u"batch") {
            tasks_.push_back([folder = step[1]] {
                drop(folder);
                return true;
            });
            tasks_.push_back([] { return click(QStringLiteral("chooseFolder")); });
            tasks_.push_back([destination = step[2]] { return answerFileDialog(destination); });
            tasks_.push_back([] { return click(QStringLiteral("export")); });
            tasks_.push_back([this, folder = step[1]] { return batchDone(folder); });
        } else {
            report_.append(QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown step ") + step.join(u' ')}});
        }
    }

    static bool click(const QString& name)
    {
        auto* button = qobject_cast<QPushButton*>(findWidget(name));
        if (!button || !button->isEnabled() || !button->isVisible()) return false;
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        return true;
    }

    bool startRead()
    {
        before_ = inputPane()->toPlainText();
        return true;
    }

    // The read is over when the input shows a new text or the window reports an issue.
    bool readDone(const QString& path)
    {
        if (findWidget(QStringLiteral("readingOverlay"))) return false;
        QJsonObject entry{{QStringLiteral("document"), path}};
        if (auto* alert = qobject_cast<QMessageBox*>(findWidget(QStringLiteral("issueAlert")))) {
            entry.insert(QStringLiteral("issue"), alert->text());
            alert->accept();
        } else {
            const QString text = inputPane()->toPlainText();
            if (text == before_) return false;
            entry.insert(QStringLiteral("text"), text);
        }
        report_.append(entry);
        return true;
    }

    bool batchDone(const QString& folder)
    {
        QWidget* sheet = findWidget(QStringLiteral("batchSheet"));
        QWidget* done = findWidget(QStringLiteral("done"));
        auto* list = sheet ? sheet->findChild<QListWidget*>(QStringLiteral("fileList")) : nullptr;
        if (!done || !list) return false;
        // The rows' lines as the list shows them now (replaced lines linger until deleted).
        QJsonArray statuses;
        for (int i = 0; i < list->count(); ++i)
            if (QWidget* line = list->itemWidget(list->item(i)))
                if (auto* row = line->findChild<QLabel*>(QStringLiteral("rowStatus"))) statuses.append(row->text());
        if (statuses.isEmpty()) return false;
        auto* status = sheet->findChild<QLabel*>(QStringLiteral("statusLine"));
        report_.append(QJsonObject{{QStringLiteral("batch"), folder},
                                   {QStringLiteral("rows"), statuses},
                                   {QStringLiteral("status"), status ? status->text() : QString()}});
        return click(QStringLiteral("done"));
    }

    bool finish()
    {
        QFile out(qEnvironmentVariable("HM_DRIVER_REPORT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(report_).toJson());
        out.close();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return true;
    }

    void tick()
    {
        while (!tasks_.empty() && tasks_.front()()) {
            tasks_.pop_front();
            // On standard error, so a test that times out shows where the run stopped.
            std::fprintf(stderr, "driver: task %d done\n", ++done_);
        }
        if (tasks_.empty()) timer_.stop();
    }

    QTimer timer_;
    std::deque<std::function<bool()>> tasks_;
    QJsonArray report_;
    QString before_;
    int done_ = 0;
};

// Runs once the application object exists and its event loop has started; a
// QCoreApplication (a second instance handing its request over) is left alone.
void start()
{
    if (qEnvironmentVariableIsEmpty("HM_DRIVER_STEPS")) return;
    QTimer::singleShot(0, [] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) new Driver;
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
