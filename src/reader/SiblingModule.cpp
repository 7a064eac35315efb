#include "reader/SiblingModule.h"

#include <dlfcn.h>

#include <filesystem>

namespace hushmark::SiblingModule {

void* entry(const char* fileName, const char* entryPoint)
{
    std::error_code error;
    const std::filesystem::path reader = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return nullptr;
    const std::filesystem::path path = reader.parent_path() / fileName;
    // Bound lazily, as the libraries of an executable are: the modules are linked with
    // no undefined symbol, and binding all of Qt's at once would cost every read.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    return handle ? ::dlsym(handle, entryPoint) : nullptr;
}

} // namespace hushmark::SiblingModule
