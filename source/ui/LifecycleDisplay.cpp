/*
 * Animates the halcyne figure from the input level and the reverb, shimmer and delay settings. On
 * each due tick advance moves the level and the clock, readInputs gathers the values, and
 * buildFrame turns them into a Frame of finished paths, colours and areas. The new frame is
 * compared with the old one so that only changed areas are repainted, and paint draws from the
 * stored frame without reading parameters. buildFrame and paint share formulas and thresholds,
 * which have to be changed together. The functions in lifecycle depend on their arguments only,
 * apart from TickPacer, which keeps the time of the next tick.
 */
#include "ui/LifecycleDisplay.h"

#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/primitives/Smoothstep.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

//==============================================================================
namespace lifecycle
{
    // Says whether a tick is due at this refresh and, if so, plans the next one. Call it once per
    // refresh: a true result moves the schedule on.
    bool TickPacer::tickDue (double nowMs) noexcept
    {
        // A refresh may arrive a little before its nominal time; a tick that early still counts.
        constexpr double refreshJitterMs = 2.0;

        if (nowMs + refreshJitterMs < nextTickMs)
            return false;

        // The next tick is counted from the planned time, not the actual one, so small delays do
        // not add up: planned for 100 and arriving at 98.5, it is due, and the next is at 100 +
        // tickMs. If nothing is planned yet (negative) or a full tick was missed, the schedule
        // restarts from now, which avoids a burst of ticks to catch up.
        const bool farBehind = nextTickMs < 0.0 || nowMs - nextTickMs >= tickMs;
        nextTickMs = farBehind ? nowMs + tickMs : nextTickMs + tickMs;
        return true;
    }

    // Rounds to the nearest whole number and sends exact halves to the even neighbour: 2.5 gives 2
    // and 3.5 gives 4. Because it starts from floor, negative values work too: -1.5 gives -2.
    int roundHalfEven (float x) noexcept
    {
        const float lower = std::floor (x);
        const float diff = x - lower;
        const int n = (int) lower;

        if (diff > 0.5f) return n + 1;
        if (diff < 0.5f) return n;
        return (n % 2 == 0) ? n : n + 1;
    }

    float levelFollowerStep (float level, float inputLevel) noexcept
    {
        // Limiting the input keeps the level within 0 to 1 as long as it started there, and the
        // alphas and the meter width build on that.
        const float x = juce::jlimit (0.0f, 1.0f, inputLevel);
        // Rises four times as fast as it falls. From 0 with a full input the level goes to 0.3,
        // then 0.51; from 1 in silence it only drops to 0.925. The factors apply per tick, so
        // another tick rate would change the speed.
        const float k = x > level ? 0.3f : 0.075f;
        return level + (x - level) * k;
    }

    int rippleCount (float reverbDecaySeconds) noexcept
    {
        // Gives 2 to 4 ripples. A decay of 7.5 s makes 0.5, which rounds to 0 and leaves 2
        // ripples; 15 s gives 3; from 22.5 s on it is 4, and beyond 30 s nothing more is added.
        const float d = std::min (reverbDecaySeconds / 30.0f, 1.0f);
        return 2 + roundHalfEven (2.0f * d);
    }

    float ripplePhase (float t, float modulation, int i, int count) noexcept
    {
        // Position of a ripple on its way out, from 0 up to but not including 1, then again from
        // 0. The share i / count spaces the ripples evenly. With modulation at 0 a round takes 40
        // s, at 1 it takes 20 s.
        return std::fmod (t * (0.025f * modulation + 0.025f) + (float) i / (float) count, 1.0f);
    }

    float rippleRadius (float phase, float size) noexcept
    {
        // Ripples start at radius 72 and grow to 162 at size 0, or 277 at size 1.
        return phase * (115.0f * size + 90.0f) + 72.0f;
    }

    float rippleTilt (float t, float modulation, int i) noexcept
    {
        // A slow sway of at most 0.025 radians, none without modulation. Adding i shifts each
        // ripple by one radian, so they do not sway together.
        return 0.025f * modulation * std::sin (0.32f * t + (float) i);
    }

    float rippleAlpha (float phase, float level, float damping) noexcept
    {
        // Reaches 0 at phase 1, so a ripple has faded out before it jumps back to the inner
        // radius. The power needs a phase of at most 1, which ripplePhase keeps. At phase 0
        // without level or damping the alpha is 0.024.
        const float a = std::pow (1.0f - phase, 1.6f) * (0.045f * level + 0.024f) * (1.0f - 0.48f * damping);
        return juce::jlimit (0.0f, 1.0f, a);
    }

