// What a real session throws at the plug-in: broken samples from the host, bypass toggled while
// the host compensates the latency, and a transport that starts, loops and relocates.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <cmath>
#include <limits>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

/** A host transport: a tempo, and optionally a playing position that advances with the audio.
    Like a host that compensates latency, it reports where the output is heard: `beat` is the
    position of the block's input, and the report runs one latency behind it. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    bool playing = false;
    double beat = 0.0;
    double sampleRate = 48000.0;
    int latencySamples = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        if (playing)
            info.setPpqPosition (beat - latencySamples * bpm / (60.0 * sampleRate));
        return info;
    }
};

struct Session
{
    Session (const Settings& settings, const char* order = "GDR", double rate = 48000.0, int channels = 2)
        : sampleRate (rate)
    {
        setLayout (processor, channels, channels);
        for (const auto& [id, value] : settings)
            setParam (processor, id, value);
        processor.parameters.state.setProperty (stageOrderProperty, order, nullptr);
        processor.setPlayHead (&playHead);
        prepare (processor, rate, blockSize);
        playHead.sampleRate = rate;
        playHead.latencySamples = processor.getLatencySamples();
    }

    /** Runs the input through in blocks; while playing, the position advances with each block. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, out.getNumSamples() - start);
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            processor.processBlock (block, midi);
            if (playHead.playing)
                playHead.beat += n * playHead.bpm / (60.0 * sampleRate);
        }

        return out;
    }

    static constexpr int blockSize = 480;
    double sampleRate;
    TestPlayHead playHead;
    HalcyneAudioProcessor processor;
};

Settings everythingOn (const char* space)
{
    return { { "gateEnabled", 1 }, { "gateSineShape", 1 }, { "gateAutoPan", 1 },
             { "delayEnabled", 1 }, { "delayTapeMode", 1 }, { "delayPingPong", 1 }, { "delayFeedback", 80 },
             { space, 1 }, { "shimmerAmount", 90 }, { "shimmerCharacter", 50 }, { "shimmerAirAmount", 80 },
             { "reverbDecay", 8 } };
}

void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = from; n < a.getNumSamples(); ++n)
            ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "channel " << c << ", sample " << n;
}
} // namespace

//==============================================================================
TEST (Session, ABrokenSampleIsSilenceInEveryStageAndOrder)
{
    // One NaN and one infinity in the middle of noise: the output is finite and equals the
    // render with zeros in their place, in every stage order.
    const std::vector<std::pair<const char*, Settings>> configurations {
        { "delay", { { "delayEnabled", 1 }, { "delayFeedback", 90 } } },
        { "reverb", { { "reverbEnabled", 1 } } },
        { "shimmer", { { "shimmerEnabled", 1 }, { "shimmerAirAmount", 100 } } },
        { "everything with the reverb", everythingOn ("reverbEnabled") },
        { "everything with the shimmer", everythingOn ("shimmerEnabled") },
    };

    auto clean = makeNoise (2, 24000, 0.5f, 11);
    clean.setSample (0, 5000, 0.0f);
    clean.setSample (1, 9000, 0.0f);
    auto broken = clean;
    broken.setSample (0, 5000, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (1, 9000, std::numeric_limits<float>::infinity());

    for (const auto& [name, settings] : configurations)
    {
        for (const auto* order : { "GDR", "GRD", "DGR", "DRG", "RGD", "RDG" })
        {
            SCOPED_TRACE (testing::Message() << name << ", order " << order);
            Session withBrokenSamples (settings, order), withZeros (settings, order);
            const auto a = withBrokenSamples.run (broken);
            const auto b = withZeros.run (clean);
            ASSERT_TRUE (allFinite (a));
            expectIdentical (a, b);
        }
    }
}

//==============================================================================
TEST (Session, BypassedOutputIsTheInputDelayedByTheLatency)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto settings = everythingOn ("shimmerEnabled");
        settings.push_back ({ "bypass", 1 });
        Session session (settings, "GDR", 48000.0, channels);
        const auto latency = session.processor.getLatencySamples();
        ASSERT_EQ (latency, 1932);

        const auto in = makeNoise (channels, 12000, 0.5f, 4);
        const auto out = session.run (in);

        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < in.getNumSamples(); ++n)
                ASSERT_EQ (out.getSample (c, n), n < latency ? 0.0f : in.getSample (c, n - latency)) << n;
    }
}

TEST (Session, TogglingBypassNeverJumpsInTimeAndFadesOverTenMilliseconds)
{
    // With every stage off the processed signal is the delayed input too, so the output must
    // stay the delayed input through every toggle, fades included.
    Session session ({});
    const auto latency = session.processor.getLatencySamples();
    const auto in = makeSine (2, 48000, 330.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> out (2, 48000);
    juce::MidiBuffer midi;

    for (int start = 0, blockIndex = 0; start < 48000; start += Session::blockSize, ++blockIndex)
    {
        if (blockIndex % 20 == 7)
            setParam (session.processor, "bypass", getParam (session.processor, "bypass") > 0.5f ? 0.0f : 1.0f);

        juce::AudioBuffer<float> block (2, Session::blockSize);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, in, c, start, Session::blockSize);
        session.processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, Session::blockSize);
    }

    for (int n = latency; n < 48000; ++n)
        ASSERT_NEAR (out.getSample (0, n), in.getSample (0, n - latency), 1.0e-6f) << n;

    // With the delay on, the two paths differ, so the fade shows: 480 samples (10 ms) at 48 kHz.
    Session withEchoes ({ { "delayEnabled", 1 }, { "delayMix", 100 }, { "delaySync", 0 }, { "delayTimeMs", 5 } });
    withEchoes.run (makeSine (2, 4800, 330.0, 48000.0, 0.5f));
    setParam (withEchoes.processor, "bypass", 1.0f);
    const auto faded = withEchoes.run (makeSine (2, 4800, 330.0, 48000.0, 0.5f));
    Session bypassed ({ { "bypass", 1 } });
    bypassed.run (makeSine (2, 4800, 330.0, 48000.0, 0.5f));
    const auto reference = bypassed.run (makeSine (2, 4800, 330.0, 48000.0, 0.5f));

    int lastDifference = -1;
    for (int n = 0; n < 4800; ++n)
        if (std::abs (faded.getSample (0, n) - reference.getSample (0, n)) > 1.0e-6f)
            lastDifference = n;

    EXPECT_GE (lastDifference, 400);
    EXPECT_LT (lastDifference, 480);
}

TEST (Session, ReleasingBypassDoesNotReplayAudioFromBeforeIt)
{
    // A click before bypass must not come back after it is released.
    Session session ({ { "masterMix", 0 } });
    auto click = juce::AudioBuffer<float> (2, 4800);
    click.clear();
    click.setSample (0, 100, 1.0f);
    session.run (click);

    setParam (session.processor, "bypass", 1.0f);
    juce::AudioBuffer<float> silence (2, 480);
    silence.clear();
    session.run (silence);   // fades out, then only the first 480 of the 1932 samples pass

    setParam (session.processor, "bypass", 0.0f);
    auto after = juce::AudioBuffer<float> (2, 9600);
    after.clear();
    const auto out = session.run (after);
    EXPECT_EQ (out.getMagnitude (0, 9600), 0.0f);
}

//==============================================================================
namespace
{
Settings syncedGate()
{
    // 1/16 at 120 BPM: 6000 samples per cycle at 48 kHz; the chop and the auto-pan make both
    // the phase and the cycle's parity audible.
    return { { "gateEnabled", 1 }, { "gateSync", 1 }, { "gateDivision", 12 }, { "gateAutoPan", 1 },
             { "gateSmooth", 10 } };
}

juce::AudioBuffer<float> ones (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, samples);
    return b;
}

/** Samples whose difference exceeds 1e-4: the gate's own phase sums may put an edge a sample
    later than the aligned phase does. */
