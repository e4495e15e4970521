// The routing descriptions of "[routing_model]": one block per routing
// section, beginning with its TG line, read into plain records.
//
//   TG 7 (AE = 12.5, AT = 1)                       the section's subbasin
//   OL 3 (kh = 2, kv = 5, Bm = 4, ... AE = 3.1)    a channel from subbasin 3
//   SUMTRIB 4 & 5 & 6 (kh = 2, ...)                one channel fed by 4, 5, 6
//   ZL 1 (mode = constant 2.5, kh = 2, ...)        an inflow with its channel
//
// After its keyword an element holds a whole number, then its items
// "key = value", read by their key (see descriptionItems). The keywords
// count only as whole words, so a file name such as "SOLOTHURN.txt" holds no
// "OL".
#ifndef KORVO_ROUTING_ROUTING_DESCRIPTION_H
#define KORVO_ROUTING_ROUTING_DESCRIPTION_H

#include <string>
#include <vector>

#include "framework/text/stream_scan.h"
#include "framework/text/value_definition.h"
#include "routing/channel_discharge_table.h"

class DiagnosticsStream;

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

// The "key = value" items of an element (its text behind its number) in
// their order: each key, the word in front of an "=", with the text of its
// value, up to the key of the next item or to the ")" that closes the group
// of items it stands in. Blanks, tabs, commas and ";" separate the items, so
// "file = sp.txt, V0 = 1e6, C0 = 0 0 0 0 0 0 0 0 0" holds three. A "(" that
// opens a word and a ")" that ends one open and close a group and are no
// part of a value; inside a word they are ("V0 = 15)000" holds "15)000",
// which is no number). A comma or ";" behind a value is cut off.
struct DescriptionItem {
    std::string key;
    std::string value;
};
std::vector<DescriptionItem> descriptionItems(const std::string& text);

// For an element whose keys stand in a fixed order (`keys`: the TG line, a
// channel, an abstraction from a file): what is wrong with its items, empty
// when nothing is. A key given twice, a key of the descriptions at the place
// of another, a missing item and an item behind the last are wrong; a word
// that is no key of the descriptions counts for the key of its place (it
// gets a WARNING with the nearest key). The text names the key and begins
// with "holds", to follow the element's name.
std::string orderedItemsFault(const std::vector<DescriptionItem>& items, const std::vector<std::string>& keys);

// Reads the number `word` of an abstraction or reservoir for `key` as
// readKeyedValues does (FATAL entry and exit 17 for a word that is no
// number), and refuses a word the number does not fill: the conversion
// stops at a parenthesis, so that "15)000" would be 15.
void readNumberWord(DiagnosticsStream* diagnostics, const std::string& place, const ValueDefinition& key,
                    const std::string& word, ScanTarget target);

// The keys a description may hold beside the channel values (channelKeys):
// those of the TG line, the inflow's "mode", the items of an abstraction
// from a file and of a reservoir.
const std::vector<std::string>& descriptionKeys();

#endif