    // Turns the shimmer amount into the stages of the transformation, each on its own overlapping
    // stretch: the cocoon splits (k) from 0.18 to 0.48, the figure appears (F) from 0.22 to 0.40,
    // the wings open (q) from 0.36 to 1, and the cocoon fades (V) from 0.58 to 0.90. At 0.3, for
    // example, the split and the figure are under way while the wings are still folded and the
    // cocoon is at full strength.
    StageQuantities stageQuantities (float a) noexcept
    {
        auto clamp01 = [] (float x) { return juce::jlimit (0.0f, 1.0f, x); };

        const float p0 = clamp01 ((a - 0.36f) / 0.64f);
        const float p1 = clamp01 ((a - 0.22f) / 0.18f);
        const float p2 = clamp01 ((a - 0.58f) / 0.32f);
        const float p3 = clamp01 ((a - 0.18f) / 0.3f);

        StageQuantities s;
        s.F = smoothstep (p1);
        s.q = smoothstep (p0);
        s.V = 1.0f - smoothstep (p2);
        s.k = smoothstep (p3);
        return s;
    }

    float echoPulse (bool delayEnabled, float t, float delayTimeMs,
                     float delayFeedback, float delayMix) noexcept
    {
        if (! delayEnabled)
            return 0.0f;

        // The floor of 90 ms prevents a division by zero and keeps very short delays from
        // flickering.
        const float T = std::max (delayTimeMs * 0.001f, 0.09f);
        // Jumps to its peak at the start of each delay period and decays: halfway through, about 1
        // % is left. Feedback and mix set the peak, 0.165 with both at 0 and 0.65 with both at 1.
        return (0.45f * delayFeedback + 0.55f)
             * std::exp (-9.0f * std::fmod (t, T) / T)
             * (0.35f * delayMix + 0.3f);
    }

    float sceneScale (float echo, float level) noexcept
    {
        // The scene rests at 84 % of its size and swells slightly with the echo and the level:
        // 0.65 and 1 together give about 0.859.
        return 0.84f * (1.0f + 0.016f * echo + 0.012f * level);
    }

    // Builds one wing in coordinates relative to its root; side is -1 for left and 1 for right and
    // mirrors every x, so one set of points serves both wings.
    WingPaths makeWing (juce::Point<float> origin, float side, float scale, float angle)
    {
        // The root sits 6 pixels out from the figure's centre line, on the wing's own side.
        const juce::Point<float> o (origin.x + 6.0f * side, origin.y);
        auto P = [o, side] (float x, float y) { return juce::Point<float> (o.x + x * side, o.y + y); };

        WingPaths wing;

        const juce::Point<float> outline[] = {
            P (0, 1), P (43, -59), P (98, -124), P (182, -174), P (239, -159), P (206, -85),
            P (143, -40), P (202, -20), P (246, 60), P (164, 141), P (72, 91), P (24, 46)
        };

        wing.outline.startNewSubPath (outline[0]);
        for (size_t n = 1; n < std::size (outline); ++n)
            wing.outline.lineTo (outline[n]);
        wing.outline.closeSubPath();

        // The numbers match the places in the outline array, so the veins end on its corners. A
        // point moved there must be moved here as well.
        const auto V0 = P (0, 1),     V2 = P (98, -124), V3 = P (182, -174), V4 = P (239, -159),
                   V5 = P (206, -85), V6 = P (143, -40), V7 = P (202, -20),  V8 = P (246, 60),
                   V9 = P (164, 141), V10 = P (72, 91),  V11 = P (24, 46);

        // Each list becomes a separate open line in the same path; it needs at least one point, as
        // the first is read without a check.
        auto addVein = [&wing] (std::initializer_list<juce::Point<float>> points)
        {
            auto it = points.begin();
            wing.veins.startNewSubPath (*it);
            for (++it; it != points.end(); ++it)
                wing.veins.lineTo (*it);
        };

        addVein ({ V0, V2, V6, V0, V3, V5, V2 });
        addVein ({ V0, V7, V9, V10, V7, V8, V10 });
        addVein ({ V11, V9 });
        addVein ({ V6, V5 });
        addVein ({ V7, V6 });
        addVein ({ V3, P (130, -81), V6, V10, V6, V9 });
        addVein ({ V4, P (109, -62) });
        addVein ({ V8, P (117, 80), V10 });

        // Narrows the wing in x first and then turns it, both about the root, so the root stays in
        // place while the wing opens. Outline and veins must get the same transform.
        const auto transform = juce::AffineTransform::scale (scale, 1.0f, o.x, o.y)
                                                     .rotated (angle, o.x, o.y);
        wing.outline.applyTransform (transform);
        wing.veins.applyTransform (transform);
        return wing;
    }

