#pragma once

#include "engine/StageOrder.h"
#include "dsp/delay/DelayStage.h"
#include "dsp/gate/RhythmGate.h"
#include "dsp/space/SpaceStage.h"

namespace halcyne
{

/** Everything the engine needs to know for one block, in the engine's own units. The plug-in
    frame fills it from the parameters once per block (see ParameterTable). */
struct EngineSettings
{
    bool bypass = false;
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float masterMix = 1.0f;      // 0…1, wet share

    RhythmGate::Settings gate;
    DelayStage::Settings delay;
    SpaceStage::Settings space;

    StageOrder order = defaultStageOrder;
};

} // namespace halcyne
