// The general sections read by the control-file reader: "[output_interval]" with
// its key block, "[output_list]", "[model_time]" and the sub-step count.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "controlfile/toy_catchment.h"

namespace {

const char kOtherSections[] =
    "[output_list]\n0\n"
    "[coordinates]\n1\n2\n3\n4\n"
    "[meteo_data_count]\n1\n"
    "[meteo_names]\ntemperature\n";

// A reader on a control file of the given text (used as it is, without symbol pass).
struct Reader : korvo_test::ReaderOnFile {
    explicit Reader(const std::string& text) { korvo_test::writeFile(reader.controlFileName, text); }
    int readGeneralSections() {
        return thrown([&] { reader.readOutputAndMeteoSections(reader.controlFileName); });
    }
    int readModelTime() {
        reader.cursor.stream.open(reader.controlFileName, std::ios::binary);
        return thrown([&] { reader.readModelTime(); });
    }
};

}  // namespace

TEST(ControlFileReaderGeneralSections, OutputIntervalValuesAreKeptInRange) {
    struct Case {
        const char* values;
        int warningSwitch, value3;
        double minutes;
    };
    const Case cases[] = {
        {"5\n0\n1\n30\n", 0, 1, 30.0},
        {"5\n5\n5\n-60\n", 1, 0, 0.0},
        {"5\n-1\n-1\n0.5\n", 1, 0, 0.5},
    };
    for (const Case& c : cases) {
        Reader r(std::string("[output_interval]\n") + c.values + "\n" + kOtherSections);
        ASSERT_EQ(r.readGeneralSections(), 0) << c.values;
        EXPECT_EQ(r.reader.settings().outputControl, 5);
        EXPECT_EQ(r.reader.settings().warningSwitch, c.warningSwitch) << c.values;
        EXPECT_EQ(r.reader.settings().outputValue3, c.value3) << c.values;
        EXPECT_DOUBLE_EQ(r.reader.settings().intervalMinutes, c.minutes) << c.values;
        EXPECT_FALSE(r.reader.cursor.stream.is_open());
    }
}

// A value of the general sections that cannot be read is named with the
// system's own text, which puts no module name before "not found!", then
// the section, its line and the word.
TEST(ControlFileReaderGeneralSections, UnreadableValueIsNamedWithoutAModule) {
    struct Case {
        const char* text;
        const char* entry;
    };
    const Case cases[] = {
        {"[output_interval]\nfive\n0\n0\n0\n\n",
         "error in control file, output control; not found! [output_interval] line 1 holds \"five\" where a "
         "number belongs"},
        {"[output_interval]\n5\n0\n0\n0\n\n[output_list]\n0\n[coordinates]\n47.x\n",
         "error in control file, geographic latitude; not found! [coordinates] line 1 (latitude) holds \"47.x\" "
         "where a number belongs"},
    };
    for (const Case& c : cases) {
        Reader r(std::string(c.text) + kOtherSections);
        EXPECT_EQ(r.readGeneralSections(), 17) << c.text;
        EXPECT_NE(r.console.str().find(c.entry), std::string::npos) << r.console.str();
        EXPECT_EQ(r.console.str().find("defaults"), std::string::npos) << r.console.str();
    }
}

TEST(ControlFileReaderGeneralSections, KeyBlockOfOutputInterval) {
    struct Case {
        const char* what;
        const char* block;  // lines after value 4
        bool ascii, binary, netcdf;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"no key block", "\n", false, false, false, "", ""},
        {"every key, any order, blanks in front",
         "  DefaultOutputDirectory = out/\n\tWriteNetcdfGrids = 1\nWriteDoubleGrids=1\nWriteAsciiGrids = 1\n"
         "InitialStateDirectory = in/ trailing words\n\n",
         true, true, true, "in/", "out/"},
        {"a line of blanks left by a comment does not end the block",
         "WriteAsciiGrids = 1\n   \nWriteDoubleGrids = 1\n\n", true, true, false, "", ""},
        {"an empty line ends the block", "WriteAsciiGrids = 1\n\nWriteDoubleGrids = 1\n", true, false, false, "", ""},
        {"a section head ends the block", "WriteAsciiGrids = 1\n[other]\nWriteDoubleGrids = 1\n", true, false, false,
         "", ""},
        {"lines without a key are skipped", "grids are written as text:\nWriteAsciiGrids = 1\n\n", true, false, false,
         "", ""},
        {"CRLF line ends", "WriteAsciiGrids = 1\r\nInitialStateDirectory = in/\r\n\r\n", true, false, false, "in/", ""},
    };
    for (const Case& c : cases) {
        Reader r(std::string("[output_interval]\n1\n0\n0\n0\n") + c.block + kOtherSections);
        ASSERT_EQ(r.readGeneralSections(), 0) << c.what;
        EXPECT_EQ(r.reader.services.run.output.WriteAsciiGrids, c.ascii) << c.what;
        EXPECT_EQ(r.reader.services.run.output.WriteDoubleGrids, c.binary) << c.what;
        EXPECT_EQ(r.reader.services.run.output.WriteNetcdfGrids, c.netcdf) << c.what;
        EXPECT_EQ(r.reader.services.run.output.InitialStateDirectory, c.input) << c.what;
        EXPECT_EQ(r.reader.services.run.output.DefaultOutputDirectory, c.output) << c.what;
    }
}

