// Reading a model's files whole: its tokenizer and vocabulary files as text, its
// word-vector archive as bytes. A file that cannot be opened or read is a
// std::system_error naming it, which the loaders turn into their model error.
#pragma once

#include "core/files/Bytes.h"

#include <filesystem>
#include <string>

namespace hushmark::detectors {

std::string readModelText(const std::filesystem::path& file);
Bytes readModelBytes(const std::filesystem::path& file);

} // namespace hushmark::detectors
