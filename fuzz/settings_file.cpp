// Feeds arbitrary bytes to the settings-file decoder. Besides crashes it checks that
// whatever decodes is written back and read again unchanged.
#include "core/settings/SettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace hushmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Preferences p = SettingsFile::decode(bytes);
        if (SettingsFile::decode(SettingsFile::encode(p)) != p) std::abort();
    } catch (const SettingsFileError&) {
    }
    return 0;
}