int countDifferences (const juce::AudioBuffer<float>& a, int fromA, const juce::AudioBuffer<float>& b, int fromB, int n)
{
    int count = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            count += std::abs (a.getSample (c, fromA + i) - b.getSample (c, fromB + i)) > 1.0e-4f ? 1 : 0;
    return count;
}
} // namespace

TEST (Session, ARenderPlayingFromBeatZeroIsTheRenderWithoutATransport)
{
    // The gate's phase and side are the same; so is everything else without the auto-pan.
    auto withoutPan = syncedGate();
    withoutPan.push_back ({ "gateAutoPan", 0 });
    Session stopped (withoutPan), playing (withoutPan);
    playing.playHead.playing = true;
    expectIdentical (stopped.run (ones (30000)), playing.run (ones (30000)));

    // With it, a transport puts the pan where it swings when the song has been playing, where a
    // render without one starts it from the centre; two cycles later the two are the same.
    Session stoppedPan (syncedGate()), playingPan (syncedGate());
    playingPan.playHead.playing = true;
    const auto free = stoppedPan.run (ones (30000));
    const auto synced = playingPan.run (ones (30000));
    const auto settled = stoppedPan.processor.getLatencySamples() + 12000;
    EXPECT_EQ (countDifferences (free, settled, synced, settled, 30000 - settled), 0);
    EXPECT_GT (countDifferences (free, 0, synced, 0, settled), 100);
}

