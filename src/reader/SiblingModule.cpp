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
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? ::dlsym(handle, entryPoint) : nullptr;
}

} // namespace hushmark::SiblingModule
