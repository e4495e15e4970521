/*
 * Turns the [landuse_table] section of the control file into an array of land-use entries.
 * readLanduseTable() looks at the first line of an entry: one with a method name, "method" and "{"
 * is completed to its closing brace and goes to parseBlock(), another goes to parseLine(). Both
 * fill values_ and leave state_.correctedDays as a copy of JulDays. In the block form JulDays must
 * be read before the phenology keys and the curves, which depend on the number of fix points. Day
 * lists and curves count from 1; element 0 repeats the last one, for days a year earlier. Input
 * that cannot be used ends the run.
 */
#include "landuse/landuse_entry.h"

#include <initializer_list>
#include <memory>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/text/block_items.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/stream_scan.h"
#include "framework/text/table_definitions.h"

namespace {

// The position of a name is its number: methodNumber() adds it to kVariableDayCount, so
// "DynamicPhenology_3" gives kVariableDayCount + 3. The order here has to match the method
// constants, and a new name also needs a higher loop bound in methodNumber().
const char* const kMethodNames[] = {"VariableDayCount", "DynamicPhenology_1", "DynamicPhenology_2",
                                    "DynamicPhenology_3", "DynamicPhenology_4"};

int methodNumber(const std::string& methodName) {
    for (int i = 0; i < 5; ++i)
        if (methodName == kMethodNames[i]) return kVariableDayCount + i;
    // Stands for no method; parseBlock() ends the run on it.
    return 0;
}

// A key a phenology method cannot do without and the field it fills: a
// number, or a whole number (days of the year, day counts).
struct PhenologyKey {
    // The type of the field picks the constructor, and the pointer left null tells
    // readPhenologyKeys() how to read the text. The pointers lead into the entry's own values, so
    // a key is of use only while that entry exists.
    PhenologyKey(const char* name, double& value) : key(name), number(&value) {}
    PhenologyKey(const char* name, int& value) : key(name), whole(&value) {}
    const char* key;
    double* number = nullptr;
    int* whole = nullptr;
};

// The value text of an item; false when the item is absent. An item without
// its closing ";" cannot be cut out: the block failure entry follows.
bool itemText(const std::string& items, const char* key, std::string& value) {
    switch (findBlockItem(items, key, value)) {
        case BlockItem::Found:
            return true;
        case BlockItem::Absent:
            return false;
        case BlockItem::Unterminated:
            break;
    }
    // A bare code without a message: parseBlock() catches it and writes the entry, because the
    // land use and the full item text are known there.
    throw exit_code::kTableEntryError;
}

// A value that is no number (or no whole number) ends the run.
[[noreturn]] void rejectValue(DiagnosticsStream& log, const char* key, int code, const std::string& text, bool whole) {
    failWithEntry(&log, exit_code::kTableEntryError, "FATAL: parameter \"", key, "\" of land use ", code, " holds \"",
                  trimBlanks(text), (whole ? "\", which is not a whole number" : "\", which is not a number"),
                  "; accepted: ", acceptedText(landuseTableKeys().at(key)));
}

// A number outside the declared range of its key ends the run.
void checkKeyValue(DiagnosticsStream& log, const char* key, int code, double value) {
    // The range comes from the key table, so a key passed here must be declared in
    // landuseTableKeys().
    checkDefinedValue(&log, "[landuse_table] land use " + std::to_string(code), 0, landuseTableKeys().at(key), value);
}

// A required parameter that the entry does not hold ends the run.
[[noreturn]] void rejectMissing(DiagnosticsStream& log, const char* key, int code) {
    failWithEntry(&log, exit_code::kTableEntryError, "FATAL: parameter \"", key, "\" not found for land use ", code);
}

// A day of the year (negative: a marker of the dynamic phenology) lies
// within -366..366; beyond that a year or an altitude shift added to it
// could overflow.
constexpr int kLargestDayOfYear = 366;

// Both ends belong to the range: -366 and 366 pass, 367 does not.
bool isDayOfYear(int day) { return day >= -kLargestDayOfYear && day <= kLargestDayOfYear; }

[[noreturn]] void rejectDay(DiagnosticsStream& log, const char* key, int code, int day) {
    failWithEntry(&log, exit_code::kTableEntryError, "FATAL: parameter \"", key, "\" of land use ", code,
                  " holds the day ", day, ", which lies outside -", kLargestDayOfYear, "..", kLargestDayOfYear);
}

// The whole days of a list into elements 1..n of days; element 0 is the last
// day a year (366 days) earlier, so that a search can start before the first.
void readDayList(DiagnosticsStream& log, const char* key, int code, const std::vector<std::string>& texts,
                 std::vector<int>& days) {
    const int n = static_cast<int>(texts.size());
    // One element more than there are texts, because the days start at index 1.
    days.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        if (!parseWholeNumber(texts[i - 1], days[i])) rejectValue(log, key, code, texts[i - 1], true);
        if (!isDayOfYear(days[i])) rejectDay(log, key, code, days[i]);
    }
    // For the days 1, 100 and 300 this gives 300 - 366 = -66. Both callers make sure that the list
    // holds at least one day; an empty one would leave -366 here.
    days[0] = days[n] - 366;
}

}  // namespace

