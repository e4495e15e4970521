// The soil section of the warm-start file: a run split in two continues
// exactly, and a file of another run is refused.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "framework/run/warm_start_file.h"
#include "soil_fixture.h"

using namespace soil_test;

namespace {

const std::vector<std::vector<double>> kSubbasins = {{1, 1, 2}, {2, 2, N}, {1, 2, 2}};

// Flow travel times of up to three days, so that runoff is still travelling
// when the run is split.
void prepare(SoilCatchment& t) {
    t.add("flow_times", 0.0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            t.at("flow_times", r, c) = (c - 1) * 50000.0;
            t.at("RelCellArea", r, c) = t.at("zones", r, c) > N ? 0.5 + 0.25 * c : N;
        }
}

void rain(SoilCatchment& t, int day) {
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            if (t.at("zones", r, c) > N) t.at("precipitation", r, c) = day == 2 ? 140.0 + 10 * c : 3.0 * day;
}

const char* const kStateGrids[] = {"sd.asc", "suz.asc", "sif.asc", "sbia.asc", "nfkia.asc", "ssp.asc"};

}  // namespace

TEST(SoilWarmStart, SplitRunContinuesExactly) {
    const std::string sections = soilSection() + infiltrationSection();
    SoilCatchment whole(kSubbasins);
    prepare(whole);
    ASSERT_EQ(whole.create(sections), 0) << whole.console();
    for (int day = 1; day <= 4; ++day) {
        rain(whole, day);
        whole.step(day);
    }

    SoilCatchment first(kSubbasins);
    prepare(first);
    ASSERT_EQ(first.create(sections), 0) << first.console();
    for (int day = 1; day <= 2; ++day) {
        rain(first, day);
        first.step(day);
    }
    bool started = false;
    first.model->finishRun(started);
    EXPECT_TRUE(started);
    SoilModel& a = *first.model;
    const SoilState& state = a.state();
    const OwnedGrid* const grids[] = {
        &state.SD, &state.SUZ, &state.SIF, &state.inactiveSoilMoisture, &state.inactiveFieldCapacity, &state.SSP};
    for (int g = 0; g < 6; ++g)
        a.services.writeGrid(kStateGrids[g], grids[g]->get(), GridWriteFormat::binary(true));  // binary doubles

    SoilCatchment second(kSubbasins);
    prepare(second);
    for (const char* name : kStateGrids) std::filesystem::copy_file(first.dir.file(name), second.dir.file(name));
    std::filesystem::copy_file(first.dir.file("storage.ftz"), second.dir.file("storage.ftz"));
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) second.at("soil_storage", r, c) = first.at("soil_storage", r, c);
    ASSERT_EQ(second.create(soilSection({{45, "1"}}) + infiltrationSection()), 0) << second.console();
    for (int day = 3; day <= 4; ++day) {
        rain(second, day);
        second.step(day);
    }

    SoilModel& w = *whole.model;
    SoilModel& b = *second.model;
    for (int z = 1; z <= 2; ++z) {
        EXPECT_EQ(b.grids().runoff[0][z], w.grids().runoff[0][z]) << z;
        EXPECT_EQ(b.state().SDmean[static_cast<std::size_t>(z)], w.state().SDmean[static_cast<std::size_t>(z)]) << z;
        EXPECT_EQ(b.state().QD[static_cast<std::size_t>(z)], w.state().QD[static_cast<std::size_t>(z)]) << z;
        EXPECT_EQ(b.state().QBB[static_cast<std::size_t>(z)], w.state().QBB[static_cast<std::size_t>(z)]) << z;
    }
    w.cellTable().cells.forEach([&](int r, int c) {
        EXPECT_EQ(b.grids().soilStorage[r][c], w.grids().soilStorage[r][c]) << r << "," << c;
        EXPECT_EQ(b.state().SUZ[r][c], w.state().SUZ[r][c]) << r << "," << c;
        EXPECT_EQ(b.state().SIF[r][c], w.state().SIF[r][c]) << r << "," << c;
        EXPECT_EQ(b.state().SBold[r][c], w.state().SBold[r][c]) << r << "," << c;
        EXPECT_EQ(second.model->infiltrationState().saturationMarker[r][c],
                  whole.model->infiltrationState().saturationMarker[r][c])
            << r << "," << c;
    });
    // The day-2 storm is still travelling at the split.
    EXPECT_GT(a.state().zones.travelling(1) + a.state().zones.travelling(2), 0.0);
}

