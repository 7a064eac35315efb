// Takes text selected in another application into the main window: the counterpart of
// a desktop "Services" entry, reached through `hushmark --protect-selection` and the
// single-instance socket. It checks the text and the session's state, asks before it
// replaces text the user is working on, and answers with an error sentence or nothing.
#pragma once

#include "app/desktop/SingleInstance.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hushmark {

class Session;

class SelectionService final : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(std::optional<QString> error)>;
    // Asks whether to replace the current text and calls back once with the answer;
    // returns what closes the question unanswered.
    using Prompt = std::function<std::function<void()>(std::function<void(bool replace)>)>;

    explicit SelectionService(Session& session, QObject* parent = nullptr);

    // Brings the main window up; none until the window was first shown.
    void setReveal(std::function<void()> reveal) { reveal_ = std::move(reveal); }
    void setPrompt(Prompt prompt) { prompt_ = std::move(prompt); }

    // The alert "Replace the current text?" over `parent`; Cancel is the default
    // button, so Return keeps the text.
    static Prompt replacePrompt(std::function<QWidget*()> parent);

    // `text` is none when the selection was no plain text. When `requester` is destroyed
    // while the question is open (the process that asked has gone), the question closes
    // and nothing changes.
    void protectSelection(const std::optional<QString>& text, Reply reply, QObject* requester = nullptr);
    // A request from another `hushmark` process.
    void handle(const InstanceRequest& request, Reply reply, QObject* requester = nullptr);

    // Shows the main window.
    void reveal();

private:
    bool blocked() const;

    Session& session_;
    std::function<void()> reveal_;
    Prompt prompt_;
    bool prompting_ = false;
};

} // namespace hushmark