// ---- Block form --------------------------------------------------------------------

LanduseEntry::LanduseEntry(int landuseCode, const LanduseValues& values) : code(landuseCode), values_(values) {
    // The corrected days start uncorrected and with the same length as JulDays, just as after
    // parsing.
    state_.correctedDays = values_.JulDays;
}

void LanduseEntry::parseBlock(DiagnosticsStream& log, const std::string& blockText, const std::string& methodName) {
    // Set before anything is read, because the readers below branch on the method to decide which
    // keys are required.
    values_.method = methodNumber(methodName);
    if (values_.method == 0) {
        failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table method unknown ", blockText);
    }
    state_.phenologyActive = 0;
    state_.defaultPhenologyStart = -1;
    readEntryCodeAndName(log, blockText, "landuse table", code, exit_code::kTableEntryError, code, values_.name);
    const std::string place = "[landuse_table] land use " + std::to_string(code) + " (" + values_.name + ")";
    warnUnknownKeys(&log, place, blockText, landuseTableKeys(), {"method"});
    refuseRepeatedKeys(&log, exit_code::kTableEntryError, place, blockText);
    // Starting at the brace keeps the code, the name and the method out of the search for keys.
    const std::size_t brace = blockText.find('{');
    const std::string items = brace == std::string::npos ? std::string() : blockText.substr(brace);
    try {
        setBlockDefaults();
        readBlockItems(log, items);
    } catch (int) {
        // Reached, for example, by an item without its ";", an empty JulDays list or switches
        // without a digit. The thrown code names no key, so the entry shows all items.
        failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table code ", code,
                      ": some values could not be read\n", items);
    }
}

// An absent optional item leaves its field untouched in readNumber() and readWhole(), so these
// values have to be in place before readBlockItems() runs.
void LanduseEntry::setBlockDefaults() {
    values_.StartVegetationPeriodForBalance = 0;
    values_.StopVegetationPeriodForBalance = 0;
    // Not given: the table-wide search in readLanduseTable() takes positive days only, so -1 here
    // and in the next field never counts.
    values_.JDVegetationResetForBalance = -1;
    values_.JDVegetationWriteForBalance = -1;
    // All eight switches on; the mask and the text below describe the same state and have to
    // change together.
    values_.internalParameterMask = 255;
    values_.internalParameterText = "11111111";
    values_.LimitReduWet = 0.0;
    values_.ETPHamonFactor = 1.0;
    values_.IntercepCap = -1.0;
    values_.StressFactorDynPhen = 0.0;
    // Fix points count from 1, so neither value is one of them: -1 means a marker still has to be
    // found, 0 that the method needs none.
    values_.phenologyMarker = usesPhenologyStart() ? -1 : 0;
    values_.SR_cultivation = 3;
    values_.SR_CropDistX = 0.3;
    values_.SR_CropDistY = 0.3;
    values_.SR_K_ST = 10.0;
    values_.SR_C_WR = 1.5;
    values_.nf_freezing = -9999.9;
    values_.nf_thawing = -9999.9;
}

