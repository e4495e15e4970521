// The snow section of the warm-start file: written with round-trip
// precision behind the other sections, found by its key line, checked on
// reading, with the volumes of dynamic glaciers, and a file that cannot be
// written ends the run.
#include <cmath>
#include <gtest/gtest.h>

#include "snow/snow_test_support.h"

using snow_test::GlacierSection;
using snow_test::SnowRun;
using snow_test::SnowSection;

namespace {

// Two subbasins with a glacier cell each.
void glacierModel(SnowRun& m, const GlacierSection& glacier = GlacierSection()) {
    m.add("ice_firn", -9999.0);
    m.at("ice_firn", 1) = 1.0;
    m.at("ice_firn", 3) = 1.0;
    m.at("zonegrid_soilmodel", 3) = 2.0;
    ASSERT_EQ(m.start(SnowSection().text() + glacier.text()), 0) << m.console();
}

}  // namespace

TEST(SnowStorage, WrittenSectionIsReadBackExactly) {
    // An ice outflow of 1/3 that only 17 digits give back.
    SnowRun first;
    glacierModel(first, GlacierSection().set(13, "0.33333333333333331   Qice_els"));
    first.model->readStorageSection("storage.ftz", 1);  // no file yet: cold start with warnings
    EXPECT_NE(first.console().find("glacier model will be run with cold start initialization values"),
              std::string::npos);
    bool started = false;
    first.model->finishRun(started);
    EXPECT_TRUE(started);
    const std::string text = korvo_test::readFile(first.directory.path() + "/storage.ftz");
    EXPECT_EQ(text.rfind("[snow_model]\n2 (number of subasins)\n1\t0.33333333333333331(TG code and Qice_slr value)\n"
                         "1\t0.25(TG code and Qfirn_slr value)\n1\t0.125(TG code and Qsnow_slr value)\n"
                         "2\t0.33333333333333331(TG code and Qice_slr value)\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.substr(text.size() - 3), ")\n\n");

    // A soil line that mentions snow_model before the section is not taken.
    SnowRun second;
    glacierModel(second);
    second.directory.write("storage.ftz", "[soil_model]\n1 snow_model melt enters here\n" + text);
    second.model->readStorageSection("storage.ftz", 3);
    EXPECT_EQ(second.model->state().Qice[2], 1.0 / 3.0);
    EXPECT_EQ(second.model->state().Qsnow[1], 0.125);
}

TEST(SnowStorage, ReadCodesAndMismatches) {
    // Read code 2: neither read nor written.
    SnowRun off;
    glacierModel(off);
    off.model->readStorageSection("storage.ftz", 2);
    bool started = false;
    off.model->finishRun(started);
    EXPECT_FALSE(started);

    // A section of three subbasins for a control file with two: exit 71.
    SnowRun m;
    glacierModel(m);
    m.directory.write("storage.ftz", "[snow_model]\n3 (number of subasins)\n");
    EXPECT_EQ(thrownCode([&] { m.model->readStorageSection("storage.ftz", 1); }), 71);
    EXPECT_NE(m.console().find("(snow model) error in storage file content reading number of subbasins:\n"
                               "value in actual control is:   2\nbut value in storage file is: 3"),
              std::string::npos)
        << m.console();
    // An index line that holds another subbasin.
    SnowRun index;
    glacierModel(index);
    index.directory.write("storage.ftz", "[snow_model]\n2\n1\t0.1\n2\t0.1\n");
    EXPECT_EQ(thrownCode([&] { index.model->readStorageSection("storage.ftz", 1); }), 71);

    // Without glaciers the section holds zeros.
    SnowRun plain;
    ASSERT_EQ(plain.start(SnowSection().text()), 0);
    plain.model->readStorageSection("storage.ftz", 1);
    started = true;
    plain.model->finishRun(started);
    EXPECT_EQ(korvo_test::readFile(plain.directory.path() + "/storage.ftz"),
              "[snow_model]\n1 (number of subasins)\n1\t0(TG code and Qice_slr value)\n"
              "1\t0(TG code and Qfirn_slr value)\n1\t0(TG code and Qsnow_slr value)\n\n");
}

// Read codes 2 and 4 write no snow section, so a run continued from the file
// starts the glacier outflow storages empty: the end of the run says how much
// water that leaves out [m3]. Storages without water, and the codes that
// write the section, say nothing.
TEST(SnowStorage, ReadCodesWithoutSectionWarnOfGlacierWater) {
    struct Case {
        int code;
        double outflow;  // of each of the three storages at the start [mm/step]
        bool warns;
    };
    for (const Case& c :
         {Case{2, 0.25, true}, Case{4, 0.25, true}, Case{2, 0.0, false}, Case{1, 0.25, false}, Case{3, 0.25, false}}) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.outflow));
        SnowRun m;
        GlacierSection glacier;
        for (int n = 13; n <= 15; ++n) glacier.set(n, std::to_string(c.outflow) + "   outflow at the start");
        glacierModel(m, glacier);
        m.model->readStorageSection("storage.ftz", c.code);
        bool started = true;
        m.model->finishRun(started);
        const std::string console = m.console();
        const std::size_t at = console.find("in snow/glacier model: read code ");
        ASSERT_EQ(at != std::string::npos, c.warns) << console;
        if (!c.warns) continue;
        EXPECT_NE(console.find("read code " + std::to_string(c.code) +
                                   " of [soil_model] writes no snow section to the warm-start file storage.ftz",
                               at),
                  std::string::npos)
            << console;
        // Both subbasins hold a whole glacier cell of 1000 m x 1000 m.
        const SnowState& s = m.model->state();
        const double volume = (snow_test::outflowStorageContent(*m.model, 1) * s.glacierArea[1] +
                               snow_test::outflowStorageContent(*m.model, 2) * s.glacierArea[2]) *
                              1000.0;
        ASSERT_GT(volume, 0.0);
        const std::size_t number = console.find("storages hold ", at) + std::string("storages hold ").size();
        EXPECT_NEAR(std::stod(console.substr(number)), volume, 1e-5 * volume) << console;
    }
}

