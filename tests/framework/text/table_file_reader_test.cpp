#include "framework/text/table_file_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

// A fresh directory for the tables of one test.
class TableFileReaderTest : public ::testing::Test {
protected:
    std::string writeTable(const std::string& name, const std::string& content) { return dir_.write(name, content); }

    korvo_test::TempDir dir_;
};

struct Row {
    int year, month, day, hour;
    std::vector<double> values;
};

bool operator==(const Row& a, const Row& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.values == b.values;
}

std::ostream& operator<<(std::ostream& os, const Row& r) {
    os << r.year << "-" << r.month << "-" << r.day << " " << r.hour << "h:";
    for (double v : r.values) os << " " << v;
    return os;
}

Row currentRow(const TableFileReader& reader) {
    Row row{};
    const StepDate date = reader.getDate();
    row.year = date.year;
    row.month = date.month;
    row.day = date.day;
    row.hour = date.hour;
    for (int c = 0; c < reader.getColumnCount(); ++c) row.values.push_back(reader.getValue(c));
    return row;
}

// Steps through the table as the routing does, collecting every row shown
// until the data end or an error stops the reader.
std::vector<Row> readAllRows(TableFileReader& reader) {
    std::vector<Row> rows;
    int guard = 0;
    while (reader.getStatus() == TableFileReader::kMoreBlocks || reader.getStatus() == TableFileReader::kLastBlock) {
        rows.push_back(currentRow(reader));
        reader.nextRow();
        if (++guard > 1000) break;  // a reader that never reaches its end
    }
    return rows;
}

TEST_F(TableFileReaderTest, StepsThroughHeaderAndBlocksInOrder) {
    // Two value columns take 8 * 2 + 16 = 32 bytes a row: 100 bytes hold 3 rows.
    const std::string path = writeTable("discharge.txt",
                                        "Gauge Lauterbach\n"
                                        "# YYYY MM DD HH Q[m3/s] W[cm]\n"
                                        "2000 1 1 0 1.5 2.5\n"
                                        "2000 1 1 1 1.6 2.6\n"
                                        "2000\t1\t1\t2\t1.7\t2.7\n"
                                        "2000 1 1 3 1.8 2.8\n"
                                        "2000 1 1 4 -9999 2.9\n"
                                        "2000 1 1 5 2.0e0 3\n"
                                        "2000 1 1 6 2.1 3.1\n");
    TableFileReader reader;
    EXPECT_EQ(reader.getStatus(), TableFileReader::kNotOpened);
    EXPECT_EQ(reader.open(path, 100), 2);
    EXPECT_EQ(reader.getStatus(), TableFileReader::kMoreBlocks);
    EXPECT_EQ(reader.getColumnCount(), 2);
    EXPECT_EQ(reader.getFileName(), path);

    const std::vector<double> q = {1.5, 1.6, 1.7, 1.8, -9999, 2.0, 2.1};
    const std::vector<double> w = {2.5, 2.6, 2.7, 2.8, 2.9, 3.0, 3.1};
    const std::vector<int> status = {1, 1, 1, 1, 1, 1, 2};  // the third block is the last
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.getRowIndex(), i % 3);
        EXPECT_EQ(reader.getStatus(), status[i]);
        EXPECT_EQ(currentRow(reader), (Row{2000, 1, 1, i, {q[i], w[i]}}));
        reader.nextRow();
    }
    // Past the last row: end of data, and the reader keeps showing the last row.
    EXPECT_EQ(reader.getStatus(), TableFileReader::kEndOfData);
    EXPECT_EQ(currentRow(reader), (Row{2000, 1, 1, 6, {2.1, 3.1}}));
    reader.nextRow();
    EXPECT_EQ(reader.getStatus(), TableFileReader::kEndOfData);
}

