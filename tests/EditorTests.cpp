#include <gtest/gtest.h>

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/HalcyneLookAndFeel.h"
#include "ui/LifecycleDisplay.h"
#include "ui/ParameterControls.h"
#include "ui/PluginEditor.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace halcyne;
using halcyne::test::ScopedTemporaryHome;

enum class Kind { knob, toggle, combo };

struct ControlRow
{
    const char* id;
    Kind kind;
    const char* caption;
    bool violet;
    juce::Rectangle<int> bounds;
};

// The editor's controls in creation order, which is also their order among its children.
const std::vector<ControlRow>& layoutTable()
{
    static const std::vector<ControlRow> rows {
        { "gateEnabled",         Kind::toggle, "",            false, { 257, 103, 31, 20 } },
        { "gateSync",            Kind::toggle, "Sync",        false, { 29, 150, 63, 22 } },
        { "gateAutoPan",         Kind::toggle, "Auto-Pan",    false, { 29, 367, 91, 22 } },
        { "gateSineShape",       Kind::toggle, "Sine",        false, { 29, 229, 67, 22 } },
        { "gateGatedEnabled",    Kind::toggle, "Gated",       false, { 29, 276, 67, 22 } },
        { "gateDivision",        Kind::combo,  "",            false, { 96, 149, 72, 25 } },
        { "gateRateHz",          Kind::knob,   "Rate",        false, { 171, 143, 54, 70 } },
        { "gateDepth",           Kind::knob,   "Depth",       false, { 234, 143, 54, 70 } },
        { "gateSmooth",          Kind::knob,   "Smooth",      false, { 126, 266, 58, 70 } },
        { "gatePulseWidth",      Kind::knob,   "Width",       false, { 205, 266, 58, 70 } },
        { "gateAutoPanAmount",   Kind::knob,   "Pan Amount",  false, { 131, 350, 64, 66 } },
        { "delayEnabled",        Kind::toggle, "",            false, { 257, 434, 31, 20 } },
        { "delaySync",           Kind::toggle, "Sync",        false, { 29, 464, 63, 22 } },
        { "delayPingPong",       Kind::toggle, "Ping-Pong",   false, { 99, 464, 91, 22 } },
        { "delayTapeMode",       Kind::toggle, "Tape",        false, { 197, 464, 69, 22 } },
        { "delayDivision",       Kind::combo,  "",            false, { 29, 493, 72, 25 } },
        { "delayTimeMs",         Kind::knob,   "Time",        false, { 26, 524, 58, 78 } },
        { "delayFeedback",       Kind::knob,   "Feedback",    false, { 93, 524, 58, 78 } },
        { "delayMix",            Kind::knob,   "Mix",         false, { 160, 524, 58, 78 } },
        { "delayTapeWowFlutter", Kind::knob,   "Wow/Flutter", false, { 227, 524, 58, 78 } },
        { "delayTapeSaturation", Kind::knob,   "Saturation",  false, { 26, 612, 58, 78 } },
        { "delayLowCutHz",       Kind::knob,   "Low Cut",     false, { 93, 612, 58, 78 } },
        { "delayHighCutHz",      Kind::knob,   "High Cut",    false, { 160, 612, 58, 78 } },
        { "reverbEnabled",       Kind::toggle, "",            false, { 1165, 103, 31, 20 } },
        { "reverbSize",          Kind::knob,   "Size",        false, { 939, 151, 66, 78 } },
        { "reverbDecay",         Kind::knob,   "Decay",       false, { 1018, 151, 66, 78 } },
        { "reverbDamping",       Kind::knob,   "Damping",     false, { 1097, 151, 66, 78 } },
        { "reverbPreDelayMs",    Kind::knob,   "Pre-Delay",   false, { 939, 247, 66, 78 } },
        { "reverbModulation",    Kind::knob,   "Modulation",  false, { 1018, 247, 66, 78 } },
        { "reverbMix",           Kind::knob,   "Mix",         false, { 1097, 247, 66, 78 } },
        { "shimmerEnabled",      Kind::toggle, "",            true,  { 1165, 434, 31, 20 } },
        { "shimmerAirAmount",    Kind::knob,   "Air",         true,  { 932, 540, 58, 60 } },
        { "shimmerAmount",       Kind::knob,   "Amount",      true,  { 932, 466, 58, 60 } },
        { "shimmerCharacter",    Kind::knob,   "Character",   true,  { 1000, 466, 58, 60 } },
        { "shimmerSpace",        Kind::knob,   "Space",       true,  { 1068, 466, 58, 60 } },
        { "shimmerMix",          Kind::knob,   "Mix",         true,  { 1136, 466, 58, 60 } },
        { "inputGain",           Kind::knob,   "Input",       false, { 449, 648, 64, 80 } },
        { "masterMix",           Kind::knob,   "Mix",         true,  { 578, 648, 64, 80 } },
        { "outputGain",          Kind::knob,   "Output",      false, { 707, 648, 64, 80 } },
    };
    return rows;
}

