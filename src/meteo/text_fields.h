// The fields of one line of meteorological input: texts separated by blanks
// or tabs. A value is taken only when the whole field is a number, so a row
// is never read across its line end and "12abc" or "n/a" count as no value.
#ifndef KORVO_METEO_TEXT_FIELDS_H
#define KORVO_METEO_TEXT_FIELDS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TextFields {
public:
    TextFields() = default;
    explicit TextFields(const std::string& line) { split(line); }

    // Takes the fields of `line` (a copy of the line is kept).
    void split(const std::string& line);

    // Number of fields; 0 for a blank line.
    int count() const { return static_cast<int>(fields_.size()); }
    // Field i (from 0); empty outside the line.
    std::string text(int i) const;
    // True and the value when field i is an integer within the int range.
    bool integer(int i, int& value) const;
    // True and the value when field i is a finite number.
    bool number(int i, double& value) const;

private:
    std::string line_;
    std::vector<std::pair<std::size_t, std::size_t>> fields_;  // begin, length
};

#endif