TEST_F(TableFileReaderTest, AwkwardFiles) {
    const Row a{2000, 1, 1, 0, {1.5}};
    const Row b{2000, 1, 1, 1, {2.5}};
    const Row c{2000, 1, 1, 2, {3.5}};
    const Row d{2000, 1, 1, 3, {4.5}};
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        int blockBytes;       // 1 column: 24 bytes a row
        int openResult;
        int openStatus;
        std::vector<Row> rows;  // every row shown, in order
        int finalStatus;
    };
    const Case cases[] = {
        {"crlf", "head\r\n2000 1 1 0 1.5\r\n2000 1 1 1 2.5\r\n", 24, 1, 1, {a, b}, 4},
        {"no final line end", "2000 1 1 0 1.5\n2000 1 1 1 2.5", 1000, 0, 2, {a, b}, 4},
        {"last row under ten bytes", "2000 1 1 0 1.5\n9 1 2 0 7\n", 1000, 0, 2, {a, Row{9, 1, 2, 0, {7}}}, 4},
        {"ends exactly at a block boundary",
         "2000 1 1 0 1.5\n2000 1 1 1 2.5\n2000 1 1 2 3.5\n2000 1 1 3 4.5\n",
         48,
         0,
         1,
         {a, b, c, d},
         4},
        {"block boundary with trailing blank lines",
         "2000 1 1 0 1.5\n2000 1 1 1 2.5\n \r\n\t\n\n",
         48,
         0,
         2,
         {a, b},
         4},
        {"blank lines between rows", "2000 1 1 0 1.5\n\n   \n2000 1 1 1 2.5\n", 24, 0, 1, {a, b}, 4},
        {"budget below one row", "2000 1 1 0 1.5\n2000 1 1 1 2.5\n2000 1 1 2 3.5\n", 10, 0, 1, {a, b, c}, 4},
        {"zero budget", "2000 1 1 0 1.5\n2000 1 1 1 2.5\n", 0, 0, 1, {a, b}, 4},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "2000 1 1 0 1.5\n",
         1000,
         0,
         2,
         {a},
         4},
        {"headers beginning with a blank, a minus and a hash",
         " Q\n-9999 missing\n#\n2000 1 1 0 1.5\n",
         1000,
         3,
         2,
         {a},
         4},
        {"data line indented: a header, so no data line", "head\n 2000 1 1 0 1.5\n", 1000, 5, 5, {}, 5},
        {"header lines only", "station\n# no data\n", 1000, 5, 5, {}, 5},
        {"header without line end", "station", 1000, 5, 5, {}, 5},
        {"empty file", "", 1000, 5, 5, {}, 5},
        {"missing file", nullptr, 1000, 3, 3, {}, 3},
        {"first data line without a date", "2000-01-01 1.5\n", 1000, 5, 5, {}, 5},
        {"short row in the first block", "2000 1 1 0 1.5 0.1\n2000 1 1 1 2.5\n2000 1 1 2 3.5 0.3\n", 1000, 0, 5, {}, 5},
        {"short row in a later block",
         "2000 1 1 0 1.5\n2000 1 1 1 2.5\n2000 1 1 2\n2000 1 1 3 4.5\n",
         48,
         0,
         1,
         {a, b},
         5},
        {"surplus value", "2000 1 1 0 1.5\n2000 1 1 1 2.5 9\n2000 1 1 2 3.5\n", 24, 0, 1, {a}, 5},
        {"value that is not a number", "2000 1 1 0 1.5\n2000 1 1 1 n/a\n", 24, 0, 1, {a}, 5},
        {"decimal comma", "2000 1 1 0 1.5\n2000 1 1 1 2,5\n", 1000, 0, 5, {}, 5},
        {"text line after the data", "2000 1 1 0 1.5\nend of table\n", 24, 0, 1, {a}, 5},
        {"value beyond double range", "2000 1 1 0 1.5\n2000 1 1 1 1e999\n", 1000, 0, 5, {}, 5},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string path = tc.content ? writeTable("table.txt", tc.content) : dir_.file("absent.txt");
        TableFileReader reader;
        EXPECT_EQ(reader.open(path, tc.blockBytes), tc.openResult);
        EXPECT_EQ(reader.getStatus(), tc.openStatus);
        EXPECT_EQ(readAllRows(reader), tc.rows);
        EXPECT_EQ(reader.getStatus(), tc.finalStatus);
        // Final states stay final, and no row is shown where the reader has none.
        reader.nextRow();
        reader.readBlock();
        EXPECT_EQ(reader.getStatus(), tc.finalStatus);
        if (tc.finalStatus != TableFileReader::kEndOfData) {
            EXPECT_EQ(reader.getDate().year, -9999);
            EXPECT_EQ(reader.getValue(0), -9999.0);
        }
    }
}

