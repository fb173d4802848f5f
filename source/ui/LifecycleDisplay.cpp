#include "LifecycleDisplay.h"

#include "HalcyneFonts.h"
#include "HalcyneLookAndFeel.h"
#include "PluginProcessor.h"
#include "primitives/Smoothstep.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

//==============================================================================
namespace lifecycle
{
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
        const float x = juce::jlimit (0.0f, 1.0f, inputLevel);
        const float k = x > level ? 0.3f : 0.075f;
        return level + (x - level) * k;
    }

    int rippleCount (float reverbDecaySeconds) noexcept
    {
        const float d = std::min (reverbDecaySeconds / 30.0f, 1.0f);
        return 2 + roundHalfEven (2.0f * d);
    }

    float ripplePhase (float t, float modulation, int i, int count) noexcept
    {
        return std::fmod (t * (0.025f * modulation + 0.025f) + (float) i / (float) count, 1.0f);
    }

    float rippleRadius (float phase, float size) noexcept
    {
        return phase * (115.0f * size + 90.0f) + 72.0f;
    }

    float rippleTilt (float t, float modulation, int i) noexcept
    {
        return 0.025f * modulation * std::sin (0.32f * t + (float) i);
    }

    float rippleAlpha (float phase, float level, float damping) noexcept
    {
        const float a = std::pow (1.0f - phase, 1.6f) * (0.045f * level + 0.024f) * (1.0f - 0.48f * damping);
        return juce::jlimit (0.0f, 1.0f, a);
    }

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

        const float T = std::max (delayTimeMs * 0.001f, 0.09f);
        return (0.0045f * delayFeedback + 0.55f)
             * std::exp (-9.0f * std::fmod (t, T) / T)
             * (0.0035f * delayMix + 0.3f);
    }

    float sceneScale (float echo, float level) noexcept
    {
        return 0.84f * (1.0f + 0.016f * echo + 0.012f * level);
    }

    WingPaths makeWing (juce::Point<float> origin, float side, float scale, float angle)
    {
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

        const auto V0 = P (0, 1),     V2 = P (98, -124), V3 = P (182, -174), V4 = P (239, -159),
                   V5 = P (206, -85), V6 = P (143, -40), V7 = P (202, -20),  V8 = P (246, 60),
                   V9 = P (164, 141), V10 = P (72, 91),  V11 = P (24, 46);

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

        const auto transform = juce::AffineTransform::scale (scale, 1.0f, o.x, o.y)
                                                     .rotated (angle, o.x, o.y);
        wing.outline.applyTransform (transform);
        wing.veins.applyTransform (transform);
        return wing;
    }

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
        return juce::AffineTransform::rotation (0.1f * split * side)
                   .translated (cx + 19.0f * split * side, cy);
    }

    juce::Path makeRipple (float cx, float cy, float radius, float tilt)
    {
        juce::Path p;

        for (int j = 0; j < 8; ++j)
        {
            const float phi = juce::degreesToRadians (22.5f + 45.0f * (float) j);
            const juce::Point<float> pt (cx + radius * std::cos (phi), cy + 0.68f * radius * std::sin (phi));

            if (j == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }

        p.closeSubPath();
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
        const float a = juce::jlimit (0.0f, 1.0f, alpha);
        return c.withAlpha ((juce::uint8) lifecycle::roundHalfEven (a * 255.0f));
    }

    juce::Colour rgb (juce::uint32 rgbValue)
    {
        return juce::Colour (0xff000000u | rgbValue);
    }
}

LifecycleDisplay::LifecycleDisplay (HalcyneAudioProcessor& p)
    : processor (p),
      parameters (p.parameters)
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Audio-reactive halcyne display");
    startTimer (33);
}

LifecycleDisplay::~LifecycleDisplay()
{
    stopTimer();
}

float LifecycleDisplay::readParameter (const char* id) const noexcept
{
    if (auto* raw = parameters.getRawParameterValue (id))
        return raw->load();
    return 0.0f;
}

void LifecycleDisplay::timerCallback()
{
    level = lifecycle::levelFollowerStep (level, processor.getInputMeter().read());
    time += lifecycle::tickSeconds;
    repaint();
}

