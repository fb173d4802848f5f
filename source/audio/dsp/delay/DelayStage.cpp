/*
 * Runs an echo in place on a mono or stereo block: each sample reads the delay, filters and
 * optionally saturates what came out, writes it back together with the input, then mixes dry and
 * wet. Settings reach the audio through ramps that applySettings aims and processSamples steps,
 * while the delay time follows its own exponential glide. prepare has to come first, since it
 * prepares the lines, filters and ramps for the sample rate. A reset raises two flags, so that the
 * next settings and the next block's delay time land at once instead of gliding.
 */
#include "dsp/delay/DelayStage.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/EqualPower.h"
#include "dsp/NoteDivision.h"
#include "dsp/primitives/ExpAndLog.h"
#include "dsp/primitives/FastSine.h"
#include "dsp/primitives/FastTanh.h"

namespace halcyne
{

namespace
{
    // Longer than the furthest modulated read, 7.98 s, which itself lies above the longest plain
    // delay of 7.95 s.
    constexpr float lineCapacitySeconds = 8.0f;


    constexpr double wowHz = 0.6;
    constexpr double flutterHz = 5.5;

    /** Wow and flutter swing the read by these fractions of the delay time, at full amount. */
    constexpr double wowDepthPerDelay = 0.004;
    constexpr double flutterDepthPerDelay = 0.001;

    /** The right side's flutter runs a quarter cycle ahead, which widens the image. */
    constexpr double rightFlutterOffsetCycles = 0.25;

    /** Where the tape modulation may take the read. */
    constexpr double shortestModulatedSeconds = 0.0005;
    constexpr double longestModulatedSeconds = 7.98;

    /** Tape saturation drives the feedback by 1 + driveRange × saturation into a tanh. */
    constexpr float driveRange = 6.0f;

    /** Ping-pong feeds the left line the mono sum at half level. */
    constexpr float pingPongInputGain = 0.5f;
}

void DelayStage::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    lineL.prepare (newSampleRate, lineCapacitySeconds);
    lineR.prepare (newSampleRate, lineCapacitySeconds);

    for (auto* f : { &highCutL, &highCutR })
        f->sampleRate = newSampleRate;

    for (auto* f : { &lowCutL, &lowCutR })
        f->sampleRate = newSampleRate;

    mix.prepare (newSampleRate, mixRampSeconds);
    highCutHz.prepare (newSampleRate, cutoffRampSeconds);
    lowCutHz.prepare (newSampleRate, cutoffRampSeconds);
    feedback.prepare (newSampleRate, feedbackRampSeconds);
    saturation.prepare (newSampleRate, saturationRampSeconds);
    wowFlutter.prepare (newSampleRate, wowFlutterRampSeconds);
    tapeShare.prepare (newSampleRate, switchRampSeconds);
    pingPongShare.prepare (newSampleRate, switchRampSeconds);

    // Takes its length from the line, so the lines have to be prepared before this.
    silence.prepare (lineL.getLength());
    reset();
    // Has to follow reset, which raises snapRamps: the stored settings then land in the ramps and
    // filters at once instead of being glided to.
    applySettings (settings);
}

void DelayStage::reset() noexcept
{
    for (auto* f : { &highCutL, &highCutR })
        f->reset();

    for (auto* f : { &lowCutL, &lowCutR })
        f->reset();

    lineL.clear();
    lineR.clear();
    wowPhase = 0.0;
    flutterPhase = 0.0;
    // The delay time has a flag of its own because its target depends on the beat length, which
    // arrives with process and not with the settings.
    snapDelayTime = true;
    snapRamps = true;
    silence.reset();
}

void DelayStage::applySettings (const Settings& newSettings) noexcept
{
    settings = newSettings;

    // Fresh from a reset, the stage starts at its settings; once running, it glides to them.
    for (auto [ramp, value] : { std::pair { &mix, settings.mix }, std::pair { &feedback, settings.feedback },
                                std::pair { &saturation, settings.saturation },
                                std::pair { &wowFlutter, settings.tapeMode ? settings.wowFlutter : 0.0f },
                                std::pair { &highCutHz, settings.highCutHz }, std::pair { &lowCutHz, settings.lowCutHz },
                                std::pair { &tapeShare, settings.tapeMode ? 1.0f : 0.0f },
                                std::pair { &pingPongShare, settings.pingPong ? 1.0f : 0.0f } })
    {
        if (snapRamps)
            ramp->snapTo (value);
        else
            ramp->setTarget (value);
    }

    // The sample loop sets the cutoffs only while one of their ramps moves. A snapped ramp is
    // already at rest, so without this call the filters would keep their earlier cutoffs.
    if (snapRamps)
        setCutoffs (highCutHz.getCurrent(), lowCutHz.getCurrent());
}

