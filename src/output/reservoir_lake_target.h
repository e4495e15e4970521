// The lake a reservoir rule of the data assimilation sets: a reservoir of
// the routing seen through the rule's narrow interface.
#ifndef KORVO_OUTPUT_RESERVOIR_LAKE_TARGET_H
#define KORVO_OUTPUT_RESERVOIR_LAKE_TARGET_H

#include "output/reservoir_assimilation_rule.h"
#include "routing/reservoir.h"

class ReservoirLakeTarget final : public LakeLevelTarget {
public:
    explicit ReservoirLakeTarget(Reservoir& reservoir) : reservoir_(reservoir) {}
    bool hasLevelVolumeTable() const override { return reservoir_.isLake(); }
    double levelToVolume(double level) override { return reservoir_.levelToVolume(level); }
    void setLevelAndVolume(double level, double volume) override { reservoir_.setLevelAndVolume(level, volume); }

private:
    Reservoir& reservoir_;
};

#endif
