// The modal file panels the session and the batch export sheet ask for: a document to
// open, a rule file to import, a destination for exported rules, and the files, folder
// and destination folder of a batch. Tests answer them without a window.
#pragma once

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace hushmark {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Each returns none when the user cancels.
    virtual std::optional<QUrl> chooseDocument() = 0;
    virtual std::optional<QUrl> chooseRuleFile() = 0;
    virtual std::optional<QUrl> chooseRuleDestination() = 0;
    // Empty when the user cancels.
    virtual QList<QUrl> chooseBatchFiles() = 0;
    virtual std::optional<QUrl> chooseBatchFolder() = 0;
    virtual std::optional<QUrl> chooseBatchDestination() = 0;

    // QFileDialog panels over the active window.
    static std::shared_ptr<Dialogs> fileDialogs();
};

} // namespace hushmark
