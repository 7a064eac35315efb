// The one failure of the model subsystem. Its three cases carry the only sentences a
// model failure ever shows; the runtime's own error texts are never read.
#pragma once

#include "core/engine/UserError.h"

namespace hushmark {

struct ModelErrorCases {
    enum class Kind {
        load,     // the runtime or the model would not open
        run,      // a run failed, or gave a wrong or non-finite output
        invalid,  // a request of the wrong shape, or a model file that fails verification
    };

    static const char* sentence(Kind kind);
};
using ModelError = KindError<ModelErrorCases>;

} // namespace hushmark