void LanduseEntry::readBlockItems(DiagnosticsStream& log, const std::string& items) {
    readRequiredNumber(log, items, "RootDist", values_.RootDist);
    readRequiredNumber(log, items, "TReduWet", values_.TReduWet);
    std::string switches;
    if (itemText(items, "useInternalParameters", switches)) {
        // The eight switches start at the first digit; missing ones count as "0".
        const std::size_t first = switches.find_first_of("01");
        if (first == std::string::npos) throw exit_code::kTableEntryError;
        values_.internalParameterText = switches.substr(first);
        values_.internalParameterMask = 0;
        // The first digit is the highest bit: "10100000" gives 128 + 32 = 160, and the short text
        // "11" gives 128 + 64 = 192. Digits after the eighth stay in the text but do not reach the
        // mask.
        for (std::size_t i = 0; i < 8 && i < values_.internalParameterText.size(); ++i)
            if (values_.internalParameterText[i] == '1') values_.internalParameterMask |= 128 >> i;
    }
    readNumber(log, items, "LimitReduWet", values_.LimitReduWet);
    readNumber(log, items, "ETPHamonFactor", values_.ETPHamonFactor);
    readRequiredNumber(log, items, "HReduDry", values_.HReduDry);
    readWhole(log, items, "StartVegetationPeriodForBalance", values_.StartVegetationPeriodForBalance);
    readWhole(log, items, "StopVegetationPeriodForBalance", values_.StopVegetationPeriodForBalance);
    readWhole(log, items, "JDVegetationResetForBalance", values_.JDVegetationResetForBalance);
    readWhole(log, items, "JDVegetationWriteForBalance", values_.JDVegetationWriteForBalance);
    readNumber(log, items, "IntercepCap", values_.IntercepCap);
    readNumber(log, items, "StressFactorDynPhen", values_.StressFactorDynPhen);
    // Has to come before the next two calls: the marker search runs over JulDays, and each curve
    // row must have fixPointCount values.
    readJulDays(log, items);
    readPhenologyKeys(log, items);
    readCurves(log, items);
    readSoilTillage(log, items);
    readSoilErosionAndPermafrost(log, items);
}

void LanduseEntry::readJulDays(DiagnosticsStream& log, const std::string& items) {
    std::string text;
    if (!itemText(items, "JulDays", text)) rejectMissing(log, "JulDays", code);
    const std::vector<std::string> days = splitList(text);
    // The item is there but holds no value; readDayList() needs at least one.
    if (days.empty()) throw exit_code::kTableEntryError;
    values_.fixPointCount = static_cast<int>(days.size());
    readDayList(log, "JulDays", code, days, values_.JulDays);
    // Copied after readDayList() has set element 0, so that the corrected days include the day of
    // the year before.
    state_.correctedDays = values_.JulDays;
    // The fix points of this method have to span the whole year. Element 0 then is 366 - 366 = 0,
    // the day right before the first fix point.
    if (values_.method == kDynamicPhenology3) {
        if (values_.JulDays[1] != 1) {
            failWithEntry(&log, exit_code::kTableEntryError, "FATAL: Error in Landuse Table (Code: ", code,
                          "): for Method DynamicPhenology_3 the first sample day (JulDay) must be 1 and not ",
                          values_.JulDays[1]);
        }
        if (values_.JulDays[values_.fixPointCount] != 366) {
            failWithEntry(&log, exit_code::kTableEntryError, "FATAL: Error in Landuse Table (Code: ", code,
                          "): for Method DynamicPhenology_3 the last sample day (JulDay) must be 366 and not ",
                          values_.JulDays[values_.fixPointCount]);
        }
    }
    // readPhenologyKeys() takes a marker that is still negative after its search as missing, so it
    // must be -1 when that search starts.
    if (usesPhenologyStart()) {
        state_.defaultPhenologyStart = -1;
        values_.phenologyMarker = -1;
    }
}

