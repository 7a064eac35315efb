// File-system failures worded for the user: the file's name in quotes, what could not
// be done and the system's reason, e.g. "“Reports” couldn’t be saved: Read-only file
// system". The application adds the closing full stop when it shows the sentence.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace hushmark {

// `failed` completes the sentence after the name, e.g. "couldn’t be saved". A folder
// given as "." or with a trailing slash is named by its own name.
std::system_error fileError(int error, const std::filesystem::path& file, const std::string& failed);

} // namespace hushmark
