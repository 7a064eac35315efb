// The session's view of the system clipboard: read plain text, write plain text.
// Text holding real personal data is marked so clipboard managers keep it out of
// their history.
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace hushmark {

class Clipboard {
public:
    enum class Sensitivity { ordinary, secret };

    virtual ~Clipboard() = default;
    // None when the clipboard holds no plain text (an empty text is still a text).
    virtual std::optional<QString> text() const = 0;
    // Whether the clipboard now holds exactly `text`.
    virtual bool setText(const QString& text, Sensitivity sensitivity) = 0;

    // The application's clipboard (QGuiApplication::clipboard()).
    static std::shared_ptr<Clipboard> system();
};

} // namespace hushmark
