// The one failure of the local models: loading, running, or files that are not what
// they should be. Each case carries the only sentence a model failure ever shows.
#pragma once

#include "engine/UserError.h"

namespace hushmark {

class ModelError final : public UserError {
public:
    enum class Kind { load, run, invalid };

    explicit ModelError(Kind kind);
    Kind kind() const { return kind_; }
    static const char* sentence(Kind kind);

    friend bool operator==(const ModelError& a, const ModelError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace hushmark
