// The reader of dated tables (observed discharge, inflows, abstractions). The
// first byte sets the block budget (1 to 2041 bytes, so that short tables
// cross the refilling of blocks), the rest is the table. Every row is taken
// with its date and values, then the reader steps back and forth in its block.
#include <cstddef>
#include <cstdint>

#include "framework/text/table_file_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int blockBytes = 1 + 8 * data[0];
    korvo_fuzz::FreshDirectory directory("table");
    korvo_fuzz::writeBytes("table.txt", korvo_fuzz::asText(data + 1, size - 1));
    TableFileReader reader;
    reader.open("table.txt", blockBytes);
    double sum = 0.0;
    // A table of n bytes has fewer than n rows: the bound only stops a reader
    // that would never reach its end.
    for (std::size_t step = 0; step <= size; ++step) {
        const int status = reader.getStatus();
        if (status != TableFileReader::kMoreBlocks && status != TableFileReader::kLastBlock) break;
        reader.nextRow();
        static_cast<void>(reader.getDate());
        for (int column = -1; column <= reader.getColumnCount(); ++column) sum += reader.getValue(column);
    }
    reader.previousRow();
    static_cast<void>(reader.getDate());
    reader.rewind();
    reader.nextRow();
    sum += reader.getValue(0);
    reader.freeBuffers();
    reader.nextRow();
    sum += reader.getValue(0);
    return sum == 0.5 ? 1 : 0;
}
