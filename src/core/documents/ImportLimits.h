// The limits every document import shares, whichever reader reads the file.
#pragma once

#include <cstddef>

namespace hushmark::ImportLimits {

// The largest file that is read.
inline constexpr std::size_t maximumFileBytes = 67'108'864;
// The largest text an import returns, counted in UTF-8 bytes.
inline constexpr std::size_t maximumTextBytes = 8'388'608;
// The most pages a PDF may have.
inline constexpr int maximumPdfPages = 2000;

} // namespace hushmark::ImportLimits
