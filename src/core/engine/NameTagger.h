// Finds the names of people, places and organizations in English and German text.
// An interface so that tests inject fakes with fixed ranges; builtIn() is the shipped
// tagger. Contract: ranges in text order, never overlapping, never across a line
// break, on word boundaries. Never fails. A tagger that reads a text before it needs the
// languages of its lines says so through start(), so that the reading goes on beside the
// recognition.
#pragma once

#include "core/engine/TextRange.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hushmark {

enum class NameKind { person, organization, place };
enum class Language { en, de };

struct NamedToken {
    TextRange range;
    NameKind kind = NameKind::person;
    friend bool operator==(const NamedToken&, const NamedToken&) = default;
};

// The dominant language of one line of the text (the range excludes its terminator).
struct LanguageHint {
    TextRange line;
    Language language = Language::en;
};

class NameTagger {
public:
    // The tagging of one text, begun before its hints are known.
    class Work {
    public:
        virtual ~Work() = default;
        // Does what needs no hints, in pieces, from any thread, any number of times. With
        // `stay`, once finish() has begun, waits for the room it makes rather than return
        // early: for a thread with nothing else to do.
        virtual void help(bool stay = false) { (void)stay; }
        // tag()'s answer for the text with the hints that `hints` gives, which may wait
        // for them; once, from one thread, which helps first.
        virtual std::vector<NamedToken> finish(const std::function<std::vector<LanguageHint>()>& hints) = 0;
    };

    virtual ~NameTagger() = default;
    virtual std::vector<NamedToken> tag(std::u16string_view text,
                                        std::span<const LanguageHint> hints = {}) const = 0;
    // The text must outlive the work. The default does all of it in finish().
    virtual std::unique_ptr<Work> start(std::u16string_view text) const;

    static const NameTagger& builtIn();
};

namespace LanguageRecognition {
// English or German when the text is recognisably one of them; none otherwise (also
// for text too short or too mixed to tell).
std::optional<Language> dominant(std::u16string_view text);
// One hint per line of the text whose dominant language is English or German.
std::vector<LanguageHint> lineHints(std::u16string_view text);
}

} // namespace hushmark
