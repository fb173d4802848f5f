#pragma once

#include "dsp/primitives/ExpAndLog.h"
#include "dsp/shimmer/ShimmerMath.h"
#include <algorithm>
#include <cmath>

namespace halcyne
{

/** The input's level as the network hears it: a follower of the amplitude, and a faster one
    read in dB and mapped from −40 dB (0) to 0 dB (1). */
class InputLevel
{
public:
    static constexpr float levelAttackSeconds = 0.02f;
    static constexpr float levelReleaseSeconds = 0.15f;
    static constexpr float dbAttackSeconds = 0.008f;
    static constexpr float dbReleaseSeconds = 0.18f;
    static constexpr float floorDb = -60.0f;
    static constexpr float rangeDb = 40.0f;   // mapped to 0…1, up to 0 dB

    struct Reading
    {
        float amplitude = 0.0f;   // the level follower
        float factor = 0.0f;      // 0…1
    };

    void prepare (double sampleRate) noexcept
    {
        shimmer::setUpFollower (level, sampleRate, levelAttackSeconds, levelReleaseSeconds);
        shimmer::setUpFollower (db, sampleRate, dbAttackSeconds, dbReleaseSeconds);
        reset();
    }

    void reset() noexcept
    {
        level.reset();
        db.reset();
    }

    Reading process (float x) noexcept
    {
        constexpr float dbPerDecade = 20.0f;

        Reading r;
        r.amplitude = level.process (x);
        const auto e = db.process (x);
        const auto dB = e > 0.0f ? std::max (dbPerDecade * log10ToFloat (e), floorDb) : floorDb;
        r.factor = shimmer::clamp01 ((dB + rangeDb) / rangeDb);
        return r;
    }

private:
    EnvelopeFollower level, db;
};

} // namespace halcyne
