// Base of the error enumerations whose cases each carry one user-visible sentence
// (rule files, documents, exports, models). what() is that sentence in UTF-8.
// KindError makes such an error from its cases: a struct with the enumeration Kind and
// the static function sentence(Kind).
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

template <typename Cases>
class KindError final : public UserError {
public:
    using Kind = typename Cases::Kind;

    explicit KindError(Kind kind) : UserError(Cases::sentence(kind)), kind_(kind) {}
    Kind kind() const { return kind_; }
    static const char* sentence(Kind kind) { return Cases::sentence(kind); }

    friend bool operator==(const KindError& a, const KindError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace hushmark