void LanduseEntry::readPhenologyKeys(DiagnosticsStream& log, const std::string& items) {
    // Read in the order listed: the first missing key is the one reported.
    const auto readRequired = [&](std::initializer_list<PhenologyKey> keys) {
        for (const PhenologyKey& k : keys) {
            if (k.number)
                readRequiredNumber(log, items, k.key, *k.number);
            else
                readPhenologyWhole(log, items, k.key, *k.whole);
        }
    };
    const auto readDp1Keys = [&]() {
        readRequired({{"DP1_t1_dorm", values_.DP1_t1_dorm},
                      {"DP1_T_Bf", values_.DP1_T_Bf},
                      {"JDReset_TStart", values_.JDReset_TStart},
                      {"maxStartJDforDP1", values_.maxStartJDforDP1}});
    };
    if (usesPhenologyStart()) {
        readRequiredNumber(log, items, "F*", values_.FStar);
        readDp1Keys();
        // The fix point after the marker counts days from the growing-season start.
        for (int i = 1; i < values_.fixPointCount; ++i) {
            // The first negative day wins, and only its sign matters here. With JulDays 1, -1, 30,
            // 250 the marker becomes 2, and fix point 3 lies 30 days after the growing-season
            // start. The last fix point is left out of the search because no point follows it.
            if (values_.JulDays[i] < 0) {
                values_.phenologyMarker = i;
                break;
            }
        }
        // A land use with a single fix point also ends here, since the search above then has
        // nothing to look at.
        if (values_.phenologyMarker < 0) {
            failWithEntry(&log, exit_code::kTableEntryError, "FATAL: land use ", code, " (", values_.name,
                          ") needs a negative JulDays value among its fix ", "points 1 to ", values_.fixPointCount - 1,
                          " to mark the start of the growing season");
        }
    }
    if (values_.method == kDynamicPhenology2) {
        readRequired({{"DP2_t0_dorm", values_.DP2_t0_dorm},
                      {"DP2_t1_dorm", values_.DP2_t1_dorm},
                      {"DP2_T_Bf", values_.DP2_T_Bf},
                      {"DP2_T_Bc", values_.DP2_T_Bc},
                      {"DP2_Par_a", values_.DP2_Par_a},
                      {"DP2_Par_b", values_.DP2_Par_b}});
        // A missing offset is no error, but unlike the other optional values its default is
        // written to the diagnostics. The defaults are set here and not in setBlockDefaults().
        const auto readOffset = [&](const char* key, double& field, double defaultValue) {
            if (readNumber(log, items, key, field)) return;
            field = defaultValue;
            writeEntry(&log, "INFO: parameter \"", key, "\" not found for land use ", code, "; Using default of ",
                       defaultValue);
        };
        readOffset("DP2_Offset_1", values_.DP2_Offset_1, -3.4);
        readOffset("DP2_Offset_2", values_.DP2_Offset_2, 12.0);
    }
    if (values_.method == kDynamicPhenology4) {
        readRequired({{"DP4_t0_dorm", values_.DP4_t0_dorm},
                      {"DP4_t1_dorm", values_.DP4_t1_dorm},
                      {"DP4_T0", values_.DP4_T0},
                      {"DP4_T1", values_.DP4_T1},
                      {"DP4_Par_a", values_.DP4_Par_a},
                      {"DP4_Par_b", values_.DP4_Par_b},
                      {"DP4_T_xylstop", values_.DP4_T_xylstop},
                      {"DP4_t_xs1", values_.DP4_t_xs1},
                      {"DP4_SPSLF", values_.DP4_SPSLF}});
    }
    // This method uses the DP1 keys too, together with the ForcingThreshold row that readCurves()
    // requires for it.
    if (values_.method == kDynamicPhenology3) readDp1Keys();
}

void LanduseEntry::readCurves(DiagnosticsStream& log, const std::string& items) {
    // JulDays sets the length: a row with more or fewer values than fix points ends the run in
    // readRow().
    const int n = values_.fixPointCount;
    if (values_.method == kDynamicPhenology3)
        readRow(log, items, "ForcingThreshold", values_.ForcingThreshold, n, true, 0.0);
    readRow(log, items, "Albedo", values_.Albedo, n, true, 0.0);
    readRow(log, items, "rsc", values_.rsc, n, true, 0.0);
    readRow(log, items, "LAI", values_.LAI, n, true, 0.0);
    readRow(log, items, "Z0", values_.Z0, n, true, 0.0);
    readRow(log, items, "VCF", values_.VCF, n, true, 0.0);
    readRow(log, items, "RootDepth", values_.RootDepth, n, true, 0.0);
    readRow(log, items, "AltDep", values_.AltDep, n, true, 0.0);
    // The two resistances may be absent; the row then holds the same default at every fix point,
    // 20 here and 200 for the evaporation. The line form differs: there the evaporation resistance
    // is a copy of rsc.
    readRow(log, items, "rs_interception", values_.rs_interception, n, false, 20.0);
    readRow(log, items, "rs_evaporation", values_.rs_evaporation, n, false, 200.0);
}

