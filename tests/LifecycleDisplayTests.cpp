/*
 * Checks the animated display in two layers: the free functions that compute its shapes, levels
 * and timing, and then the component itself on a real processor. The function tests compare
 * against numbers worked out by hand and need no component. The component tests change a parameter
 * or the input meter first, step the animation with tick() where time matters, and then read the
 * display's state or the pixels of a snapshot. No timer is waited for, so the order of these calls
 * alone decides the result.
 */
#include <gtest/gtest.h>

#include "ui/HalcyneLookAndFeel.h"
#include "ui/LifecycleDisplay.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace halcyne;
namespace lc = halcyne::lifecycle;

TEST (LifecycleMath, RippleCountGrowsWithDecay)
{
    struct Case { float decay; int ripples; };
    // The count stays at 2 from the shortest decay up to 7.5 s, and 22.5 s already gives the same
    // 4 as 30 s.
    const Case cases[] = { { 0.2f, 2 }, { 3.5f, 2 }, { 7.5f, 2 }, { 15.0f, 3 }, { 22.5f, 4 }, { 30.0f, 4 } };

    for (const auto& c : cases)
        EXPECT_EQ (lc::rippleCount (c.decay), c.ripples) << c.decay << " s";
}

TEST (LifecycleMath, TicksComeThirtyTimesASecondAtEveryRefreshRate)
{
    for (const double refreshHz : { 30.0, 48.0, 59.94, 60.0, 75.0, 100.0, 120.0, 144.0, 240.0 })
    {
        SCOPED_TRACE (refreshHz);
        // The pacer remembers earlier ticks, so each refresh rate needs a fresh one.
        lifecycle::TickPacer pacer;
        const double startMs = 123456.7;
        int ticks = 0;
        double lastTickMs = startMs, longestGapMs = 0.0, shortestGapMs = 1.0e9;

        for (int refresh = 0; refresh < (int) (10.0 * refreshHz); ++refresh)
        {
            // The time is computed from the refresh number and not summed up, so rounding errors
            // do not build up over the ten seconds.
            const double nowMs = startMs + 1000.0 * refresh / refreshHz;
            if (pacer.tickDue (nowMs))
            {
                // The first tick has no predecessor, so it gives no gap to measure.
                if (ticks > 0)
                {
                    longestGapMs = std::max (longestGapMs, nowMs - lastTickMs);
                    shortestGapMs = std::min (shortestGapMs, nowMs - lastTickMs);
                }
                lastTickMs = nowMs;
                ++ticks;
            }
        }

        EXPECT_NEAR (ticks, 300, 1);
        // A tick can only happen on a refresh, so it may come up to one refresh late. At 48 Hz the
        // limit is 33.33 + 20.83, about 54.2 ms.
        EXPECT_LE (longestGapMs, 1000.0 / 30.0 + 1000.0 / refreshHz + 1.0e-6);
        // After a late tick the next gap may be shorter by up to one refresh, with 2 ms more
        // allowed: at 48 Hz, 33.33 - 20.83 - 2 is 10.5 ms.
        EXPECT_GE (shortestGapMs, 1000.0 / 30.0 - 1000.0 / refreshHz - 2.0 - 1.0e-6);
    }

    // After a long pause (the window hidden) the ticks start afresh instead of catching up.
    lifecycle::TickPacer pacer;
    // The first call is due at once. After the jump to 5000, a pacer that made up for lost ticks
    // would also fire at 5016.7; this one waits until 33.4 ms have passed.
    EXPECT_TRUE (pacer.tickDue (0.0));
    EXPECT_TRUE (pacer.tickDue (5000.0));
    EXPECT_FALSE (pacer.tickDue (5016.7));
    EXPECT_TRUE (pacer.tickDue (5033.4));
}

