// Recognising the language of every line of one text, shared out among whichever
// threads of a protection are free: the distinct lines are recognised in small batches
// that any thread takes up as it comes, and the name tagger that needs the hints takes
// batches too rather than waiting for fixed shares. The hints are those of
// LanguageRecognition::lineHints (NameTagger.h). Internal to the engine.
#pragma once

#include "core/engine/Concurrency.h"
#include "core/engine/NameTagger.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace hushmark::LanguageRecognition {

// Whether the text has a letter of the Latin script, or one of no script of its own.
// CLD2 tells English and German by such letters only: a line without any (digits,
// signs, Cyrillic, Chinese, ...) is neither, and dominant() answers for it without CLD2.
bool mayBeEnglishOrGerman(std::u16string_view text);

class LineWork {
public:
    // Only keeps the text; the lines are found by the first thread that helps.
    explicit LineWork(std::u16string_view text) : text_(text) {}
    LineWork(const LineWork&) = delete;
    LineWork& operator=(const LineWork&) = delete;

    // Recognises batches of lines until none is left to start; from any thread, any
    // number of times.
    void help();
    // One hint per line that is English or German, in line order: helps with what is
    // left, then waits for the batches that other threads are still recognising.
    // Rethrows what a batch threw. Once: the lines are let go of.
    std::vector<LanguageHint> takeHints();

private:
    void findLines();
    void recognise(size_t batch);

    std::u16string_view text_;
    std::once_flag linesOnce_;
    std::vector<TextRange> lines_;
    std::vector<uint32_t> contentOf_;                // per line, its index in contents_
    std::vector<std::u16string_view> contents_;      // the distinct lines, first seen first
    std::vector<std::optional<Language>> language_;  // per distinct line
    std::vector<size_t> batchEnds_;                  // ends of the batches in contents_
    std::optional<concurrency::SharedPieces> batches_;
};

} // namespace hushmark::LanguageRecognition