// A glacier outflow that is no number: the entry names the value as
// written and what is accepted (it used to compare the subbasin with
// itself: "value in actual control is: 1 but value in storage file is: 1").
TEST(SnowStorage, GlacierOutflowThatIsNoNumber) {
    struct Case {
        std::string section;
        std::string entry;
    };
    const std::string count = "[snow_model]\n2 (number of subasins)\n";
    const Case cases[] = {
        {count + "1\tnan(TG code and Qice_slr value)\n",
         "storage.ftz line 3: the line \"(TG code and Qice_slr value)\" holds \"nan\" as value 2, where a number "
         "belongs"},
        {count + "1\t0.1(TG code and Qice_slr value)\n1\t0.1(TG code and Qfirn_slr value)\n1\t0.1(TG code and "
                 "Qsnow_slr value)\n2\tinf(TG code and Qice_slr value)\n",
         "storage.ftz line 6: the line \"(TG code and Qice_slr value)\" holds \"inf\" as value 2"},
        {count + "1\tmelt(TG code and Qice_slr value)\n",
         "line 3: the line \"(TG code and Qice_slr value)\" holds \"melt\" as value 2"},
        {count + "1\t(TG code and Qice_slr value)\n",
         "line 3: the line \"(TG code and Qice_slr value)\" holds 1 values before its label, it takes 2"},
        // A number put in front of a line would take the place of the outflow.
        {count + "1\t7\t0.1(TG code and Qice_slr value)\n",
         "line 3: the line \"(TG code and Qice_slr value)\" holds 3 values before its label, it takes 2"},
        {count + "1\t0.1\n", "line 3: \"1\t0.1\" where the line \"(TG code and Qice_slr value)\" belongs"},
        // ... also where every line behind it is whole: the outflow was 7
        // and the run went on.
        {count + "1\t7\t0.1(TG code and Qice_slr value)\n1\t0.1(TG code and Qfirn_slr value)\n1\t0.1(TG code and "
                 "Qsnow_slr value)\n2\t0.1(TG code and Qice_slr value)\n2\t0.1(TG code and Qfirn_slr value)\n2\t0.1(TG "
                 "code and Qsnow_slr value)\n",
         "line 3: the line \"(TG code and Qice_slr value)\" holds 3 values before its label, it takes 2"},
    };
    for (const Case& c : cases) {
        SnowRun m;
        glacierModel(m);
        m.directory.write("storage.ftz", c.section);
        EXPECT_EQ(thrownCode([&] { m.model->readStorageSection("storage.ftz", 1); }), 71) << c.section;
        EXPECT_NE(m.console().find(c.entry), std::string::npos) << c.section << "\n" << m.console();
        EXPECT_EQ(m.console().find("value in actual control"), std::string::npos) << m.console();
    }
}