TEST (LifecycleMath, RoundingSendsExactHalvesToTheEvenNeighbour)
{
    // Rounding halves upward would give 1 for 0.5 and 3 for 2.5, so these two lines tell the two
    // rules apart.
    EXPECT_EQ (lc::roundHalfEven (0.5f), 0);
    EXPECT_EQ (lc::roundHalfEven (1.5f), 2);
    EXPECT_EQ (lc::roundHalfEven (2.5f), 2);
    EXPECT_EQ (lc::roundHalfEven (0.51f), 1);
    EXPECT_EQ (lc::roundHalfEven (127.5f), 128);
}

TEST (LifecycleMath, StageQuantitiesAcrossTheShimmerAmount)
{
    auto s = lc::stageQuantities (0.0f); // also what a disabled shimmer gives
    EXPECT_FLOAT_EQ (s.F, 0.0f);
    EXPECT_FLOAT_EQ (s.q, 0.0f);
    EXPECT_FLOAT_EQ (s.V, 1.0f);
    EXPECT_FLOAT_EQ (s.k, 0.0f);

    s = lc::stageQuantities (0.3f);
    // Here sm(t) is t * t * (3 - 2t): for 0.4 that is 0.16 * 2.2 = 0.352.
    EXPECT_NEAR (s.k, 0.352f, 1e-5f);                 // sm(0.4)
    const float p1 = 0.08f / 0.18f;
    EXPECT_NEAR (s.F, p1 * p1 * (3.0f - 2.0f * p1), 1e-5f); // sm(0.444) = 0.417
    EXPECT_FLOAT_EQ (s.q, 0.0f);
    EXPECT_FLOAT_EQ (s.V, 1.0f);

    s = lc::stageQuantities (1.0f);
    EXPECT_FLOAT_EQ (s.F, 1.0f);
    EXPECT_FLOAT_EQ (s.q, 1.0f);
    EXPECT_FLOAT_EQ (s.V, 0.0f);
    EXPECT_FLOAT_EQ (s.k, 1.0f);
}

TEST (LifecycleMath, LevelFollowerAttacksFastAndReleasesSlowly)
{
    EXPECT_FLOAT_EQ (lc::levelFollowerStep (0.0f, 1.0f), 0.3f);
    // Rising, the level covers 30 % of the distance to the input: from 0.2 towards 0.6 it reaches
    // 0.32. Falling to silence, it keeps 92.5 % per step, so 0.5 becomes 0.4625.
    EXPECT_FLOAT_EQ (lc::levelFollowerStep (0.2f, 0.6f), 0.2f + 0.4f * 0.3f);
    EXPECT_FLOAT_EQ (lc::levelFollowerStep (0.5f, 0.0f), 0.5f * 0.925f);
    EXPECT_FLOAT_EQ (lc::levelFollowerStep (0.0f, 4.0f), 0.3f);  // input clamped to 1
    // A negative input acts like silence, giving the same factor as an input of 0.
    EXPECT_FLOAT_EQ (lc::levelFollowerStep (0.4f, -1.0f), 0.4f * 0.925f);
}

// Time is passed in seconds and the delay in milliseconds. So 0.175 is half of a 350 ms period,
// and 0.045 is half of the 90 ms that stands in for a 10 ms delay; both have decayed by exp(-4.5).
TEST (LifecycleMath, EchoPulseAndSceneScale)
{
    EXPECT_FLOAT_EQ (lc::echoPulse (false, 0.0f, 350.0f, 0.35f, 0.35f), 0.0f);
    EXPECT_FLOAT_EQ (lc::sceneScale (0.0f, 0.5f), 0.84f * (1.0f + 0.012f * 0.5f));

    // At the start of each echo period the pulse is at its peak.
    const float peak = (0.45f * 0.35f + 0.55f) * (0.35f * 0.35f + 0.3f);
    EXPECT_NEAR (lc::echoPulse (true, 0.0f, 350.0f, 0.35f, 0.35f), peak, 1e-6f);
    EXPECT_NEAR (lc::echoPulse (true, 0.175f, 350.0f, 0.35f, 0.35f), peak * std::exp (-4.5f), 1e-5f);

    // Very short delay times pulse no faster than every 90 ms.
    EXPECT_NEAR (lc::echoPulse (true, 0.045f, 10.0f, 0.0f, 0.0f), 0.55f * 0.3f * std::exp (-4.5f), 1e-5f);
}

