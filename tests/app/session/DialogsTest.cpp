/*
 * Checks that the dialogs from Dialogs::fileDialogs() return the right answer while writing
 * nothing to the user-scope settings folder. The test points that folder at an empty temporary
 * one, answers each blocking dialog from a timer, then expects the folder to be still empty. The
 * settings path is process-wide, so it is read first and put back last.
 */
#include "app/session/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

// Answers the next file dialog as soon as it is shown.
void whenShown(std::function<void(QFileDialog&)> answer)
{
    // The dialog call blocks the test, so the answer has to come from a timer that fires inside
    // the dialog's own event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->deleteLater();
        // Stopped before answering, because deleteLater only takes effect later and another tick
        // could answer twice.
        poll->stop();
        answer(*dialog);
    });
    poll->start(10);
}

QString qtProjectFolder()
{
    return QFileInfo(QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("QtProject")).fileName())
        .path();
}

// Qt's own dialogs would store the folders documents were opened from, readable by other
// users; the application's leave no such history anywhere.
TEST(DialogsTest, LeaveNoHistoryOfTheFoldersVisited)
{
    QTemporaryDir config;
    QTemporaryDir documents;
    ASSERT_TRUE(config.isValid() && documents.isValid());
    QFile file(documents.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString before = qtProjectFolder();
    // Affects only QSettings objects created afterwards, so it precedes the dialogs.
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, config.path());
    const std::shared_ptr<Dialogs> dialogs = Dialogs::fileDialogs();

    whenShown([&](QFileDialog& dialog) {
        dialog.setDirectory(documents.path());
        dialog.selectFile(file.fileName());
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still runs
        // the file dialog's version.
        static_cast<QDialog&>(dialog).accept();  // as the Open button does
    });
    EXPECT_EQ(dialogs->chooseDocument(), QUrl::fromLocalFile(file.fileName()));
    whenShown([&](QFileDialog& dialog) {
        dialog.setDirectory(documents.path());
        dialog.reject();
    });
    EXPECT_EQ(dialogs->chooseBatchDestination(), std::nullopt);

    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(qtProjectFolder(), config.path()) << "the store's folder is set back";
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, before);
}

} // namespace
} // namespace hushmark
