// The byte buffers that document import passes around: a whole file or package member
// as owned bytes, and a read-only view of bytes held by the caller.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hushmark {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

} // namespace hushmark
