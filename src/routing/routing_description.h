// The routing descriptions of "[routing_model]": one block per routing
// section, beginning with its TG line, read into plain records.
//
//   TG 7 (AE = 12.5, AT = 1)                       the section's subbasin
//   OL 3 (kh = 2, kv = 5, Bm = 4, ... AE = 3.1)    a channel from subbasin 3
//   SUMTRIB 4 & 5 & 6 (kh = 2, ...)                one channel fed by 4, 5, 6
//   ZL 1 (mode = constant 2.5, kh = 2, ...)        an inflow with its channel
//
// After its keyword an element holds an integer; every further number stands
// behind the next "=". The keywords count only as whole words, so a file name
// such as "SOLOTHURN.txt" holds no "OL".
#ifndef KORVO_ROUTING_ROUTING_DESCRIPTION_H
#define KORVO_ROUTING_ROUTING_DESCRIPTION_H

#include <string>
#include <vector>

#include "routing/channel_discharge_table.h"

// Inflow modes of a ZL element.
constexpr int kInflowConstant = 1;
constexpr int kInflowIntern = 3;  // fed by an abstraction of the same number
constexpr int kInflowExtern = 4;  // read from a dated table file

// One OL, SUMTRIB or ZL element.
struct ChannelElement {
    int code = 0;                   // tributary subbasin code, or the inflow number of a ZL element
    std::vector<int> furtherCodes;  // SUMTRIB: the codes after "&"
    ChannelValues values;
    // ZL only
    int mode = 0;
    std::string modeWord;
    double constant = 0.0;  // [m3/s]
    std::string file;
    int row = 0;
    int column = 0;
};

// An AL or SP element: its number and its text up to the next element.
struct NumberedElement {
    int number = 0;
    std::string text;  // behind the number
};

struct RoutingDescription {
    int number = 0;    // 1.. in the order of the control file
    std::string text;  // the block's lines joined
    int tgCode = 0;
    double tgArea = 0.0;  // [km2]
    double areaDivisor = 0.0;
    std::vector<ChannelElement> ol, sumtrib, zl;
    int abstractions = 0;  // AL elements
    int reservoirs = 0;    // SP elements
    std::vector<NumberedElement> al, sp;
};

// The words that make a line part of the descriptions.
extern const char* const kRoutingKeywords[6];  // "TG", "OL", "SUMTRIB", "ZL", "AL", "SP"

// Occurrences of `keyword` in `text` as a whole word; "&" counts every sign.
int countOccurrences(const std::string& text, const std::string& keyword);
// Position of the next whole-word `keyword` at or after `from`, or npos.
std::size_t findKeyword(const std::string& text, const std::string& keyword, std::size_t from);
bool holdsKeyword(const std::string& text, const std::string& keyword);
// True when the line holds any of the six keywords.
bool isDescriptionLine(const std::string& line);

// Most further codes of one SUMTRIB element.
constexpr int kMaxFurtherCodes = 9;
// Longest file name of an extern inflow.
constexpr std::size_t kMaxInflowFileName = 299;

// Reads the elements of a block (description.text and .number set). Failures
// throw a DescriptionError whose text names the description: an internal
// signal of the parser, which has no diagnostics stream; its one caller
// (RoutingModel::readDescriptions) catches it at once and fails with the
// FATAL entry and the code it carries.
struct DescriptionError {
    int code;
    std::string text;
};
void parseDescription(RoutingDescription& description);

// The "key = value" items of an element (a reservoir's text behind its
// number) in their order: each key with the text of its value, from behind
// its "=" to the key of the next item or to the ")" that closes the
// element. Blanks, tabs, commas and ";" separate the items, so they may
// stand in any order: "file = sp.txt, V0 = 1e6, C0 = 0 0 0 0 0 0 0 0 0".
struct DescriptionItem {
    std::string key;
    std::string value;
};
std::vector<DescriptionItem> descriptionItems(const std::string& text);

// The keys a description may hold beside the channel values (channelKeys):
// those of the TG line, the inflow's "mode", the items of an abstraction
// from a file and of a reservoir.
const std::vector<std::string>& descriptionKeys();

#endif
