// Helpers of the table tests: a model object whose control file is a small
// intern file written by the test, and the console form of diagnostics entries.
#ifndef KORVO_TESTS_CONTROLFILE_TABLE_READER_SUPPORT_H
#define KORVO_TESTS_CONTROLFILE_TABLE_READER_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "framework/framework_test_support.h"
#include "framework/modelobject.h"

// The reader of a table section, as the control-file reader stands to it.
class InternFileReader {
public:
    InternFileReader() : reader(diag.stream(), "") { reader.moduleName = "defaults"; }
    explicit InternFileReader(const std::string& content) : InternFileReader() { open(content); }
    void open(const std::string& content) {
        reader.controlFile.close();
        reader.controlFile.clear();
        reader.controlFileName = directory.write("run.ctl.intern", content);
        reader.controlFile.open(reader.controlFileName, std::ios::binary);
        ASSERT_TRUE(reader.controlFile.is_open());
    }
    std::string console() const { return diag.console(); }

    korvo_test::TempDir directory;
    CapturedDiagnostics diag;
    modelobject reader;
};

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
