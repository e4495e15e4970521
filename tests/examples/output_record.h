// The record of a run's output files that the golden run compares with:
// per file the layout (its text with every number replaced by "#", as a
// hash) and per variable the count of values, of nodata values (-9999 or a
// grid's nodata value), their sum, the sum of their magnitudes, a sum
// weighted by position, minimum and maximum. Variables: "header" and
// "cells" of a grid file (first word "ncols" or "stack_ncols"), "column N"
// (the N-th field of its line) of any other text file; a binary file has
// no variables and its layout is the hash of its bytes.
//
// Two records match when the layouts and counts are equal and every other
// figure lies within the relative tolerance of its variable: 1e-12 for
// values printed to round-trip precision (15 or more significant digits:
// states and balances), 1e-5 for values printed with six digits or fewer
// ("%g", the printed precision of grids and tables). A sum may move by the
// tolerance times the sum of the magnitudes, an extreme by the tolerance
// times its magnitude. So a change in the last bits of a result passes,
// and a change of the physics fails with the file, the variable and by how
// much it moved.
//
// Columns that hold a balance error (the lake and reservoir tables' "Err[m3]",
// "Err[mm]" and "Err[m3s]") hold round-off, about 1e-10 m3 of terms of 1e5
// m3, whose last bits any compiler or order of the sums moves: they are
// compared against an absolute bound of what a balance error may be instead,
// a litre per step (1e-3 m3, 1e-3 mm over the lake, 1e-6 m3/s), per value and
// for a sum the count of values times it. The bound is taken from the file's
// own header line and is not part of the record.
#ifndef KORVO_TESTS_EXAMPLES_OUTPUT_RECORD_H
#define KORVO_TESTS_EXAMPLES_OUTPUT_RECORD_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korvo_test {

struct VariableRecord {
    long count = 0;   // values with data
    long nodata = 0;  // values equal to the nodata value
    double sum = 0.0, magnitude = 0.0, weighted = 0.0;
    double minimum = 0.0, maximum = 0.0;
    double tolerance = 1e-5;  // relative
    double absolute = 0.0;    // bound of a value's difference [its unit], not recorded
};

struct FileRecord {
    std::string layout;  // hash of the text with the numbers replaced by "#"
    std::map<std::string, VariableRecord> variables;
};

using OutputRecord = std::map<std::string, FileRecord>;

namespace output_record_detail {

inline std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// The value of a token that is a whole number in decimal notation, and its
// significant digits; false for a word.
inline bool numberOf(const std::string& token, double& value, int& digits) {
    const char first = token[0];
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.'))
        return false;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || !std::isfinite(value)) return false;
    digits = 0;
    bool leading = true;
    for (char ch : token) {
        if (ch == 'e' || ch == 'E') break;
        if (!std::isdigit(static_cast<unsigned char>(ch))) continue;
        if (ch != '0') leading = false;
        if (!leading) ++digits;
    }
    return true;
}

// The absolute bound of a column by the name in its file's header line (0:
// none), see the top of the file.
inline double absoluteBoundOf(const std::string& columnName) {
    static const std::map<std::string, double> bounds = {{"Err[m3]", 1e-3}, {"Err[mm]", 1e-3}, {"Err[m3s]", 1e-6}};
    const auto found = bounds.find(columnName);
    return found == bounds.end() ? 0.0 : found->second;
}

inline std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace output_record_detail

// The record of one file's content.
inline FileRecord recordOfContent(const std::string& content) {
    using namespace output_record_detail;
    FileRecord record;
    // A binary file is compared byte for byte: its layout is its content.
    const bool binary = std::any_of(content.begin(), content.end(), [](char ch) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        return byte < 32 && byte != '\n' && byte != '\r' && byte != '\t';
    });
    if (binary) {
        record.layout = hex(fnv1a(content));
        return record;
    }
    std::map<std::string, int> digits;  // most significant digits of a variable's values
    std::string layout;
    std::istringstream lines(content);
    bool grid = false;
    double nodata = -9999.0;
    long position = 0;
    bool firstLine = true;
    std::vector<std::string> columnNames;  // the words of a table's first line
    for (std::string line; std::getline(lines, line); firstLine = false) {
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;) tokens.push_back(token);
        if (firstLine && !tokens.empty()) grid = tokens[0] == "ncols" || tokens[0] == "stack_ncols";
        if (firstLine && !grid) columnNames = tokens;
        const bool headerLine = grid && !tokens.empty() && std::isalpha(static_cast<unsigned char>(tokens[0][0]));
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            double value = 0.0;
            int valueDigits = 0;
            if (!numberOf(tokens[k], value, valueDigits)) {
                layout += tokens[k] + " ";
                continue;
            }
            layout += "# ";
            if (headerLine && (tokens[0] == "nodata_value" || tokens[0] == "nodata")) nodata = value;
            const std::string name = grid ? (headerLine ? "header" : "cells") : "column " + std::to_string(k + 1);
            VariableRecord& v = record.variables[name];
            digits[name] = std::max(digits[name], valueDigits);
            if (value == nodata) {
                ++v.nodata;
                continue;
            }
            v.minimum = v.count == 0 ? value : std::min(v.minimum, value);
            v.maximum = v.count == 0 ? value : std::max(v.maximum, value);
            ++v.count;
            v.sum += value;
            v.magnitude += std::fabs(value);
            v.weighted += value * (1.0 + static_cast<double>(position++ % 7) / 7.0);
        }
        layout += "\n";
    }
    record.layout = hex(fnv1a(layout));
    for (auto& [name, v] : record.variables) v.tolerance = digits[name] >= 15 ? 1e-12 : 1e-5;
    for (std::size_t k = 0; k < columnNames.size(); ++k) {
        const auto found = record.variables.find("column " + std::to_string(k + 1));
        if (found != record.variables.end()) found->second.absolute = absoluteBoundOf(columnNames[k]);
    }
    return record;
}

