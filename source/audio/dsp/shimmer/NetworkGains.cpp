#include "dsp/shimmer/NetworkGains.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

namespace
{
    /** The octave up is always there: 0.25 at amount 0, 0.55 at full. */
    constexpr float octaveUpBaseGain = 0.25f;
    constexpr float octaveUpPerAmountGain = 0.3f;

    /** The octave down eases in from amount 0.35 to 0.85. */
    constexpr float octaveDownGain = 0.4f;
    constexpr float octaveDownStartAmount = 0.35f;
    constexpr float octaveDownRampPerAmount = 2.0f;

    /** The harmonics follow the character, each weighted, and lift a little with the octave down. */
    constexpr float harmonicGain = 0.6f;
    constexpr std::array<float, GrainVoiceBank::numHarmonics> harmonicWeights { 1.0f, 0.7f, 0.5f, 0.35f };
    constexpr std::array<float, GrainVoiceBank::numHarmonics> harmonicLiftGains { 0.1f, 0.2f, 0.3f, 0.4f };

    /** Cascade stages two and three ease in from their start amounts to full. */
    constexpr float cascade2Gain = 0.18f;
    constexpr float cascade2StartAmount = 0.28f;
    constexpr float cascade2RangeAmount = 0.62f;
    constexpr float cascade3Gain = 0.085f;
    constexpr float cascade3StartAmount = 0.58f;
    constexpr float cascade3RangeAmount = 0.42f;

    /** The spread widens from amount 0.08 to full. */
    constexpr float spreadStartAmount = 0.08f;
    constexpr float spreadRangeAmount = 0.92f;
    constexpr float spreadAngleBase = 0.035f;
    constexpr float spreadAngleRange = 0.155f;
    constexpr float crossBlendBase = 0.08f;
    constexpr float crossBlendRange = 0.14f;

    constexpr float diffuserBaseGain = 0.22f;
    constexpr float diffuserPerAmountGain = 0.46f;

    constexpr float largestLayerEnergy = 0.65f;

    /** Both voices of a pair count. */
    constexpr float voicesPerPair = 2.0f;
} // namespace

NetworkGains NetworkGains::forSettings (float amount, float character) noexcept
{
    const auto A = amount;
    NetworkGains g;
    auto& v = g.voices;

    v.octaveUp = octaveUpPerAmountGain * A + octaveUpBaseGain;
    const auto downRamp = smoothstep (octaveDownRampPerAmount * (A - octaveDownStartAmount));
    v.octaveDown = octaveDownGain * downRamp;

    for (size_t j = 0; j < v.harmonics.size(); ++j)
        v.harmonics[j] = harmonicGain * (harmonicWeights[j] * character) * (1.0f + harmonicLiftGains[j] * downRamp);

    g.cascade2 = cascade2Gain * smoothstep ((A - cascade2StartAmount) / cascade2RangeAmount);
    g.cascade3 = cascade3Gain * smoothstep ((A - cascade3StartAmount) / cascade3RangeAmount);

    const auto W = smoothstep ((A - spreadStartAmount) / spreadRangeAmount);
    g.spread.angle = spreadAngleRange * W + spreadAngleBase;
    g.spread.crossBlend = crossBlendRange * W + crossBlendBase;

    const auto& h = v.harmonics;
    const auto energy = voicesPerPair * v.octaveUp * v.octaveUp + voicesPerPair * v.octaveDown * v.octaveDown
                      + h[0] * h[0] + h[1] * h[1] + h[2] * h[2] + h[3] * h[3]
                      + g.cascade2 * g.cascade2 + g.cascade3 * g.cascade3;
    g.norm = std::sqrt (largestLayerEnergy / std::max (largestLayerEnergy, energy));

    g.diffuser = diffuserBaseGain + diffuserPerAmountGain * A;
    return g;
}

} // namespace halcyne
