/*
 * Two constant tables say how the control-file sections for precipitation and radiation correction
 * are read: for each value the key text, the scan format, a short name, the unit, the accepted
 * values and a description. Each function builds its table on the first call and returns a
 * reference to that same object from then on. ExposureCorrection::readSection binds the radiation
 * rows to variables by their short names, so a short name changed here must be changed there too.
 */
#include "meteo/correction_definitions.h"

namespace {

using A = AcceptedValues;

}  // namespace

const SectionDefinition& precipitationCorrectionSection() {
    static const SectionDefinition section{"[precipitation_correction]",
                                           1,
                                           {
                                               {"do_it fuer ", "%d", "do it", "", A::any(), "",
                                                "0 no correction, any other value corrects the gauges' under-catch"},
                                               {"Grenztemperatur fuer ", "%lf", "limit temperature", "degC", A::any(),
                                                "", "temperature below which precipitation is snow"},
                                               {"Konstante Regen fuer ", "%lf", "rain factor", "-", A::atLeast(0.0), "",
                                                "rain: correction factor at calm"},
                                               {"Anstieg Regen fuer ", "%lf", "rain increase", "s/m", A::atLeast(0.0),
                                                "", "rain: increase of the factor per m/s of wind"},
                                               {"Konstante Schnee fuer ", "%lf", "snow factor", "-", A::atLeast(0.0),
                                                "", "snow: correction factor at calm"},
                                               {"Anstieg Schnee fuer ", "%lf", "snow increase", "s/m", A::atLeast(0.0),
                                                "", "snow: increase of the factor per m/s of wind"},
                                           }};
    return section;
}

const SectionDefinition& radiationCorrectionSection() {
    static const SectionDefinition section{
        "[radiation_correction]",
        3,
        {
            {"methode of correction for ", "%d", "method", "", A::codes({1, 2, 3, 4}), "",
             "1 radiation with terrain shading, 2 as 1 and the temperature correction, 3 radiation without shading, "
             "4 as 3 and the temperature correction",
             "", 17, "FATAL: error in control file, section [radiation_correction]: the method of correction is ",
             "; it must be 1 (shading), 2 (shading and temperature), 3 (no shading) or 4 (no shading, temperature)"},
            fileNameValue("name of the TKORR-Grid for", "temperature grid", "corrected temperature [degC]"),
            writeCodeValue("Writegrid EXKORR for ", "temperature code", "its write code"),
            // ln of the ratio lies within about -1.6..1.6: 50 K per unit
            // already turns a shaded slope into a frozen one.
            {"scaling factor for Tkorr for ", "%lf", "Tkorr", "K", A::between(-50.0, 50.0), "",
             "temperature change per unit of ln(ratio) of the radiation"},
            fileNameValue("name of the EXKORR-Grids for", "ratio grid", "radiation ratio"),
            writeCodeValue("Writegrid EXKORR for ", "ratio code", "its write code"),
            fileNameValue("name of the SHAPE-Grid for", "shadow grid", "shadow grid"),
            writeCodeValue("Writegrid SHAPE for ", "shadow code", "its write code"),
            {"number if timesteps for ", "%d", "recompute interval", "steps", A::any(), "",
             "the geometry is recomputed every n steps"},
            {"number of splittings for ", "%d", "sub-intervals", "", A::atLeast(1.0), "",
             "sub-intervals per step (without one the step has no sun); at most one per minute of the time step "
             "(exit 17)",
             "", 17,
             "FATAL: error in control file, section [radiation_correction]: the number of sub-intervals per time "
             "step is ",
             "; it must be at least 1"},
        }};
    return section;
}
