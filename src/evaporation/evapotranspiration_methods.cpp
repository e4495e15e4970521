// The table of the methods of potential evapotranspiration.
#include "evaporation/evapotranspiration_methods.h"

#include <iterator>

#include "evaporation/evapotranspiration.h"

// A friend of Evapotranspiration: the rows name its kernels.
struct EvapotranspirationMethodTable {
    using E = Evapotranspiration;
    using H = MethodHumidity;
    // number, name, title, radiation, aerodynamic, humidity, temperatureAt14, landuseFactor, splitsDay, perLayer,
    // kernel
    static constexpr EvapotranspirationMethod rows[] = {
        {1, "Penman-Monteith", "(Penman/Monteith)_", true, true, H::ofStep, false, false, true, true,
         &E::penmanMonteithCell},
        {2, "Hamon", "(HAMON)_", false, false, H::none, false, true, false, false, &E::hamonCell},
        {3, "Wendling", "(WENDLING)_", true, false, H::none, false, false, false, false, &E::wendlingCell},
        {4, "Haude", "(HAUDE)_", false, false, H::at14h, true, false, false, false, &E::haudeCell},
    };
};

namespace {

constexpr std::size_t kMethodCount = std::size(EvapotranspirationMethodTable::rows);

// Every row whole: its number its place, a name and a title; the day split
// only where the layers are computed (the cycle shifts the temperatures of
// the layered step). A row without its kernel does not compile (a missing
// initialiser is an error of the build); a null kernel fails the test that
// walks the table (a pointer to a member is no constant for every compiler
// and build).
constexpr bool methodRowsWellFormed(const EvapotranspirationMethod* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const EvapotranspirationMethod& m = rows[i];
        if (m.number != static_cast<int>(i) + 1 || !m.name || !m.title) return false;
        if (m.splitsDay && !m.perLayer) return false;
    }
    return count > 0;
}
static_assert(methodRowsWellFormed(EvapotranspirationMethodTable::rows, kMethodCount),
              "every method's row: its number its place from 1, a name, a title");

}  // namespace

const EvapotranspirationMethod* evapotranspirationMethod(int number) {
    if (number < 1 || number > static_cast<int>(kMethodCount)) return nullptr;
    return &EvapotranspirationMethodTable::rows[number - 1];
}

const EvapotranspirationMethod* evapotranspirationMethodsBegin() {
    return std::begin(EvapotranspirationMethodTable::rows);
}
const EvapotranspirationMethod* evapotranspirationMethodsEnd() { return std::end(EvapotranspirationMethodTable::rows); }

std::vector<int> evapotranspirationMethodNumbers() {
    std::vector<int> numbers;
    for (const EvapotranspirationMethod& m : EvapotranspirationMethodTable::rows) numbers.push_back(m.number);
    return numbers;
}
