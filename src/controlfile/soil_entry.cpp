#include "controlfile/soil_entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <sstream>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/run/part_services.h"
#include "framework/run/table_code_grid.h"
#include "framework/text/block_items.h"
#include "framework/text/control_file_cursor.h"
#include "framework/text/number_text.h"
#include "framework/text/stream_scan.h"
#include "framework/text/table_definitions.h"

const SoilLayerTable kSoilSuctionSteps = {0.0,  0.0, 0.0005, 0.001, 0.002, 0.005, 0.007, 0.01,  0.02, 0.03, 0.05,
                                          0.07, 0.1, 0.15,   0.2,   0.3,   0.4,   0.6,   0.8,   1.2,  1.6,  2.6,
                                          3.45, 6.9, 20.0,   35.0,  50.0,  75.0,  100.0, 125.0, 150.0};

namespace {

// A key or value of an entry that cannot be read; parseBlock turns it into
// one FATAL entry naming the soil type and the key.
struct EntryReadFailure {
    std::string key;
    std::string problem;
};

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Position of the first (or last) occurrence of key in text that stands as a
// word of its own, so that "ksat" is not found inside "ksat_topmodel"; npos
// when there is none.
std::size_t findKey(const std::string& text, const std::string& key, bool lastOccurrence) {
    std::size_t found = std::string::npos;
    for (std::size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + 1)) {
        const std::size_t after = pos + key.size();
        if ((pos == 0 || !isWordCharacter(text[pos - 1])) && (after >= text.size() || !isWordCharacter(text[after]))) {
            found = pos;
            if (!lastOccurrence) break;
        }
    }
    return found;
}

// The value text of the key at pos: from the first "=" after it to the first
// ";" after it (or the end of the text).
std::string valueTextAt(const std::string& text, const std::string& key, std::size_t pos) {
    const std::size_t equals = text.find('=', pos);
    const std::size_t end = text.find(';', pos);
    if (equals == std::string::npos || (end != std::string::npos && end < equals))
        throw EntryReadFailure{key, "no \"=\" after the key"};
    return text.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
}

// The declared definition of a key; nullptr for the additional parameters
// SU_PAR00..SU_PAR10, which take any number.
const ValueDefinition* keyDefinition(const std::string& key) {
    for (const ValueDefinition& row : soilTableKeys().rows)
        if (key == row.name) return &row;
    return nullptr;
}

// One number of the key: no number, nan, inf or a value outside the key's
// range is a failure that names the value and the accepted range.
double readKeyNumber(const std::string& item, const std::string& key) {
    const ValueDefinition* definition = keyDefinition(key);
    const std::string accepted = definition ? "; accepted: " + acceptedText(*definition) : std::string();
    double value = 0.0;
    if (!parseNumber(item, value)) throw EntryReadFailure{key, "\"" + item + "\" is not a number" + accepted};
    if (definition && !definition->accepted.admits(value)) {
        std::ostringstream problem;
        problem << value << " is outside the accepted range " << acceptedText(*definition);
        throw EntryReadFailure{key, problem.str()};
    }
    return value;
}

std::vector<double> readNumbers(const std::string& valueText, const std::string& key) {
    std::vector<double> numbers;
    for (const std::string& item : splitList(valueText)) numbers.push_back(readKeyNumber(item, key));
    if (numbers.empty()) throw EntryReadFailure{key, "no number after \"=\""};
    return numbers;
}

// A value text must hold `most` numbers at most: a comma splits a number
// written with a decimal comma ("15,9") into two, and a value too many would
// otherwise be dropped without a word.
void requireAtMost(const std::vector<double>& numbers, std::size_t most, const std::string& key, const char* what) {
    if (numbers.size() <= most) return;
    throw EntryReadFailure{key, "holds " + std::to_string(numbers.size()) + " values, it takes " + what +
                                    " (\",\" separates values: write decimals with a point)"};
}

// "SU_PAR00" .. "SU_PAR10".
std::string additionalParameterKey(int k) {
    char key[16];
    std::snprintf(key, sizeof key, "SU_PAR%.02d", k);
    return key;
}

// Reads the number after an optional single key; true when the key is present.
bool readOptionalValue(const std::string& text, const std::string& key, double& value) {
    const std::size_t pos = findKey(text, key, false);
    if (pos == std::string::npos) return false;
    const std::vector<double> numbers = readNumbers(valueTextAt(text, key, pos), key);
    requireAtMost(numbers, 1, key, "one");
    value = numbers.front();
    return true;
}

