#include "documents/StagingFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace hushmark {

StagingFolder::StagingFolder(const std::filesystem::path& parent)
{
    std::string name = (parent.empty() ? std::filesystem::path(".") : parent) / ".Hushmark-XXXXXX";
    // mkdtemp creates the folder with mode 0700 and never reuses an existing name.
    if (!::mkdtemp(name.data()))
        throw std::system_error(errno, std::generic_category(), "create staging folder");
    path_ = name;
}

StagingFolder::~StagingFolder()
{
    std::error_code ignored;  // nothing useful can be done about a folder that stays
    std::filesystem::remove_all(path_, ignored);
}

} // namespace hushmark
