// Which detector each downloadable model is run by. A model whose detector is not
// built into this version cannot start.
#include "inference/ModelError.h"
#include "inference/ModelRuntime.h"

namespace hushmark {

std::unique_ptr<LocalDetector> makeDetector(DetectorChoice choice, const std::filesystem::path& library,
                                            const std::filesystem::path& directory)
{
    (void)library;
    (void)directory;
    switch (choice) {
    case DetectorChoice::standard: return nullptr;
    case DetectorChoice::windrose:
    case DetectorChoice::gliner:
    case DetectorChoice::privacy: break;
    }
    throw ModelError(ModelError::Kind::load);
}

} // namespace hushmark