void reportReadFailure(DiagnosticsStream& diag, int code, const std::string& name, const EntryReadFailure& failure,
                       const std::string& text) {
    // An empty key: the failure concerns the whole line of a one-line entry.
    const std::string key = failure.key.empty() ? std::string() : ", key \"" + failure.key + "\"";
    writeEntry(&diag, "FATAL: Soil table code ", code, ": some values could not be read\n", "soil type ", name, key,
               ": ", failure.problem, "\n", text);
}

// The words of a block beside the declared keys: its method and the
// additional parameters SU_PAR00..SU_PAR10 (declared as one row).
const std::vector<std::string>& blockWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list = {"method"};
        for (int k = 0; k <= 10; ++k) list.push_back(additionalParameterKey(k));
        return list;
    }();
    return words;
}

// Soil-type code from the first word of an entry; not a whole number: FATAL, exit 29.
int readSoilCode(DiagnosticsStream& diag, const std::vector<std::string>& words, const std::string& text) {
    int code = 0;
    if (words.empty()) {
        failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table: line without a soil type code\n", text);
    }
    if (!parseWholeNumber(words[0], code)) {
        failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table: soil type code \"", words[0],
                      "\" is not a whole number\n", text);
    }
    return code;
}

}  // namespace

SoilEntry::SoilEntry() = default;

SoilEntry::SoilEntry(int code) { values_.code = code; }

SoilEntry::SoilEntry(int code, const std::string& name, double FCap, double mSB, double ksatTopmodel, double suction) {
    values_.code = code;
    values_.name = name;
    values_.FCap = FCap;
    values_.mSB = mSB;
    values_.ksat_topmodel = ksatTopmodel;
    values_.suction = suction;
    deriveLayerValues();
}

void SoilEntry::parseLine(DiagnosticsStream& diag, const std::string& line, int /*modelVariant*/) {
    diag_ = &diag;
    const std::vector<std::string> words = splitList(line);
    const int code = readSoilCode(diag, words, line);
    const std::string name = words.size() >= 2 ? words[1] : std::string();
    double numbers[4] = {};
    try {
        if (words.size() < 2) throw EntryReadFailure{"name", "missing"};
        const char* keys[] = {"FCap", "mSB", "ksat_topmodel", "suction"};
        for (std::size_t k = 0; k < 4; ++k) {
            if (words.size() < k + 3) throw EntryReadFailure{keys[k], "missing"};
            numbers[k] = readKeyNumber(words[k + 2], keys[k]);
        }
        // Text after the four values is a comment; a fifth number is not: a
        // decimal comma ("15,9") splits a value in two and shifts the others.
        std::size_t held = 4;
        for (double more = 0.0; held + 2 < words.size() && parseNumber(words[held + 2], more);) ++held;
        if (held > 4)
            throw EntryReadFailure{"", "the line holds " + std::to_string(held) +
                                           " values, a one-line entry takes four (FCap, mSB, ksat_topmodel, "
                                           "suction; \",\" separates values: write decimals with a point)"};
    } catch (const EntryReadFailure& failure) {
        reportReadFailure(diag, code, name, failure, line);
        throw exit_code::kTableEntryError;
    }
    *this = SoilEntry(code, name, numbers[0], numbers[1], numbers[2], numbers[3]);
    diag_ = &diag;
}

void SoilEntry::readLayerCounts(const std::string& blockText) {
    const std::string key = "layers";
    const std::size_t pos = findKey(blockText, key, true);
    if (pos == std::string::npos) throw EntryReadFailure{key, "missing"};
    const std::vector<std::string> items = splitList(valueTextAt(blockText, key, pos));
    if (items.empty()) throw EntryReadFailure{key, "no layer count after \"=\""};
    std::vector<int>& counts = values_.layerCounts;
    counts.assign(items.size() + 1, 0);
    for (std::size_t j = 0; j < items.size(); ++j) {
        int count = 0;
        if (!parseWholeNumber(items[j], count) || count < 1)
            throw EntryReadFailure{key, "\"" + items[j] + "\" is not a whole number of layers of at least 1"};
        counts[j + 1] = count;
        counts[0] += count;
    }
    values_.horizons = static_cast<int>(items.size());
    values_.layers = counts[0];
}

