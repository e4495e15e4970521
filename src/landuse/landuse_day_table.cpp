/*
 * Keeps one set of curve values per placement key in a hash table with linear probing. slot()
 * finds the key or claims a free place for it, growing the table first when needed. clear() starts
 * a new day: it drops the keys but keeps the capacity.
 */
#include "landuse/landuse_day_table.h"

#include <algorithm>

namespace {

// No key: every part of a placement key is at most 2^21 - 1 (63 bits).
constexpr unsigned long long kEmpty = ~0ULL;

std::size_t place(unsigned long long key, std::size_t mask) {
    // Fibonacci hashing spreads neighbouring altitude shifts over the table.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

}  // namespace

void LanduseDayTable::clear(const LanduseEntry& entry) {
    gradients_ = entry.placementGradients();
    if (used_ == 0) return;
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    used_ = 0;
}

LanduseDayValues& LanduseDayTable::slot(unsigned long long key) {
    // At least half the places stay free, so the probe below ends. Growing moves the values: a
    // reference from an earlier call may not outlast this one.
    if (2 * (used_ + 1) > keys_.size()) grow();
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = place(key, mask);
    while (keys_[i] != kEmpty && keys_[i] != key) i = (i + 1) & mask;
    if (keys_[i] == kEmpty) {
        keys_[i] = key;
        values_[i] = LanduseDayValues();
        ++used_;
    }
    return values_[i];
}

void LanduseDayTable::grow() {
    // Sizes stay powers of two (64, 128, 256), as the mask requires.
    std::vector<unsigned long long> keys(keys_.empty() ? 64 : 2 * keys_.size(), kEmpty);
    std::vector<LanduseDayValues> values(keys.size());
    const std::size_t mask = keys.size() - 1;
    for (std::size_t j = 0; j < keys_.size(); ++j) {
        if (keys_[j] == kEmpty) continue;
        std::size_t i = place(keys_[j], mask);
        while (keys[i] != kEmpty) i = (i + 1) & mask;
        keys[i] = keys_[j];
        values[i] = values_[j];
    }
    keys_.swap(keys);
    values_.swap(values);
}
