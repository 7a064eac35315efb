// What every downloadable model detector offers the model runtime: text in, the spans
// its model found out. A detector holds its open model; destroying it closes the model.
// Implementations are built by the runtime after every file of the model was verified,
// with the constructor (library, directory): the runtime library's path and the model's
// folder, whose files lie flat under the last component of their catalog path.
#pragma once

#include "core/engine/ModelSpan.h"

#include <string_view>
#include <vector>

namespace hushmark {

class LocalDetector {
public:
    virtual ~LocalDetector() = default;
    // Throws ModelError (or a file error while reading the model's side files).
    virtual std::vector<ModelSpan> detect(std::u16string_view text) = 0;
};

} // namespace hushmark