    // One half of the cocoon around a local origin, from y = -145 to 154 and about 55 wide.
    // Closing the path draws the straight seam at x = 0 where the halves meet.
    juce::Path makeCocoonHalf (float side)
    {
        juce::Path p;
        p.startNewSubPath (0.0f, -145.0f);
        p.cubicTo (39.0f * side, -134.0f, 56.0f * side, -72.0f, 55.0f * side, 0.0f);
        p.cubicTo (55.0f * side, 88.0f, 27.0f * side, 139.0f, 0.0f, 154.0f);
        p.closeSubPath();
        return p;
    }

    juce::AffineTransform cocoonTransform (float side, float split, float cx, float cy) noexcept
    {
        // Turns the half about its own origin before moving it, so the order matters. At full
        // split the tops end about 33 pixels out and the bottoms under 4, which opens the cocoon
        // from the top.
        return juce::AffineTransform::rotation (0.1f * split * side)
                   .translated (cx + 19.0f * split * side, cy);
    }

    // Builds an eight-sided ring, flattened to 68 % of its height.
    juce::Path makeRipple (float cx, float cy, float radius, float tilt)
    {
        juce::Path p;

        for (int j = 0; j < 8; ++j)
        {
            // Starting at 22.5 degrees puts flat edges, not corners, at the top, bottom and sides.
            const float phi = juce::degreesToRadians (22.5f + 45.0f * (float) j);
            const juce::Point<float> pt (cx + radius * std::cos (phi), cy + 0.68f * radius * std::sin (phi));

            if (j == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }

        p.closeSubPath();
        // The tilt comes after the flattening, so the finished shape turns as a whole.
        p.applyTransform (juce::AffineTransform::rotation (tilt, cx, cy));
        return p;
    }
}

//==============================================================================
namespace
{
    // Alphas are clamped, scaled to a byte and rounded half to even.
    juce::Colour withAlpha (juce::Colour c, float alpha)
    {
        // The clamp keeps the byte from wrapping round. An alpha of 0.5 makes 127.5, which becomes
        // 128, the even neighbour.
        const float a = juce::jlimit (0.0f, 1.0f, alpha);
        return c.withAlpha ((juce::uint8) lifecycle::roundHalfEven (a * 255.0f));
    }

    juce::Colour rgb (juce::uint32 rgbValue)
    {
        return juce::Colour (0xff000000u | rgbValue);
    }
}

namespace
{
    // Extra room around a shape's outline for its stroke and the edge pixels the
    // anti-aliasing touches.
    constexpr float strokeAndEdgeMargin = 3.0f;

    // How far a stroke's mitred corner may reach past its path, in stroke widths.
    constexpr float mitreReach = 4.0f;

    constexpr float rippleStroke = 0.75f;
    constexpr float waveStroke = 0.9f;
    // Works out at 4 x 0.75 + 3 = 6 pixels for the ripples and 6.6 for the wave. A margin too
    // small would leave bits of old strokes behind when only the changed areas are repainted.
    constexpr float rippleMargin = mitreReach * rippleStroke + strokeAndEdgeMargin;
    constexpr float waveMargin = mitreReach * waveStroke + strokeAndEdgeMargin;

    // The input meter's track at the top left.
    const juce::Rectangle<float> meterTrack { 119.0f, 21.0f, 47.0f, 2.0f };

    // Text boxes get extra room: a glyph may reach past the box it is laid out in.
    constexpr float textMargin = 8.0f;

    // Only asks whether a part needs drawing and leaves the clip as it is, so unlike clipToPart it
    // needs no saved state around it.
    bool touches (juce::Graphics& g, juce::Rectangle<float> area, float margin)
    {
        return ! area.isEmpty() && g.clipRegionIntersects (area.expanded (margin).getSmallestIntegerContainer());
    }

    // Narrows the clip to a part's own area before it is drawn. The window's repaint region is
    // a list of rectangles, and every shape filled within a list pays for each gap in it; a
    // part's area is a single rectangle that holds all the part's pixels.
    bool clipToPart (juce::Graphics& g, juce::Rectangle<float> area, float margin)
    {
        return ! area.isEmpty() && g.reduceClipRegion (area.expanded (margin).getSmallestIntegerContainer());
    }

