// The README's table of exit codes is what users' scripts go by: it must list
// exactly the codes Korvo names, each once, and Korvo must name each code once.

#include "framework/diagnostics/exit_codes.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/test_files.h"

namespace {

const std::filesystem::path kRepository = std::filesystem::path(KORVO_TEST_DATA_DIR) / ".." / "..";

// The codes of the rows of the "## Exit codes" table, with how often each is
// listed; the first cell of a row may list several codes ("1211, 1212").
// A first cell that is no list of whole numbers is recorded as -1.
std::map<int, int> readmeCodes(const std::string& readme) {
    std::map<int, int> codes;
    const std::size_t begin = readme.find("\n## Exit codes\n");
    if (begin == std::string::npos) return codes;
    const std::size_t end = readme.find("\n## ", begin + 1);
    std::istringstream section(readme.substr(begin, end - begin));
    std::string line;
    while (std::getline(section, line)) {
        if (line.size() < 2 || line[0] != '|') continue;
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        if (cell.find("code") != std::string::npos || cell.find("---") != std::string::npos) continue;
        std::istringstream items(cell);
        std::string item;
        while (std::getline(items, item, ',')) {
            std::size_t digits = 0;
            while (digits < item.size() && item[digits] == ' ') ++digits;
            const std::size_t first = digits;
            while (digits < item.size() && std::isdigit(static_cast<unsigned char>(item[digits]))) ++digits;
            const std::size_t last = digits;
            while (digits < item.size() && item[digits] == ' ') ++digits;
            const bool number = last > first && digits == item.size();
            ++codes[number ? std::stoi(item.substr(first, last - first)) : -1];
        }
    }
    return codes;
}

}  // namespace

TEST(ExitCodes, EveryCodeIsNamedOnceInAscendingOrder) {
    std::set<std::string> names;
    int previous = -1;
    for (const exit_code::Named& named : exit_code::kAll) {
        EXPECT_TRUE(names.insert(named.name).second) << named.name << " is named twice";
        EXPECT_GT(named.code, previous) << named.name << " = " << named.code << " repeats or breaks the order";
        previous = named.code;
    }
}

TEST(ExitCodes, ReadmeTableListsExactlyTheNamedCodes) {
    const std::map<int, int> listed = readmeCodes(korvo_test::readFile((kRepository / "README.md").string()));
    ASSERT_FALSE(listed.empty()) << "README.md has no \"## Exit codes\" table";
    std::set<int> named;
    for (const exit_code::Named& entry : exit_code::kAll) {
        named.insert(entry.code);
        EXPECT_EQ(listed.count(entry.code), 1u) << "README.md does not list " << entry.name << " = " << entry.code;
    }
    for (const auto& [code, rows] : listed) {
        EXPECT_NE(code, -1) << "README.md has a row whose code is no whole number";
        EXPECT_EQ(rows, 1) << "README.md lists " << code << " " << rows << " times";
        EXPECT_EQ(named.count(code), 1u) << "README.md lists " << code << ", which Korvo does not name";
    }
}

// The reading of the table itself: a drift the test above must not miss.
TEST(ExitCodes, ReadmeTableReadingSeesEveryForm) {
    struct Case {
        const char* what;
        const char* table;
        std::map<int, int> expected;
    };
    const Case cases[] = {
        {"one code a row",
         "\n## Exit codes\n\n| code | meaning |\n|---|---|\n| 0 | done |\n| 17 | bad |\n",
         {{0, 1}, {17, 1}}},
        {"several codes in a row",
         "\n## Exit codes\n| code | meaning |\n| 1211, 1212 | a | b |\n",
         {{1211, 1}, {1212, 1}}},
        {"a code twice", "\n## Exit codes\n| 5 | a |\n| 5 | b |\n", {{5, 2}}},
        {"no number", "\n## Exit codes\n| 5x | a |\n| | b |\n", {{-1, 2}}},
        {"rows of the next section are not read", "\n## Exit codes\n| 1 | a |\n\n## Other\n| 2 | b |\n", {{1, 1}}},
        {"no table", "\n## Something else\n| 1 | a |\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(readmeCodes(c.table), c.expected) << c.what;
}

// A failure throws a named code: a number written at a throw or at
// failWithEntry would be a code the table and the README do not know.
TEST(ExitCodes, NoFailureThrowsALiteralNumber) {
    const std::regex literal(R"((\bthrow\s+-?[0-9]|\bfailWithEntry\([^,()]*,\s*-?[0-9]))");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kRepository / "src")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        ++files;
        std::istringstream lines(korvo_test::readFile(entry.path().string()));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            const std::size_t comment = line.find("//");
            const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
            EXPECT_FALSE(std::regex_search(code, literal)) << entry.path().string() << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(files, 100);
}