// A per-horizon list into target (elements 0..layers), after readLayerCounts.
void SoilEntry::readValueList(const std::string& blockText, const std::string& key, std::vector<double>& target) {
    const std::size_t pos = findKey(blockText, key, true);
    if (pos == std::string::npos) throw EntryReadFailure{key, "missing"};
    const std::vector<double> numbers = readNumbers(valueTextAt(blockText, key, pos), key);
    requireAtMost(numbers, static_cast<std::size_t>(values_.horizons), key,
                  ("one per horizon, " + std::to_string(values_.horizons) + " at most").c_str());
    target.assign(static_cast<std::size_t>(values_.layers) + 1, 0.0);
    int layer = 0;
    for (int j = 1; j <= values_.horizons; ++j) {
        // Horizons without a number of their own take the last number given.
        const double value = numbers[std::min<std::size_t>(static_cast<std::size_t>(j) - 1, numbers.size() - 1)];
        for (int k = 0; k < values_.layerCounts[j]; ++k) target[++layer] = value;
    }
    target[0] = target[1];
}

// The seven fractions of "GrainSizeDist" (sand, silt, clay, stones1..4) in
// the text after "{"; absent: the defaults stay. Invalid fractions write
// their own FATAL entry, then the entry's read failure (exit 29).
void SoilEntry::readGrainSizeDist(const std::string& blockText) {
    const std::string key = "GrainSizeDist";
    const std::size_t pos = findKey(blockText, key, false);
    if (pos == std::string::npos) return;
    const std::vector<double> numbers = readNumbers(valueTextAt(blockText, key, pos), key);
    if (numbers.size() < 7) throw EntryReadFailure{key, "seven fractions needed (sand, silt, clay, stones1..4)"};
    requireAtMost(numbers, 7, key, "seven (sand, silt, clay, stones1..4)");
    double* grainSizes = values_.grainSizes;
    std::copy(numbers.begin(), numbers.begin() + 7, grainSizes);

    const char* problem = nullptr;
    double sum = 0.0;
    for (int k = 0; k < 7; ++k) sum += grainSizes[k];
    if (!(grainSizes[0] > 0.0))
        problem = "FATAL: Grainsize distribution: fraction of sand must be > 0 \nsoil type: ";
    else if (std::any_of(grainSizes + 1, grainSizes + 7, [](double f) { return f < 0.0; }))
        problem = "FATAL: Grainsize distribution: all grain size fractions must be >= 0 (sand must be >0)\nsoil type: ";
    else if (std::fabs(sum - 1.0) > 1e-4)
        problem =
            "FATAL: Grainsize distribution: sum of all fractions (sand, silt, clay, stones1..4) must be 1.0\n"
            " soil type: ";
    if (!problem) return;
    writeEntry(diag_, problem, values_.code, "\n", blockText);
    throw EntryReadFailure{key, "invalid fractions"};
}