TEST(SnowStorage, FileThatCannotBeWrittenEndsTheRun) {
    SnowRun m;
    glacierModel(m);
    m.model->readStorageSection("missing_directory/storage.ftz", 1);
    bool started = true;
    EXPECT_EQ(thrownCode([&] { m.model->finishRun(started); }), 64);
    EXPECT_NE(m.console().find("error opening storage content file "), std::string::npos);
}

TEST(SnowStorage, DynamicGlaciersKeepTheirVolumes) {
    const auto dynamicModel = [](SnowRun& m) {
        m.add("GlacierizedCells", 0.0);
        m.add("GlacierCodes", -9999.0);
        m.at("GlacierizedCells", 1) = 1.0;
        m.at("GlacierCodes", 1) = 7.0;
        ASSERT_EQ(m.start(SnowSection().text() + GlacierSection().dynamic(11).text()), 0) << m.console();
    };
    SnowRun first;
    dynamicModel(first);
    first.model->readStorageSection("storage.ftz", 0);
    Glacier& glacier = first.model->state().glacier.geometry->glaciers().at(0);
    glacier.oldVolume = 2.0 / 3.0;
    glacier.oldArea = 0.1;
    // What an evaluation leaves: glacier 7 grown into cell 2, the subbasin's
    // glacierized area with it.
    first.at("GlacierizedCells", 2) = 0.25;
    first.at("GlacierCodes", 2) = 7.0;
    SnowState& evaluated = const_cast<SnowState&>(first.model->state());
    evaluated.glacierArea[1] = 1.25;
    evaluated.glacierFreeArea[1] = 1.75;
    bool started = false;
    first.model->finishRun(started);
    const std::string text = korvo_test::readFile(first.directory.path() + "/storage.ftz");
    EXPECT_NE(
        text.find("(TG code and Qsnow_slr value)\n1 (number of glaciers)\n7\t0.66666666666666663\t0.10000000000000001"
                  "(glacier code, volume [km2 m] and area [km2] of the last evaluation)\n1 (glacier subbasin [1])\n"
                  "1.25 1.75 (glacierized and glacier-free area [1])\n3\t(cell values of GlacierizedCells)\n"
                  "1\t0.25\t0\t\n3\t(cell values of GlacierCodes)\n7\t7\t-9999\t\n"),
        std::string::npos)
        << text;

    // Read back; a section without the volumes leaves those of the areas, one
    // without the geometry the grids as read (both with a WARNING).
    enum Written { Whole, WithoutGeometry, WithoutVolumes };
    for (Written written : {Whole, WithoutGeometry, WithoutVolumes}) {
        SCOPED_TRACE(written);
        SnowRun second;
        dynamicModel(second);
        const Glacier start = second.model->state().glacier.geometry->glaciers().at(0);
        const double startArea = second.model->state().glacierArea[1];
        second.directory.write("storage.ftz", written == Whole ? text
                                              : written == WithoutGeometry
                                                  ? text.substr(0, text.find("1 (glacier subbasin"))
                                                  : text.substr(0, text.find("1 (number of glaciers)")));
        second.model->readStorageSection("storage.ftz", 1);
        const Glacier& read = second.model->state().glacier.geometry->glaciers().at(0);
        const bool volumes = written != WithoutVolumes;
        EXPECT_EQ(read.oldVolume, volumes ? 2.0 / 3.0 : start.oldVolume);
        EXPECT_EQ(read.volume, volumes ? 2.0 / 3.0 : start.volume);
        EXPECT_EQ(read.oldArea, volumes ? 0.1 : start.oldArea);
        EXPECT_EQ(second.console().find("no glacier volumes in storage content file") == std::string::npos, volumes)
            << second.console();
        const bool geometry = written == Whole;
        EXPECT_EQ(second.at("GlacierizedCells", 2), geometry ? 0.25 : 0.0);
        EXPECT_EQ(second.at("GlacierCodes", 2), geometry ? 7.0 : -9999.0);
        EXPECT_EQ(second.model->state().glacierArea[1], geometry ? 1.25 : startArea);
        EXPECT_EQ(second.console().find("no glacier geometry in storage content file") == std::string::npos,
                  geometry || !volumes)
            << second.console();
    }
}
