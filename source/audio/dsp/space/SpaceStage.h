#pragma once

#include "dsp/AudioBlock.h"
#include "dsp/StageShape.h"
#include "dsp/StageRunner.h"
#include "dsp/primitives/LatencyLine.h"
#include "dsp/primitives/LinearRamp.h"
#include "dsp/reverb/ReverbStage.h"
#include "dsp/shimmer/ShimmerStage.h"
#include "dsp/shimmer/ShimmerSettings.h"

#include <array>
#include <vector>

namespace halcyne
{

/** Settings of the space stage: its reverb, its shimmer and how much of the shimmer it blends in. */
struct SpaceSettings
{
    ReverbStage::Settings reverb;
    ShimmerSettings shimmer;
    float shimmerMix = 0.45f;   // 0…1, the shimmer's equal-power share
};

/** The space stage ("R" in the stage order): the reverb in place, the shimmer in parallel, and
    the latency of the shimmer's grains on everything that passes.

    The shimmer hears the stage's input and leaves its wet signal aside; the reverb runs in
    place with its own equal-power mix; then the stage's signal waits for the shimmer's latency,
    whatever is switched on, and the shimmer is blended in by an equal-power law whose share
    glides. Each part runs through a StageRunner of its own: its switch crossfades, it sleeps
    through silence, and if its output turns non-finite it starts afresh and gives its input
    back (the shimmer: silence). Switching from the reverb to the shimmer turns both over in the
    same samples: one crossfade. */
class SpaceStage
{
public:
    using Settings = SpaceSettings;

    static constexpr double shimmerMixRampSeconds = 0.025;

    /** Allocates the reverb, the shimmer, the latency line and the shimmer's block. */
    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;
    void applySettings (const Settings& newSettings) noexcept;
    void process (const AudioBlock& block, const BlockContext& context) noexcept;

    /** Nothing rings in the reverb or the shimmer, and the latency line has let out all it took. */
    bool isSilent() const noexcept;

    /** The shimmer's latency, which every path through the plug-in waits for (0 until prepared). */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** While the chain is bypassed: the latency line takes the input as if the stage let it
        through, so that releasing bypass plays the present. Nothing else moves. */
    void followWhileBypassed (const AudioBlock& input) noexcept;

private:
    void processPiece (const AudioBlock& block, const BlockContext& context) noexcept;
    void delayByLatency (const AudioBlock& block) noexcept;
    void blendShimmer (const AudioBlock& block) noexcept;
    void blendTurningShimmer (const AudioBlock& block) noexcept;

    Settings settings;
    ReverbStage reverb;
    ShimmerStage shimmer;
    StageRunner reverbRunner { StageRunner::OnSilence::sleep, StageRunner::OnFault::giveInput };
    StageRunner shimmerRunner { StageRunner::OnSilence::sleep, StageRunner::OnFault::giveSilence };
    LinearRamp shimmerMix;
    bool snapRamps = true;   // settings before the first block apply at once

    int latencySamples = 0;
    LatencyLine latencyLine;   // the stage's own signal waits here for the shimmer's latency

    std::array<std::vector<float>, 2> wet;   // the shimmer's block
};

static_assert (isStageShapedV<SpaceStage>);

} // namespace halcyne