void SoilEntry::parseBlock(DiagnosticsStream& diag, const std::string& text) {
    diag_ = &diag;
    if (text.find("MultipleHorizons") == std::string::npos) {
        failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: soil table definition method unknown ", text);
    }
    const std::vector<std::string> words = splitList(text.substr(0, text.find('{')));
    SoilTypeValues& v = values_;
    v.code = readSoilCode(diag, words, text);
    if (words.size() >= 2) v.name = words[1];
    warnUnknownKeys(&diag, "[soil_table] soil type " + std::to_string(v.code) + " (" + v.name + ")", text,
                    soilTableKeys(), blockWords());
    try {
        if (words.size() < 2) throw EntryReadFailure{"name", "missing"};
        const std::size_t open = text.find('{');
        if (open == std::string::npos) throw EntryReadFailure{"{", "missing"};
        const std::string body = text.substr(open);

        readLayerCounts(body);
        const std::pair<const char*, std::vector<double>*> required[] = {
            {"ksat", &v.ksat},   {"theta_sat", &v.theta_sat}, {"theta_res", &v.theta_res},
            {"alpha", &v.alpha}, {"Par_n", &v.Par_n},         {"thickness", &v.thickness}};
        for (const auto& [key, target] : required) readValueList(body, key, *target);

        v.EvapMaxDepth = v.thickness[1];
        readOptionalValue(body, "EvapMaxDepth", v.EvapMaxDepth);
        if (readOptionalValue(body, "ThicknessScaling", v.ThicknessScaling)) {
            if (v.ThicknessScaling != 1.0)
                writeEntry(&diag, "INFO: Soil layers for soil type ", v.code, " will be scaled by a factor of ",
                           v.ThicknessScaling);
        }

        readGrainSizeDist(body);
        for (int k = 0; k <= 10; ++k) readOptionalValue(body, additionalParameterKey(k), v.SU_PAR[k]);

        // Optional per-horizon lists with their defaults.
        const std::size_t elements = static_cast<std::size_t>(v.layers) + 1;
        const std::pair<const char*, std::pair<std::vector<double>*, double>> optional[] = {
            {"Par_tau", {&v.Par_tau, 0.5}},
            {"k_recession", {&v.k_recession, 1.0}},
            {"DryHeatCapacity", {&v.DryHeatCapacity, -1.0}},
            {"DryDensity", {&v.DryDensity, -1.0}},
            {"DryThermalConduct", {&v.DryThermalConduct, -1.0}}};
        for (const auto& [key, target] : optional) {
            if (findKey(body, key, false) != std::string::npos)
                readValueList(body, key, *target.first);
            else
                target.first->assign(elements, target.second);
        }

        // The macropore rates are given in [mm/h] and kept in [m/s].
        v.PMacroThresh = 1000.0;
        readOptionalValue(body, "PMacroThresh", v.PMacroThresh);
        v.PMacroThresh /= 3600000.0;
        v.MacroCapacity = 0.0;
        readOptionalValue(body, "MacroCapacity", v.MacroCapacity);
        v.MacroCapacity /= 3600000.0;
        v.CapacityRedu = 1.0;
        readOptionalValue(body, "CapacityRedu", v.CapacityRedu);
        v.MacroDepth = 1.0;
        readOptionalValue(body, "MacroDepth", v.MacroDepth);
        if (readOptionalValue(body, "KMinFrozenSoil", v.KMinFrozenSoil))
            logKMinFrozenSoil_ = v.KMinFrozenSoil > 0.0 ? std::log(v.KMinFrozenSoil) : -27.631;

        v.maxratio = 1000.0;
        readOptionalValue(body, "maxratio", v.maxratio);
        v.FCap = 25.0;
        readOptionalValue(body, "FCap", v.FCap);
        v.mSB = 35.0;
        readOptionalValue(body, "mSB", v.mSB);
        v.ksat_topmodel = 1e-5;
        readOptionalValue(body, "ksat_topmodel", v.ksat_topmodel);
        v.suction = 300.0;
        readOptionalValue(body, "suction", v.suction);

        // The declared ranges keep alpha at 0 or above (the retention curve
        // (1 + (alpha psi)^n)^-m has no real value for a negative one; 0 means
        // no retention, Se = 1) and Par_n above 0.
        if (findKey(body, "Par_m", false) != std::string::npos) {
            readValueList(body, "Par_m", v.Par_m);
        } else {
            v.Par_m.assign(elements, 0.0);
            for (std::size_t l = 0; l < elements; ++l) v.Par_m[l] = 1.0 - 1.0 / v.Par_n[l];
        }
        // m = 1 - 1/n is above 0 only for n above 1; the tables need m > 0.
        for (int l = 0; l <= v.layers; ++l)
            if (!(v.Par_m[l] > 0.0)) throw EntryReadFailure{"Par_m", "must be above 0 (Par_n above 1)"};
        v.MaxInterflowDepth = 2.0;
        readOptionalValue(body, "MaxInterflowDepth", v.MaxInterflowDepth);

        deriveLayerValues();
    } catch (const EntryReadFailure& failure) {
        reportReadFailure(diag, v.code, v.name, failure, text);
        throw exit_code::kTableEntryError;
    } catch (const std::bad_alloc&) {
        reportReadFailure(diag, v.code, v.name, EntryReadFailure{"layers", "too many layers"}, text);
        throw exit_code::kTableEntryError;
    }
}

void SoilEntry::deriveLayerValues() {
    SoilTypeValues& v = values_;
    fillablePorosity_ = (v.mSB - v.FCap) * 0.01;
    if (v.layers == 0) return;

    totalDepth_ = 0.0;
    for (int l = 0; l <= v.layers; ++l) {
        v.thickness[l] *= v.ThicknessScaling;
        if (l >= 1) totalDepth_ += v.thickness[l];
    }
    const std::size_t elements = static_cast<std::size_t>(v.layers) + 1;
    tables_.conductivityWaterContents.assign(elements, SoilLayerTable{});
    tables_.relativeConductivity.assign(elements, SoilLayerTable{});
    tables_.retentionWaterContents.assign(elements, SoilLayerTable{});
    tables_.suctionValues.assign(elements, SoilLayerTable{});
    const std::vector<double> curve(kFreezingCurveSteps + 1, 0.0);
    curves_.saturation.assign(elements, curve);
    curves_.derivative.assign(elements, curve);
    curves_.inverse.assign(elements, curve);
    for (int l = 0; l <= v.layers; ++l) buildLayerTables(l);
    applyConductivityRecession();
}

