#include "core/files/AtomicFile.h"

#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hushmark::testing {
namespace {

// A save killed before its rename leaves its temporary file; the next start removes
// such files and nothing else in the folder.
TEST(AtomicFileTest, RemovesTheTemporaryFilesAKilledSaveLeft)
{
    TemporaryFolder folder;
    const std::filesystem::path target = folder / "Glossary.json";
    std::filesystem::path temporary;
    AtomicFile::write(target, "{}", AtomicFile::Permissions::ownerOnly,
                      [&](const std::filesystem::path& path) { temporary = path; });
    writeFile(temporary, "{\"half");  // as if the process had died before the rename

    const std::string kept[] = {"Glossary.json", ".Glossary.json.short.tmp", ".Rules.json.0123456789abc.tmp",
                                "Glossary.json.0123456789abc.tmp", "notes.txt"};
    for (const std::string& name : kept)
        if (name != "Glossary.json") writeFile(folder / name, "x");
    const std::filesystem::path lookalikeFolder = folder / ".Glossary.json.0123456789abc.tmp";
    std::filesystem::create_directory(lookalikeFolder);

    AtomicFile::removeLeftovers(target);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(lookalikeFolder));

    AtomicFile::removeLeftovers(folder / "missing" / "Glossary.json");  // no folder: nothing to do
}

} // namespace
} // namespace hushmark::testing
