// hm_protect --export run as a process: its one line per input file, whatever the
// file's name holds, and copies written through the reader process.
#include "../engine/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the command through the shell and returns what it printed on standard output.
std::string output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string quotedForShell(const std::string& s)
{
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TEST(HmProtectExportTest, EachFileIsOneLineWhateverItsNameHolds)
{
    hushmark::testing::TemporaryFolder folder;
    const fs::path inputs = folder / "in";
    const fs::path outputs = folder / "out";
    fs::create_directories(inputs);
    fs::create_directories(outputs);
    struct Case {
        std::string name;
        std::string reported;  // the name as the line shows it
    };
    const std::vector<Case> cases = {
        {"line\nfeed.txt", "line\\nfeed.txt"},
        {"a\ttab.txt", "a\\ttab.txt"},
        {"back\\slash.txt", "back\\\\slash.txt"},
        {"carriage\rreturn\x01.txt", "carriage\\rreturn\\x01.txt"},
        {"plain Grüße.txt", "plain Grüße.txt"},
    };
    std::string command = quotedForShell(HM_PROTECT_BINARY) + " --export " + quotedForShell(outputs.string());
    for (const Case& c : cases) {
        hushmark::testing::writeFile(inputs / c.name, "Write to anna.berger@example.com today.\n");
        command += " " + quotedForShell((inputs / c.name).string());
    }
    const std::string printed = output(command + " 2>/dev/null");

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(printed.substr(start, end - start));
    EXPECT_EQ(start, printed.size()) << "the report ends with a line feed";
    ASSERT_EQ(lines.size(), cases.size()) << printed;
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(inputs.string() + "/" + c.reported);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find('\t', tab + 1), std::string::npos) << lines[i];
        // Files are exported in path order; match each line to its case by its path.
        const std::string path = lines[i].substr(0, tab);
        EXPECT_NE(std::find(expected.begin(), expected.end(), path), expected.end()) << path;
        EXPECT_EQ(lines[i].substr(tab + 1, 9), "Protected") << lines[i];
    }
    size_t copies = 0;
    for (const auto& entry : fs::directory_iterator(outputs)) copies += entry.is_regular_file();
    EXPECT_EQ(copies, cases.size());
}

TEST(HmProtectExportTest, AFailureIsReportedOnItsFileLine)
{
    hushmark::testing::TemporaryFolder folder;
    const fs::path file = folder / "broken\n.docx";
    hushmark::testing::writeFile(file, "not a Word package");
    const std::string printed = output(quotedForShell(HM_PROTECT_BINARY) + " --export " +
                                       quotedForShell(folder.path().string()) + " " + quotedForShell(file.string()) +
                                       " 2>/dev/null");
    EXPECT_EQ(printed.rfind((folder.path() / "broken\\n.docx\terror: ").string(), 0), 0u) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
}