TEST(SoilWarmStart, SectionLayoutAndRefusedFiles) {
    SoilCatchment t(kSubbasins);
    prepare(t);
    ASSERT_EQ(t.create(soilSection() + infiltrationSection()), 0);
    rain(t, 1);
    t.step(1);
    // A file begun by the routing gets the soil section appended.
    korvo_test::writeFile(t.dir.file("storage.ftz"), "[routing_model]\nrouting state\n");
    bool started = true;
    t.model->finishRun(started);
    const std::string text = korvo_test::readFile(t.dir.file("storage.ftz"));
    EXPECT_EQ(text.rfind("[routing_model]\nrouting state\n[soil_model]\n2 (number of subasins)\n1\t2\t(code)\n"
                         "30\t40\t(m:\trecession constant)\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("2 2 (zone 2 and maxzeit)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("continuation state of the soil model\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    // Without an earlier part the soil model starts the file anew.
    bool fresh = false;
    t.model->finishRun(fresh);
    EXPECT_EQ(korvo_test::readFile(t.dir.file("storage.ftz")).rfind("[soil_model]\n", 0), 0u);

    struct Case {
        const char* what;
        std::string sections;
        std::string entry;
    };
    const Case cases[] = {
        {"another time step", soilSection({{2, "720"}}) + infiltrationSection("1", "720"),
         "error in storage file content reading k_ELS_QI:\nvalue in actual control is:   "},
        {"another m", soilSection({{31, "0.03 0.05"}}) + infiltrationSection(),
         "error in storage file content reading m:\nvalue in actual control is:   50\nbut value in storage file is: "
         "40"},
    };
    for (const Case& c : cases) {
        SoilCatchment other(kSubbasins);
        prepare(other);
        std::filesystem::copy_file(t.dir.file("storage.ftz"), other.dir.file("storage.ftz"));
        const std::string sections = c.sections;
        const std::size_t at = sections.find("0\t# line 45");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(other.create(sections.substr(0, at) + "3" + sections.substr(at + 1)), 71) << c.what;
        EXPECT_NE(other.console().find(c.entry), std::string::npos) << c.what << other.console();
    }
    // A file without the soil section.
    SoilCatchment missing(kSubbasins);
    prepare(missing);
    korvo_test::writeFile(missing.dir.file("storage.ftz"), "[routing_model]\n");
    EXPECT_EQ(missing.create(soilSection({{45, "2"}}) + infiltrationSection()), 71);
    EXPECT_NE(missing.console().find("error locking for the section soil_model in storage.ftz"), std::string::npos);
}

TEST(SoilWarmStart, UnwritableFileFailsTheEndOfTheRun) {
    SoilCatchment t(kSubbasins);
    ASSERT_EQ(t.create(soilSection({{46, "no/such/dir/storage.ftz"}}) + infiltrationSection()), 0);
    t.step(1);
    bool started = false;
    EXPECT_EQ(thrownCode([&] { t.model->finishRun(started); }), 64);
    EXPECT_NE(t.console().find("error opening storage content file "), std::string::npos);
    // An inactive model (a run that did not end normally) writes nothing.
    t.model->setActive(0);
    EXPECT_EQ(thrownCode([&] { t.model->finishRun(started); }), -1);
}

// Each list of cell values is read against its count and its own line: a
// value too few or too many, or a word that is no number, ends the run
// naming the list and the line, instead of shifting every later cell by one
// and taking the next list's count as a value.
namespace {

// The soil section of the warm-start file written after one rainy step.
std::string writtenAfterOneStep() {
    SoilCatchment t(kSubbasins);
    prepare(t);
    EXPECT_EQ(t.create(soilSection() + infiltrationSection()), 0);
    rain(t, 1);
    t.step(1);
    bool started = false;
    t.model->finishRun(started);
    return korvo_test::readFile(t.dir.file("storage.ftz"));
}

}  // namespace

TEST(SoilWarmStart, CellListsAreReadAgainstTheirCountAndLine) {
    const std::string text = writtenAfterOneStep();
    // The head line of the first list and its values on the next line.
    const std::string head = "\t(cell values of soil_storage_old)\n";
    const std::size_t headAt = text.find(head);
    ASSERT_NE(headAt, std::string::npos) << text;
    const std::size_t countAt = text.rfind('\n', headAt) + 1;
    const std::size_t valuesAt = headAt + head.size();
    const std::size_t valuesEnd = text.find('\n', valuesAt);
    const std::string count = text.substr(countAt, headAt - countAt);
    const std::string values = text.substr(valuesAt, valuesEnd - valuesAt);
    const long long headLine = std::count(text.begin(), text.begin() + static_cast<long>(countAt), '\n') + 1;
    const std::string valuesLine = std::to_string(headLine + 1);
    const std::size_t lastTab = values.find_last_of('\t', values.size() - 2);  // the values end with a tab
    const std::string firstValue = values.substr(0, values.find('\t'));
    auto changedValues = [&](const std::string& changed) {
        return text.substr(0, valuesAt) + changed + text.substr(valuesEnd);
    };
    struct Case {
        const char* what;
        std::string file;
        std::string entry;
    };
    const Case cases[] = {
        {"a value too few", changedValues(values.substr(0, lastTab + 1)),
         "storage.ftz line " + valuesLine + ": the list soil_storage_old holds " +
             std::to_string(std::stoi(count) - 1) + " values where its count is " + count},
        {"a value too many", changedValues(values + "0.5\t"),
         "storage.ftz line " + valuesLine + ": the list soil_storage_old holds " +
             std::to_string(std::stoi(count) + 1) + " values where its count is " + count},
        {"a value in hexadecimal", changedValues("0x10" + values.substr(firstValue.size())),
         "storage.ftz line " + valuesLine +
             ": the list soil_storage_old holds \"0x10\" as value 1, where a number "
             "belongs"},
        {"a value with letters", changedValues(firstValue + "abc" + values.substr(firstValue.size())),
         "the list soil_storage_old holds \"" + firstValue + "abc\" as value 1"},
        {"letters behind the count", text.substr(0, headAt) + "abc" + text.substr(headAt),
         "storage.ftz line " + std::to_string(headLine) + ": the line \"(cell values of soil_storage_old)\" holds \"" +
             count + "abc\" as value 1, where a number belongs"},
    };
    for (const Case& c : cases) {
        SoilCatchment other(kSubbasins);
        prepare(other);
        korvo_test::writeFile(other.dir.file("storage.ftz"), c.file);
        EXPECT_EQ(other.create(soilSection({{45, "3"}}) + infiltrationSection()), 71) << c.what;
        EXPECT_NE(other.console().find(c.entry), std::string::npos) << c.what << ": " << c.entry << "\n"
                                                                    << other.console();
    }
    // The file as written is read.
    SoilCatchment same(kSubbasins);
    prepare(same);
    korvo_test::writeFile(same.dir.file("storage.ftz"), text);
    EXPECT_EQ(same.create(soilSection({{45, "3"}}) + infiltrationSection()), 0) << same.console();
}

// Every labelled line holds exactly its values before its label: a number
// put in front of a QD line or a continuation line shifted QD, SDmean, QBB
// and the QD inflow by one place.
TEST(SoilWarmStart, LinesHoldExactlyTheirValues) {
    const std::vector<std::string> lines = korvo_test::splitLines(writtenAfterOneStep());
    struct Case {
        const char* what;
        const char* label;  // of the line changed
        const char* front;  // put in front of it
        std::string entry;  // after "storage.ftz line <n>: "
    };
    const Case cases[] = {
        {"a number in front of a QD line", "(QD[1])", "0.5 ",
         "the line \"(QD[1])\" holds 2 values before its label, it takes 1"},
        {"a number in front of a continuation line", "(SDmean, QBB and QD inflow[1])", "7 ",
         "the line \"(SDmean, QBB and QD inflow[1])\" holds 4 values before its label, it takes 3"},
        {"a decimal comma in a zone line", "(zoneFZT.n/.sx/.zonenwert/.rel/.RelCellSum)", "1,",
         "the line \"(zoneFZT.n/.sx/.zonenwert/.rel/.RelCellSum)\" holds \"1,"},
        {"a number in front of a compared row", "(m:\trecession constant)", "30\t",
         "the line \"(m:\trecession constant)\" holds 3 values before its label, it takes 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file;
        int changedLine = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string line = lines[k];
            if (changedLine == 0 && line.find(c.label) != std::string::npos) {
                line = c.front + line;
                changedLine = static_cast<int>(k) + 1;
            }
            file += line + "\n";
        }
        ASSERT_NE(changedLine, 0);
        SoilCatchment other(kSubbasins);
        prepare(other);
        korvo_test::writeFile(other.dir.file("storage.ftz"), file);
        EXPECT_EQ(other.create(soilSection({{45, "3"}}) + infiltrationSection()), 71);
        EXPECT_NE(other.console().find("storage.ftz line " + std::to_string(changedLine) + ": " + c.entry),
                  std::string::npos)
            << other.console();
    }
}
