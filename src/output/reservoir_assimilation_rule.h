// A "reservoir" rule of the data assimilation: on the dates of its list the
// water level of a lake of the routing is set, and its volume with it
// through the lake's level-volume table.
//   reservoir {
//     lake-ID = 3;
//     AverageWaterTable = 635.2;
//     listfilename = lake3_levels.txt;
//     options = { format = bafu; skiprows = 0; };
//   }
#ifndef KORVO_OUTPUT_RESERVOIR_ASSIMILATION_RULE_H
#define KORVO_OUTPUT_RESERVOIR_ASSIMILATION_RULE_H

#include <string>

#include "output/assimilation_rule.h"

class RuleItems;

// The items of a reservoir rule.
struct ReservoirRuleItems {
    int lakeId = 0;
    double averageWaterTable = 0.0;  // [m a.s.l.]; read, not used
    std::string listFile;
    std::string format;  // contains "bafu" or "korvo"; empty reads as korvo
    int skiprows = 0;    // list lines passed over after each applied record

    bool bafu() const { return format.find("bafu") != std::string::npos; }
};

// Reads the items of a reservoir rule from its text. A format that names
// neither layout ends the run with exit 1220; a missing item or a negative
// skiprows with the code of `items`.
ReservoirRuleItems readReservoirRuleItems(const std::string& text, const RuleItems& items);

// The lake a reservoir rule sets: the routing's reservoir of the rule's lake-ID.
class LakeLevelTarget {
public:
    virtual ~LakeLevelTarget() = default;
    // True when the lake is modelled with a level-volume table.
    virtual bool hasLevelVolumeTable() const = 0;
    virtual double levelToVolume(double level) = 0;  // [m a.s.l.] -> [m3]
    // Sets the lake's volume [m3] (setLakeVolume) and its state volume and level.
    virtual void setLevelAndVolume(double level, double volume) = 0;
};

class ReservoirAssimilationRule : public AssimilationRule {
public:
    // A lake without level-volume table ends the run (exit 1220); a list
    // that cannot be opened with exit 1200.
    ReservoirAssimilationRule(const ReservoirRuleItems& items, LakeLevelTarget& lake, DiagnosticsStream* diagnostics,
                              double nodata, long long startTime);

private:
    void applyRecord(const AssimilationRecord& record) override;
    void afterRecord() override;

    ReservoirRuleItems items_;
    LakeLevelTarget& lake_;
    double nodata_;
};

#endif
