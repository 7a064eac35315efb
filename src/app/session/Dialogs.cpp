#include "app/session/Dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace hushmark {
namespace {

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
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Keep in step with the reader's file types; "hushmark" opens the rule-file import.
        dialog.setNameFilter(QStringLiteral(
            "Documents (*.pdf *.txt *.text *.json *.csv *.png *.jpg *.jpeg *.heic *.docx *.md *.log *.tsv *.hushmark)"));
        return run(dialog);
    }

    std::optional<QUrl> chooseRuleFile() override
    {
        QFileDialog dialog(QApplication::activeWindow(),
                           QStringLiteral("Choose a trusted Hushmark rule file. New rules and detections will be added to your settings."));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Hushmark rule files (*.hushmark *.json)"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Import Rules"));
        return run(dialog);
    }

    std::optional<QUrl> chooseRuleDestination() override
    {
        QFileDialog dialog(QApplication::activeWindow(),
                           QStringLiteral("This file includes names, code names and custom formats in plain text. Store it privately."));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("Hushmark rule files (*.hushmark)"));
        dialog.setDefaultSuffix(QStringLiteral("hushmark"));
        dialog.selectFile(QStringLiteral("Company.hushmark"));
        return run(dialog);
    }

    QList<QUrl> chooseBatchFiles() override
    {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedUrls();
    }

    std::optional<QUrl> chooseBatchFolder() override
    {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        return run(dialog);
    }

    std::optional<QUrl> chooseBatchDestination() override
    {
        QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Select the folder for the protected copies."));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        return run(dialog);
    }
};

} // namespace

std::shared_ptr<Dialogs> Dialogs::fileDialogs()
{
    return std::make_shared<FileDialogs>();
}

} // namespace hushmark
