// The application with the parts Korvo has, on the toy catchment of
// tests/data/controlfile/toy.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "framework/diagnostics_stream.h"
#include "framework/modell_application.h"
#include "support/test_files.h"

using korvo_test::readFile;
using korvo_test::TempDir;
using korvo_test::WorkingDir;
using korvo_test::writeFile;

namespace {

const std::string kToyDirectory = std::string(KORVO_TEST_DATA_DIR) + "/controlfile/toy";
// The toy has no tracers; the tracer set-up still needs its section.
const char kNoTracers[] = "\n[substance_transport]\n0      number of tracers\n";

// The toy catchment copied into a fresh working directory, its control file
// edited by the test.
struct ToyCatchment {
    TempDir dir;
    WorkingDir working{dir.path()};
    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("d.xml"), 4};
    ModellApplication application;

    explicit ToyCatchment(const std::string& controlText) {
        std::filesystem::copy(kToyDirectory + "/input", dir.file("input"), std::filesystem::copy_options::recursive);
        writeFile(controlFile(), controlText);
    }
    static std::string toyText() { return readFile(kToyDirectory + "/toy.ctl"); }
    std::string controlFile() const { return dir.file("toy.ctl"); }
    // Result of init: 0, or the integer thrown.
    int init() {
        const std::string name = controlFile();
        const char* argv[] = {"korvo", name.c_str()};
        try {
            application.init(&diag, 2, argv, 1);
        } catch (int code) {
            return code;
        }
        return 0;
    }
};

}  // namespace

TEST(ModellApplicationToy, InitWithoutControlFileThrows2) {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag(console, dir.file("d.xml"), 4);
    const char* argv[] = {"korvo", "x.ctl"};
    for (int argc : {1, 2}) {
        ModellApplication application;
        const int position = argc == 1 ? 1 : 2;  // no argument at all / beyond the last argument
        EXPECT_THROW(application.init(&diag, argc, argv, position), int);
    }
    EXPECT_NE(console.str().find("usage: korvovcz"), std::string::npos);
}

TEST(ModellApplicationToy, RunsWithTheControlFileReaderAndTheTracerSetUp) {
    ToyCatchment toy(ToyCatchment::toyText() + kNoTracers);
    ASSERT_EQ(toy.init(), 0) << toy.console.str();
    EXPECT_EQ(toy.application.internFileName(), toy.controlFile() + ".intern");
    EXPECT_NE(readFile(toy.controlFile() + ".intern").find("[substance_transport]\n0"), std::string::npos);
    const HandOverSettings& settings = toy.application.settings();
    EXPECT_EQ(settings.meteoCount, 2);
    EXPECT_EQ(settings.ncols, 6);
    EXPECT_EQ(settings.nrows, 5);
    EXPECT_EQ(settings.outputControl, 24);
    EXPECT_EQ(settings.gridTable, toy.application.gridTable()->entries());
    EXPECT_NE((*toy.application.gridTable())[1].grid, nullptr);  // the zone grid
    EXPECT_EQ(toy.application.run(), 0);
    toy.application.ClearMemory();
    const std::string console = toy.console.str();
    EXPECT_EQ(console.substr(console.size() - std::string("o.k.\n\nthe end.\n").size()), "o.k.\n\nthe end.\n");
    EXPECT_EQ(toy.application.gridTable(), nullptr);
}

TEST(ModellApplicationToy, MissingRequiredSectionEndsTheRunWith17) {
    for (const char* section : {"[output_interval]", "[model_time]"}) {
        std::string text = ToyCatchment::toyText() + kNoTracers;
        const std::size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(section).size(), "[renamed]");
        ToyCatchment toy(text);
        EXPECT_EQ(toy.init(), 17) << section;
        const std::string entry = std::string("error in control file, ") + section + "; (EOF)not found!";
        EXPECT_NE(toy.console.str().find(entry + "\nexceptions in ModellApplication::init() caught!\n"),
                  std::string::npos)
            << toy.console.str();
        const std::string file = readFile(toy.dir.file("d.xml"));
        EXPECT_NE(file.find("\t<line level=\"0\" description= \"" + entry + "\"/>\n"), std::string::npos) << file;
    }
}
