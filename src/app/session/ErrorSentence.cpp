#include "app/session/ErrorSentence.h"

#include <system_error>

namespace hushmark {

QString errorSentence(const std::exception& error)
{
    QString sentence = QString::fromUtf8(error.what());
    // std::system_error ends with the system's reason, which has no full stop of its own.
    if (dynamic_cast<const std::system_error*>(&error) != nullptr && !sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}

} // namespace hushmark
