/*
 * Blends a feedback reverb with the dry signal in place, gliding to new settings. applySettings()
 * hands targets to the ramps; process() then moves the room ramps one chunk at a time, plans the
 * network for that chunk and runs it sample by sample. prepare() and reset() set snapRamps, so
 * settings jump until the first process() call clears it.
 */
#include "dsp/reverb/ReverbStage.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/EqualPower.h"

#include <algorithm>
#include <cstring>

namespace halcyne
{

void ReverbStage::prepare (double sampleRate, int)
{
    mix.prepare (sampleRate, mixRampSeconds);

    for (auto* ramp : { &size, &decaySeconds, &damping, &preDelayMs, &modulation })
        ramp->prepare (sampleRate, roomRampSeconds);

    network.prepare (sampleRate);
    network.setSettings (settings.network);
    silence.prepare (network.longestMemorySamples());
    // Must be set before applySettings(): it makes the ramps jump and counts the room as changed
    // even though the settings are compared with themselves.
    snapRamps = true;
    applySettings (settings);
}

void ReverbStage::reset() noexcept
{
    network.reset();
    silence.reset();
    snapRamps = true;
    applySettings (settings);
}

void ReverbStage::applySettings (const Settings& newSettings) noexcept
{
    // Compared before settings is overwritten; afterwards the two would always match.
    const bool roomChanged = snapRamps || std::memcmp (&newSettings.network, &settings.network, sizeof (settings.network)) != 0;
    settings = newSettings;

    const auto& room = settings.network;

    for (auto [ramp, value] : { std::pair { &mix, settings.mix }, std::pair { &size, room.size },
                                std::pair { &decaySeconds, room.decaySeconds }, std::pair { &damping, room.damping },
                                std::pair { &preDelayMs, room.preDelayMs }, std::pair { &modulation, room.modulation } })
    {
        if (snapRamps)
            ramp->snapTo (value);
        else
            ramp->setTarget (value);
    }

    // A room that jumps (fresh from a reset) takes its settings now; a moving one is stepped
    // along by process().
    if (roomChanged && ! roomIsMoving())
        network.setSettings (room);
}

FdnReverb::Settings ReverbStage::currentRoom() const noexcept
{
    // Values are matched by position, so this order has to follow the members of
    // FdnReverb::Settings.
    return { size.getCurrent(), decaySeconds.getCurrent(), damping.getCurrent(), preDelayMs.getCurrent(),
             modulation.getCurrent() };
}

bool ReverbStage::roomIsMoving() const noexcept
{
    return size.isRamping() || decaySeconds.isRamping() || damping.isRamping() || preDelayMs.isRamping()
        || modulation.isRamping();
}

void ReverbStage::process (const AudioBlock& block, const BlockContext&) noexcept
{
    // Cleared even by an empty block, so later changes glide.
    snapRamps = false;

    if (block.isEmpty())
        return;

    auto m = mix.getCurrent();
    auto gains = EqualPower::gainsFor (m);

    auto* L = block.left;
    auto* R = block.right;
    // Has to see the input before the loop overwrites the block with output.
    silence.inputBlock (block);

    for (int n = 0; n < block.numSamples; ++n)
    {
        if (n % maxPlannedSamples == 0)
        {
            // The last chunk takes what is left: with a maxPlannedSamples of 32, 70 samples would
            // run as 32, 32 and 6.
            const auto chunk = std::min (maxPlannedSamples, block.numSamples - n);

            if (roomIsMoving())
            {
                // The ramps jump to the chunk's end, and that value becomes the network's glide
                // target before the chunk is planned.
                for (auto* ramp : { &size, &decaySeconds, &damping, &preDelayMs, &modulation })
                    ramp->skip (chunk);

                network.glideTo (currentRoom());
            }

            network.plan (chunk);
        }

        // The ramp advances every sample, but the gains are recomputed only when the mix has
        // moved.
        if (const auto next = mix.next(); ! exactlyEqual (next, m))
            gains = EqualPower::gainsFor (m = next);

        float outL = 0.0f, outR = 0.0f;

        if (R != nullptr)
        {
            network.process (L[n], R[n], outL, outR);
            L[n] = L[n] * gains.dry + outL * gains.wet;
            R[n] = R[n] * gains.dry + outR * gains.wet;
        }
        else
        {
            network.process (L[n], L[n], outL, outR);
            L[n] = L[n] * gains.dry + outL * gains.wet;
        }

        // The wet signal is noted before its gain, so a tail still counts at a mix of zero.
        silence.noteOutput (outL);
        silence.noteOutput (outR);
    }

    silence.endBlock (block.numSamples);
}

} // namespace halcyne
