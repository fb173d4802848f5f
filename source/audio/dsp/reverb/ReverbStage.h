#pragma once

#include "dsp/reverb/FdnReverb.h"
#include "dsp/SilenceWatch.h"
#include "dsp/StageShape.h"

namespace halcyne
{

/** The reverb of the space stage: the FDN network blended with the dry signal by an
    equal-power law. Mono blocks feed the network the same sample on both inputs and keep
    its left output.

    Changed settings glide: the mix sample by sample, the room's settings a planned chunk at a
    time. */
class ReverbStage
{
public:
    struct Settings
    {
        bool enabled = false;
        FdnReverb::Settings network;
        float mix = 0.4f;   // 0…1
    };

    /** How long a changed mix and a changed room take to reach their new values. */
    static constexpr double mixRampSeconds = 0.02;
    static constexpr double roomRampSeconds = 0.05;

    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;
    void applySettings (const Settings& newSettings) noexcept;
    void process (const AudioBlock& block, const BlockContext& context) noexcept;
    bool isSilent() const noexcept { return silence.holdsNoSound(); }

private:
    /** The room's settings where their ramps stand. */
    FdnReverb::Settings currentRoom() const noexcept;
    bool roomIsMoving() const noexcept;

    Settings settings;
    FdnReverb network;
    SilenceWatch silence;

    LinearRamp mix;
    LinearRamp size, decaySeconds, damping, preDelayMs, modulation;
    bool snapRamps = true;   // settings before the first block apply at once
};

static_assert (isStageShapedV<ReverbStage>);

} // namespace halcyne
