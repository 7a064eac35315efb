#include "core/engine/LanguageRecognition.h"

#include "core/engine/Concurrency.h"
#include "core/engine/Text.h"
#include "core/engine/Unicode.h"
#include "core/engine/TextLines.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstring>
#include <unordered_map>

#include <cstdio>  // the CLD2 header uses FILE without including it
#include <cld2/public/compact_lang_det.h>

namespace hushmark::LanguageRecognition {

namespace {

// Units of distinct lines per batch: small enough that the threads finish together,
// large enough that taking a batch costs nothing beside recognising it.
constexpr size_t kBatchUnits = 2048;

// Lines compared as bytes: the standard comparison of UTF-16 strings goes unit by unit.
struct SameLine {
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
};

} // namespace

bool mayBeEnglishOrGerman(std::u16string_view text)
{
    for (const text::CodePoint p : text::codePoints(text)) {
        const UChar32 c = p.value;
        if (c < 0x80) {
            if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') return true;
            continue;
        }
        if (!u_isalpha(c)) continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        if (U_FAILURE(status) || script == USCRIPT_LATIN || script == USCRIPT_COMMON || script == USCRIPT_INHERITED)
            return true;
    }
    return false;
}

namespace {

// The answer for one line, converted into `utf8`, a buffer reused from line to line.
std::optional<Language> dominant(std::u16string_view text, std::string& utf8)
{
    if (!mayBeEnglishOrGerman(text)) return std::nullopt;
    // Lone surrogates become U+FFFD, so CLD2 always sees valid UTF-8.
    utf8.clear();
    text::appendUtf8(text, utf8);
    CLD2::Language top3[3];
    int percent3[3];
    int textBytes = 0;
    bool reliable = false;
    // The extended form answers UNKNOWN_LANGUAGE for text it cannot tell, where the
    // simple form would guess English.
    const CLD2::Language language = CLD2::ExtDetectLanguageSummary(
        utf8.data(), int(utf8.size()), /*is_plain_text*/ true, top3, percent3, &textBytes, &reliable);
    if (language == CLD2::ENGLISH) return Language::en;
    if (language == CLD2::GERMAN) return Language::de;
    return std::nullopt;
}

} // namespace

std::optional<Language> dominant(std::u16string_view text)
{
    std::string utf8;
    return dominant(text, utf8);
}

void LineWork::findLines()
{
    lines_ = TextLines::split(text_);
    // Mails and documents repeat lines (greetings, sign-offs, table rows, quoted
    // replies): each distinct line is recognised once.
    std::unordered_map<std::u16string_view, uint32_t, std::hash<std::u16string_view>, SameLine> seen;
    contentOf_.reserve(lines_.size());
    size_t units = 0;
    for (const TextRange line : lines_) {
        const std::u16string_view content = text::slice(text_, line);
        const auto [at, added] = seen.try_emplace(content, uint32_t(contents_.size()));
        if (added) {
            contents_.push_back(content);
            units += content.size() + 1;
            if (units >= kBatchUnits) {
                batchEnds_.push_back(contents_.size());
                units = 0;
            }
        }
        contentOf_.push_back(at->second);
    }
    if (batchEnds_.empty() || batchEnds_.back() < contents_.size()) batchEnds_.push_back(contents_.size());
    language_.resize(contents_.size());
    batches_.emplace(batchEnds_.size());
}

void LineWork::recognise(size_t batch)
{
    const size_t begin = batch == 0 ? 0 : batchEnds_[batch - 1];
    std::string utf8;
    for (size_t i = begin; i < batchEnds_[batch]; ++i) language_[i] = dominant(contents_[i], utf8);
}

void LineWork::help()
{
    std::call_once(linesOnce_, [this] { findLines(); });
    batches_->help([this](size_t batch) { recognise(batch); });
}

std::vector<LanguageHint> LineWork::takeHints()
{
    std::call_once(linesOnce_, [this] { findLines(); });
    batches_->finish([this](size_t batch) { recognise(batch); });
    std::vector<LanguageHint> out;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (const auto& language = language_[contentOf_[i]]) out.push_back({lines_[i], *language});
    lines_ = {};
    contentOf_ = {};
    contents_ = {};
    language_ = {};
    return out;
}

std::vector<LanguageHint> lineHints(std::u16string_view text)
{
    LineWork work(text);
    // A long text's lines are recognised by a few threads side by side.
    constexpr size_t kThreads = 4;
    const size_t threads = concurrency::threadsFor(kThreads, text.size());
    concurrency::forEach(threads, threads, [&](size_t) { work.help(); });
    return work.takeHints();
}

} // namespace hushmark::LanguageRecognition
