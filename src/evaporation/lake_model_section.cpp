/*
 * Reads the lake settings from a control file by opening it, finding the section and taking its
 * values one after the other, so the order of the calls is the order of the lines. The settings
 * start at zero and are returned by value; an initialization method that is not allowed ends the
 * reading with an exception.
 */
#include "evaporation/lake_model_section.h"

#include "framework/diagnostics_stream.h"
#include "framework/modelobject.h"

LakeModelSettings readLakeModelSection(modelobject& part, const std::string& section) {
    LakeModelSettings lake;
    part.openControlFile(part.controlFileName, "FATAL: error opening ", 28);
    part.findSection(section, true);
    std::string& line = part.lineBuffer;
    part.readValue(part.controlFile, "%d", &lake.lakeSwitch, "flow control parameter for ", line);
    // With the switch at 0 the other settings keep their zeros, and the method, then 0, is not
    // checked.
    if (lake.lakeSwitch != 0) {
        part.readValue(part.controlFile, "%d", &lake.initializationMethod, "initialization method for ", line);
        part.readValue(part.controlFile, "%lf", &lake.albedoOpenWater, "Albedo_OpenWater for ", line);
        part.readValue(part.controlFile, "%lf", &lake.z0OpenWater, "z0_OpenWater for ", line);
        if (lake.initializationMethod != 1 && lake.initializationMethod != 2) {
            // The message needs a diagnostics stream, but the exception is thrown with or without
            // one.
            if (part.diagnostics)
                *part.diagnostics << "FATAL: \n=======================================\n" << "!!!! ERROR !!!! \n\n "
                                  << "Error in initialization method for " << section << ".\n"
                                  << "Allowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN).\n"
                                  << "In either case, theta_soil will be set to saturated, if the cell is marked as "
                                     "lake and POND is > 0."
                                  << "\n\n=======================================\n" << "[end-entry]";
            throw 211;
        }
    }
    part.closeControlFile();
    return lake;
}