// A line of the key block with a key none of the known ones contains is
// skipped, as before, but no longer silently: "WriteAsciiGrid = 1" would
// write every grid in the binary format under its ".asc" name.
TEST(ControlFileReaderGeneralSections, UnknownKeysOfTheKeyBlockAreNamed) {
    struct Case {
        const char* block;
        bool ascii;
        const char* warning;  // "": none
    };
    const Case cases[] = {
        {"WriteAsciiGrid = 1\n\n", false,
         "[output_interval]: the key WriteAsciiGrid is unknown and skipped with its value (the nearest key "
         "is WriteAsciiGrids) in the line: WriteAsciiGrid = 1"},
        {"DefaultOutputDir = out/\nWriteAsciiGrids = 1\n\n", true,
         "the key DefaultOutputDir is unknown and skipped with its value (the nearest key is DefaultOutputDirectory)"},
        {"grids are written as text:\nWriteAsciiGrids = 1\n\n", true, ""},
    };
    for (const Case& c : cases) {
        Reader r(std::string("[output_interval]\n1\n0\n0\n0\n") + c.block + kOtherSections);
        ASSERT_EQ(r.readGeneralSections(), 0) << c.block;
        EXPECT_EQ(r.reader.services.run.output.WriteAsciiGrids, c.ascii) << c.block;
        const std::string console = r.console.str();
        if (*c.warning) {
            EXPECT_NE(console.find(c.warning), std::string::npos) << c.block << "\n" << console;
        } else {
            EXPECT_EQ(console.find("is unknown"), std::string::npos) << c.block << "\n" << console;
        }
    }
}

// The directories are prefixes of the file names: "out" with a folder out/
// writes outetp.asc beside the folder. Legal, but named when it is a folder.
TEST(ControlFileReaderGeneralSections, DirectoryThatNamesAFolderWithoutItsSlashIsNamed) {
    korvo_test::TempDir folders;
    std::filesystem::create_directory(folders.file("out"));
    const std::string out = folders.file("out");
    struct Case {
        std::string block;
        std::string warning;  // "": none
    };
    const Case cases[] = {
        {"DefaultOutputDirectory = " + out + "\n\n",
         "[output_interval]: DefaultOutputDirectory = " + out +
             " names a folder, but it is put in front of every file name as it stands (" + out +
             "<name>), so the files are not in the folder " + out + "/; write " + out + "/ to use the folder"},
        {"InitialStateDirectory = " + out + "\n\n",
         "[output_interval]: InitialStateDirectory = " + out + " names a folder"},
        {"DefaultOutputDirectory = " + out + "/\n\n", ""},
        {"DefaultOutputDirectory = " + folders.file("run_") + "\n\n", ""},
    };
    for (const Case& c : cases) {
        Reader r("[output_interval]\n1\n0\n0\n0\n" + c.block + kOtherSections);
        ASSERT_EQ(r.readGeneralSections(), 0) << c.block;
        const std::string console = r.console.str();
        if (!c.warning.empty()) {
            EXPECT_NE(console.find(c.warning), std::string::npos) << c.block << "\n" << console;
        } else {
            EXPECT_EQ(console.find("names a folder"), std::string::npos) << c.block << "\n" << console;
        }
    }
}

TEST(ControlFileReaderGeneralSections, OutputListAndMeteoNames) {
    Reader r(
        "[meteo_names]\nprecipitation\ntemperature  air temperature [degC]\n"
        "[meteo_data_count]\n2\n"
        "[output_list]\n3\n1\n5 first\n\n9\n"
        "[coordinates]\n47.1\n8.2\n15\n-1\n"
        "[output_interval]\n1\n0\n0\n0\n");
    ASSERT_EQ(r.readGeneralSections(), 0);
    EXPECT_EQ(r.reader.settings().outputListCodes, (std::vector<int>{3, 1, 5, 9}));
    EXPECT_EQ(r.reader.services.run.output.list, r.reader.settings().outputListCodes.data());
    EXPECT_EQ(r.reader.settings().meteoNames, (std::vector<std::string>{"", "precipitation", "temperature"}));
    EXPECT_DOUBLE_EQ(r.reader.settings().timeShift, -1.0);

    Reader equal(std::string("[output_interval]\n1\n0\n0\n0\n[output_list]\n2\n4\n4\n") + kOtherSections);
    EXPECT_EQ(equal.readGeneralSections(), 97);
}

