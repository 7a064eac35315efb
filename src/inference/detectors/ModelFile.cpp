/*
 * Reads a whole file into a string or a byte container through one shared template, in binary mode
 * so that no bytes are translated.
 */
#include "inference/detectors/ModelFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace hushmark::detectors {
namespace {

template <typename Container>
Container readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A failed open may leave errno at 0, which would read as success, so ENOENT stands in.
    if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), file.string());
    Container content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), file.string());
    return content;
}

} // namespace

std::string readModelText(const std::filesystem::path& file)
{
    return readWhole<std::string>(file);
}

Bytes readModelBytes(const std::filesystem::path& file)
{
    return readWhole<Bytes>(file);
}

} // namespace hushmark::detectors