void LanduseEntry::readSoilTillage(DiagnosticsStream& log, const std::string& items) {
    std::string text;
    std::vector<std::string> days;
    if (itemText(items, "SoilTillage", text)) days = splitList(text);
    values_.soilTillageCount = static_cast<int>(days.size());
    // An absent item and an empty one both mean no tillage days. The list still gets one element,
    // so element 0 exists, and readDayList() is not called with an empty list.
    if (values_.soilTillageCount == 0) {
        values_.SoilTillage.assign(1, -9999);
        return;
    }
    readDayList(log, "SoilTillage", code, days, values_.SoilTillage);
}

void LanduseEntry::readSoilErosionAndPermafrost(DiagnosticsStream& log, const std::string& items) {
    std::string text;
    if (itemText(items, "SR_cultivation", text)) {
        // The words are searched for anywhere in the text. "nonconserving" contains "conserving",
        // so it has to be tested first; the other way round it would give 1 instead of 2. Without
        // the item the 3 of setBlockDefaults() stays.
        if (text.find("other") != std::string::npos) {
            values_.SR_cultivation = 3;
        } else if (text.find("nonconserving") != std::string::npos) {
            values_.SR_cultivation = 2;
        } else if (text.find("conserving") != std::string::npos) {
            values_.SR_cultivation = 1;
        } else {
            failWithEntry(&log, exit_code::kTableEntryError,
                          "FATAL: no valid value for parameter \"SR_cultivation\" for land use ", code);
        }
    }
    readNumber(log, items, "SR_CropDistX", values_.SR_CropDistX);
    readNumber(log, items, "SR_CropDistY", values_.SR_CropDistY);
    readNumber(log, items, "SR_K_ST", values_.SR_K_ST);
    readNumber(log, items, "SR_C_WR", values_.SR_C_WR);
    // Has to be set before the two readRow() calls: an absent row keeps a vector that already has
    // count + 1 = 4 elements, otherwise it would be filled with 0.0. The coefficients are elements
    // 1 to 3.
    const std::vector<double> roughDefaults = {0.0, 0.0198, 0.712, 0.142};
    values_.SR_rough_coeff1 = roughDefaults;
    values_.SR_rough_coeff2 = roughDefaults;
    readRow(log, items, "SR_rough_coeff1", values_.SR_rough_coeff1, 3, false, 0.0);
    readRow(log, items, "SR_rough_coeff2", values_.SR_rough_coeff2, 3, false, 0.0);
    readRow(log, items, "SR_StemDiameter", values_.SR_StemDiameter, values_.fixPointCount, false, 0.01);
    readRow(log, items, "SR_ResidCovrg", values_.SR_ResidCovrg, values_.fixPointCount, false, 0.01);
    readRow(log, items, "n-factor", values_.nFactor, values_.fixPointCount, false, -9999.9);
    readNumber(log, items, "nf_freezing", values_.nf_freezing);
    readNumber(log, items, "nf_thawing", values_.nf_thawing);
}

// Returns false only when the key is absent, and then leaves the field as it was, which is how
// defaults survive. A value that is given but is no number or lies outside its range ends the run,
// so true means read and checked.
bool LanduseEntry::readNumber(DiagnosticsStream& log, const std::string& items, const char* key, double& field) {
    std::string text;
    if (!itemText(items, key, text)) return false;
    if (!parseNumber(text, field)) rejectValue(log, key, code, text, false);
    checkKeyValue(log, key, code, field);
    return true;
}

bool LanduseEntry::readWhole(DiagnosticsStream& log, const std::string& items, const char* key, int& field) {
    std::string text;
    if (!itemText(items, key, text)) return false;
    if (!parseWholeNumber(text, field)) rejectValue(log, key, code, text, true);
    // The range check works on doubles, which hold every int of the usual 32 bits exactly.
    checkKeyValue(log, key, code, field);
    return true;
}

