// The evapotranspiration section of the warm-start file: on steps shorter
// than 12 h the day's relative sunshine of every cell, its daylight-step
// count and phase go to the file at the end of a run and come back exactly;
// a file without the section leaves the start values; a section that does
// not fit the run ends it.
#include <gtest/gtest.h>
#include <string>

#include "evaporation/evaporation_test_support.h"

using evaporation_test::EvaporationModel;
using evaporation_test::Section;

namespace {

// An hourly model that has run 1 July 2020 up to `lastHour` with a sunshine
// that differs from hour to hour and from cell to cell.
void runHours(EvaporationModel& m, int lastHour) {
    m.add("sunshine_duration", 0.0);
    ASSERT_EQ(m.create(Section(), 60), 0) << m.diag.console();
    for (int hour = 1; hour <= lastHour; ++hour) {
        m.at("sunshine_duration", 1) = 0.1 + 0.03 * hour;
        m.at("sunshine_duration", 2) = 0.9 - 0.01 * hour;
        m.step(hour, 1, 7);
    }
}

}  // namespace

TEST(EvaporationStorage, DailySunshineGoesOnFromTheWarmStartFile) {
    // In the daylight of the afternoon (still counting) and after the sunset
    // (the day's mean).
    for (const int lastHour : {15, 24}) {
        SCOPED_TRACE(lastHour);
        EvaporationModel first;
        runHours(first, lastHour);
        first.model->readStorageSection("storage.ftz", 0);  // keeps the name, reads nothing
        first.model->setActive(1);
        bool started = false;
        first.model->finishRun(started);
        ASSERT_TRUE(started);
        const std::string file = korvo_test::readFile(first.directory.path() + "/storage.ftz");
        EXPECT_EQ(file.rfind("[evapotranspiration]\n", 0), 0u) << file;

        EvaporationModel second;
        ASSERT_EQ(second.create(Section(), 60), 0);
        second.directory.write("storage.ftz", "[routing_model]\n1 2 3\n[soil_model]\n4\n\n" + file);
        second.model->readStorageSection("storage.ftz", 1);
        const EvapotranspirationState& a = first.model->state();
        const EvapotranspirationState& b = second.model->state();
        EXPECT_EQ(b.ssdCounter, a.ssdCounter);
        EXPECT_EQ(b.ssdDaylightPhase, a.ssdDaylightPhase);
        EXPECT_EQ(a.ssdDaylightPhase, lastHour == 15);
        for (int col = 1; col <= 2; ++col) EXPECT_EQ(b.ssdTemp[1][col], a.ssdTemp[1][col]) << col;
        EXPECT_NE(a.ssdTemp[1][1], a.ssdTemp[1][2]);
    }
}

TEST(EvaporationStorage, WhatIsReadAndWritten) {
    const std::string section =
        "[evapotranspiration]\n3 1 (daylight steps and phase of the day's relative sunshine)\n"
        "2\t(cell values of SSDTemp)\n0.25\t0.75\t\n\n";
    struct Case {
        const char* what;
        std::string file;
        int readCode;
        double sunshine;  // cell 1 after reading
        int code;         // thrown (-1: none)
    };
    const Case cases[] = {
        {"read codes 1 and 3 read it", section, 3, 0.25, -1},
        {"read codes 2 and 4 read only the soil section", section, 2, 0.5, -1},
        {"a file without the section (a daily run, an older file)", "[soil_model]\n1 (number of subasins)\n\n", 1, 0.5,
         -1},
        {"a section of another cell count", std::string(section).replace(section.find("\n2\t") + 1, 1, "3"), 1, 0.5,
         71},
        {"a sunshine below 0", std::string(section).replace(section.find("0.25"), 4, "-0.1"), 1, 0.5, 71},
        {"a phase that is neither 0 nor 1", std::string(section).replace(section.find("3 1"), 3, "3 2"), 1, 0.5, 71},
        {"a sunshine that is no number", std::string(section).replace(section.find("0.75"), 4, "nan"), 1, 0.5, 71},
        // The head line holds exactly its two values: a number put in front
        // of it made the count the phase and the phase the rest of the line.
        {"a number in front of the head line", std::string(section).replace(section.find("3 1"), 3, "2 1 1"), 1, 0.5,
         71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EvaporationModel m;
        ASSERT_EQ(m.create(Section(), 60), 0);
        m.directory.write("storage.ftz", c.file);
        EXPECT_EQ(thrownCode([&] { m.model->readStorageSection("storage.ftz", c.readCode); }), c.code)
            << m.diag.console();
        if (c.code == -1) {
            EXPECT_EQ(m.model->state().ssdTemp[1][1], c.sunshine);
        }
    }

    // Daily steps only sum the sunshine: no section is written.
    EvaporationModel daily;
    ASSERT_EQ(daily.create(Section()), 0);
    daily.model->readStorageSection("storage.ftz", 0);
    daily.model->setActive(1);
    bool started = false;
    daily.model->finishRun(started);
    EXPECT_FALSE(started);
}