void SoilEntry::buildLayerTables(int layer) {
    const std::size_t l = static_cast<std::size_t>(checkedLayer(layer, "tables of"));
    const double thetaSat = values_.theta_sat[l], thetaRes = values_.theta_res[l];
    const double m = values_.Par_m[l], tau = values_.Par_tau[l];
    SoilLayerTable& theta = tables_.retentionWaterContents[l];
    SoilLayerTable& kr = tables_.relativeConductivity[l];
    tables_.suctionValues[l] = kSoilSuctionSteps;
    theta[0] = thetaSat;
    kr[0] = 1.0;
    for (int i = 1; i < kSoilTableSteps; ++i) {
        const double se = effectiveSaturation(l, kSoilSuctionSteps[i]);
        theta[i] = thetaRes + (thetaSat - thetaRes) * se;
        const double mualem = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m);
        kr[i] = std::pow(se, tau) * mualem * mualem;
    }
    theta[kSoilTableSteps] = thetaRes;
    kr[kSoilTableSteps] = 0.0;
    tables_.conductivityWaterContents[l] = theta;
}

double SoilEntry::effectiveSaturation(std::size_t l, double psi) const {
    return std::pow(1.0 + std::pow(values_.alpha[l] * psi, values_.Par_n[l]), -values_.Par_m[l]);
}

// ksat of every layer whose middle lies no deeper than MaxInterflowDepth is
// reduced by k^d, k the horizon's recession factor and d the depth of the
// layer's middle below the top of its horizon [m].
void SoilEntry::applyConductivityRecession() {
    int l = 0;
    double depth = 0.0;  // middle of layer l below the surface [m]
    for (int j = 1; j <= values_.horizons; ++j) {
        double horizonDepth = 0.0;  // middle of layer l below the top of horizon j [m]
        for (int k = 1; k <= values_.layerCounts[j]; ++k) {
            ++l;
            depth =
                l == 1 ? values_.thickness[1] / 2.0 : depth + (values_.thickness[l - 1] + values_.thickness[l]) / 2.0;
            horizonDepth = k == 1 ? values_.thickness[l] / 2.0
                                  : horizonDepth + (values_.thickness[l - 1] + values_.thickness[l]) / 2.0;
            if (depth > values_.MaxInterflowDepth) return;
            values_.ksat[l] *= std::pow(values_.k_recession[l], horizonDepth);
        }
    }
}

int SoilEntry::checkedLayer(int layer, const char* what) const {
    if (layer >= 0 && layer <= values_.layers &&
        static_cast<std::size_t>(layer) < tables_.retentionWaterContents.size() &&
        static_cast<std::size_t>(layer) < values_.Par_n.size())
        return layer;
    failWithEntry(diag_, exit_code::kTableEntryError, "FATAL: Soil table code ", values_.code, ": ", what, " layer ",
                  layer, " asked for, but the soil type has layers 0 to ", values_.layers);
}

double SoilEntry::getParN(int layer) const { return values_.Par_n[checkedLayer(layer, "Par_n of")]; }
double SoilEntry::getParM(int layer) const { return values_.Par_m[checkedLayer(layer, "Par_m of")]; }
double SoilEntry::getAlpha(int layer) const { return values_.alpha[checkedLayer(layer, "alpha of")]; }

const double* SoilEntry::getKsatArray() const { return values_.ksat.empty() ? nullptr : values_.ksat.data(); }
const double* SoilEntry::getDryDensity() const {
    return values_.DryDensity.empty() ? nullptr : values_.DryDensity.data();
}

double SoilEntry::lookupWaterContent(int layer, double psi) const {
    const SoilLayerTable& theta = tables_.retentionWaterContents[checkedLayer(layer, "water content of")];
    const SoilLayerTable& steps = tables_.suctionValues[static_cast<std::size_t>(layer)];
    if (psi >= steps[kSoilTableSteps]) return theta[kSoilTableSteps];
    if (psi <= steps[1]) return theta[1];
    int low = 1, high = kSoilTableSteps;  // steps[low] <= psi < steps[high]
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (steps[mid] <= psi ? low : high) = mid;
    }
    if (steps[high] - steps[low] < 0.001) return theta[low];
    return theta[low] + (theta[high] - theta[low]) * (psi - steps[low]) / (steps[high] - steps[low]);
}