void LanduseEntry::readRequiredNumber(DiagnosticsStream& log, const std::string& items, const char* key,
                                      double& field) {
    if (!readNumber(log, items, key, field)) rejectMissing(log, key, code);
}

void LanduseEntry::readPhenologyWhole(DiagnosticsStream& log, const std::string& items, const char* key, int& field) {
    if (!readWhole(log, items, key, field)) rejectMissing(log, key, code);
    // The days of the year among them are added to and subtracted from fix points.
    const bool dayOfYear = std::string(key).find("JD") != std::string::npos;
    // The key decides, not the type: JDReset_TStart and maxStartJDforDP1 contain "JD" and are held
    // to -366..366. A key such as DP1_t1_dorm does not, and only its declared range limits it.
    if (dayOfYear && !isDayOfYear(field)) rejectDay(log, key, code, field);
}

void LanduseEntry::readRow(DiagnosticsStream& log, const std::string& items, const char* key,
                           std::vector<double>& values, int count, bool required, double defaultValue) {
    std::string text;
    if (!itemText(items, key, text)) {
        if (required) rejectMissing(log, key, code);
        // Rows with their own default set (the roughness coefficients) keep it.
        if (static_cast<int>(values.size()) != count + 1) values.assign(count + 1, defaultValue);
        return;
    }
    // One value per fix point (three roughness coefficients), no more: a
    // decimal comma ("0,02") splits a value in two, and the values beyond the
    // count would be dropped without a word.
    const std::vector<std::string> words = splitList(text);
    if (static_cast<int>(words.size()) != count) {
        // rfind() from position 0 can match only at the start of the key, so this tests for a
        // prefix. It changes the wording of the message, not the check.
        const bool coefficients = std::string(key).rfind("SR_rough_coeff", 0) == 0;
        failWithEntry(
            &log, exit_code::kTableEntryError, "FATAL: parameter \"", key, "\" of land use ", code, " has ",
            static_cast<int>(words.size()), " values for ", count, coefficients ? " coefficients" : " fix points",
            static_cast<int>(words.size()) > count ? " (\",\" separates values: write decimals with a point)" : "");
    }
    // Rebuilds the whole row, so no default set earlier remains beside values that were read.
    values.assign(count + 1, 0.0);
    for (int i = 1; i <= count; ++i) {
        if (!parseNumber(words[i - 1], values[i])) rejectValue(log, key, code, words[i - 1], false);
        checkKeyValue(log, key, code, values[i]);
    }
    // Belongs to element 0 of the day list. With the days 1, 100, 300 and the values 1, 4, 2, a
    // search from element 0 finds the value 2 on day -66, ahead of the value 1 on day 1.
    values[0] = values[count];
}

// ---- Line form ---------------------------------------------------------------------