void LifecycleDisplay::paint (juce::Graphics& g)
{
    using namespace lifecycle;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float cx = w / 2.0f;
    const float cy = h / 2.0f + 14.0f;
    const float L = level;
    const float t = time;

    const auto cyan = HalcyneLookAndFeel::cyan;
    const auto violet = HalcyneLookAndFeel::violet;
    const auto cyanHot = HalcyneLookAndFeel::cyanHot;
    const auto violetHot = HalcyneLookAndFeel::violetHot;
    const auto textPrimary = HalcyneLookAndFeel::textPrimary;
    const auto textDim = HalcyneLookAndFeel::textDim;

    // 1. Reverb ripples
    if (readParameter (ParamIDs::reverbEnabled) > 0.5f)
    {
        const float size = readParameter (ParamIDs::reverbSize) / 100.0f;
        const float mod = readParameter (ParamIDs::reverbModulation) / 100.0f;
        const float damp = readParameter (ParamIDs::reverbDamping) / 100.0f;
        const int K = rippleCount (readParameter (ParamIDs::reverbDecay));

        for (int i = K - 1; i >= 0; --i)
        {
            const float p = ripplePhase (t, mod, i, K);
            const auto ripple = makeRipple (cx, cy, rippleRadius (p, size), rippleTilt (t, mod, i));

            g.setColour (withAlpha (rgb (0x8a8fb4), rippleAlpha (p, L, damp)));
            g.strokePath (ripple, juce::PathStrokeType (0.75f));
        }
    }

    // 2. Signal wave
    {
        const float W = std::max (w - 30.0f, 0.0f);
        const float H = std::max (h - 160.0f, 0.0f);
        const float yb = 0.5f * H + 80.0f;
        const float A = 18.0f * L + 4.0f;

        juce::Path wave;
        wave.startNewSubPath (15.0f, yb);

        for (int i = 1; i <= 92; ++i)
        {
            const float u = (float) i / 92.0f;
            const float fi = (float) i;
            wave.lineTo (15.0f + u * W,
                         yb + std::sin (juce::MathConstants<float>::pi * u) * std::sin (0.46f * fi + 5.2f * t)
                                * A * (0.2f * std::sin (0.13f * fi + t) + 0.32f));
        }

        const float a = 0.16f * L + 0.08f;
        juce::ColourGradient gradient (withAlpha (cyan, 0.0f), 15.0f, yb,
                                       withAlpha (violet, 0.0f), 15.0f + W, yb, false);
        gradient.addColour (0.28, withAlpha (cyan, a));
        gradient.addColour (0.7, withAlpha (violet, a));
        g.setGradientFill (gradient);
        g.strokePath (wave, juce::PathStrokeType (0.9f));
    }

    // 3. Stage quantities
    const float amount = readParameter (ParamIDs::shimmerEnabled) > 0.5f
                           ? readParameter (ParamIDs::shimmerAmount) / 100.0f : 0.0f;
    const auto sq = stageQuantities (amount);
    const float F = sq.F, q = sq.q, V = sq.V, k = sq.k;

    const float e = echoPulse (readParameter (ParamIDs::delayEnabled) > 0.5f, t,
                               readParameter (ParamIDs::delayTimeMs),
                               readParameter (ParamIDs::delayFeedback),
                               readParameter (ParamIDs::delayMix));

    // 4. Scaled scene
    {
        juce::Graphics::ScopedSaveState saved (g);
        const float s = sceneScale (e, L);
        g.addTransform (juce::AffineTransform::scale (s, s, cx, cy));

        // 5. Echo ellipse
        if (e > 0.01f)
        {
            const float ew = 260.0f * (1.0f + 0.1f * e);
            const float eh = 330.0f * (1.0f + 0.1f * e);
            g.setColour (withAlpha (cyan, 0.055f * e));
            g.drawEllipse (cx - ew / 2.0f, cy - eh / 2.0f, ew, eh, 0.7f);
        }

        // 6. Winged figure
        if (F > 0.0f)
        {
            const float bx = cx;
            const float by = cy + 17.0f * (1.0f - F);
            const float psi = juce::degreesToRadians ((1.0f - q) * 32.0f);
            const float wingScale = 0.92f * q + 0.08f;

            const auto left = makeWing ({ bx, by }, -1.0f, wingScale, psi);
            const auto right = makeWing ({ bx, by }, 1.0f, wingScale, -psi);

            g.setGradientFill (juce::ColourGradient (withAlpha (rgb (0x40235e), 0.54f * F), bx, by - 100.0f,
                                                     withAlpha (rgb (0x07090d), 0.92f * F), bx, by + 125.0f, false));
            g.fillPath (left.outline);
            g.fillPath (right.outline);

            g.setColour (withAlpha (violetHot, (0.18f + 0.3f * q) * F));
            g.strokePath (left.outline, juce::PathStrokeType (1.15f));
            g.strokePath (right.outline, juce::PathStrokeType (1.15f));

            g.setColour (withAlpha (textPrimary, (0.1f + 0.3f * q) * F));
            g.strokePath (left.veins, juce::PathStrokeType (0.72f));
            g.strokePath (right.veins, juce::PathStrokeType (0.72f));

            juce::Path body;
            body.startNewSubPath (bx, by - 45.0f);
            body.lineTo (bx - 20.0f, by - 21.0f);
            body.lineTo (bx - 13.0f, by + 169.0f);
            body.lineTo (bx, by + 199.0f);
            body.lineTo (bx + 13.0f, by + 169.0f);
            body.lineTo (bx + 20.0f, by - 21.0f);
            body.closeSubPath();

            g.setColour (withAlpha (rgb (0x202631), F));
            g.fillPath (body);
            g.setColour (withAlpha (textPrimary, 0.46f * F));
            g.strokePath (body, juce::PathStrokeType (0.9f));

            g.drawEllipse (bx - 9.5f, by - 65.0f - 9.5f, 19.0f, 19.0f, 1.0f);

            juce::Path collar;
            collar.startNewSubPath (bx - 13.0f, by - 22.0f);
            collar.lineTo (bx - 6.0f, by - 28.0f);
            collar.lineTo (bx, by - 22.0f);
            collar.lineTo (bx + 6.0f, by - 28.0f);
            collar.lineTo (bx + 13.0f, by - 22.0f);
            g.setColour (withAlpha (textPrimary, 0.58f * F));
            g.strokePath (collar, juce::PathStrokeType (1.0f));
        }

        // 7. Cocoon
        if (V > 0.01f)
        {
            static constexpr float bands[6][2] = { { 34.0f, -100.0f }, { 39.88f, -58.0f }, { 45.76f, -16.0f },
                                                   { 44.36f, 26.0f },  { 38.48f, 68.0f },  { 32.6f, 110.0f } };

            for (float sigma : { -1.0f, 1.0f })
            {
                const auto transform = cocoonTransform (sigma, k, cx, cy);
                auto half = makeCocoonHalf (sigma);
                half.applyTransform (transform);

                g.setGradientFill (juce::ColourGradient (withAlpha (rgb (0x29303b), 0.82f * V), cx - 55.0f, cy,
                                                         withAlpha (rgb (0x080a0f), 0.96f * V), cx + 55.0f, cy, false));
                g.fillPath (half);

                g.setColour (withAlpha (sigma < 0.0f ? cyanHot : violetHot, 0.52f * V));
                g.strokePath (half, juce::PathStrokeType (1.1f));

                g.setColour (withAlpha (textDim, 0.19f * V));
                for (const auto& band : bands)
                {
                    const auto from = juce::Point<float> (0.0f, band[1]).transformedBy (transform);
                    const auto to = juce::Point<float> (band[0] * sigma, band[1] + 3.0f * sigma).transformedBy (transform);
                    g.drawLine (from.x, from.y, to.x, to.y, 0.65f);
                }
            }
        }
    }

    // 8. Texts and meter
    g.setGradientFill (juce::ColourGradient (textPrimary, 170.0f, 0.0f, violetHot, 430.0f, 0.0f, false));
    g.setFont (Fonts::title (30.0f));
    g.drawText ("HALCYNE", juce::Rectangle<float> (90.0f, 18.0f, w - 180.0f, 34.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff727b89));
    g.setFont (Fonts::uiMedium (10.0f));
    g.drawText ("S P E C T R A L   T R A N S F O R M A T I O N   E N G I N E",
                juce::Rectangle<float> (90.0f, 51.0f, w - 180.0f, 16.0f), juce::Justification::centred, true);

    g.setColour (cyan.withAlpha ((juce::uint8) 0x9e));
    g.fillEllipse (16.0f, 20.0f, 4.0f, 4.0f);

    g.setColour (juce::Colour (0xff596371));
    g.setFont (Fonts::numeric (9.0f));
    g.drawText ("INTERNAL SIGNAL", juce::Rectangle<float> (26.0f, 14.0f, 88.0f, 16.0f),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff171b22));
    g.fillRoundedRectangle (119.0f, 21.0f, 47.0f, 2.0f, 1.0f);
    g.setColour (cyan.withAlpha ((juce::uint8) 0x75));
    g.fillRoundedRectangle (119.0f, 21.0f, std::max (47.0f * L, 0.0f), 2.0f, 1.0f);
}

} // namespace halcyne
