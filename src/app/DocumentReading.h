// Where the session reads one opened or dropped document into text.
#pragma once

#include <filesystem>
#include <string>

namespace hushmark::DocumentReading {

// Throws a UserError whose sentence the main window shows.
std::u16string read(const std::filesystem::path& file);

} // namespace hushmark::DocumentReading
