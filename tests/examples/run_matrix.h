// The whole-run matrix: the small catchment of tests/data/matrix (the
// example's valley on 30 x 25 cells of 200 m with a hole, four subbasins, a
// lake, a reservoir with seasonal rules, two abstractions, a static glacier,
// five stations; 14 days in daily steps or 3 days in hourly steps) run end to
// end once per variant. A variant is a short edit of the catchment's base
// control file (tests/data/matrix/base.ctl) that switches one submodel to
// another of its methods; together the variants reach every method a run can
// reach.
//
// Every variant must end with exit 0, write no "nan" or "inf", and give the
// outputs recorded for it in tests/data/matrix/records/<variant>.txt within
// the tolerances of the golden run (output_record.h). When a variant's
// outputs change on purpose, the failing test prints the new record; with
// KORVO_MATRIX_RECORD set to a directory it also writes the record there:
//   KORVO_MATRIX_RECORD=$PWD/tests/data/matrix/records build/korvo_tests --gtest_filter='*RunMatrix*'
#ifndef KORVO_TESTS_EXAMPLES_RUN_MATRIX_H
#define KORVO_TESTS_EXAMPLES_RUN_MATRIX_H

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../support/test_files.h"

namespace korvo_test {

inline const std::string& matrixDirectory() {
    static const std::string directory = std::string(KORVO_TEST_DATA_DIR) + "/matrix";
    return directory;
}

// One edit of the base control file: `from` replaced by `to`, the first time
// it stands behind the line "[section]" (every time in the whole file when
// the section is empty).
struct Edit {
    std::string section, from, to;
};
using Edits = std::vector<Edit>;

inline Edits operator+(Edits a, const Edits& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The base control file with the edits; a `from` that is not there fails the
// test (an edit that no longer applies would silently leave the base).
inline std::string editedControl(const Edits& edits) {
    std::string text = readFile(matrixDirectory() + "/base.ctl");
    for (const Edit& e : edits) {
        if (e.section.empty()) {
            std::size_t at = text.find(e.from);
            EXPECT_NE(at, std::string::npos) << "not in the control file: " << e.from;
            for (; at != std::string::npos; at = text.find(e.from, at + e.to.size()))
                text.replace(at, e.from.size(), e.to);
            continue;
        }
        const std::size_t sectionAt = text.find("\n[" + e.section + "]\n");
        EXPECT_NE(sectionAt, std::string::npos) << "no section [" << e.section << "]";
        if (sectionAt == std::string::npos) continue;
        const std::size_t at = text.find(e.from, sectionAt);
        EXPECT_NE(at, std::string::npos) << "not in [" << e.section << "]: " << e.from;
        if (at != std::string::npos) text.replace(at, e.from.size(), e.to);
    }
    return text;
}

// The catchment's files in the directory, an empty "output" directory, and
// the control file "run.ctl".
inline void writeMatrixRun(const TempDir& dir, const std::string& control) {
    for (const auto& entry : std::filesystem::directory_iterator(matrixDirectory()))
        if (entry.is_regular_file() && entry.path().extension() != ".py" && entry.path().extension() != ".ctl")
            std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()));
    std::filesystem::create_directory(dir.file("output"));
    writeFile(dir.file("run.ctl"), control);
}

}  // namespace korvo_test

#endif