namespace {

// Interpolates values over a falling table of water contents at theta, which
// lies strictly between table[1] and table[30].
double interpolateFalling(const SoilLayerTable& table, const SoilLayerTable& values, double theta) {
    int low = 1, high = kSoilTableSteps;  // table[low] > theta >= table[high]
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (table[mid] > theta ? low : high) = mid;
    }
    if (table[low] == table[high]) return values[low];
    return values[low] + (values[high] - values[low]) * (theta - table[low]) / (table[high] - table[low]);
}

}  // namespace

double SoilEntry::lookupSuction(int layer, double theta) const {
    const std::size_t l = static_cast<std::size_t>(checkedLayer(layer, "suction of"));
    const SoilLayerTable& table = tables_.retentionWaterContents[l];
    if (theta <= table[kSoilTableSteps]) return tables_.suctionValues[l][kSoilTableSteps];
    if (theta >= table[1]) return 0.0;
    return interpolateFalling(table, tables_.suctionValues[l], theta);
}

double SoilEntry::lookupRelativeConductivity(int layer, double theta1, double theta2) const {
    const std::size_t l = static_cast<std::size_t>(checkedLayer(layer, "relative conductivity of"));
    const SoilLayerTable& table = tables_.conductivityWaterContents[l];
    const double theta = std::min(theta1, theta2);
    if (theta < table[kSoilTableSteps]) return tables_.relativeConductivity[l][kSoilTableSteps];
    if (theta >= table[1]) return 1.0;
    return interpolateFalling(table, tables_.relativeConductivity[l], theta);
}

// ---------------------------------------------------------------------------
// Frozen soil

namespace {

// Value of a freezing curve at a fractional step position, linearly
// interpolated; positions outside the curve (or not a number) take its end
// values, so no index leaves 0..kFreezingCurveSteps.
double interpolateCurve(const std::vector<double>& curve, double position) {
    if (!(position > 0.0)) return curve.front();
    if (position >= kFreezingCurveSteps) return curve.back();
    const int i = static_cast<int>(position);
    return curve[i] + (curve[i + 1] - curve[i]) * (position - i);
}

}  // namespace

void SoilEntry::buildFreezingCurves(int layer, double factor) {
    const std::size_t l = static_cast<std::size_t>(checkedLayer(layer, "freezing curves of"));
    const double n = values_.Par_n[l], m = values_.Par_m[l], a = values_.alpha[l];
    std::vector<double>& saturation = curves_.saturation[l];
    std::vector<double>& derivative = curves_.derivative[l];
    std::vector<double>& inverse = curves_.inverse[l];
    const double step = kFreezingLimit / kFreezingCurveSteps;  // [K]

    double maxDerivative = 0.0, maxTemperature = 0.0;  // Dmax [1/K] and its temperature Tmax [degC]
    for (int i = 0; i <= kFreezingCurveSteps; ++i) {
        const double T = i * step;
        saturation[i] = effectiveSaturation(l, std::fabs(T * factor));
        // dSe/dT; 0 where alpha * T * factor is 0 (at 0 degC), where the
        // power of n - 1 would be undefined for n below 1.
        const double scaled = std::fabs(a * T * factor);
        derivative[i] = scaled > 0.0 ? std::pow(std::pow(scaled, n) + 1.0, -m - 1.0) * std::pow(scaled, n - 1.0) * m *
                                           n * a * factor
                                     : 0.0;
        if (derivative[i] > maxDerivative) {
            maxDerivative = derivative[i];
            maxTemperature = T;
        }
    }

    // The target fractions of Dmax rise with j, so the step where the
    // derivative, coming from the cold end, first reaches the target only
    // moves towards 0 degC; it never passes the step of Dmax.
    int i = kFreezingCurveSteps;
    for (int j = 0; j <= kFreezingCurveSteps; ++j) {
        const double target = static_cast<double>(j) / kFreezingCurveSteps * maxDerivative;
        while (i > 0 && derivative[i] < target) --i;
        double T = i * step;
        if (i < kFreezingCurveSteps && derivative[i] > derivative[i + 1])
            T = (i + 1) * step + (target - derivative[i + 1]) / (derivative[i] - derivative[i + 1]) * -step;
        // Offset below Tmax; between Tmax and 1.3 * Tmax it runs half as
        // steep, so the curve meets 0 at Tmax without a kink in the value. The
        // factors are kept to their last bit so that the curves stay as they
        // have always been.
        if (maxTemperature <= T)
            inverse[j] = 0.0;
        else if (T < 1.2999999999999998 * maxTemperature)
            inverse[j] = T - 1.15 * maxTemperature;
        else
            inverse[j] = T - ((T - maxTemperature) * 0.1499999999999999 / (maxTemperature * 0.2999999999999998) + 1.0) *
                                 maxTemperature;
    }
}

