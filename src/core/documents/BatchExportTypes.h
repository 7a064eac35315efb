// Which inputs a batch exports, and how: the extension of each input decides the
// extension of its copy and the exporter that writes it. Internal to batch export.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hushmark::BatchExport {

enum class Exporter { word, visual, text };

struct OutputType {
    std::string extension;  // of the copy, lower case, without the full stop
    Exporter exporter;
};

// None for a name without an extension or with one that is not exported.
std::optional<OutputType> outputType(const std::filesystem::path& file);

inline bool isExported(const std::filesystem::path& file)
{
    return outputType(file).has_value();
}

} // namespace hushmark::BatchExport
