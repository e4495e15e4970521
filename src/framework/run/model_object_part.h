// A model object in its place in the run: owns the object and forwards the
// operations of every place (active flag, end date) to it. The role's own
// operations are forwarded by a class derived from this one.
#ifndef KORVO_FRAMEWORK_MODEL_OBJECT_PART_H
#define KORVO_FRAMEWORK_MODEL_OBJECT_PART_H

#include <memory>
#include <utility>

#include "framework/run/application_parts.h"
#include "framework/run/calendar.h"

struct StatisticFileRecord;
struct TracerSpec;

template <class Role, class Object>
class ModelObjectPart : public Role {
public:
    explicit ModelObjectPart(std::unique_ptr<Object> object) : object_(std::move(object)) {}

    void setActive(int flag) override { object_->setActive(flag); }
    void setEndTime(StepDate date) override { object_->setEndTime(date); }
    // The connect stage: the grids every model object's output reads, then
    // what the part itself reads of the others (connectObject), and which of
    // them it uses in its step.
    void connect(const PartConnections& connections) final {
        object_->services.connectOutputGrids();
        connectObject(connections);
        object_->services.noteGridsUsedInSteps(object_->gridsUsedInSteps());
    }

    Object& object() { return *object_; }

protected:
    // What the part reads of the others, bound in the connect stage.
    virtual void connectObject(const PartConnections& connections) { (void)connections; }

    std::unique_ptr<Object> object_;
};

// A model object that carries tracers (snow, interception, soil): forwards
// the tracer set-up as well.
template <class Role, class Object>
class TracerCarrierPart : public ModelObjectPart<Role, Object> {
public:
    using ModelObjectPart<Role, Object>::ModelObjectPart;

    void initTracers(int count, TracerSpec* tracers, StatisticFileRecord* statisticRecords, int recordCount) override {
        this->object_->initTracers(count, tracers, statisticRecords, recordCount);
    }
    void freeTracers() override { this->object_->freeTracers(); }
};

#endif
