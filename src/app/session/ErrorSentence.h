// The sentence an alert shows for a failed operation: a UserError's own sentence, or a
// file-system error's "“name” couldn’t be read: reason." with its closing full stop.
#pragma once

#include <QString>

#include <exception>

namespace hushmark {

QString errorSentence(const std::exception& error);

} // namespace hushmark