// The dates are completed into the calendar; a start or an end written as
// 0 h of the next day with min_to_int_end 0 is the step of the day before
// (hour 24), as the data rows are; with a shift (stamps at the start of
// their step) hour 24 is 0 h of the next day. So the end is compared with
// the start as instants and every part takes the step's day.
TEST(ControlFileReaderGeneralSections, ModelTimeIsCompleted) {
    struct Case {
        const char* values;  // start hour, day, month, year, end hour, day, month, year
        double hourShift;    // min_to_int_end [h]
        int start[4];
        int end[4];
    };
    const Case cases[] = {
        {"0 1 1 95 23 31 12 2005", 1, {0, 1, 1, 1995}, {23, 31, 12, 2005}},
        {"6 0 0 5 7 31 4 2001", 1, {6, 1, 1, 1905}, {7, 30, 4, 2001}},
        {"0 29 2 1900 0 29 2 2000", 1, {0, 28, 2, 1900}, {0, 29, 2, 2000}},
        {"0 29 2 2001 0 29 2 2004", 1, {0, 28, 2, 2001}, {0, 29, 2, 2004}},
        {"0 40 13 2001 24 31 -2 2002", 1, {0, 31, 12, 2001}, {0, 1, 2, 2002}},
        {"0 2 1 2020 0 3 2 2020", 0, {24, 1, 1, 2020}, {24, 2, 2, 2020}},
        {"0 1 1 2020 0 1 3 2020", 0, {24, 31, 12, 2019}, {24, 29, 2, 2020}},
        {"0 2 1 2020 24 1 1 2020", 0, {24, 1, 1, 2020}, {24, 1, 1, 2020}},
        {"24 1 1 2020 0 2 1 2020", 0, {24, 1, 1, 2020}, {24, 1, 1, 2020}},
        {"0 1 1 2020 0 1 1 2020", 24, {0, 1, 1, 2020}, {0, 1, 1, 2020}},
        {"24 31 12 2019 24 1 2 2020", 24, {0, 1, 1, 2020}, {0, 2, 2, 2020}},
    };
    for (const Case& c : cases) {
        std::string text = "[model_time]\n";
        std::istringstream values(c.values);
        for (std::string value; values >> value;) text += value + "   label\n";
        Reader r(text);
        r.reader.services.period.hourShift = c.hourShift;
        ASSERT_EQ(r.readModelTime(), 0) << c.values;
        const ControlFileReader& d = r.reader;
        EXPECT_EQ((std::vector<int>{d.settings().start.hour, d.settings().start.day, d.settings().start.month,
                                    d.settings().start.year}),
                  (std::vector<int>(c.start, c.start + 4)))
            << c.values;
        EXPECT_EQ((std::vector<int>{d.services.period.end.hour, d.services.period.end.day, d.services.period.end.month,
                                    d.services.period.end.year}),
                  (std::vector<int>(c.end, c.end + 4)))
            << c.values;
    }
    // A year beyond the 32-bit range is no number of this field.
    Reader tooLarge("[model_time]\n0\n1\n1\n2001\n0\n1\n1\n99999999999\n");
    EXPECT_EQ(tooLarge.readModelTime(), 17);
    // An hour before the start as an instant, whatever the spelling: the
    // entry names both dates as written.
    Reader before("[model_time]\n0\n2\n1\n2020\n23\n1\n1\n2020\n");
    EXPECT_EQ(before.readModelTime(), 17);
    EXPECT_NE(before.console.str().find("the end 1.1.2020 23 h lies before the start 2.1.2020 0 h"), std::string::npos)
        << before.console.str();
}

TEST(ControlFileReaderGeneralSections, SubstepCount) {
    struct Case {
        const char* text;
        int code, count;
    };
    const Case cases[] = {
        {"[model_time]\n0\n", 0, 1},
        {"[soil_surface_groundwater_substeps]\n4 sub steps\n", 0, 4},
        {"[soil_surface_groundwater_substeps]\nfour\n", 17, 0},
        {"[soil_surface_groundwater_substeps]\n0\n", 17, 0},
    };
    for (const Case& c : cases) {
        Reader r(c.text);
        int count = 0;
        const int code = r.thrown([&] { count = r.reader.readSubstepCount(); });
        EXPECT_EQ(code, c.code) << c.text;
        if (c.code != 0) continue;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_FALSE(r.reader.cursor.stream.is_open()) << c.text;
    }
}