double SoilEntry::lookupFreezingCurve(int layer, double s) const {
    const std::size_t l = static_cast<std::size_t>(checkedLayer(layer, "freezing curve of"));
    return std::fabs(interpolateCurve(curves_.inverse[l], kFreezingCurveSteps * s));
}

void SoilEntry::computeFrozenConductivity(double* conductivity, const double* unfrozen, const double* waterContent,
                                          const double* poreVolume) const {
    for (int l = 1; l <= values_.layers; ++l) {
        if (!unfrozen) {
            conductivity[l] = values_.ksat[l];
            continue;
        }
        const double w = waterContent[l];
        // Filled part of the pores; a pore volume of 0 gives 0.001 for a dry
        // layer (0/0) and 1 for a wet one.
        double filled = w / poreVolume[l];
        if (!(filled > 0.0)) filled = 0.001;
        if (filled > 1.0) filled = 1.0;
        const double s = std::min(1.0, w);
        const double k = lookupRelativeConductivity(l, s, s) * values_.ksat[l];
        const double logK = k > 0.0 ? std::log(k) : std::log(1e-23);
        const double frozen = (1.0 - unfrozen[l]) * filled;
        conductivity[l] = std::exp(logK * (1.0 - frozen) + frozen * logKMinFrozenSoil_);
    }
}

double SoilEntry::freezingCurvePosition(int l, double T, double theta) const {
    // Relative saturation; a layer without pore space above theta_res holds
    // residual water only (0), instead of dividing by 0.
    const double span = values_.theta_sat[l] - values_.theta_res[l];
    const double s = span > 0.0 ? (theta - values_.theta_res[l]) / span : 0.0;
    const double depressed = lookupFreezingCurve(l, s) + T;  // temperature below the freezing point [K]
    return depressed < 0.0 ? kFreezingCurveSteps * depressed / kFreezingLimit : -1.0;
}

void SoilEntry::computeUnfrozenFraction(double* unfrozen, const double* temperature, const double* waterContent) const {
    for (int l = 1; l <= values_.layers; ++l) {
        const double T = temperature[l];
        if (T > 0.0) {
            unfrozen[l] = 1.0;
        } else if (T <= kFreezingLimit) {
            unfrozen[l] = 0.0;
        } else {
            const double position = freezingCurvePosition(l, T, waterContent[l]);
            unfrozen[l] = position < 0.0 ? 1.0 : interpolateCurve(curves_.saturation[l], position);
        }
    }
}

void SoilEntry::computeIceFraction(double* ice, const double* temperature, const double* waterContent) const {
    for (int l = 1; l <= values_.layers; ++l) {
        const double T = temperature[l];
        if (T > 0.0 || T < kFreezingLimit) {
            ice[l] = 0.0;
        } else {
            const double position = freezingCurvePosition(l, T, waterContent[l]);
            ice[l] = position < 0.0 ? 0.0 : interpolateCurve(curves_.derivative[l], position);
        }
    }
}

void SoilEntry::computeFreezingFractions(int firstOut, double* unfrozen, double* ice, const double* temperature,
                                         const double* waterContent) const {
    for (int l = 1; l <= values_.layers; ++l) {
        const int out = firstOut + l - 1;
        const double T = temperature[l];
        unfrozen[out] = 1.0;
        ice[out] = 0.0;
        if (T > 0.0) continue;
        if (T <= kFreezingLimit) {
            unfrozen[out] = 0.0;
            continue;
        }
        const double position = freezingCurvePosition(l, T, waterContent[l]);
        if (position < 0.0) continue;
        unfrozen[out] = interpolateCurve(curves_.saturation[l], position);
        ice[out] = interpolateCurve(curves_.derivative[l], position);
    }
}

