#include "documents/StagingFolder.h"

#include "settings/FileSystem.h"

#include <stdlib.h>

#include <cerrno>
#include <string>

namespace hushmark {

StagingFolder::StagingFolder(const std::filesystem::path& parent)
{
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    std::string name = folder / ".Hushmark-XXXXXX";
    // mkdtemp creates the folder with mode 0700 and never reuses an existing name.
    if (!::mkdtemp(name.data())) {
        const int error = errno;
        throw FileSystem::fileError(error, folder, "couldn\u2019t be written");
    }
    path_ = name;
}

StagingFolder::~StagingFolder()
{
    std::error_code ignored;  // nothing useful can be done about a folder that stays
    std::filesystem::remove_all(path_, ignored);
}

} // namespace hushmark