TEST_F(TableFileReaderTest, BadRowIsReportedAtItsPlaceInTheBlock) {
    // The third row lacks its second value: the rows before it stay readable
    // and the reader reports the row of the block that failed.
    const std::string path = writeTable("inflow.txt",
                                        "2000 1 1 0 1 2\n"
                                        "2000 1 1 1 3 4\n"
                                        "2000 1 1 2 5\n"
                                        "2000 1 1 3 7 8\n");
    TableFileReader reader;
    EXPECT_EQ(reader.open(path, 1000), 0);
    EXPECT_EQ(reader.getStatus(), TableFileReader::kFormatError);
    EXPECT_EQ(reader.getRowIndex(), 2);
    reader.previousRow();
    EXPECT_EQ(currentRow(reader), (Row{2000, 1, 1, 1, {3, 4}}));
}

// A row that cannot be read is named by its line in the file (header and
// blank lines counted) and the field that stopped it, in whichever block it
// stands; the rows before it carry their own line numbers.
TEST_F(TableFileReaderTest, FormatErrorNamesLineAndField) {
    struct Case {
        const char* name;
        const char* content;
        int blockBytes;                // 2 columns: 32 bytes a row
        std::vector<long long> lines;  // lines of the rows shown before the error
        std::string error;
    };
    const Case cases[] = {
        {"nan in a later block",
         "Q\nyy mm dd hh a b\n2000 1 1 0 1 2\n\n2000 1 1 1 3 4\n2000 1 1 2 nan 4\n",
         32,
         {3, 5},
         "line 6: \"nan\" is no finite number (a row holds year, month, day, hour and 2 values)"},
        {"word in the first block",
         "2000 1 1 0 1 2\n2000 1 1 1 3 abc\n",
         1000,
         {},
         "line 2: \"abc\" is no finite number (a row holds year, month, day, hour and 2 values)"},
        {"inf on the first data line",
         "head\n2000 1 1 0 inf 2\n",
         1000,
         {},
         "line 2: \"inf\" is no finite number (a row holds year, month, day, hour and the values)"},
        // Decimal numbers only: the C library would read 16 and 8.
        {"hexadecimal value in a later block",
         "2000 1 1 0 1 2\n2000 1 1 1 3 4\n2000 1 1 2 0x10 4\n",
         32,
         {1, 2},
         "line 3: \"0x10\" is no finite number (a row holds year, month, day, hour and 2 values)"},
        {"hexadecimal float on the first data line",
         "2000 1 1 0 1 0x1p3\n",
         1000,
         {},
         "line 1: \"0x1p3\" is no finite number (a row holds year, month, day, hour and the values)"},
        {"short row",
         "2000 1 1 0 1 2\n2000 1 1 1 3\n",
         32,
         {1},
         "line 2: only 1 value (a row holds year, month, day, hour and 2 values)"},
        {"surplus value",
         "2000 1 1 0 1 2\n2000 1 1 1 3 4 5\n",
         32,
         {1},
         "line 2: more than 2 values (a row holds year, month, day, hour and 2 values)"},
        {"hour that is no whole number",
         "2000 1 1 0 1 2\n2000 1 1 1.5 3 4\n",
         32,
         {1},
         "line 2: date field \"1.5\" is no whole number (a row holds year, month, day, hour and 2 values)"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        TableFileReader reader;
        reader.open(writeTable("table.txt", tc.content), tc.blockBytes);
        std::vector<long long> lines;
        while (reader.getStatus() == TableFileReader::kMoreBlocks ||
               reader.getStatus() == TableFileReader::kLastBlock) {
            lines.push_back(reader.getLineNumber());
            reader.nextRow();
        }
        EXPECT_EQ(reader.getStatus(), TableFileReader::kFormatError);
        EXPECT_EQ(lines, tc.lines);
        EXPECT_EQ(reader.describeFormatError(), tc.error);
        EXPECT_EQ(reader.getLineNumber(), 0);
    }
}

TEST_F(TableFileReaderTest, RowNavigation) {
    const std::string path = writeTable("t.txt",
                                        "2001 5 1 0 10 11 12\n"
                                        "2001 5 1 1 20 21 22\n"
                                        "2001 5 1 2 30 31 32\n"
                                        "2001 5 1 3 40 41 42\n");
    // 3 columns take 40 bytes a row: a block of 2 rows.
    TableFileReader reader;
    ASSERT_EQ(reader.open(path, 80), 0);
    ASSERT_EQ(reader.getColumnCount(), 3);

    // Values outside the table.
    EXPECT_EQ(reader.getValue(-1), -9999.0);
    EXPECT_EQ(reader.getValue(3), -9999.0);
    EXPECT_EQ(reader.getValue(2), 12.0);

    // Stepping back in front of the block and forward again, as the date
    // searches of the routing do.
    EXPECT_EQ(reader.previousRow(), 0);
    EXPECT_EQ(reader.getRowIndex(), -1);
    EXPECT_EQ(reader.getValue(0), -9999.0);
    EXPECT_EQ(reader.previousRow(), -1);
    EXPECT_EQ(reader.getRowIndex(), -1);
    reader.nextRow();
    EXPECT_EQ(reader.getValue(0), 10.0);

    // In the second block, rewind shows the first row of that block, not of the file.
    reader.nextRow();
    reader.nextRow();
    EXPECT_EQ(reader.getValue(0), 30.0);
    reader.nextRow();
    reader.rewind();
    reader.nextRow();
    EXPECT_EQ(reader.getRowIndex(), 0);
    EXPECT_EQ(reader.getValue(0), 30.0);

    // A second open does nothing and gives the first result again.
    const std::string other = writeTable("other.txt", "a\nb\nc\n2001 5 1 0 1\n");
    EXPECT_EQ(reader.open(other, 80), 0);
    EXPECT_EQ(reader.getFileName(), path);
    EXPECT_EQ(reader.getColumnCount(), 3);
}

TEST_F(TableFileReaderTest, NameConstructorAndFreedBuffers) {
    const std::string path = writeTable("abstraction.txt", "YY MM DD HH m3/s\n1999 12 31 23 0.25\n2000 1 1 0 0.5\n");
    TableFileReader reader(path);
    EXPECT_EQ(reader.getStatus(), TableFileReader::kLastBlock);
    EXPECT_EQ(currentRow(reader), (Row{1999, 12, 31, 23, {0.25}}));

    reader.freeBuffers();
    EXPECT_EQ(reader.getRowIndex(), -1);
    EXPECT_EQ(reader.getValue(0), -9999.0);
    reader.nextRow();  // nothing left to show
    EXPECT_EQ(reader.getStatus(), TableFileReader::kEndOfData);
    EXPECT_EQ(reader.getValue(0), -9999.0);

    TableFileReader unopened;
    unopened.nextRow();
    unopened.readBlock();
    EXPECT_EQ(unopened.getStatus(), TableFileReader::kNotOpened);
    EXPECT_EQ(unopened.getValue(0), -9999.0);
}

}  // namespace
