// Helpers of the table tests: the console form of diagnostics entries (the
// reader of a table section, InternFileReader, comes with the framework helpers).
#ifndef KORVO_TESTS_CONTROLFILE_TABLE_READER_SUPPORT_H
#define KORVO_TESTS_CONTROLFILE_TABLE_READER_SUPPORT_H

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

#include "framework/framework_test_support.h"

// Entries as the console shows them: without their level word, each followed
// by a line end.
inline std::string shownEntries(std::initializer_list<std::string> entries) {
    std::string shown;
    for (std::string entry : entries) {
        for (const char* level : {"FATAL: ", "INFO: "})
            if (entry.rfind(level, 0) == 0) entry.erase(0, std::char_traits<char>::length(level));
        shown += entry + "\n";
    }
    return shown;
}

#endif
