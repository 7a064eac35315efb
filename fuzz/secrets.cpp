// Fuzzes the secret detector and custom formats: the first byte picks a format kind and
// category and how long a term to take from the text, the rest is the text (UTF-8 when
// its lowest bit is clear, so keys and separators are easy to reach; UTF-16 otherwise,
// so lone surrogates are reached too). Every hit must lie in the text on whole characters,
// and the planned scan must find what a whole-text scan finds.
#include "core/engine/CustomFormat.h"
#include "core/engine/SecretDetector.h"
#include "core/engine/Text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace hushmark;

namespace {

void check(std::u16string_view text, const std::vector<RedactionCandidate>& hits)
{
    const text::Graphemes g(text);
    for (const auto& c : hits) {
        if (c.range.location < 0 || c.range.length < 1 || c.range.end() > int32_t(text.size())) std::abort();
        if (!g.isAligned(c.range)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;

    std::u16string text;
    if (flags & 1) {
        text.resize(size / 2);
        std::memcpy(text.data(), data, text.size() * 2);
    } else {
        text = text::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    if (text.size() > 8000) text.resize(8000);

    const auto secrets = SecretDetector::find(text);
    check(text, secrets);
    // Run where their plans say, the expressions find what whole-text scans find.
    if (secrets != SecretDetector::find(text, scan::ScanMode::wholeText)) std::abort();

    const size_t termLength = 2 + (flags >> 4);
    if (text.size() >= termLength) {
        const CustomFormat format{flags & 2 ? CustomFormat::Kind::field : CustomFormat::Kind::prefix,
                                  flags & 4 ? Category::secret : Category::identifier,
                                  text.substr(0, termLength)};
        check(text, format.matches(text));
    }
    return 0;
}