void LanduseEntry::parseLine(DiagnosticsStream& log, const std::string& line, int modelVariant) {
    readEntryCodeAndName(log, line, "landuse table", code, exit_code::kTableEntryError, code, values_.name);
    values_.method = kLanduseLineForm;
    values_.fixPointCount = 4;
    // Must run before the line is read: the steps below write into existing elements and do not
    // lengthen the vectors.
    setLineFormDefaults();

    std::istringstream words(line);
    std::string skipped;
    // The numbers are taken to start at the third word, so the name has to be a single word.
    words >> skipped >> skipped;  // code and name
    const auto nextNumber = [&](double& value) {
        std::string word;
        return static_cast<bool>(words >> word) && parseNumber(word, value);
    };
    const auto nextWhole = [&](int& value) {
        std::string word;
        return static_cast<bool>(words >> word) && parseWholeNumber(word, value);
    };
    // The order on the line is fixed: albedo, 12 monthly rsc, 4 days, then 4 values each of LAI,
    // Z0, VCF and root depth, 33 numbers in all, or 35 for variant 2. The first missing or
    // unreadable word clears the flag, and no later word is read. Words after the last expected
    // number are ignored.
    bool complete = !values_.name.empty() && nextNumber(values_.Albedo[1]);
    for (int month = 1; complete && month <= 12; ++month) {
        complete = nextNumber(values_.rsc[month]);
        // The line has no evaporation resistance of its own, so the monthly rsc serves for both.
        values_.rs_evaporation[month] = values_.rsc[month];
    }
    for (int i = 1; complete && i <= 4; ++i) complete = nextWhole(values_.JulDays[i]);
    for (std::vector<double>* curve : {&values_.LAI, &values_.Z0, &values_.VCF, &values_.RootDepth})
        for (int i = 1; complete && i <= 4; ++i) complete = nextNumber((*curve)[i]);
    if (complete && modelVariant == 2) complete = nextNumber(values_.RootDist) && nextNumber(values_.HReduDry);
    if (!complete) {
        failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table code ", code,
                      ": some values could not be read\n", line);
    }
    // Checked once the line is known to be complete, so a line that is too short is reported as
    // such and not for its days.
    for (int i = 1; i <= 4; ++i)
        if (!isDayOfYear(values_.JulDays[i])) rejectDay(log, "JulDays", code, values_.JulDays[i]);
    // The curves the parameter grids limit take any number; the albedo does not.
    checkKeyValue(log, "Albedo", code, values_.Albedo[1]);
    if (modelVariant == 2) {
        checkKeyValue(log, "RootDist", code, values_.RootDist);
        checkKeyValue(log, "HReduDry", code, values_.HReduDry);
    }

    // The copy is needed: assign() must not be given a reference to an element of the vector it
    // refills. The one albedo of the line then holds at all fix points.
    const double albedo = values_.Albedo[1];
    values_.Albedo.assign(5, albedo);
    // Months are elements 1 to 12. Element 0 repeats December and element 13 January, so the month
    // before or after any month can be read without a special case.
    for (std::vector<double>* monthly : {&values_.rsc, &values_.rs_evaporation, &values_.rs_interception}) {
        (*monthly)[0] = (*monthly)[12];
        (*monthly)[13] = (*monthly)[1];
    }
    // Same rule as in readDayList(): a last day of 330 gives 330 - 366 = -36. The copy into the
    // corrected days has to follow it.
    values_.JulDays[0] = values_.JulDays[4] - 366;
    state_.correctedDays = values_.JulDays;
    for (std::vector<double>* curve : {&values_.LAI, &values_.Z0, &values_.VCF, &values_.RootDepth})
        (*curve)[0] = (*curve)[4];
    values_.TReduWet = 0.95;
    values_.LimitReduWet = 0.0;
    // Element 0 repeats element 4 as in the other curves. At 1400 m, 1000 m above the 400 m of
    // altitudeShift(), the gradients give 25 days for fix points 1 and 2 and -25 days for 3 and 4.
    values_.AltDep = {-0.025, 0.025, 0.025, -0.025, -0.025};
}

void LanduseEntry::setLineFormDefaults() {
    values_.JulDays.assign(5, 0);
    // Twelve months plus one element at each end, while the vectors by fix point have 4 + 1 = 5
    // elements.
    values_.rsc.assign(14, 0.0);
    values_.rs_evaporation.assign(14, 0.0);
    // The line form gives no interception resistance: the block default holds.
    values_.rs_interception.assign(14, 20.0);
    for (std::vector<double>* curve :
         {&values_.Albedo, &values_.LAI, &values_.Z0, &values_.VCF, &values_.RootDepth, &values_.AltDep})
        curve->assign(5, 0.0);
    // Curves and lists the line form cannot give get their block defaults.
    values_.SR_StemDiameter.assign(5, 0.01);
    values_.SR_ResidCovrg.assign(5, 0.01);
    values_.nFactor.assign(5, -9999.9);
    values_.SR_rough_coeff1 = {0.0, 0.0198, 0.712, 0.142};
    values_.SR_rough_coeff2 = values_.SR_rough_coeff1;
    // The same state that readSoilTillage() leaves when the item is absent.
    values_.SoilTillage.assign(1, -9999);
    values_.soilTillageCount = 0;
}

