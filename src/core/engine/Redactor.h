// Turns an input text into a Protection: gathers candidates from every detector the
// preferences switch on, merges overlapping secrets, selects one non-overlapping set
// by priority, drops allowlisted matches and rebuilds the text with tokens.
#pragma once

#include "core/engine/CustomFormat.h"
#include "core/engine/GlossaryRule.h"
#include "core/engine/ModelSpan.h"
#include "core/engine/NameTagger.h"
#include "core/engine/Protection.h"

#include <string>
#include <string_view>
#include <vector>

namespace hushmark::Redactor {

// Never fails and sets no length limit; callers refuse texts over the text limit.
Protection protect(std::u16string_view text,
                   const std::vector<GlossaryRule>& rules,
                   CategorySet enabled,
                   const std::vector<std::u16string>& allowlist,
                   const std::vector<ModelSpan>& extra,
                   const std::vector<CustomFormat>& formats,
                   bool strict,
                   const NameTagger& tagger = NameTagger::builtIn());

// Builds now what the first protection in a process would build on its way: compiles
// the built-in expressions and loads the name and language data. For a thread that
// has time while a window appears; safe while other threads protect. Works once per
// process; later calls return at once.
void warmUp();

} // namespace hushmark::Redactor
