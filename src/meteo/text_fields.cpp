/*
 * Keeps a copy of the line and records each field as a begin and length into it, which the lookups
 * by index cut out and parse on demand.
 */
#include "meteo/text_fields.h"

#include "framework/text/number_text.h"

void TextFields::split(const std::string& line) {
    line_ = line;
    fields_.clear();
    std::size_t i = 0;
    while (i < line_.size()) {
        while (i < line_.size() && (line_[i] == ' ' || line_[i] == '\t')) ++i;
        const std::size_t begin = i;
        while (i < line_.size() && line_[i] != ' ' && line_[i] != '\t') ++i;
        // Blanks at the line end leave begin at its end and add no field.
        if (i > begin) fields_.emplace_back(begin, i - begin);
    }
}

std::string TextFields::text(int i) const {
    if (i < 0 || i >= count()) return std::string();
    const auto& field = fields_[static_cast<std::size_t>(i)];
    return line_.substr(field.first, field.second);
}

bool TextFields::integer(int i, int& value) const { return i >= 0 && i < count() && parseWholeNumber(text(i), value); }

bool TextFields::number(int i, double& value) const { return i >= 0 && i < count() && parseNumber(text(i), value); }