    // Cross lines on a cocoon half: how far each reaches from the seam, and its height. The outer
    // end is shifted by 3 x side, so on a closed cocoon the left and right lines join into one
    // slanted line.
    constexpr float bands[6][2] = { { 34.0f, -100.0f }, { 39.88f, -58.0f }, { 45.76f, -16.0f },
                                    { 44.36f, 26.0f },  { 38.48f, 68.0f },  { 32.6f, 110.0f } };
    constexpr float cocoonSides[2] = { -1.0f, 1.0f };
}

LifecycleDisplay::LifecycleDisplay (HalcyneAudioProcessor& p)
    : processor (p),
      // Ticks ride on the window's refresh rather than a timer: the refresh wakes the message
      // thread anyway, and a second wake-up source at another rate costs more than the frame.
      refresh (this, [this]
      {
          if (pacer.tickDue (juce::Time::getMillisecondCounterHiRes()))
              tick();
      })
{
    // Gives paint a valid frame from the start. It is built for a size of zero; resized replaces
    // it once the component has bounds.
    inputs = readInputs();
    frame = buildFrame (inputs, 0.0f, 0.0f);

    // Clicks pass through to whatever lies behind the display.
    setInterceptsMouseClicks (false, false);
    setTitle ("Audio-reactive halcyne display");
}

LifecycleDisplay::~LifecycleDisplay() = default;

LifecycleDisplay::Inputs LifecycleDisplay::readInputs() const noexcept
{
    // The same snapshot of the parameters that the engine takes each block, in its units.
    const auto settings = processor.readSettings();
    const auto& reverb = settings.space.reverb;
    const auto& shimmer = settings.space.shimmer;

    Inputs in;
    // Level and time are copied along with the settings, so buildFrame gets all that changes over
    // time from one place.
    in.level = level;
    in.time = time;
    in.reverbEnabled = reverb.enabled;
    in.reverbSize = reverb.network.size;
    in.reverbModulation = reverb.network.modulation;
    in.reverbDamping = reverb.network.damping;
    in.reverbDecay = reverb.network.decaySeconds;
    // A shimmer that is off counts as amount 0, which shows the closed cocoon.
    in.shimmerAmount = shimmer.enabled ? shimmer.amount : 0.0f;
    in.delayEnabled = settings.delay.enabled;
    // The echoes come at the synced time when Sync is on; before audio has played, the knob's.
    const auto heardTimeMs = processor.getHeardDelayTimeMs();
    in.delayTimeMs = heardTimeMs >= 0.0f ? heardTimeMs : settings.delay.timeMs;
    in.delayFeedback = settings.delay.feedback;
    in.delayMix = settings.delay.mix;
    return in;
}

// Computes everything paint needs for one moment, using only its arguments, so advance can build a
// new frame while the old one is still there to compare with.
LifecycleDisplay::Frame LifecycleDisplay::buildFrame (const Inputs& in, float w, float h)
{
    using namespace lifecycle;

    const float cx = w / 2.0f;
    // The scene's centre lies 14 pixels below the middle. paint works out the same point again,
    // and the two must agree or the scaling would shift the scene.
    const float cy = h / 2.0f + 14.0f;
    const float L = in.level;
    const float t = in.time;

    Frame f;

    // Reverb ripples, outermost first
    if (in.reverbEnabled)
    {
        const float size = in.reverbSize;
        const float mod = in.reverbModulation;
        const float damp = in.reverbDamping;
        // The division in ripplePhase relies on this being at least 2.
        const int K = rippleCount (in.reverbDecay);

        for (int i = K - 1; i >= 0; --i)
        {
            const float p = ripplePhase (t, mod, i, K);
            Frame::Ripple ripple { makeRipple (cx, cy, rippleRadius (p, size), rippleTilt (t, mod, i)),
                                   withAlpha (rgb (0x8a8fb4), rippleAlpha (p, L, damp)) };
            // The area already includes the stroke's margin; advance uses it to repaint where
            // ripples were and are.
            f.ripplesArea = f.ripplesArea.getUnion (ripple.outline.getBounds().expanded (rippleMargin));
            f.ripples.push_back (std::move (ripple));
        }
    }

    // Signal wave
    {
        // The limits at 0 keep a very small component, or the constructor's size of zero, from
        // turning the wave inside out.
        const float W = std::max (w - 30.0f, 0.0f);
        const float H = std::max (h - 160.0f, 0.0f);
        const float yb = 0.5f * H + 80.0f;
        // The height follows the level from 4 to 22; the last factor below is at most 0.52, so the
        // wave strays at most about 11.4 pixels from its baseline.
        const float A = 18.0f * L + 4.0f;

        f.wave.startNewSubPath (15.0f, yb);

        for (int i = 1; i <= 92; ++i)
        {
            const float u = (float) i / 92.0f;
            const float fi = (float) i;
            // The sine over u is 0 at both ends, which ties the wave to its baseline there. The
            // two faster sines run at different speeds, so the shape keeps changing instead of
            // just sliding along.
            f.wave.lineTo (15.0f + u * W,
                           yb + std::sin (juce::MathConstants<float>::pi * u) * std::sin (0.46f * fi + 5.2f * t)
                                  * A * (0.2f * std::sin (0.13f * fi + t) + 0.32f));
        }

        f.waveStart = 15.0f;
        f.waveEnd = 15.0f + W;
        f.waveBaseline = yb;
        f.waveAlpha = 0.16f * L + 0.08f;
        f.waveArea = f.wave.getBounds().expanded (waveMargin);
    }

    // The scene: echo ellipse, winged figure and cocoon, drawn scaled about the centre
    f.stage = stageQuantities (in.shimmerAmount);
    f.echo = echoPulse (in.delayEnabled, t, in.delayTimeMs, in.delayFeedback, in.delayMix);
    f.scale = sceneScale (f.echo, L);

    const float F = f.stage.F, q = f.stage.q, V = f.stage.V, k = f.stage.k;
    juce::Rectangle<float> scene;

    // paint tests the same limit and computes the same ellipse. If they differed, the ellipse
    // could reach outside the scene's area and be cut off.
    if (f.echo > 0.01f)
    {
        const float ew = 260.0f * (1.0f + 0.1f * f.echo);
        const float eh = 330.0f * (1.0f + 0.1f * f.echo);
        scene = scene.getUnion ({ cx - ew / 2.0f, cy - eh / 2.0f, ew, eh });
    }

    if (F > 0.0f)
    {
        const float bx = cx;
        // The figure rises 17 pixels while it appears, and its wings start at 8 % of their width,
        // turned by 32 degrees, and open as q goes to 1.
        const float by = cy + 17.0f * (1.0f - F);
        const float psi = juce::degreesToRadians ((1.0f - q) * 32.0f);
        const float wingScale = 0.92f * q + 0.08f;

        f.figureBase = { bx, by };
        // The angles have opposite signs so that the wings mirror each other.
        f.leftWing = makeWing ({ bx, by }, -1.0f, wingScale, psi);
        f.rightWing = makeWing ({ bx, by }, 1.0f, wingScale, -psi);

        f.body.startNewSubPath (bx, by - 45.0f);
        f.body.lineTo (bx - 20.0f, by - 21.0f);
        f.body.lineTo (bx - 13.0f, by + 169.0f);
        f.body.lineTo (bx, by + 199.0f);
        f.body.lineTo (bx + 13.0f, by + 169.0f);
        f.body.lineTo (bx + 20.0f, by - 21.0f);
        f.body.closeSubPath();

        f.collar.startNewSubPath (bx - 13.0f, by - 22.0f);
        f.collar.lineTo (bx - 6.0f, by - 28.0f);
        f.collar.lineTo (bx, by - 22.0f);
        f.collar.lineTo (bx + 6.0f, by - 28.0f);
        f.collar.lineTo (bx + 13.0f, by - 22.0f);

        for (const auto* wing : { &f.leftWing, &f.rightWing })
            scene = scene.getUnion (wing->outline.getBounds()).getUnion (wing->veins.getBounds());

        // The head is not stored as a path, so its circle is added by hand; paint repeats the same
        // numbers.
        scene = scene.getUnion (f.body.getBounds())
                     .getUnion (f.collar.getBounds())
                     .getUnion ({ bx - 9.5f, by - 65.0f - 9.5f, 19.0f, 19.0f });
    }

    // The halves stay empty when the cocoon has faded; paint checks the same limit before it uses
    // them.
    if (V > 0.01f)
    {
        for (int side = 0; side < 2; ++side)
        {
            const float sigma = cocoonSides[side];
            f.cocoonTransforms[side] = cocoonTransform (sigma, k, cx, cy);
            f.cocoonHalves[side] = makeCocoonHalf (sigma);
            f.cocoonHalves[side].applyTransform (f.cocoonTransforms[side]);
            scene = scene.getUnion (f.cocoonHalves[side].getBounds());

            for (const auto& band : bands)
            {
                const auto from = juce::Point<float> (0.0f, band[1]).transformedBy (f.cocoonTransforms[side]);
                const auto to = juce::Point<float> (band[0] * sigma, band[1] + 3.0f * sigma).transformedBy (f.cocoonTransforms[side]);
                scene = scene.getUnion (juce::Rectangle<float> (from, to));
            }
        }
    }

    // The margin is added before the scaling, as paint does for each shape, so this area holds
    // them all. It uses 4 x 1.15 + 3 = 7.6 pixels.
    if (! scene.isEmpty())
        f.sceneArea = scene.expanded (mitreReach * 1.15f + strokeAndEdgeMargin)   // the widest stroke in the scene
                           .transformedBy (juce::AffineTransform::scale (f.scale, f.scale, cx, cy));

    f.meterWidth = std::max (47.0f * L, 0.0f);
    return f;
}

// Tells whether two frames show the same scene, so that its large area can be left alone. The size
// is not compared, because resized rebuilds the frame and repaints everything.
bool LifecycleDisplay::sceneMatches (const Frame& a, const Frame& b) noexcept
{
    // Echoes up to 0.01 draw no ellipse and count as equal. Their effect on the scale is caught by
    // comparing the scale itself.
    const bool echoMatches = exactlyEqual (a.echo, b.echo) || (a.echo <= 0.01f && b.echo <= 0.01f);

    return echoMatches && exactlyEqual (a.scale, b.scale) && exactlyEqual (a.stage.F, b.stage.F)
        && exactlyEqual (a.stage.q, b.stage.q) && exactlyEqual (a.stage.V, b.stage.V) && exactlyEqual (a.stage.k, b.stage.k);
}

// Moves the animation on by one tick and returns the areas to repaint, without repainting anything
// itself.
juce::RectangleList<int> LifecycleDisplay::advance()
{
    // Level and time have to move before readInputs, which copies them into the new inputs.
    level = lifecycle::levelFollowerStep (level, processor.getInputMeter().read());
    time += lifecycle::tickSeconds;

    const auto next = readInputs();
    auto nextFrame = buildFrame (next, (float) getWidth(), (float) getHeight());

    juce::RectangleList<int> changed;
    const auto include = [&changed] (juce::Rectangle<float> before, juce::Rectangle<float> after)
    {
        // Covers the old place as well as the new one, so what was drawn before is erased. If the
        // ripples are switched off, their old area is still repainted once.
        const auto area = before.getUnion (after);
        if (! area.isEmpty())
            changed.add (area.expanded (strokeAndEdgeMargin).getSmallestIntegerContainer());
    };

    // The ripples and the wave follow the clock, so they move on every tick.
    include (frame.ripplesArea, nextFrame.ripplesArea);
    include (frame.waveArea, nextFrame.waveArea);

    if (! sceneMatches (frame, nextFrame))
        include (frame.sceneArea, nextFrame.sceneArea);

    // The whole track is repainted, whether the bar grew or shrank.
    if (! exactlyEqual (frame.meterWidth, nextFrame.meterWidth))
        include (meterTrack, meterTrack);

    inputs = next;
    // Replaced last, since the comparisons above still need the old frame.
    frame = std::move (nextFrame);
    return changed;
}

void LifecycleDisplay::tick()
{
    // By now the new frame is stored, so both the repaints and the onFrame callback meet the
    // current state.
    for (const auto& area : advance())
        repaint (area);

    if (onFrame != nullptr)
        onFrame();
}

void LifecycleDisplay::resized()
{
    // Uses the last inputs again, so resizing does not move the animation forward.
    frame = buildFrame (inputs, (float) getWidth(), (float) getHeight());
    repaint();
}

// Draws from back to front: ripples, wave, scene, then texts and meter. Each part is skipped when
// the region to repaint does not reach it.
void LifecycleDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float cx = w / 2.0f;
    const float cy = (float) getHeight() / 2.0f + 14.0f;