TEST (LifecycleMath, RipplesSpreadEvenlyAndFade)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (lc::ripplePhase (0.0f, 0.3f, i, 4), (float) i * 0.25f, 1e-6f);

    EXPECT_FLOAT_EQ (lc::rippleRadius (0.0f, 0.65f), 72.0f);
    EXPECT_FLOAT_EQ (lc::rippleRadius (1.0f, 1.0f), 277.0f);
    EXPECT_NEAR (lc::rippleAlpha (0.0f, 1.0f, 0.0f), 0.069f, 1e-6f);
    // The ripple has faded out completely by the end of its phase, at its largest radius.
    EXPECT_FLOAT_EQ (lc::rippleAlpha (1.0f, 1.0f, 0.0f), 0.0f);

    const auto bounds = lc::makeRipple (300.0f, 280.0f, 100.0f, 0.0f).getBounds();
    // The outermost corners lie 22.5 degrees off the axes, so a radius of 100 gives a width of
    // about 184.8 and not 200. The vertical radius is only 68 % of the horizontal one.
    EXPECT_NEAR (bounds.getWidth(), 2.0f * 100.0f * std::cos (juce::degreesToRadians (22.5f)), 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 2.0f * 68.0f * std::cos (juce::degreesToRadians (22.5f)), 0.01f);
}

TEST (LifecycleMath, WingsMirrorAndFoldWithTheirScale)
{
    const juce::Point<float> body (300.0f, 250.0f);

    // The second argument is the side, 1 for right and -1 for left. Each wing starts 6 away from
    // the body's centre, at 306 and 294, and reaches 246 outward.
    const auto right = lc::makeWing (body, 1.0f, 1.0f, 0.0f);
    const auto left = lc::makeWing (body, -1.0f, 1.0f, 0.0f);
    EXPECT_NEAR (right.outline.getBounds().getX(), 306.0f, 1e-3f);
    EXPECT_NEAR (right.outline.getBounds().getRight(), 306.0f + 246.0f, 1e-3f);
    EXPECT_NEAR (left.outline.getBounds().getRight(), 294.0f, 1e-3f);
    EXPECT_NEAR (left.outline.getBounds().getX(), 294.0f - 246.0f, 1e-3f);
    EXPECT_NEAR (right.outline.getBounds().getY(), 250.0f - 174.0f, 1e-3f);
    EXPECT_NEAR (right.outline.getBounds().getBottom(), 250.0f + 141.0f, 1e-3f);

    const auto folded = lc::makeWing (body, 1.0f, 0.08f, 0.0f);
    // Folding narrows the wing to 246 * 0.08, about 19.7, while its height stays the same.
    EXPECT_NEAR (folded.outline.getBounds().getWidth(), 246.0f * 0.08f, 1e-3f);
    EXPECT_NEAR (folded.outline.getBounds().getHeight(), right.outline.getBounds().getHeight(), 1e-3f);
    EXPECT_TRUE (right.outline.getBounds().contains (right.veins.getBounds()));
}

TEST (LifecycleMath, CocoonHalvesSeparateAsTheySplit)
{
    // The half is built around its own origin and placed by the transform. With no split, its
    // inner edge lies exactly on the centre line at 300.
    const auto closed = lc::makeCocoonHalf (1.0f).getBoundsTransformed (lc::cocoonTransform (1.0f, 0.0f, 300.0f, 280.0f));
    EXPECT_NEAR (closed.getX(), 300.0f, 1e-3f);
    EXPECT_NEAR (closed.getY(), 280.0f - 145.0f, 1e-3f);
    EXPECT_NEAR (closed.getBottom(), 280.0f + 154.0f, 1e-3f);

    const auto split = lc::cocoonTransform (-1.0f, 1.0f, 300.0f, 280.0f);
    // Following single points separates the two movements: the origin shows the slide of 19 to the
    // left, and the top point shows the added tilt, about 14.5 further left.
    const auto origin = juce::Point<float> (0.0f, 0.0f).transformedBy (split);
    EXPECT_NEAR (origin.x, 300.0f - 19.0f, 1e-4f);
    const auto top = juce::Point<float> (0.0f, -145.0f).transformedBy (split);
    EXPECT_NEAR (top.x, 281.0f + 145.0f * std::sin (-0.1f), 1e-3f); // the left half tilts its top outward
}

