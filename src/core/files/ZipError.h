// The failure of the ZIP reader. It carries no sentence of its own: each format that
// keeps its data in a package (Word documents, the word-vector tables) says what a
// damaged or oversized member means for it.
#pragma once

#include <stdexcept>

namespace hushmark {

class ZipError final : public std::runtime_error {
public:
    enum class Kind {
        damaged,         // any broken structure, a missing member or one named twice
        memberTooLarge,  // the member is larger than the caller's limit
    };

    explicit ZipError(Kind kind)
        : std::runtime_error(kind == Kind::damaged ? "damaged ZIP package" : "ZIP member too large"), kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace hushmark
