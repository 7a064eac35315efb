// Base of the error enumerations whose cases each carry one user-visible sentence
// (rule files, documents, exports, models). what() is that sentence in UTF-8.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace hushmark {

class UserError : public std::exception {
public:
    explicit UserError(std::string sentence) : sentence_(std::move(sentence)) {}
    const char* what() const noexcept override { return sentence_.c_str(); }
    const std::string& sentence() const { return sentence_; }

private:
    std::string sentence_;
};

} // namespace hushmark
