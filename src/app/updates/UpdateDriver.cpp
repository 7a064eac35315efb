/*
 * Shows the updater's questions and results as modal message boxes, titled with the application's
 * name and placed over the active window. Each call blocks in exec() until the user answers, so
 * offer() can return the decision directly. Text that may come from a feed or a file name is
 * displayed as plain text. The only outside effect is opening a folder, through the function
 * handed to dialogs().
 */
#include "app/updates/UpdateDriver.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace hushmark {

namespace {

// Release notes are shown as plain text, never as markup, and only their beginning.
constexpr qsizetype notesShown = 4000;

class DialogDriver final : public UpdateDriver {
public:
    explicit DialogDriver(std::function<void(const QUrl&)> open) : open_(std::move(open)) {}

    bool offer(const UpdateItem& item, const QString& runningVersion) override
    {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the feed's
        // version text is not replaced in turn.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Hushmark"),
                        QStringLiteral("Hushmark %1 is available. You have version %2.").arg(item.version.trimmed(), runningVersion),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        // Trimmed before cutting, so leading blank space does not use up the limit.
        box.setInformativeText(item.notes.trimmed().left(notesShown));
        QPushButton* install = box.addButton(QStringLiteral("Install Update"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box.setDefaultButton(install);
        box.exec();
        // Only a click on the install button counts as consent; "Later" and closing the box both
        // give false.
        return box.clickedButton() == install;
    }

    void upToDate(const QString& runningVersion) override
    {
        show(QMessageBox::Information, QStringLiteral("Hushmark %1 is the newest version.").arg(runningVersion));
    }

    void failed(const QString& sentence) override { show(QMessageBox::Warning, sentence); }

    void installed(const QString& path, bool replacedApplication) override
    {
        // A replaced application needs no path, since the new version is already in place; only a
        // saved archive has a folder worth showing.
        if (replacedApplication) {
            show(QMessageBox::Information, QStringLiteral("The update is installed. It takes effect when Hushmark starts again."));
            return;
        }
        QMessageBox box(QMessageBox::Information, QStringLiteral("Hushmark"),
                        QStringLiteral("The verified update was saved as %1.").arg(QFileInfo(path).fileName()),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        QPushButton* reveal = box.addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
        box.exec();
        // Opens the folder that holds the archive, not the archive itself. `open_` may be empty,
        // and calling an empty std::function would throw.
        if (box.clickedButton() == reveal && open_) open_(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }

private:
    // Sets plain text explicitly, because QMessageBox otherwise guesses the format and may render
    // a sentence as rich text.
    static void show(QMessageBox::Icon icon, const QString& text)
    {
        QMessageBox box(icon, QStringLiteral("Hushmark"), text, QMessageBox::Ok, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    std::function<void(const QUrl&)> open_;
};

} // namespace

std::shared_ptr<UpdateDriver> UpdateDriver::dialogs(std::function<void(const QUrl&)> open)
{
    return std::make_shared<DialogDriver>(std::move(open));
}

} // namespace hushmark