    const auto cyan = HalcyneLookAndFeel::cyan;
    const auto violet = HalcyneLookAndFeel::violet;
    const auto cyanHot = HalcyneLookAndFeel::cyanHot;
    const auto violetHot = HalcyneLookAndFeel::violetHot;
    const auto textPrimary = HalcyneLookAndFeel::textPrimary;
    const auto textDim = HalcyneLookAndFeel::textDim;

    // 1. Reverb ripples
    for (const auto& ripple : frame.ripples)
    {
        juce::Graphics::ScopedSaveState part (g);
        if (! clipToPart (g, ripple.outline.getBounds(), rippleMargin))
            continue;

        g.setColour (ripple.colour);
        g.strokePath (ripple.outline, juce::PathStrokeType (rippleStroke));
    }

    // 2. Signal wave
    if (juce::Graphics::ScopedSaveState part (g); clipToPart (g, frame.waveArea, 0.0f))
    {
        const float yb = frame.waveBaseline;
        const float a = frame.waveAlpha;
        // Transparent at both ends and strongest between 28 % and 70 %, so the wave fades in and
        // out at the sides.
        juce::ColourGradient gradient (withAlpha (cyan, 0.0f), frame.waveStart, yb,
                                       withAlpha (violet, 0.0f), frame.waveEnd, yb, false);
        gradient.addColour (0.28, withAlpha (cyan, a));
        gradient.addColour (0.7, withAlpha (violet, a));
        g.setGradientFill (gradient);
        g.strokePath (frame.wave, juce::PathStrokeType (waveStroke));
    }