// Reads from element 1, since element 0 may hold a repeat of the last coefficient. Coefficients
// beyond the end of the vector count as 0.0, so an empty vector gives three zeros.
void LanduseEntry::roughCoefficients(const std::vector<double>& v, double& a, double& b, double& c) {
    a = v.size() > 1 ? v[1] : 0.0;
    b = v.size() > 2 ? v[2] : 0.0;
    c = v.size() > 3 ? v[3] : 0.0;
}

// ---- The table -----------------------------------------------------------------------

namespace {

// The block method named on the entry's first line, or nullptr for a line entry:
// the line must hold the method name, the word "method" and "{".
const char* blockMethod(const std::string& line) {
    if (line.find("method") == std::string::npos || line.find('{') == std::string::npos) return nullptr;
    // None of the names is part of another, so the order of the search does not affect the result.
    for (const char* methodName : kMethodNames)
        if (line.find(methodName) != std::string::npos) return methodName;
    // A line with "method" and "{" but no known name is treated as a line entry as well, and
    // parseLine() expects numbers after the name.
    return nullptr;
}

}  // namespace

// Returns an array of count + 1 entries that the caller owns and gives back to
// deleteLanduseTable(). The land uses are elements 1 to count; element 0 holds their number in its
// code and the table-wide balance days.
LanduseEntry* readLanduseTable(ControlFileCursor& cursor, int modelVariant) {
    DiagnosticsStream& log = *cursor.diagnostics();
    std::istream& in = cursor.stream;
    cursor.findSection("[landuse_table]", true);
    int count = 0;
    std::string line;
    cursor.readValue(in, "%d", &count, "number of land use entries in [landuse_table]", line);
    if (count < 0) {
        failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table: negative number of entries ", count);
    }
    // An entry takes at least one line, so a larger count cannot be met. Testing this before the
    // allocation keeps a mistyped count from requesting a huge array.
    if (const long long lines = linesLeft(in); count > lines) {
        failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table: ", count,
                      " entries announced, but only ", lines, " lines follow in the control file");
    }
    // Adding 1 after the conversion avoids an int overflow at the largest count. The pointer frees
    // the array if an exception leaves the function before release().
    std::unique_ptr<LanduseEntry[]> table(new LanduseEntry[static_cast<std::size_t>(count) + 1]);
    table[0].code = count;
    for (int i = 1; i <= count; ++i) {
        LanduseEntry& entry = table[i];
        // The position serves as the code until the entry's own code has been read.
        entry.code = i;
        if (!readEntryLine(in, line)) {
            failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table: only ", i - 1, " of ", count,
                          " entries found before the end of the file");
        }
        if (const char* methodName = blockMethod(line)) {
            // The first line stays part of the block, because parseBlock() reads the code and the
            // name from it.
            std::string block = line + "\n";
            if (!completeBlock(in, block)) {
                failWithEntry(&log, exit_code::kTableEntryError, "FATAL: landuse table entry ", i,
                              ": the block is not closed by \"}\" before the end ", "of the file\n", block);
            }
            entry.parseBlock(log, block, methodName);
        } else {
            entry.parseLine(log, line, modelVariant);
        }
        // Called only after parsing, when the entry's own code has replaced its position.
        rejectRepeatedCode(log, table.get(), i, "landuse table", "land use", exit_code::kTableEntryError);
    }
    // Table-wide balance days: the first positive value of the entries.
    table[0].setJDVegetationResetForBalance(1);
    table[0].setJDVegetationWriteForBalance(365);
    // Running backwards lets the earliest entry write last. With reset days of -1, 120 and 90 the
    // loop stores 90, then 120, and 120 remains. If no entry has a positive value, 1 and 365 stay.
    for (int i = count; i >= 1; --i) {
        if (table[i].getJDVegetationResetForBalance() > 0)
            table[0].setJDVegetationResetForBalance(table[i].getJDVegetationResetForBalance());
        if (table[i].getJDVegetationWriteForBalance() > 0)
            table[0].setJDVegetationWriteForBalance(table[i].getJDVegetationWriteForBalance());
    }
    return table.release();
}

// Takes the pointer returned by readLanduseTable(), that is element 0, not a later one; null does
// nothing.
void deleteLanduseTable(LanduseEntry* table) { delete[] table; }