void DelayStage::setCutoffs (float highHz, float lowHz) noexcept
{
    highCutL.setCutoff (highHz);
    highCutR.setCutoff (highHz);
    lowCutL.setCutoff (lowHz);
    lowCutR.setCutoff (lowHz);
}

double DelayStage::targetSeconds (double beatSeconds) const noexcept
{
    const auto t = settings.sync ? NoteDivision::seconds (settings.noteValueIndex, settings.noteModifier, beatSeconds)
                                 : (double) settings.timeMs / 1000.0;
    return juce::jlimit (minTimeSeconds, maxTimeSeconds, t);
}

DelayStage::ReadTimes DelayStage::nextReadTimes (double target, double glide, float wowFlutterAmount) noexcept
{
    // One-pole glide: after one time constant about 63 % of the way is done. A jump from 0.35 s to
    // 0.7 s stands near 0.571 s after 50 ms.
    delaySeconds[0] = delaySeconds[0] * glide + target * (1.0 - glide);
    delaySeconds[1] = delaySeconds[1] * glide + target * (1.0 - glide);

    ReadTimes times { delaySeconds[0], delaySeconds[1] };

    if (wowFlutterAmount > 0.0f)
    {
        const auto twoPi = juce::MathConstants<double>::twoPi;
        const auto d0 = delaySeconds[0];
        const auto d1 = delaySeconds[1];
        const auto W = (double) wowFlutterAmount;
        // The wow is shared by both sides; only the flutter differs between them. At a delay of
        // 0.35 s and full amount the wow swings the read by ±1.4 ms and the flutter by ±0.35 ms.
        const auto wow = wowDepthPerDelay * d0 * (double) sineToFloat (twoPi * wowPhase);
        times.left = d0 + W * (wow + flutterDepthPerDelay * d0 * (double) sineToFloat (twoPi * flutterPhase));
        times.right = d1 + W * (wow + flutterDepthPerDelay * d0 * (double) sineToFloat (twoPi * (flutterPhase + rightFlutterOffsetCycles)));
        // At 7.95 s and full amount the swing could reach 7.95 × 1.005 = 7.98975 s, which is cut
        // to 7.98 s to stay within the line.
        times.left = juce::jlimit (shortestModulatedSeconds, longestModulatedSeconds, times.left);
        times.right = juce::jlimit (shortestModulatedSeconds, longestModulatedSeconds, times.right);
    }

    // Both phases run on even at zero amount, so the modulation fades in wherever its cycles
    // happen to stand.
    wowPhase += wowHz / sampleRate;
    if (wowPhase >= 1.0)
        wowPhase -= 1.0;

    flutterPhase += flutterHz / sampleRate;
    if (flutterPhase >= 1.0)
        flutterPhase -= 1.0;

    return times;
}

// Asked once per block, which is enough because targets change in applySettings and not inside the
// sample loop. The delay time is left out: its glide runs in both versions of the loop.
bool DelayStage::settingsAreMoving() const noexcept
{
    return mix.isRamping() || feedback.isRamping() || saturation.isRamping() || wowFlutter.isRamping()
        || highCutHz.isRamping() || lowCutHz.isRamping() || tapeShare.isRamping() || pingPongShare.isRamping();
}

