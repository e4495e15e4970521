// The control-file reference (docs/control-file.md) must name every section
// that Korvo reads: a section added to a reader without its description
// fails here.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kRepository = std::filesystem::path(KORVO_TEST_DATA_DIR) / ".." / "..";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Section names as the readers write them: a string literal "[name]", or the
// name a submodel hands its base class, which reads the section "[name]".
std::set<std::string> sectionNamesInSources() {
    const std::regex literal(R"re("\[([A-Za-z][A-Za-z0-9_%]{3,})\]")re");
    const std::regex submodel(R"re(Submodel\([^,()]*,[^,()]*,\s*"([A-Za-z][A-Za-z0-9_]*)")re");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kRepository / "src")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        const std::string text = fileText(entry.path());
        for (const std::regex* pattern : {&literal, &submodel})
            for (std::sregex_iterator m(text.begin(), text.end(), *pattern), end; m != end; ++m)
                names.insert("[" + (*m)[1].str() + "]");
    }
    return names;
}

TEST(ControlFileReference, NamesEverySectionKorvoReads) {
    const std::filesystem::path reference = kRepository / "docs" / "control-file.md";
    ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
    const std::string text = fileText(reference);
    const std::set<std::string> names = sectionNamesInSources();
    // The scan must find the readers at all: the first and the last sections of a run.
    ASSERT_TRUE(names.count("[output_interval]")) << "no section names found below " << kRepository / "src";
    ASSERT_TRUE(names.count("[routing_model]"));
    for (const std::string& name : names)
        EXPECT_NE(text.find("`" + name + "`"), std::string::npos) << name << " is not described in " << reference;
}

// Line 2 of "[output_interval]" is described by the warning it switches,
// with the text the interpolation writes, and says that a missing station
// value alone is not reported.
TEST(ControlFileReference, WarningSwitchNamesTheWarningItWrites) {
    const std::string text = fileText(kRepository / "docs" / "control-file.md");
    const std::size_t section = text.find("### `[output_interval]`");
    ASSERT_NE(section, std::string::npos);
    // The text of the section with its lines joined.
    std::string described = text.substr(section, text.find("### ", section + 1) - section);
    std::replace(described.begin(), described.end(), '\n', ' ');
    const std::string source = fileText(kRepository / "src" / "meteo" / "interpolator_step.cpp");
    for (const char* message : {"no station within the specified search radius!", "no valid input data for ",
                                "the grid keeps the values of the previous step"}) {
        EXPECT_NE(source.find(message), std::string::npos) << message;
        EXPECT_NE(described.find(message), std::string::npos) << message << " is not described";
    }
    EXPECT_NE(described.find("is never reported by itself"), std::string::npos) << described;
    EXPECT_EQ(described.find("warnings about missing station values"), std::string::npos) << described;
}

}  // namespace