constexpr int firstControlChild = 4; // animation, preset bar, stage view, "BYPASS"


class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<ScopedTemporaryHome>();
        processor = std::make_unique<HalcyneAudioProcessor>();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        home.reset();
    }

    void openEditor()
    {
        editor.reset (processor->createEditor());
        ASSERT_NE (dynamic_cast<HalcyneAudioProcessorEditor*> (editor.get()), nullptr);
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::Component* child (int index) const { return editor->getChildComponent (index); }
    juce::TextButton& bypassButton() const   { return *dynamic_cast<juce::TextButton*> (child (3)); }

    /** The value a control shows, in the parameter's own units (toggle 0/1, combo index). */
    double shownValue (int row) const
    {
        auto* c = child (firstControlChild + row);
        switch (layoutTable()[(size_t) row].kind)
        {
            case Kind::knob:   return dynamic_cast<ParameterKnob*> (c)->getSlider().getValue();
            case Kind::toggle: return dynamic_cast<ParameterToggle*> (c)->getButton().getToggleState() ? 1.0 : 0.0;
            case Kind::combo:  return dynamic_cast<ParameterCombo*> (c)->getComboBox().getSelectedItemIndex();
        }
        return -1.0;
    }

    /** The parameter's value in its own units (switch 0/1, choice index). */
    double currentValue (const juce::String& id) const
    {
        auto* p = processor->parameters.getParameter (id);
        return (double) p->convertFrom0to1 (p->getValue());
    }

    /** A value of each parameter away from its default: 30 % of the range, or the flipped switch. */
    float offDefaultValue (const ControlRow& row) const
    {
        auto* p = processor->parameters.getParameter (row.id);
        if (row.kind == Kind::toggle)
            return p->getDefaultValue() > 0.5f ? 0.0f : 1.0f;
        return p->convertFrom0to1 (p->getDefaultValue() < 0.3f || p->getDefaultValue() > 0.35f ? 0.3f : 0.7f);
    }

    std::unique_ptr<ScopedTemporaryHome> home;
    std::unique_ptr<HalcyneAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (EditorTest, OpensAtFixedSizeWithoutResizing)
{
    openEditor();

    EXPECT_EQ (editor->getWidth(), 1220);
    EXPECT_EQ (editor->getHeight(), 790);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_TRUE (editor->isOpaque());
    EXPECT_EQ (editor->getNumChildComponents(), firstControlChild + (int) layoutTable().size()); // no corner resizer
    EXPECT_NE (dynamic_cast<HalcyneLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

TEST_F (EditorTest, FrameChildrenInZOrderWithTheirBounds)
{
    openEditor();

    auto* display = dynamic_cast<LifecycleDisplay*> (child (0));
    auto* bar = dynamic_cast<PresetBar*> (child (1));
    auto* train = dynamic_cast<SignalChainTrainView*> (child (2));
    auto* bypass = dynamic_cast<juce::TextButton*> (child (3));

    ASSERT_NE (display, nullptr);
    ASSERT_NE (bar, nullptr);
    ASSERT_NE (train, nullptr);
    ASSERT_NE (bypass, nullptr);

    EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (309, 89, 602, 539));
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (650, 24, 297, 30));
    EXPECT_EQ (train->getBounds(), juce::Rectangle<int> (378, 582, 464, 35));
    EXPECT_EQ (bypass->getBounds(), juce::Rectangle<int> (1092, 24, 78, 30));

    // The train lies over the lower part of the animation and receives clicks there.
    EXPECT_TRUE (display->getBounds().contains (train->getBounds()));
    editor->setVisible (true);
    EXPECT_EQ (editor->getComponentAt (train->getBounds().getCentre()), train);

    EXPECT_EQ (bypass->getButtonText(), "BYPASS");
    EXPECT_TRUE (bypass->getClickingTogglesState());
    EXPECT_TRUE ((bool) bypass->getProperties()[HalcyneLookAndFeel::chromeButtonProperty]);

    for (int i = 0; i < editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (child (i)->isVisible()) << i;
}

TEST_F (EditorTest, ControlsFollowTheLayoutTable)
{
    openEditor();

    const auto& rows = layoutTable();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* c = child (firstControlChild + (int) i);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getBounds(), row.bounds);

        const auto caption = juce::String (row.caption).toUpperCase();

        if (row.kind == Kind::knob)
        {
            auto* knob = dynamic_cast<ParameterKnob*> (c);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->getCaptionLabel().getText(), caption);
            EXPECT_EQ ((bool) knob->getSlider().getProperties()[HalcyneLookAndFeel::violetAccentProperty], row.violet);
        }
        else if (row.kind == Kind::toggle)
        {
            auto* toggle = dynamic_cast<ParameterToggle*> (c);
            ASSERT_NE (toggle, nullptr);
            EXPECT_EQ (toggle->getCaptionLabel().getText(), caption);
            EXPECT_EQ ((bool) toggle->getButton().getProperties()[HalcyneLookAndFeel::violetAccentProperty], row.violet);
        }
        else
        {
            auto* combo = dynamic_cast<ParameterCombo*> (c);
            ASSERT_NE (combo, nullptr);
            EXPECT_TRUE (combo->getCaptionLabel().getText().isEmpty());
            EXPECT_EQ (combo->getComboBox().getBounds(), juce::Rectangle<int> (0, 0, 72, 25));
        }
    }
}

