// What the read and the export through the reader process share. Internal to
// IsolatedReader.
#pragma once

#include "core/files/Bytes.h"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace hushmark::IsolatedReader {

// A path longer than any the system accepts is not sent.
inline constexpr std::size_t maximumPathBytes = 4096;

// Throws the error that says this type of file could not be read.
[[noreturn]] void unreadable(const std::filesystem::path& file);

// Writes every byte to the descriptor; false when it can't.
bool writeAll(int fd, ByteView bytes);

// Reads one whole frame of at most `maximumBytes` from the descriptor, waiting for it;
// none at the end of the input, on an error or for a longer frame.
std::optional<Bytes> readFrame(int fd, std::size_t maximumBytes);

} // namespace hushmark::IsolatedReader