    // 3. The scaled scene
    const float F = frame.stage.F, q = frame.stage.q, V = frame.stage.V;
    const float e = frame.echo;

    if (juce::Graphics::ScopedSaveState part (g); clipToPart (g, frame.sceneArea, 0.0f))
    {
        const auto sceneTransform = juce::AffineTransform::scale (frame.scale, frame.scale, cx, cy);

        // Each shape is drawn with the clip narrowed to its own area first: a filled shape
        // costs every row of the clip it is filled in, and the shapes are much smaller than
        // the scene. The area is taken in pixels, before the scene's scaling, so that the clip
        // stays on whole pixels.
        const auto inScene = [&g, &sceneTransform] (juce::Rectangle<float> shape, float strokeWidth, auto&& draw)
        {
            juce::Graphics::ScopedSaveState saved (g);
            const auto area = shape.expanded (mitreReach * strokeWidth + strokeAndEdgeMargin)
                                   .transformedBy (sceneTransform)
                                   .getSmallestIntegerContainer();

            if (g.reduceClipRegion (area))
            {
                // Added only after the clip was set in pixels. The saved state removes both again
                // before the next shape.
                g.addTransform (sceneTransform);
                draw();
            }
        };

        // Echo ellipse
        if (e > 0.01f)
        {
            const float ew = 260.0f * (1.0f + 0.1f * e);
            const float eh = 330.0f * (1.0f + 0.1f * e);
            inScene ({ cx - ew / 2.0f, cy - eh / 2.0f, ew, eh }, 0.7f, [&]
            {
                g.setColour (withAlpha (cyan, 0.055f * e));
                g.drawEllipse (cx - ew / 2.0f, cy - eh / 2.0f, ew, eh, 0.7f);
            });
        }

        // Winged figure
        if (F > 0.0f)
        {
            const float bx = frame.figureBase.x;
            const float by = frame.figureBase.y;
            const juce::ColourGradient wingFill (withAlpha (rgb (0x40235e), 0.54f * F), bx, by - 100.0f,
                                                withAlpha (rgb (0x07090d), 0.92f * F), bx, by + 125.0f, false);
            const auto outlineColour = withAlpha (violetHot, (0.18f + 0.3f * q) * F);
            const auto veinColour = withAlpha (textPrimary, (0.1f + 0.3f * q) * F);
            const auto bodyLineColour = withAlpha (textPrimary, 0.46f * F);

            // Both fills come before the outlines and veins, so one wing's fill cannot cover the
            // other's lines where they meet. The body follows and hides the wing roots.
            for (const auto* wing : { &frame.leftWing, &frame.rightWing })
                inScene (wing->outline.getBounds(), 0.0f, [&] { g.setGradientFill (wingFill); g.fillPath (wing->outline); });

            for (const auto* wing : { &frame.leftWing, &frame.rightWing })
                inScene (wing->outline.getBounds(), 1.15f, [&] { g.setColour (outlineColour); g.strokePath (wing->outline, juce::PathStrokeType (1.15f)); });

            for (const auto* wing : { &frame.leftWing, &frame.rightWing })
                inScene (wing->veins.getBounds(), 0.72f, [&] { g.setColour (veinColour); g.strokePath (wing->veins, juce::PathStrokeType (0.72f)); });

            inScene (frame.body.getBounds(), 0.0f, [&] { g.setColour (withAlpha (rgb (0x202631), F)); g.fillPath (frame.body); });
            inScene (frame.body.getBounds(), 0.9f, [&] { g.setColour (bodyLineColour); g.strokePath (frame.body, juce::PathStrokeType (0.9f)); });

            const juce::Rectangle<float> head (bx - 9.5f, by - 65.0f - 9.5f, 19.0f, 19.0f);
            inScene (head, 1.0f, [&] { g.setColour (bodyLineColour); g.drawEllipse (head.getX(), head.getY(), 19.0f, 19.0f, 1.0f); });

            inScene (frame.collar.getBounds(), 1.0f, [&] { g.setColour (withAlpha (textPrimary, 0.58f * F)); g.strokePath (frame.collar, juce::PathStrokeType (1.0f)); });
        }

        // Cocoon
        if (V > 0.01f)
        {
            // Drawn after the figure, so while V is high the nearly solid halves hide it and it
            // shows mainly through the split.
            for (int side = 0; side < 2; ++side)
            {
                const float sigma = cocoonSides[side];
                const auto& transform = frame.cocoonTransforms[side];
                const auto& half = frame.cocoonHalves[side];

                inScene (half.getBounds(), 0.0f, [&]
                {
                    // The gradient is placed on the scene's centre, not on the half, so the two
                    // halves share one run of shade from left to right.
                    g.setGradientFill (juce::ColourGradient (withAlpha (rgb (0x29303b), 0.82f * V), cx - 55.0f, cy,
                                                             withAlpha (rgb (0x080a0f), 0.96f * V), cx + 55.0f, cy, false));
                    g.fillPath (half);
                });

                inScene (half.getBounds(), 1.1f, [&]
                {
                    g.setColour (withAlpha (sigma < 0.0f ? cyanHot : violetHot, 0.52f * V));
                    g.strokePath (half, juce::PathStrokeType (1.1f));
                });

                juce::Rectangle<float> bandArea;
                // The lines are collected first, so that one clip around all of them serves a
                // single drawing step.
                juce::Line<float> lines[std::size (bands)];

                for (size_t b = 0; b < std::size (bands); ++b)
                {
                    // Same end points as in buildFrame, where they count towards the scene's area.
                    const auto from = juce::Point<float> (0.0f, bands[b][1]).transformedBy (transform);
                    const auto to = juce::Point<float> (bands[b][0] * sigma, bands[b][1] + 3.0f * sigma).transformedBy (transform);
                    lines[b] = { from, to };
                    bandArea = bandArea.getUnion (juce::Rectangle<float> (from, to));
                }

                inScene (bandArea, 0.65f, [&]
                {
                    g.setColour (withAlpha (textDim, 0.19f * V));
                    for (const auto& line : lines)
                        g.drawLine (line.getStartX(), line.getStartY(), line.getEndX(), line.getEndY(), 0.65f);
                });
            }
        }
    }

