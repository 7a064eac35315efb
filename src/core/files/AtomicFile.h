// Replacing a file in one step: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the target, so a crash or a failed
// write leaves either the old file or the new one, never a mixture.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace hushmark::AtomicFile {

enum class Permissions {
    ownerOnly,  // 0600 whatever the umask (the settings file)
    standard,   // what any new file gets: 0666 less the umask (rule files)
};

// Called with the temporary file's path once it is complete and flushed, just before
// it replaces the target. Throwing aborts the write; tests use it to interrupt a save.
using BeforeReplace = std::function<void(const std::filesystem::path& temporary)>;

// Writes the bytes to the target atomically; the folder must exist. A symbolic link
// at the target is replaced, never written through. Failures throw std::system_error
// and leave the target as it was, with no temporary file behind.
void write(const std::filesystem::path& target, std::string_view bytes, Permissions permissions,
           const BeforeReplace& beforeReplace = {});

// Removes the temporary files that writes of the target left behind when the process
// was killed before the rename. Only for a target that no write is under way for (the
// settings file at start, while the instance lock is held).
void removeLeftovers(const std::filesystem::path& target);

} // namespace hushmark::AtomicFile
