// Engine text into Qt text, unit for unit. QString::fromStdU16String and fromUtf16 take
// a leading U+FEFF for a byte-order mark and drop it, after which no engine range fits.
#pragma once

#include <QString>

#include <string_view>

namespace hushmark {

inline QString qstringOf(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace hushmark
