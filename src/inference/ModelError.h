// The one failure of the model subsystem. Its three cases carry the only sentences a
// model failure ever shows; the runtime's own error texts are never read.
#pragma once

#include "core/engine/UserError.h"

namespace hushmark {

class ModelError final : public UserError {
public:
    enum class Kind {
        load,     // the runtime or the model would not open
        run,      // a run failed, or gave a wrong or non-finite output
        invalid,  // a request of the wrong shape, or a model file that fails verification
    };

    explicit ModelError(Kind kind);
    Kind kind() const { return kind_; }
    static const char* sentence(Kind kind);

    friend bool operator==(const ModelError& a, const ModelError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace hushmark
