// Soil grids of the TOPMODEL soil set-up, from the soil-table entry of each
// catchment cell (the grid "soil_types" holds table positions once its codes
// are checked):
//   "available_soil_moisture"  FCap [vol-%] x root depth of layer 1 [m] x 10:
//                              plant-available water of the root zone [mm]
//   "hydraulic_conductivity"   ksat_topmodel of the entry [m/s]
//   "fillable_porosity"        mSB [vol-%] x 0.01 [-]
// Each grid the control file provides is used as it is; a missing one is
// created, written once as "<soil_types>.intern.fk", ".k" or ".na" and
// counted in the reader's grid count. Cells outside the catchment hold nodata.
#ifndef KORVO_CONTROLFILE_SOIL_GRIDS_H
#define KORVO_CONTROLFILE_SOIL_GRIDS_H

class PartServices;
class SoilEntry;

// Does nothing without a grid "soil_types" or without a soil table.
// Without a grid "root_depth1" (a run without land use and without such a
// standard grid) "available_soil_moisture" cannot be computed: it is skipped
// with a WARNING entry, the other two are made, and a part that needs it
// reports the missing grid itself. A catchment cell whose root depth is not
// above nodata gets nodata. A "soil_types" cell that is no position of the
// table ends the run (FATAL, exit 32). Returns the entry of
// "fillable_porosity" when it created it, else 0: the parts read it only
// while they are built (the infiltration keeps its effective porosity in it
// only when the control file names it).
int makeSoilGrids(PartServices& services, const SoilEntry* soilTable, int& readerGridCount);

#endif
