// Which detector each downloadable model is run by.
#include "inference/ModelRuntime.h"
#include "inference/detectors/GLiNER.h"
#include "inference/detectors/PrivacyFilter.h"
#include "inference/detectors/Windrose.h"

namespace hushmark {

std::unique_ptr<LocalDetector> makeDetector(DetectorChoice choice, const std::filesystem::path& library,
                                            const std::filesystem::path& directory)
{
    switch (choice) {
    case DetectorChoice::standard: return nullptr;
    case DetectorChoice::windrose: return std::make_unique<Windrose>(library, directory);
    case DetectorChoice::gliner: return std::make_unique<GLiNER>(library, directory);
    case DetectorChoice::privacy: return std::make_unique<PrivacyFilter>(library, directory);
    }
    return nullptr;
}

} // namespace hushmark
