// IBANs: the prefix that starts a scan, and the scan that accepts an IBAN by its
// country's length (DE: digits only), or for an unlisted country code by the
// mod-97 check. Part of the built-in detectors (RedactionDetectors::find).
#pragma once

#include "core/engine/TextRange.h"

#include <unicode/regex.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hushmark::RedactionDetectors {

// Two letters and two digits, not glued to a preceding word, followed by at least 11
// more letters or digits (each optionally after one space or no-break space, or after
// one line break with such spaces around it).
const icu::RegexPattern& ibanPrefix();

// The IBAN length of an upper-case country code; none for an unlisted code.
std::optional<int> ibanLength(std::u16string_view countryCode);

// The IBAN that starts at `start` (the location of an ibanPrefix match), separators
// inside included; none when the characters there are not one. Groups are separated
// by one space (or no-break space), or by one line break with any such spaces around
// it: PDF page text and recognised text break an IBAN across lines.
std::optional<TextRange> ibanRange(int32_t start, std::u16string_view text);

// ISO 7064 mod 97-10 over character values (digits 0-9, letters 10-35).
bool passesIBANChecksum(std::span<const uint8_t> values);

} // namespace hushmark::RedactionDetectors