//==============================================================================
struct LifecycleComponent : public ::testing::Test
{
    LifecycleComponent()
    {
        display.setLookAndFeel (&lnf);
        // The pixel positions read in the rendering test depend on this size.
        display.setBounds (309, 89, 602, 539);
    }
    // The display must let go of the look-and-feel before that object is destroyed along with the
    // other members.
    ~LifecycleComponent() override { display.setLookAndFeel (nullptr); }

    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        // The parameter takes a value from 0 to 1, so the plain value is converted first. The ID
        // must exist, as the pointer is used unchecked.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // A scale of 1 makes image pixels match the display's own coordinates.
    juce::Image render() { return display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f); }

    // The display is built from the processor, so it is declared after it and destroyed before it.
    HalcyneAudioProcessor processor;
    HalcyneLookAndFeel lnf;
    LifecycleDisplay display { processor };
};

TEST_F (LifecycleComponent, TickFollowsTheInputLevelAndAdvancesTheClock)
{
    // Both start as true, so a false afterwards can only have been written by the display.
    bool clicksHere = true, clicksOnChildren = true;
    display.getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    EXPECT_FALSE (clicksHere);
    EXPECT_FALSE (clicksOnChildren);
    EXPECT_EQ (display.getTitle(), "Audio-reactive halcyne display");

    processor.getInputMeter().show (1.0f);
    display.tick();
    EXPECT_FLOAT_EQ (display.getLevel(), 0.3f);
    // A tick moves the clock by a fixed thirtieth of a second, however much real time has passed.
    EXPECT_FLOAT_EQ (display.getTime(), 0.033333335f);

    processor.getInputMeter().show (0.0f);
    display.tick();
    EXPECT_FLOAT_EQ (display.getLevel(), 0.3f * 0.925f);
    EXPECT_FLOAT_EQ (display.getTime(), 0.033333335f + 0.033333335f);
}

TEST_F (LifecycleComponent, CocoonClosedWithShimmerOffAndFigureAloneAtFullAmount)
{
    set (ParamIDs::reverbEnabled, 1.0f);
    set (ParamIDs::delayEnabled, 1.0f);

    // Just right of the scene's centre (cx, cy) = (301, 283.5) lies the cocoon's right half
    // or the figure's body.
    const juce::Colour body (0xff202631);

    set (ParamIDs::shimmerEnabled, 0.0f);
    auto image = render();
    auto centre = image.getPixelAt (305, 283);
    EXPECT_GT (centre.getAlpha(), 200);
    // The colour must differ from the figure's body by more than 6 over red and blue together,
    // which shows that something else covers this spot.
    EXPECT_GT (std::abs ((int) centre.getBlue() - (int) body.getBlue()) + std::abs ((int) centre.getRed() - (int) body.getRed()), 6);

    set (ParamIDs::shimmerEnabled, 1.0f);
    set (ParamIDs::shimmerAmount, 100.0f);
    for (int i = 0; i < 5; ++i)
        display.tick();
    image = render();
    centre = image.getPixelAt (305, 283);
    EXPECT_EQ (centre.getAlpha(), 255);
    // Each channel may be off by 2, which leaves room for rounding when colours are blended.
    EXPECT_LE (std::abs ((int) centre.getRed() - (int) body.getRed()), 2);
    EXPECT_LE (std::abs ((int) centre.getGreen() - (int) body.getGreen()), 2);
    EXPECT_LE (std::abs ((int) centre.getBlue() - (int) body.getBlue()), 2);

    set (ParamIDs::shimmerAmount, 30.0f); // the in-between stage draws both
    (void) render();
}

} // namespace
