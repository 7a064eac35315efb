// Feeds arbitrary main document parts (or whole packages, when the input starts like a
// ZIP file) to Word export, with a protector that replaces every run of digits and every
// capitalised word, so matches land inside, across and between runs. Every input must
// end in a rebuilt part or in one of the export's failures.
#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentWordReader.h"
#include "core/documents/WordExport.h"
#include "core/files/ZipArchive.h"
#include "core/files/ZipError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace hushmark;

bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool lower(char16_t c) { return c >= u'a' && c <= u'z'; }

Protection tagging(std::u16string_view text)
{
    Protection p;
    std::size_t at = 0, copied = 0;
    while (at < text.size()) {
        std::size_t end = at;
        if (digit(text[at]))
            while (end < text.size() && digit(text[end])) ++end;
        else if (upper(text[at]))
            for (end = at + 1; end < text.size() && (lower(text[end]) || text[end] == u'\t' || text[end] == u'\n');) ++end;
        if (end == at) {
            ++at;
            continue;
        }
        p.text += text.substr(copied, at - copied);
        const std::u16string tag = p.count % 2 ? u"[NUMBER_1]" : u"-";  // longer and shorter
        p.sourceRanges.push_back({int32_t(at), int32_t(end - at)});
        p.ranges.push_back({int32_t(p.text.size()), int32_t(tag.size())});
        p.text += tag;
        ++p.count;
        copied = at = end;
    }
    p.text += text.substr(copied);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView input(data, size);
    try {
        if (size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4) {
            const Bytes part = ZipArchive(input).extract("word/document.xml", DocumentWordReader::maximumBodyBytes);
            WordExport::rebuild(part, tagging);
        } else {
            WordExport::rebuild(input, tagging);
        }
    } catch (const WordExport::Failure&) {
    } catch (const BatchExport::Failure&) {
    } catch (const DocumentReadError&) {
    } catch (const ZipError&) {
    }
    return 0;
}
