// The optional multilayer land-use table "[multilayer_landuse]": a cell can
// carry several vegetation layers. Each type lists the land-use codes of its
// layers, layer 1 first, and two parameters of the radiation passing the layers:
//   2
//   1 grass_under_beech { Landuse_Layers = 7, 3; k_extinct = 0.4; LAI_scale = 8; }
//   2 meadow            { Landuse_Layers = 3 -9999; }
// With the table the "landuse" grid holds multilayer codes. Every type must
// have the same number of layers; -9999 stands for no land use in a layer.
//
// The table is an array of count + 1 entries: entries 1..m in the order of the
// section, entry 0's code holds m.
#ifndef KORVO_CONTROLFILE_MULTILAYER_LANDUSE_ENTRY_H
#define KORVO_CONTROLFILE_MULTILAYER_LANDUSE_ENTRY_H

#include <string>
#include <vector>

class ControlFileCursor;
class DiagnosticsStream;

class MultilayerLanduseEntry {
public:
    MultilayerLanduseEntry() = default;
    explicit MultilayerLanduseEntry(int typeCode) : code(typeCode) {}

    // Fills the entry from its block (code, name, "{", items, "}"). A block
    // without "Landuse_Layers" throws 112, any other failure 110, each after
    // its FATAL entry.
    void parseBlock(DiagnosticsStream& log, const std::string& blockText);

    int getCode() const { return code; }
    const std::string& getName() const { return name; }
    int getLayerCount() const { return layerCount; }
    // Working code of layer i (land-use table position after the code check),
    // -9999 outside 1..layerCount.
    int getLayerCode(int i) const { return inLayers(i) ? layerCodes[i] : -9999; }
    void setLayerCode(int i, int layerCode) {
        if (inLayers(i)) layerCodes[i] = layerCode;
    }
    // Layer code i as read, -9999 outside 1..layerCount.
    int getOriginalLayerCode(int i) const { return inLayers(i) ? originalLayerCodes[i] : -9999; }

    std::string name;
    int code = 0;                 // multilayer code of the "landuse" grid
    std::vector<int> layerCodes;  // 0: the layer count, 1..k: layer codes
    int layerCount = 1;
    std::vector<int> originalLayerCodes;  // layerCodes as read; never changed
    int codeAsRead = 0;
    double k_extinct = 0.3;   // extinction of radiation passing a layer: exp(-k_extinct x LAI)
    double LAI_scale = 10.0;  // scaling value of the leaf area index

private:
    bool inLayers(int i) const { return i >= 1 && i <= layerCount && i < static_cast<int>(layerCodes.size()); }
};

// The whole numbers of the list item `key` of a block, in order, into
// values[1..count] with values[0] = count. Items are separated by blanks, tabs,
// line ends, commas and semicolons; a word is skipped. Returns false when the
// item is absent or not closed by ";", or when an item begins like a number but
// is not a whole number (values and count are then unchanged).
bool parseIntList(const std::string& text, const std::string& key, std::vector<int>& values, int& count);

// Reads "[multilayer_landuse]" from the cursor's open control file into a new
// table and returns it, or nullptr when the section is absent; release it with
// deleteMultilayerLanduseTable. Exit codes: 110 a type that cannot be read (or a
// count below 1, a missing type, an unclosed block, a code given twice), 111 types with different
// layer counts, 112 a type without "Landuse_Layers", 17 an unreadable count.
MultilayerLanduseEntry* readMultilayerLanduseTable(ControlFileCursor& cursor);
// Destroys a table made by readMultilayerLanduseTable; a null table is ignored.
void deleteMultilayerLanduseTable(MultilayerLanduseEntry* table);

#endif
