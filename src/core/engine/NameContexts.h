// The name context expressions that most texts meet most often, matched by hand: the
// same name, and the same end, as ICU's lookingAt finds for the expression at a start,
// without the regex engine's cost per attempt. RedactionNames uses them for its
// planned scans and keeps the expressions for whole-text scans. Internal to the engine.
#pragma once

#include "core/engine/TextRange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark::NameContexts {

// A title before a name, compared in any letter case, with the letter or the full stop
// that may end it ("Herrn", "Dr.").
struct Title {
    std::u16string_view word;
    char16_t optionalEnd = 0;
};
inline constexpr Title kTitles[] = {{u"frau"}, {u"herr", u'n'}, {u"mr", u'.'},   {u"mrs", u'.'},    {u"ms", u'.'},
                                    {u"miss"}, {u"dr", u'.'},   {u"prof", u'.'}, {u"professor"}};
// Lower-case words between the words of a name ("van der").
inline constexpr std::u16string_view kParticles[] = {u"von", u"van", u"de",  u"da", u"del", u"den", u"der",
                                                      u"di",  u"du",  u"la",  u"le", u"zu",  u"zur", u"zum"};

// A role before a name ("Customer Anna Berg"), compared in any letter case; a German
// one may end in "in" ("Bewerberin").
struct Role {
    std::u16string_view word;
    bool feminineEnding = false;
};
inline constexpr Role kRoles[] = {{u"employee"}, {u"candidate"},      {u"applicant"},        {u"customer"},
                                  {u"client"},   {u"tenant"},         {u"bewerber", true},   {u"mitarbeiter", true},
                                  {u"kandidat", true}};

// The same lists in the expressions' syntax: "(?:frau|herrn?|mr\\.?|...)",
// "(?:von|van|...)" and "(?i:employee|...|bewerber(?:in)?|...)".
std::u16string titleAlternatives();
std::u16string particleAlternatives();
std::u16string roleAlternatives();

// Where a match of the expression starts in the text (look-behinds see before it), the
// name it captures; the match ends with the name.
using Matcher = std::optional<TextRange> (*)(std::u16string_view text, int32_t start);

// One to three titles (Frau, Herr(n), Mr, Mrs, Ms, Miss, Dr, Prof, Professor; some with
// a full stop), each followed by blanks, then a name of one to four words.
std::optional<TextRange> titled(std::u16string_view text, int32_t start);

// A verb of contact ("spoke with", "met", "emailed", "habe gestern mit", ...) and blanks,
// then a name of two to four words.
std::optional<TextRange> mentioned(std::u16string_view text, int32_t start);

// At a line's start or at ".", "!" or "?", blanks and a name of two to four words that
// "will sign", "can start", "wird liefern" and the like follow.
std::optional<TextRange> assigned(std::u16string_view text, int32_t start);

// A role word (Customer, Mitarbeiterin, ...) and blanks, titles, and a name of two to
// four words.
std::optional<TextRange> roleAndName(std::u16string_view text, int32_t start);

// "(your|our|the) contact (at acme corp) is" or "(Ihr|unser) Ansprechpartner(in) ist",
// blanks, titles, and a name of two to four words.
std::optional<TextRange> contactSentence(std::u16string_view text, int32_t start);

// At a line's start: blanks, a greeting (Dear, Hello, Hi, Hallo, Guten Tag), blanks,
// titles and a name of two to four words that a comma or the line's end follows.
std::optional<TextRange> greeting(std::u16string_view text, int32_t start);

// What a name found by a context or the tagger may open with: a role word or a greeting
// and blanks, then up to three titles, each with its blanks. Its length from the name's
// start (0 for none), as the expression "^(?:(?:role|(?i:dear|hello|hi|hallo))\h+)?(?:title\h+){0,3}"
// finds it.
int32_t titlePrefixLength(std::u16string_view name);

} // namespace hushmark::NameContexts
