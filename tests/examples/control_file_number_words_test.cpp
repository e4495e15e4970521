// The numbers of the whole-run matrix's control file, every one of them in
// turn, with letters behind it ("2001" written "2001abc"): the run must end
// at its set-up naming the word, never run with the number the word starts
// with. The runs are set up in this process and end before the first step.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/grids/grid_reader.h"
#include "framework/run/application.h"
#include "framework/run/ctrl_c_handler.h"
#include "run_matrix.h"
#include "support/grid_open_retry_pause.h"

namespace {

// A word that is a number as a whole ("24", "-0.5", "1e-6").
bool isNumber(const std::string& word) {
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.'))
        return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size();
}

// One changed number: the control text with the word at `at` (line `line`)
// followed by "abc".
struct NumberWord {
    int line;
    std::string section;
    std::string word;
    std::string control;
};

// Where the values of a line end and its comment begins: at two or more
// blanks before a word that begins with a letter, "[" or "(" ("4 1    subbasin
// 4 (the outlet) against column 1"). A line of "[standard_grids]" has no
// comment: its file name and identifier stand apart as far as they like.
std::size_t commentStart(const std::string& line, std::size_t first, const std::string& section) {
    if (section == "[standard_grids]") return line.size();
    for (std::size_t at = line.find_first_of(" \t", first); at != std::string::npos;
         at = line.find_first_of(" \t", at + 1)) {
        const std::size_t next = line.find_first_not_of(" \t", at);
        if (next == std::string::npos) return line.size();
        const char c = line[next];
        if (next - at >= 2 && (std::isalpha(static_cast<unsigned char>(c)) || c == '[' || c == '(')) return at;
        at = next;
    }
    return line.size();
}

// Every number the control file gives a value (not those of its comments):
// the words of the values of each line, between blanks, ",", ";",
// parentheses, braces, "=" and "&", that are numbers as a whole.
std::vector<NumberWord> numberWords(const std::string& text) {
    std::vector<NumberWord> found;
    std::istringstream lines(text);
    std::string line;
    std::string section;
    std::size_t lineStart = 0;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') section = line.substr(first, line.find(']') + 1 - first);
        const bool values = first != std::string::npos && line[first] != '#' && line[first] != '$' && !section.empty();
        const std::size_t end = values ? commentStart(line, first, section) : 0;
        static const char* const separators = " \t,;(){}=&";
        for (std::size_t start = line.find_first_not_of(separators, first); values && start < end;
             start = line.find_first_not_of(separators, start)) {
            const std::size_t stop = std::min(line.find_first_of(separators, start), line.size());
            const std::string word = line.substr(start, stop - start);
            if (isNumber(word)) {
                std::string control = text;
                control.insert(lineStart + stop, "abc");
                found.push_back({number, section, word + "abc", control});
            }
            start = stop;
        }
        lineStart += line.size() + 1;
    }
    return found;
}

// Sets up a run of the control text as the program entry does, in this
// process; the exit code (0 when the set-up went through) and the console.
int setUp(const std::string& directory, std::string& console) {
    std::ostringstream out;
    DiagnosticsStream diagnostics(out, directory + "/diag.xml", 4);
    const std::string control = directory + "/run.ctl";
    const char* argv[] = {"korvo", control.c_str()};
    int code = 0;
    try {
        Application application;
        application.init(&diagnostics, 2, argv, 1);
        application.ClearMemory();
    } catch (int thrown) {
        code = thrown;
    }
    restoreDefaultCtrlC();
    console = out.str();
    return code;
}

}  // namespace

TEST(ControlFileNumberWords, EveryNumberWithLettersBehindItIsRefused) {
    const korvo_test::GridOpenRetryPause noPause(0);
    const std::string base = korvo_test::readFile(korvo_test::matrixDirectory() + "/base.ctl");
    const std::vector<NumberWord> words = numberWords(base);
    ASSERT_GT(words.size(), 800u);
    korvo_test::TempDir dir;
    korvo_test::WorkingDir working(dir.path());
    korvo_test::writeMatrixRun(dir, base);
    std::string console;
    ASSERT_EQ(setUp(dir.path(), console), 0) << console;
    int refused = 0;
    for (const NumberWord& w : words) {
        korvo_test::writeFile(dir.file("run.ctl"), w.control);
        const int code = setUp(dir.path(), console);
        const std::string where = w.section + " line " + std::to_string(w.line) + " \"" + w.word + "\"";
        EXPECT_NE(code, 0) << where << " was read as a number";
        if (code == 0) continue;
        ++refused;
        EXPECT_NE(console.find(w.word), std::string::npos)
            << where << " refused with exit " << code << " without naming the word:\n"
            << console.substr(console.size() > 600 ? console.size() - 600 : 0);
    }
    EXPECT_EQ(refused, static_cast<int>(words.size()));
}
