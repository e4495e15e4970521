// The parameter tables of the control file: the land-use, multilayer
// land-use and irrigation tables of the land use, and the soil table (its
// type and parser stay with the control file). The control-file reader reads
// them (stages 3 to 5) and owns them for the whole run. The part factory
// hands a copy of this record to every part that reads a table when it
// builds the part; the tables themselves stay the reader's, and nobody else
// frees them.
#ifndef KORVO_LANDUSE_PARAMETER_TABLES_H
#define KORVO_LANDUSE_PARAMETER_TABLES_H

class LanduseEntry;
class SoilEntry;
class IrrigationEntry;
class MultilayerLanduseEntry;

// Each table is indexed from 1 with the count in entry 0, or absent (null).
struct ParameterTables {
    MultilayerLanduseEntry* multilayerLanduse = nullptr;
    LanduseEntry* landuse = nullptr;
    SoilEntry* soil = nullptr;
    IrrigationEntry* irrigation = nullptr;
};

#endif