template <bool moving>
void DelayStage::processSamples (const AudioBlock& block, double targetSeconds, double glide, float maxDistance) noexcept
{
    auto* L = block.left;
    auto* R = block.right;

    // The gains follow their ramps; they are worked out again only when a ramp moves them.
    auto m = mix.getCurrent(), s = saturation.getCurrent();
    auto gains = EqualPower::gainsFor (m);
    auto drive = 1.0f + driveRange * s;
    auto fb = feedback.getCurrent();
    auto wowFlutterAmount = wowFlutter.getCurrent();
    auto tape = tapeShare.getCurrent(), crossed = pingPongShare.getCurrent();

    for (int n = 0; n < block.numSamples; ++n)
    {
        if constexpr (moving)
        {
            if (const auto next = mix.next(); ! exactlyEqual (next, m))
                gains = EqualPower::gainsFor (m = next);

            if (const auto next = saturation.next(); ! exactlyEqual (next, s))
                drive = 1.0f + driveRange * (s = next);

            // The test comes before the step, so the step that ends a ramp still reaches the
            // filters.
            if (highCutHz.isRamping() || lowCutHz.isRamping())
                setCutoffs (highCutHz.next(), lowCutHz.next());

            fb = feedback.next();
            wowFlutterAmount = wowFlutter.next();
            tape = tapeShare.next();
            crossed = pingPongShare.next();
        }

        const auto times = nextReadTimes (targetSeconds, glide, wowFlutterAmount);

        // Read both lines where the (modulated) times say.
        const auto yL = lineL.read (juce::jlimit (0.0f, maxDistance, (float) (sampleRate * times.left)));
        // A mono block neither reads nor writes the right line; the left read stands in for it.
        const auto yR = R != nullptr ? lineR.read (juce::jlimit (0.0f, maxDistance, (float) (sampleRate * times.right)))
                                     : yL;

        // The feedback path: high and low cuts, then the tape's saturation.
        auto fL = lowCutL.process (highCutL.process (yL));
        auto fR = lowCutR.process (highCutR.process (yR));

        if (tape > 0.0f)
        {
            const auto cleanL = fL, cleanR = fR;
            // Dividing by the drive keeps quiet signals at unity gain and caps loud ones at 1 /
            // drive. With saturation 0.35 the drive is 1 + 6 × 0.35 = 3.1 and the ceiling about
            // 0.32.
            fL = correctlyRoundedTanh (drive * fL) / drive;
            fR = correctlyRoundedTanh (drive * fR) / drive;

            if (tape < 1.0f)   // the switch turns over
            {
                fL = cleanL + tape * (fL - cleanL);
                fR = cleanR + tape * (fR - cleanR);
            }
        }

        // Write the input and the fed-back signal; ping-pong crosses the sides.
        const auto xL = L[n];
        const auto xR = R != nullptr ? R[n] : xL;

        // Mid-turn, both routings are worked out and blended by weights that sum to one. At either
        // end a single routing is computed.
        if (crossed > 0.0f && crossed < 1.0f && R != nullptr)   // the switch turns over
        {
            const auto straightL = xL + fb * fL, straightR = xR + fb * fR;
            lineL.write (straightL + crossed * (pingPongInputGain * (xL + xR) + fb * fR - straightL));
            lineR.write (straightR + crossed * (fb * fL - straightR));
        }
        else if (crossed > 0.0f && R != nullptr)
        {
            // Input enters on the left alone and each pass changes sides. Filters and tape aside,
            // an impulse of 1 on both inputs with feedback 0.35 returns as 1 on the left, 0.35 on
            // the right, then 0.1225 on the left.
            lineL.write (pingPongInputGain * (xL + xR) + fb * fR);
            lineR.write (fb * fL);
        }
        else
        {
            lineL.write (xL + fb * fL);
            if (R != nullptr)
                lineR.write (xR + fb * fR);
        }

        // Overwrites the input, so the dry share comes from the copy taken before the lines were
        // written.
        L[n] = xL * gains.dry + yL * gains.wet;
        if (R != nullptr)
            R[n] = xR * gains.dry + yR * gains.wet;

        // The watch is given the raw line reads, so the wet gain has no influence on what it sees.
        silence.noteOutput (yL);
        silence.noteOutput (yR);
    }
}

void DelayStage::process (const AudioBlock& block, const BlockContext& context) noexcept
{
    const auto t = targetSeconds (context.beatSeconds);

    if (snapDelayTime)
    {
        delaySeconds[0] = t;
        delaySeconds[1] = t;
        snapDelayTime = false;
    }

    // Cleared ahead of the empty-block return: even a block without samples ends the snapping, and
    // later settings glide.
    snapRamps = false;

    if (block.isEmpty())
        return;

    // Has to see the block before the sample loop, which replaces the input with the output.
    silence.inputBlock (block);

    // Share of the old delay time kept per sample; at 48 kHz it is exp(−1/2400), about 0.99958.
    const auto glide = exponential (-1.0 / (timeGlideSeconds * sampleRate));
    const auto maxDistance = lineL.maxReadDistance();

    // Settled settings run the plain loop; moving ones step their ramps sample by sample.
    if (settingsAreMoving())
        processSamples<true> (block, t, glide, maxDistance);
    else
        processSamples<false> (block, t, glide, maxDistance);

    silence.endBlock (block.numSamples);
}

} // namespace halcyne
