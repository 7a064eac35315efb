// A fresh folder under the test temp directory, removed with everything in it when
// the test ends. Tests of files work only inside one of these.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace hushmark::testing {

// Owns its folder alone: a copy's destructor would delete the folder while the other object still
// used it, hence no copying.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and pattern
        // holds the real name only after the call.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "hm-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file");
}

// A file that cannot be opened reads as an empty string, with no error.
inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The mask drops the set-id and sticky bits; a symbolic link reports its target's permissions.
inline unsigned permissionsOf(const std::filesystem::path& p)
{
    return unsigned(std::filesystem::status(p).permissions()) & 0777u;
}

} // namespace hushmark::testing
