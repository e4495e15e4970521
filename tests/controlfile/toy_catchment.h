// The toy catchment of tests/data/controlfile/toy as a run of the control-file
// reader: the control file (possibly edited) and its input grids copied into a
// fresh directory that is the working directory while the run exists, a
// diagnostics stream whose console output can be read back, and the grid table.
// The land use sets up between the reader's stages as in a run.
#ifndef KORVO_TESTS_CONTROLFILE_TOY_CATCHMENT_H
#define KORVO_TESTS_CONTROLFILE_TOY_CATCHMENT_H

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

#include "controlfile/control_file_reader.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_registry.h"
#include "landuse/landuse_model.h"
#include "support/test_files.h"

namespace korvo_test {

inline std::string toyDirectory() { return std::string(KORVO_TEST_DATA_DIR) + "/controlfile/toy"; }

// Replaces the first occurrence of from in text by to; the test fails when
// from does not occur.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "not in the control file: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ToyRun {
    // Declared first: the reader is deleted before the stream, the table and the directory.
    TempDir dir_;
    WorkingDir working_;
    std::ostringstream console_;
    DiagnosticsStream diag_;

public:
    // controlText: the control file to run; empty: the toy control file as it is.
    explicit ToyRun(const std::string& controlText = "")
        : working_(copyFixture(dir_)), diag_(console_, dir_.file("diag.xml"), 4) {
        writeFile(controlFile(), controlText.empty() ? toyControlText() : controlText);
        reader = std::make_unique<ControlFileReader>(&diag_, controlFile(), nullptr, 200, &table);
    }

    static std::string toyControlText() { return readFile(toyDirectory() + "/toy.ctl"); }

    std::string controlFile() const { return dir_.file("toy.ctl"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string console() const { return console_.str(); }

    // Calls readNextStage until the reader reports done, at most `calls` times,
    // and lets the land use set up where the application does; returns the
    // integer thrown, or 0.
    int runStages(int calls = ControlFileReader::kLastStage + 1) {
        try {
            bool done = false;
            for (int i = 0; i < calls && !done; ++i) EXPECT_EQ(readStage(done), 0);
        } catch (int code) {
            return code;
        }
        return 0;
    }
    // One call of readNextStage, with the land use's set-up before it when due.
    int readStage(bool& done) {
        if (reader->landuseSetUpNext()) {
            landuse = std::make_unique<LanduseModel>(reader->services, reader->cursor, reader->settings().start,
                                                     reader->parameterTables());
            reader->whenGridReadAgain([this](int index) { landuse->gridReadAgain(index); });
            int gridsMade = 0;
            try {
                landuse->setUp(gridsMade);
            } catch (int) {
                reader->adoptGrids(gridsMade);
                throw;
            }
            reader->adoptGrids(gridsMade);
        }
        return reader->readNextStage(done);
    }
    // Deletes the land use, then the reader, in the order of a run.
    void release() {
        if (reader) reader->whenGridReadAgain(nullptr);
        landuse.reset();
        reader.reset();
    }

    GridRegistry table;
    std::unique_ptr<ControlFileReader> reader;
    std::unique_ptr<LanduseModel> landuse;  // deleted before the reader

private:
    static std::string copyFixture(const TempDir& dir) {
        std::filesystem::copy(toyDirectory() + "/input", dir.file("input"), std::filesystem::copy_options::recursive);
        return dir.path();
    }
};

// A reader whose control file is "run.ctl.intern" in a fresh directory, taken as
// it is (no symbol pass); the file is written by the test.
struct ReaderOnFile {
    TempDir dir;
    std::ostringstream console;
    DiagnosticsStream diag{console, dir.file("diag.xml"), 4};
    GridRegistry table;
    ControlFileReader reader{&diag, dir.file("run.ctl.intern"), nullptr, 200, &table};

    // Writes the control file and opens it as the reader's intern file.
    void open(const std::string& text) {
        writeFile(reader.controlFileName, text);
        reader.cursor.stream.open(reader.controlFileName, std::ios::binary);
    }
    // The integer that call throws, or 0.
    template <typename Call>
    int thrown(Call call) {
        try {
            call();
        } catch (int code) {
            return code;
        }
        return 0;
    }
};

// Success when the console's last entry is text (the console shows an entry
// without its level word, followed by a line end).
inline ::testing::AssertionResult lastEntryIs(const std::string& console, const std::string& text) {
    const std::string end = text + "\n";
    if (console.size() >= end.size() && console.compare(console.size() - end.size(), end.size(), end) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the console ends with:\n"
                                         << console.substr(console.size() > 300 ? console.size() - 300 : 0);
}

}  // namespace korvo_test

#endif