// The record as text: "<file> layout <hash>" and
// "<file> <variable> count nodata sum magnitude weighted minimum maximum tolerance".
inline std::string recordText(const OutputRecord& record) {
    std::string text;
    char numbers[512];
    for (const auto& [file, f] : record) {
        text += file + " layout " + f.layout + "\n";
        for (const auto& [name, v] : f.variables) {
            std::snprintf(numbers, sizeof numbers, " %ld %ld %.17g %.17g %.17g %.17g %.17g %g", v.count, v.nodata,
                          v.sum, v.magnitude, v.weighted, v.minimum, v.maximum, v.tolerance);
            std::string variable = name;
            std::replace(variable.begin(), variable.end(), ' ', '_');
            text += file + " " + variable + numbers + "\n";
        }
    }
    return text;
}

// The record written by recordText; lines starting with "#" are comments.
inline OutputRecord parseRecord(const std::string& text) {
    OutputRecord record;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, variable;
        fields >> file >> variable;
        if (variable == "layout") {
            fields >> record[file].layout;
            continue;
        }
        std::replace(variable.begin(), variable.end(), '_', ' ');
        VariableRecord& v = record[file].variables[variable];
        fields >> v.count >> v.nodata >> v.sum >> v.magnitude >> v.weighted >> v.minimum >> v.maximum >> v.tolerance;
    }
    return record;
}

// The differences of `actual` from `expected` beyond their tolerances, the
// largest relative one first: one line each naming the file, the variable,
// the figure, both values and the difference. Empty when they match.
inline std::vector<std::string> recordDifferences(const OutputRecord& expected, const OutputRecord& actual) {
    std::vector<std::pair<double, std::string>> found;  // (relative size, text)
    auto add = [&](double size, const std::string& text) { found.emplace_back(size, text); };
    for (const auto& [file, f] : expected)
        if (!actual.count(file)) add(HUGE_VAL, file + ": missing");
    for (const auto& [file, f] : actual) {
        const auto recorded = expected.find(file);
        if (recorded == expected.end()) {
            add(HUGE_VAL, file + ": not in the record");
            continue;
        }
        const FileRecord& e = recorded->second;
        if (e.layout != f.layout) add(HUGE_VAL, file + ": layout (text and number positions) changed");
        for (const auto& [name, want] : e.variables) {
            const auto got = f.variables.find(name);
            if (got == f.variables.end()) {
                add(HUGE_VAL, file + " " + name + ": missing");
                continue;
            }
            const VariableRecord& is = got->second;
            const std::string where = file + " " + name + " ";
            if (is.count != want.count || is.nodata != want.nodata) {
                add(HUGE_VAL, where + "values " + std::to_string(is.count) + " (nodata " + std::to_string(is.nodata) +
                                  "), recorded " + std::to_string(want.count) + " (nodata " +
                                  std::to_string(want.nodata) + ")");
                continue;
            }
            const double tolerance = want.tolerance;  // the precision the record was printed with
            const double magnitude = std::max(want.magnitude, is.magnitude);
            const double sumBound = is.absolute * static_cast<double>(is.count);  // 0 without a bound
            struct Figure {
                const char* what;
                double recorded, now, scale, absolute;
            };
            const Figure figures[] = {
                {"sum", want.sum, is.sum, magnitude, sumBound},
                {"sum of magnitudes", want.magnitude, is.magnitude, magnitude, sumBound},
                {"position-weighted sum", want.weighted, is.weighted, 2.0 * magnitude, 2.0 * sumBound},
                {"minimum", want.minimum, is.minimum, std::max(std::fabs(want.minimum), std::fabs(is.minimum)),
                 is.absolute},
                {"maximum", want.maximum, is.maximum, std::max(std::fabs(want.maximum), std::fabs(is.maximum)),
                 is.absolute},
            };
            for (const Figure& g : figures) {
                const double difference = std::fabs(g.now - g.recorded);
                if (difference <= std::max(tolerance * g.scale, g.absolute)) continue;
                char text[256];
                std::snprintf(text, sizeof text, "%s %.9g, recorded %.9g: moved by %.3g (relative %.3g, allowed %g)",
                              g.what, g.now, g.recorded, g.now - g.recorded,
                              g.scale > 0 ? difference / g.scale : HUGE_VAL, tolerance);
                add(g.scale > 0 ? difference / g.scale : HUGE_VAL, where + text);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> lines;
    for (const auto& entry : found) lines.push_back(entry.second);
    return lines;
}

// What a test that compares a run with its record says when they differ:
// how many differences, each on a line (the largest first), then the record
// of the run, to be committed when the change is meant. Empty when they match.
inline std::string differenceReport(const OutputRecord& expected, const OutputRecord& actual,
                                    const std::string& newRecord) {
    const std::vector<std::string> differences = recordDifferences(expected, actual);
    if (differences.empty()) return "";
    std::string report = std::to_string(differences.size()) + " differences from the record, the largest first:\n";
    for (const std::string& line : differences) report += "  " + line + "\n";
    return report + "the record of this run:\n" + newRecord;
}

}  // namespace korvo_test

#endif
