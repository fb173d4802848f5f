#pragma once

#include "FdnReverb.h"
#include "SilenceWatch.h"
#include "StageShape.h"

namespace halcyne
{

/** The reverb of the space stage: the FDN network blended with the dry signal by an
    equal-power law. Mono blocks feed the network the same sample on both inputs and keep
    its left output. */
class ReverbStage
{
public:
    struct Settings
    {
        bool enabled = false;
        FdnReverb::Settings network;
        float mix = 0.4f;   // 0…1
    };

    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;
    void applySettings (const Settings& newSettings) noexcept;
    void process (const AudioBlock& block, const BlockContext& context) noexcept;
    bool isSilent() const noexcept { return silence.holdsNoSound(); }

private:
    Settings settings;
    FdnReverb network;
    SilenceWatch silence;
};

static_assert (isStageShapedV<ReverbStage>);

} // namespace halcyne
