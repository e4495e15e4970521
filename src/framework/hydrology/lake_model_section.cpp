/*
 * Reads one model's lake settings from the control file into a plain struct. The table of declared
 * lines supplies the rows, which read picks by name; the switch comes first and decides whether
 * further lines are touched. The caller's bit mask then decides line by line whether a value is
 * stored or the line skipped, in the order of the section. Fields not read keep their defaults, so
 * checking the initialization method is a separate call.
 */
#include "framework/hydrology/lake_model_section.h"

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/grids/grid_registry.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/section_rows.h"

const SectionDefinition& lakeModelLines() {
    using A = AcceptedValues;
    // Built once at the first call, so the returned reference stays valid for the run. The third
    // string of a row is the name by which read asks for it; the two must be changed together.
    static const SectionDefinition section{
        "[lake_model]",
        1,
        {
            {"flow control parameter for ", "%d", "lake switch", "", A::any(), "", "0 lakes off, any other value on"},
            {"initialization method for ", "%d", "initialization method", "", A::described("1 or 2 (exit 211)"), "",
             "1 no change of grids, 2 adjust elevation, slope and drainage"},
            {"Albedo_OpenWater for ", "%lf", "Albedo_OpenWater", "-", A::share(), "", "albedo of open water"},
            {"z0_OpenWater for ", "%lf", "z0_OpenWater", "m", A::aboveZero(), "", "roughness length of open water"},
            {"readgrids for ", "%d", "readgrids", "", A::any(), "",
             "0: the lakes start as the routing sets them up, after its warm-up; any other value: the lake "
             "volumes are the water of the ponding grids on the lake cells, and the routing has no warm-up"},
        }};
    return section;
}

LakeModelSection LakeModelSection::read(ControlFileCursor& cursor, const GridRegistry* registry,
                                        const std::string& section, int lines) {
    LakeModelSection lake;
    if (!registry || registry->find("lake_codes", false) == 0) {
        writeEntry(cursor.diagnostics(), "INFO: no LAKE-grid was found in ", cursor.moduleName(),
                   "\nLake modelling is switched off for ", cursor.moduleName(), ".");
        return lake;
    }
    // Set before the switch is read, so a caller can tell lakes switched off (true, switch 0) from
    // a missing lake grid (false).
    lake.lakeGridFound = true;
    cursor.open(cursor.fileName());
    cursor.findSection(section, true);
    const SectionDefinition& rows = lakeModelLines();
    readSectionRows(cursor, {{rows, "lake switch", &lake.lakeSwitch}});
    if (lake.lakeSwitch != 0) {
        // Lines a model does not use are skipped, so that it never fails on them.
        std::string unused;
        // Consumes one line whether or not its bit is set, which keeps the stream in step with the
        // declared rows. The calls below must therefore follow the order of the section.
        const auto row = [&](int line, const char* name, ScanTarget target) {
            if (lines & line)
                readSectionRows(cursor, {{rows, name, target}});
            else
                readLine(cursor.stream, unused);
        };
        row(kMethod, "initialization method", &lake.initializationMethod);
        if (lines & (kOpenWater | kReadGrids)) {
            row(kOpenWater, "Albedo_OpenWater", &lake.albedoOpenWater);
            row(kOpenWater, "z0_OpenWater", &lake.z0OpenWater);
        }
        if (lines & kReadGrids) row(kReadGrids, "readgrids", &lake.readGrids);
    }
    cursor.stream.close();
    // Closing returns no result; a failure shows only in the state of the stream.
    if (cursor.stream.fail())
        failWithEntry(cursor.diagnostics(), exit_code::kControlFileClose, "FATAL: error closing ", cursor.fileName(),
                      "after reading initialization method for ", section);
    return lake;
}

// Meant for a section read with kMethod and the switch on: otherwise the method is still 0, which
// ends the run here like any other wrong value. The read function does not call this check itself.
void LakeModelSection::checkInitializationMethod(DiagnosticsStream* diagnostics, const std::string& section) const {
    if (initializationMethod == 1 || initializationMethod == 2) return;
    failWithEntry(diagnostics, exit_code::kLakeInitMethod,
                  "FATAL: \n\n=======================================\n!!!! ERROR !!!! \n\n "
                  "Error in initialization method for ",
                  section,
                  ".\nAllowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN).\n"
                  "In either case, theta_soil will be set to saturation,\n"
                  "if the cell is marked as lake and POND is > 0. Also, the groudwater level\n"
                  "will be set to 0.\n\n=======================================\n");
}
