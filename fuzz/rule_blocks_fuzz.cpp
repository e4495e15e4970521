// The rule blocks of the point-output and data-assimilation sections: the
// input is a section body; every block in it is gathered and its items read
// as the section readers read them, then its nested blocks are cut out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "output/rule_blocks.h"

namespace {

void readItems(std::string block) {
    int whole = 0;
    double number = 0.0;
    std::string word;
    std::vector<double> numbers;
    std::vector<int> wholes;
    for (const char* key : {"ID", "numfiles", "header", "skiprows", "lake-ID", "format", "Level"})
        readIntKey(block, key, whole);
    for (const char* key : {"default-liquid-percentage", "x", "y"}) readDoubleKey(block, key, number);
    for (const char* key : {"grid-ID", "listfilename", "filename", "Symbol", "split-into-liquid-and-solid"})
        readStringKey(block, key, word);
    for (const char* key : {"Xcoords", "Ycoords"}) readDoubleListKey(block, key, numbers);
    for (const char* key : {"Level", "ID"}) readIntListKey(block, key, wholes);
    // Nested blocks one after the other.
    std::string inner;
    for (;;) {
        const std::size_t before = block.size();
        if (!extractBraceBlock(block, inner)) break;
        readIntKey(inner, "ID", whole);
        if (block.size() == before) break;  // a "{" without "}" after it leaves the text as it is
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream section(korvo_fuzz::asText(data, size));
    std::string block;
    while (readBlockLines(section, block) == BlockRead::Complete) {
        readItems(block);
    }
    return 0;
}