void SoilEntry::computeThermalProperty(int offset, const double* temperature, double* result,
                                       const double* waterFraction, const double* addend, const double* content,
                                       double a, double b, double c, double d) const {
    for (int l = 1; l <= values_.layers; ++l) {
        const int i = l + offset;
        const double T = temperature[i];
        // Frozen property d below -20 degC, unfrozen c at or above 0 degC.
        const double f = T < -20.0 ? d : T >= 0.0 ? c : (1.0 - T / -20.0) * c + (T / -20.0) * d;
        const double w = waterFraction[i];
        result[i] =
            ((1.0 - w) * f + w * b) * (a * content[i]) + values_.DryDensity[l] * values_.DryHeatCapacity[l] + addend[i];
    }
}

// ---------------------------------------------------------------------------
// The table as a whole

namespace {

bool isBlockStart(const std::string& line) {
    return line.find("MultipleHorizons") != std::string::npos || line.find("method") != std::string::npos ||
           line.find('{') != std::string::npos;
}

// Field capacity is the water a soil holds against gravity, a part of its
// pores: above the maximum water content the fillable porosity
// (mSB - FCap) would turn negative and the soil would give off water it never
// held (two values swapped, "35 15" for "15 35", are the usual cause).
void requireFieldCapacityWithinPores(DiagnosticsStream& diag, const SoilEntry& entry, const std::string& text) {
    if (entry.getFCap() <= entry.getMSB()) return;
    failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table code ", entry.getCode(), ", soil type ",
                  entry.getName(), ": the field capacity FCap ", entry.getFCap(),
                  " [vol-%] is above the maximum water content mSB ", entry.getMSB(),
                  " [vol-%]; FCap must not exceed mSB (are the two values swapped?)\n", text);
}

}  // namespace

SoilEntry* readSoilTable(ControlFileCursor& cursor, int modelVariant) {
    DiagnosticsStream& diag = *cursor.diagnostics();
    cursor.findSection("[soil_table]", true);
    std::string countText, rest;
    cursor.readValue(cursor.stream, "%s", &countText, "number of soil types in ", rest);
    int count = 0;
    if (!parseWholeNumber(countText, count) || count < 0) {
        failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table: the number of soil types \"", countText,
                      "\" is not a whole number of 0 or more");
    }
    if (const long long lines = linesLeft(cursor.stream); count > lines) {
        failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table: ", count,
                      " soil types announced, but only ", lines, " lines follow in the control file");
    }
    std::unique_ptr<SoilEntry[]> table(new SoilEntry[static_cast<std::size_t>(count) + 1]);
    table[0] = SoilEntry(count);
    for (int i = 1; i <= count; ++i) table[i] = SoilEntry(i);

    for (int i = 1; i <= count; ++i) {
        std::string text;
        if (!readEntryLine(cursor.stream, text)) {
            failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table: the control file ends after ", i - 1,
                          " of ", count, " soil types");
        }
        SoilEntry& entry = table[i];
        if (isBlockStart(text)) {
            // The entry's lines stand one a line, without a line end after the last.
            text += "\n";
            const bool closed = completeBlock(cursor.stream, text);
            text.pop_back();
            if (!closed) {
                const std::vector<std::string> words = splitList(text.substr(0, text.find('{')));
                failWithEntry(&diag, exit_code::kTableEntryError, "FATAL: Soil table entry ", i, " (code ",
                              (words.empty() ? "" : words[0]), ", soil type ", (words.size() < 2 ? "" : words[1]),
                              "): the block is not closed by \"}\" before the end of the control file\n", text);
            }
            entry.parseBlock(diag, text);
        } else {
            entry.parseLine(diag, text, modelVariant);
        }
        requireFieldCapacityWithinPores(diag, entry, text);
        if (i >= 2 && entry.getLayerCount() != table[i - 1].getLayerCount()) {
            failWithEntry(&diag, exit_code::kSoilLayerCounts,
                          "FATAL: the numbers of soil layers has to be equal for all soil types\n(here: soil type ",
                          entry.getCode(), ": ", entry.getLayerCount(), " layers, but soil type ",
                          table[i - 1].getCode(), ": ", table[i - 1].getLayerCount(), " layers)\n\n");
        }
        rejectRepeatedCode(diag, table.get(), i, "Soil table", "soil type", exit_code::kTableEntryError);
    }
    return table.release();
}

void deleteSoilTable(SoilEntry* table) { delete[] table; }

void checkSoilCodes(PartServices& services, int gridIndex, const SoilEntry* table) {
    if (gridIndex == 0) return;
    const CodeCheckTexts texts{"1.: checking soil type codes", "2.:replacing soil type codes ", "soil type",
                               "is not present in the control file \n", exit_code::kSoilTypeCode};
    replaceCodesByPositions(services, gridIndex, tableCodes(table), texts);
}