TEST (Session, TheSyncedGateFollowsTheBeatGrid)
{
    // From beat 0, 72000 samples are 3 beats; a render starting at beat 1.5 equals the second
    // half of it.
    Session fromZero (syncedGate()), fromMiddle (syncedGate());
    fromZero.playHead.playing = fromMiddle.playHead.playing = true;
    fromMiddle.playHead.beat = 1.5;
    const auto whole = fromZero.run (ones (72000));
    const auto half = fromMiddle.run (ones (36000));
    const auto latency = fromZero.processor.getLatencySamples();
    const auto settled = latency + 12000;   // the auto-pan's glide has settled after two cycles
    EXPECT_LE (countDifferences (whole, 36000 + settled, half, settled, 36000 - settled), 8);

    // However long the instance ran before the transport starts, its pulses land on the beat.
    Session early (syncedGate());
    early.run (ones (17000));                  // stopped: the gate runs free
    early.playHead.playing = true;
    const auto started = early.run (ones (36000));
    Session fresh (syncedGate());
    fresh.playHead.playing = true;
    const auto reference = fresh.run (ones (36000));
    EXPECT_LE (countDifferences (started, settled, reference, settled, 36000 - settled), 8);

    // A loop back to the start is a jump: the gate follows it.
    fresh.playHead.beat = 0.0;
    const auto looped = fresh.run (ones (36000));
    EXPECT_LE (countDifferences (looped, settled, reference, settled, 36000 - settled), 8);
}

TEST (Session, AFreeRunningGateIgnoresTheTransport)
{
    auto settings = syncedGate();
    settings.push_back ({ "gateSync", 0 });
    Session stopped (settings), playing (settings);
    playing.playHead.playing = true;
    playing.playHead.beat = 3.3;
    expectIdentical (stopped.run (ones (30000)), playing.run (ones (30000)));
}

TEST (Session, TheGateLandsOnTheGridWhereverItStandsInTheChain)
{
    // With the delay and the space stage's parts off, the space stage only delays by the
    // latency, so a gate ahead of it or behind it must cut the same pulses into the output.
    auto settings = syncedGate();
    settings.push_back ({ "gateAutoPan", 0 });

    for (const double startBeat : { 0.0, 1.37 })
    {
        SCOPED_TRACE (startBeat);
        Session ahead (settings, "GDR"), behind (settings, "RGD");
        for (auto* s : { &ahead, &behind })
        {
            s->playHead.playing = true;
            s->playHead.beat = startBeat;
        }

        const auto a = ahead.run (ones (36000));
        const auto b = behind.run (ones (36000));
        EXPECT_EQ (countDifferences (a, 0, b, 0, 36000), 0);
    }
}

//==============================================================================
namespace
{
/** A session played from the song's start in a host that compensates the latency: it pre-rolls,
    feeding the song's first samples while it reports positions before the start, and reports
    where each block's output is heard.

    - `exact`: every position to the sample, in beats and samples, playing throughout; the
      pre-roll is exactly the latency (what halcyne-render --start-beat 0 reports).
    - `heldSamples`: as Ardour 7.3 reports to a VST3: the pre-roll starts 868 samples earlier
      than the latency, the musical position is rounded to 1/1920 beat, and the sample position
      stays at 0 until the song's start (no sample before it).
    - `framesOnly`: as Ardour 7.3 tells an LV2: the same pre-roll, frames only (no beats), and
      not playing until the song's start.

    Ardour splits its 1024-sample cycles where the input reaches the song's start and where the
    transport starts. */
class PreRollingHost : public juce::AudioPlayHead
{
public:
    enum class Style { exact, heldSamples, framesOnly };

    PreRollingHost (Style s, double tempo, int latencySamples) : style (s), bpm (tempo), latency (latencySamples) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        const auto beats = (double) heard * bpm / (60.0 * sampleRate);

        switch (style)
        {
            case Style::exact:
                info.setIsPlaying (true);
                info.setPpqPosition (beats);
                info.setTimeInSamples (heard);
                break;
            case Style::heldSamples:
                info.setIsPlaying (true);
                info.setPpqPosition (std::round (beats * ticksPerBeat) / ticksPerBeat);
                info.setTimeInSamples (std::max<juce::int64> (heard, 0));
                break;
            case Style::framesOnly:
                info.setIsPlaying (heard >= 0);
                info.setTimeInSamples (heard);
                break;
        }