    // 4. Texts and meter
    const juce::Rectangle<float> titleArea (90.0f, 18.0f, w - 180.0f, 34.0f);
    if (touches (g, titleArea, textMargin))
    {
        g.setGradientFill (juce::ColourGradient (textPrimary, 170.0f, 0.0f, violetHot, 430.0f, 0.0f, false));
        g.setFont (Fonts::title (30.0f));
        g.drawText ("HALCYNE", titleArea, juce::Justification::centred, true);
    }

    const juce::Rectangle<float> subtitleArea (90.0f, 51.0f, w - 180.0f, 16.0f);
    if (touches (g, subtitleArea, textMargin))
    {
        g.setColour (juce::Colour (0xff727b89));
        g.setFont (Fonts::uiMedium (10.0f));
        g.drawText ("S P E C T R A L   T R A N S F O R M A T I O N   E N G I N E",
                    subtitleArea, juce::Justification::centred, true);
    }

    const juce::Rectangle<float> signalLabelArea (14.0f, 14.0f, 100.0f, 16.0f);   // the dot and its label
    if (touches (g, signalLabelArea, textMargin))
    {
        g.setColour (cyan.withAlpha ((juce::uint8) 0x9e));
        g.fillEllipse (16.0f, 20.0f, 4.0f, 4.0f);

        g.setColour (juce::Colour (0xff596371));
        g.setFont (Fonts::numeric (9.0f));
        g.drawText ("INTERNAL SIGNAL", juce::Rectangle<float> (26.0f, 14.0f, 88.0f, 16.0f),
                    juce::Justification::centredLeft, true);
    }

    if (touches (g, meterTrack, strokeAndEdgeMargin))
    {
        g.setColour (juce::Colour (0xff171b22));
        g.fillRoundedRectangle (meterTrack, 1.0f);
        g.setColour (cyan.withAlpha ((juce::uint8) 0x75));
        // The lit part lies over the dark track and is 47 pixels times the level wide: 23.5 at
        // half level.
        g.fillRoundedRectangle (meterTrack.withWidth (frame.meterWidth), 1.0f);
    }
}

} // namespace halcyne
