// The modal file panels the session asks for: a document to open, a rule file to
// import and a destination for exported rules. Tests answer them without a window.
#pragma once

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

    // QFileDialog panels over the active window.
    static std::shared_ptr<Dialogs> fileDialogs();
};

} // namespace hushmark