TEST_F (EditorTest, EveryControlIsBoundToItsParameter)
{
    openEditor();

    const auto& rows = layoutTable();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i].id);
        setParameter (rows[i].id, offDefaultValue (rows[i]));

        EXPECT_NEAR (shownValue ((int) i), currentValue (rows[i].id), 1.0e-3);
    }
}

TEST_F (EditorTest, ReopeningShowsCurrentValuesAndStageOrder)
{
    const auto& rows = layoutTable();
    const StageOrder reversed { StageId::space, StageId::delay, StageId::gate };

    openEditor();
    for (const auto& row : rows)
        setParameter (row.id, offDefaultValue (row));
    setParameter ("bypass", 1.0f);
    processor->parameters.state.setProperty ("stageOrder", "RDG", nullptr);
    editor.reset();

    openEditor();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NEAR (shownValue ((int) i), currentValue (rows[i].id), 1.0e-3) << rows[i].id;
    }
    EXPECT_TRUE (bypassButton().getToggleState());
    EXPECT_EQ (dynamic_cast<SignalChainTrainView*> (child (2))->getOrder(), reversed);

    // And once more after changes made while the window was closed.
    editor.reset();
    processor->parameters.state.setProperty ("stageOrder", "DGR", nullptr);
    setParameter ("delayTimeMs", 123.0f);
    setParameter ("bypass", 0.0f);

    openEditor();
    EXPECT_NEAR (shownValue (16), 123.0, 1.0e-3); // delayTimeMs
    EXPECT_FALSE (bypassButton().getToggleState());
    EXPECT_EQ (dynamic_cast<SignalChainTrainView*> (child (2))->getOrder(),
               (StageOrder { StageId::delay, StageId::gate, StageId::space }));
}

TEST_F (EditorTest, BypassButtonAndParameterFollowEachOther)
{
    openEditor();
    auto* bypass = processor->parameters.getParameter ("bypass");
    ASSERT_EQ (processor->getBypassParameter(), bypass);
    EXPECT_FALSE (bypassButton().getToggleState());

    // A click on the button switches the host's bypass on and off.
    bypassButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (bypass->getValue(), 0.5f);
    bypassButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (bypass->getValue(), 0.5f);

    // A host-side change moves the button.
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (bypassButton().getToggleState());
    bypass->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (bypassButton().getToggleState());
}

TEST_F (EditorTest, PaintsBackgroundAndRowHairlines)
{
    openEditor();

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (snapshot.getWidth(), 1220);
    ASSERT_EQ (snapshot.getHeight(), 790);

    const auto background = juce::ImageFileFormat::loadFrom (BinaryData::background_png,
                                                             (size_t) BinaryData::background_pngSize);
    ASSERT_TRUE (background.isValid());
    ASSERT_EQ (background.getBounds(), editor->getLocalBounds());

    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    // Away from every text and control the picture lands one to one.
    for (auto p : { juce::Point<int> (5, 5), juce::Point<int> (300, 740), juce::Point<int> (1210, 780) })
        EXPECT_TRUE (near (snapshot.getPixelAt (p.x, p.y), background.getPixelAt (p.x, p.y)))
            << p.toString() << " " << snapshot.getPixelAt (p.x, p.y).toDisplayString (true);

    // The hairline under each rhythm row runs from x = 29 to x = 286.
    const juce::Colour hairline (0xbd2b313a);

    for (int y : { 144, 219, 266, 350 })
    {
        SCOPED_TRACE (y);
        for (int x : { 29, 110, 286 })
        {
            if (y == 144 && x == 286)
                continue; // under the depth knob's area
            const auto expected = background.getPixelAt (x, y).overlaidWith (hairline);
            EXPECT_TRUE (near (snapshot.getPixelAt (x, y), expected))
                << x << " " << snapshot.getPixelAt (x, y).toDisplayString (true)
                << " vs " << expected.toDisplayString (true);
        }

        EXPECT_TRUE (near (snapshot.getPixelAt (28, y), background.getPixelAt (28, y)));
        EXPECT_TRUE (near (snapshot.getPixelAt (287, y), background.getPixelAt (287, y)));
    }
}

} // namespace
