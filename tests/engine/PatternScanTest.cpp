// The premises the planners rest on (ICU's \h and line starts), and the searches that
// reproduce ICU's: from a position over candidate starts, and the first match in many
// short texts on one matcher.
#include "core/engine/PatternScan.h"
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hushmark {
namespace {

std::vector<int32_t> matchStarts(const icu::RegexPattern& pattern, std::u16string_view text)
{
    std::vector<int32_t> out;
    text::forEachMatch(pattern, text, [&](icu::RegexMatcher& m) {
        out.push_back(text::groupRange(m)->location);
        return true;
    });
    return out;
}

TEST(PatternScanTest, blanksAreWhatIcuCallsHorizontalSpace)
{
    std::u16string text;
    for (char32_t c = 0; c < 0x10000; ++c)
        if (!U16_IS_SURROGATE(c)) text += char16_t(c);
    std::vector<int32_t> expected;
    for (size_t i = 0; i < text.size(); ++i)
        if (scan::isHorizontalSpace(text[i])) expected.push_back(int32_t(i));
    EXPECT_EQ(matchStarts(*text::compileBuiltin(uR"(\h)"), text), expected);
}

// The built-in expressions apply case-insensitive matching to their literal parts only;
// their character sets are written so that they match exactly what they matched under
// it. Only characters with a case mapping can differ.
TEST(PatternScanTest, setsWrittenOutsideCaseFoldingMatchAsUnderIt)
{
    const std::pair<std::u16string_view, std::u16string_view> sets[] = {
        {u"(?i)[\\p{L}\\p{M}\\p{N}.!#$%&*+/=?^_`{|}~'-]", u"[\\p{L}\\p{M}\\p{N}.!#$%&*+/=?^_`{|}~'-]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}!#$%&*+/=?^_`{|}~'-]", u"[\\p{L}\\p{M}\\p{N}!#$%&*+/=?^_`{|}~'-]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}]", u"[\\p{L}\\p{M}\\p{N}]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}_-]", u"[\\p{L}\\p{M}\\p{N}_-]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}-]", u"[\\p{L}\\p{M}\\p{N}-]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}_.@/-]", u"[\\p{L}\\p{M}\\p{N}_.@/-]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}_@]", u"[\\p{L}\\p{M}\\p{N}_@]"},
        {u"(?i)[\\p{L}\\p{M}\\p{N}_@-]", u"[\\p{L}\\p{M}\\p{N}_@-]"},
        {u"(?i)[^\\s<>\"\\u201C\\u201D\\u00AB\\u00BB]", u"[^\\s<>\"\\u201C\\u201D\\u00AB\\u00BB]"},
        {u"(?i)\\p{L}", u"[\\p{L}\\u0345]"},
        {u"(?i)[\\p{L}\\p{N}]", u"[\\p{L}\\p{N}\\u0345]"},
        {u"(?i)[\\w.+-]", u"[\\w.+-]"},
        {u"(?i)[\\w-]", u"[\\w-]"},
        {u"(?i)[0-9]", u"[0-9]"},
        {u"(?i)[/?#]", u"[/?#]"},
        {u"(?i)\\h", u"\\h"},
    };
    for (const auto& [folded, plain] : sets) {
        const auto a = text::compileBuiltin(folded);
        const auto b = text::compileBuiltin(plain);
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString one;
        std::unique_ptr<icu::RegexMatcher> ma(a->matcher(one, status)), mb(b->matcher(one, status));
        ASSERT_TRUE(U_SUCCESS(status));
        int differences = 0;
        for (UChar32 c = 0; c <= 0x10FFFF && differences < 3; ++c) {
            if (!u_hasBinaryProperty(c, UCHAR_CASE_SENSITIVE) && c != u'a') continue;
            one = icu::UnicodeString(c);
            ma->reset(one);
            mb->reset(one);
            if (ma->matches(status) != mb->matches(status)) {
                ++differences;
                ADD_FAILURE() << text::toUtf8(plain) << " differs at U+" << std::hex << c;
            }
        }
        EXPECT_TRUE(U_SUCCESS(status));
    }
}

TEST(PatternScanTest, lineStartsAreWhereIcuMultiLineCaretHolds)
{
    // "x", then each character, then "y": ^y matches exactly after line terminators.
    std::u16string text;
    std::vector<int32_t> expected;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (U16_IS_SURROGATE(c) || c == u'y') continue;
        text += u'x';
        text += char16_t(c);
        if (scan::isLineBreak(char16_t(c))) expected.push_back(int32_t(text.size()));
        text += u'y';
    }
    EXPECT_EQ(matchStarts(*text::compileBuiltin(u"(?m)^y"), text), expected);
    const scan::TextIndex index(u"a\r\nb\u2028c\u0085");
    EXPECT_EQ(scan::lineStarts(index), (std::vector<int32_t>{0, 2, 3, 5}));
}

// The finder must agree with find(from) for every from, where its own steps are unusual
// too: empty matches, look-behinds before the start, ^ in the middle of the text.
TEST(PatternScanTest, finderAgreesWithFindFromEveryPosition)
{
    const std::u16string text = u"ab\nb aab\U0001F600b\n";
    const int32_t n = int32_t(text.size());
    std::vector<int32_t> everywhere;
    for (int32_t i = 0; i <= n; ++i) everywhere.push_back(i);
    const icu::UnicodeString view = text::alias(text);
    for (const char16_t* source : {u"a*", u"(?<=a)b", u"(?m)^b", u"b$|\\z", u"(?<![a-z])a+", u"\\x{1F600}"}) {
        const auto pattern = text::compileBuiltin(source);
        scan::MatchFinder finder(*pattern, text, everywhere);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> whole(pattern->matcher(view, status));
        for (int32_t from = 0; from <= n; ++from) {
            icu::RegexMatcher* planned = finder.find(from);
            const bool found = whole->find(from, status);
            ASSERT_EQ(planned != nullptr, found) << text::toUtf8(source) << " from " << from;
            if (found) {
                EXPECT_EQ(text::groupRange(*planned), text::groupRange(*whole)) << text::toUtf8(source) << " from " << from;
            }
        }
    }
}

TEST(PatternScanTest, firstMatchReusesOneMatcherAcrossTexts)
{
    const auto pattern = text::compileBuiltin(u"(?i)^(?:dear|hi)\\h+");
    scan::FirstMatch first(*pattern);
    EXPECT_EQ(first.in(u"Dear  Anna"), (TextRange{0, 6}));
    EXPECT_EQ(first.in(u"Anna"), std::nullopt);
    EXPECT_EQ(first.in(u"HI Bo"), (TextRange{0, 3}));
    EXPECT_EQ(first.in(u""), std::nullopt);
}

} // namespace
} // namespace hushmark