        return info;
    }

    /** Plays `song` from its start; returns what is heard from the song's start on. */
    juce::AudioBuffer<float> play (HalcyneAudioProcessor& processor, const juce::AudioBuffer<float>& song)
    {
        const auto preRoll = latency + (style == Style::exact ? 0 : extraPreRollSamples);
        const auto cycleStart = (juce::int64) -preRoll;
        juce::AudioBuffer<float> heardSong (2, song.getNumSamples());
        heardSong.clear();
        juce::MidiBuffer midi;

        for (heard = cycleStart; heard < song.getNumSamples();)
        {
            // To the end of the host's cycle, or to where the input or the transport reaches the start.
            auto end = cycleStart + ((heard - cycleStart) / cycleSamples + 1) * cycleSamples;
            for (const auto split : { (juce::int64) -latency, (juce::int64) 0 })
                if (heard < split && split < end)
                    end = split;

            const auto n = (int) (end - heard);
            juce::AudioBuffer<float> block (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const auto at = heard + latency + i;   // the input runs one latency ahead
                    block.setSample (c, i, at >= 0 && at < song.getNumSamples() ? song.getSample (c, (int) at) : 0.0f);
                }

            processor.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (heard + i >= 0 && heard + i < song.getNumSamples())
                        heardSong.setSample (c, (int) (heard + i), block.getSample (c, i));

            heard = end;
        }

        return heardSong;
    }

    static constexpr int cycleSamples = 1024;
    static constexpr int extraPreRollSamples = 868;
    static constexpr double ticksPerBeat = 1920.0;
    static constexpr double sampleRate = 48000.0;

private:
    Style style;
    double bpm;
    int latency;
    juce::int64 heard = 0;
};

juce::AudioBuffer<float> playFromTheStart (PreRollingHost::Style style, double bpm, const Settings& settings,
                                           const juce::AudioBuffer<float>& song)
{
    HalcyneAudioProcessor processor;
    setLayout (processor, 2, 2);
    for (const auto& [id, value] : settings)
        setParam (processor, id, value);
    prepare (processor, PreRollingHost::sampleRate, PreRollingHost::cycleSamples);

    PreRollingHost host (style, bpm, processor.getLatencySamples());
    processor.setPlayHead (&host);
    auto heard = host.play (processor, song);
    processor.setPlayHead (nullptr);
    return heard;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int n = from; n < to; ++n)
            largest = std::max (largest, std::abs (a.getSample (c, n) - b.getSample (c, n)));
    return largest;
}
} // namespace

TEST (Session, ASessionFromTheSongsStartGatesItsFirstLatencyOnTheGridAsTheRendererDoes)
{
    // What the first latency after the start holds was gated during the pre-roll. The song's
    // start is a cycle's start on a whole sample: a position rounded to a tick or a clock that
    // ran from before the start puts that cycle (and the auto-pan's side) a sample off, at
    // about -50 to -60 dB. After the first latency every host agrees.
    struct Case
    {
        double bpm;
        int division;
        bool autoPan;
    };

    const Case cases[] = { { 97.0, 12, true }, { 97.0, 12, false }, { 97.0, 10, true }, { 120.0, 12, true },
                           { 120.0, 10, true }, { 133.0, 14, true } };
    const auto song = ones (40000);

    for (const auto& c : cases)
    {
        const Settings settings { { "gateEnabled", 1 }, { "gateSync", 1 }, { "gateDivision", (float) c.division },
                                  { "gateAutoPan", c.autoPan ? 1.0f : 0.0f }, { "gateSmooth", 10 } };
        const auto reference = playFromTheStart (PreRollingHost::Style::exact, c.bpm, settings, song);
        const auto latency = 1932;

        for (const auto style : { PreRollingHost::Style::heldSamples, PreRollingHost::Style::framesOnly })
        {
            SCOPED_TRACE (testing::Message() << c.bpm << " BPM, division " << c.division << (c.autoPan ? ", auto-pan" : "")
                                             << (style == PreRollingHost::Style::heldSamples ? ", held samples" : ", frames only"));
            const auto session = playFromTheStart (style, c.bpm, settings, song);
            constexpr float hundredDecibelsDown = 1.0e-5f;
            EXPECT_LE (largestDifference (reference, session, 0, latency), hundredDecibelsDown) << "in the first latency";
            EXPECT_LE (largestDifference (reference, session, latency, song.getNumSamples()), hundredDecibelsDown) << "after it";
        }
    }
}
