#include "app/session/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace hushmark {
namespace {

// Qt's file dialog writes the folders it visited to QSettings("QtProject") as it is
// destroyed (~/.config/QtProject.conf, readable by other users), and offers no option
// against it. So a dialog is destroyed while that store's folder is one that can never
// be created: the save fails and nothing is written anywhere. The store's folder is set
// back at once; other settings name their files and are not affected.
void destroyWithoutHistory(QFileDialog* dialog)
{
    const QSettings::Format format = QSettings::defaultFormat();
    const QString qtProject = QStringLiteral("QtProject");
    const QString folder = QFileInfo(QSettings(format, QSettings::UserScope, qtProject).fileName()).path();
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/no-history"));
    delete dialog;
    QSettings::setPath(format, QSettings::UserScope, folder);
}

// A file dialog over the active window that leaves no history behind.
class Panel {
public:
    explicit Panel(const QString& caption = {}) : dialog_(new QFileDialog(QApplication::activeWindow(), caption)) {}
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    ~Panel()
    {
        if (dialog_) destroyWithoutHistory(dialog_);
    }
    QFileDialog* operator->() const { return dialog_; }
    QFileDialog& operator*() const { return *dialog_; }

private:
    QPointer<QFileDialog> dialog_;  // its parent window may take it along first
};

std::optional<QUrl> run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty()) return std::nullopt;
    return urls.front();
}

class FileDialogs final : public Dialogs {
public:
    std::optional<QUrl> chooseDocument() override
    {
        const Panel dialog;
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Keep in step with the reader's file types; "hushmark" opens the rule-file import.
        dialog->setNameFilter(QStringLiteral(
            "Documents (*.pdf *.txt *.text *.json *.csv *.png *.jpg *.jpeg *.heic *.docx *.md *.log *.tsv *.hushmark)"));
        return run(*dialog);
    }

    std::optional<QUrl> chooseRuleFile() override
    {
        const Panel dialog(QStringLiteral("Choose a trusted Hushmark rule file. New rules and detections will be added to your settings."));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("Hushmark rule files (*.hushmark *.json)"));
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Import Rules"));
        return run(*dialog);
    }

    std::optional<QUrl> chooseRuleDestination() override
    {
        const Panel dialog(QStringLiteral("This file includes names, code names and custom formats in plain text. Store it privately."));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("Hushmark rule files (*.hushmark)"));
        dialog->setDefaultSuffix(QStringLiteral("hushmark"));
        dialog->selectFile(QStringLiteral("Company.hushmark"));
        return run(*dialog);
    }

    QList<QUrl> chooseBatchFiles() override
    {
        const Panel dialog;
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        if (dialog->exec() != QDialog::Accepted) return {};
        return dialog->selectedUrls();
    }

    std::optional<QUrl> chooseBatchFolder() override
    {
        const Panel dialog;
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        return run(*dialog);
    }

    std::optional<QUrl> chooseBatchDestination() override
    {
        const Panel dialog(QStringLiteral("Select the folder for the protected copies."));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        return run(*dialog);
    }
};

} // namespace

std::shared_ptr<Dialogs> Dialogs::fileDialogs()
{
    return std::make_shared<FileDialogs>();
}

} // namespace hushmark
