/*
 * Opens the plugin editor on a real processor and checks its window, child components, parameter
 * bindings and painted pixels. The layout table is the reference: row i must appear as child
 * firstControlChild + i, so the tests reach controls by index and cast them to the type the row
 * calls for. Each fixture test owns a temporary home, a processor and, once openEditor has run, an
 * editor. Values travel both ways: parameters are set and the controls read back, and the bypass
 * button is toggled and its parameter read back.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/HalcyneLookAndFeel.h"
#include "ui/LifecycleDisplay.h"
#include "ui/ParameterControls.h"
#include "params/ParameterTable.h"
#include "ui/EditorLayout.h"
#include "ui/PlacedControls.h"
#include "ui/PluginEditor.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"
#include "StageCardNames.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace halcyne;
using halcyne::test::ScopedTemporaryHome;

using layout::ControlKind;
using layout::ControlPlace;

// A reference to the array itself, not a pointer, so std::size still gives the number of rows.
const auto& layoutTable = layout::controls;

/** The row of the layout table that places a parameter's control. */
int rowOf (const char* parameterID)
{
    // Compares the text of the IDs, because equal IDs need not share one address.
    for (size_t i = 0; i < std::size (layoutTable); ++i)
        if (std::strcmp (layoutTable[i].parameterID, parameterID) == 0)
            return (int) i;
    // No row places this parameter. The result must not be passed on to shownValue, which would
    // turn -1 into a huge array index.
    return -1;
}

/** The stage cards the train paints, slot by slot; "space" stands for whichever name the space
    card has with the switches as they are. */
void expectCardsShow (SignalChainTrainView& train, const std::array<const char*, 3>& expected)
{
    for (int slot = 0; slot < 3; ++slot)
    {
        const auto name = halcyne::test::readCardName (train, slot);

        // The placeholder is lower case while painted names are upper case, so it cannot be
        // mistaken for an exact name. Any other entry must match exactly.
        if (juce::String (expected[(size_t) slot]) == "space")
            EXPECT_TRUE (name == "SPACE" || name == "REVERB" || name == "SHIMMER") << "slot " << slot << ": " << name;
        else
            EXPECT_EQ (name, expected[(size_t) slot]) << "slot " << slot;
    }
}

// Row 0 of the layout table is child 4, row 1 is child 5, and so on. A frame component added
// before the controls shifts them all, so this number has to change with it.
constexpr int firstControlChild = 4; // animation, preset bar, stage view, "BYPASS"


// Holds what the tests share. The editor is not opened by SetUp, so that a test can choose when
// that happens and can close and reopen it against the same processor.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home comes first, so that the processor is already constructed inside it.
        home = std::make_unique<ScopedTemporaryHome>();
        processor = std::make_unique<HalcyneAudioProcessor>();
    }

    void TearDown() override
    {
        // Takes everything down in the reverse order of creation: the editor refers to the
        // processor, and the processor works within the temporary home.
        editor.reset();
        processor.reset();
        home.reset();
    }

    // The new editor is created before reset deletes the one held so far. A test that reopens the
    // window therefore empties the pointer first, or two editors would exist at once for a moment.
    void openEditor()
    {
        editor.reset (processor->createEditor());
        ASSERT_NE (dynamic_cast<HalcyneAudioProcessorEditor*> (editor.get()), nullptr);
    }

    // Takes the value in the parameter's own units, such as 123 for a time in ms, and normalises
    // it because setValueNotifyingHost expects 0 to 1. The notification is what lets an open
    // editor follow the change.
    void setParameter (const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::Component* child (int index) const { return editor->getChildComponent (index); }
    // Child 3 is the last frame child before the controls. The cast is dereferenced unchecked, so
    // an editor must be open.
    juce::TextButton& bypassButton() const   { return *dynamic_cast<juce::TextButton*> (child (3)); }

    /** The value a control shows, in the parameter's own units (toggle 0/1, combo index). */
    double shownValue (int row) const
    {
        auto* c = child (firstControlChild + row);
        // The row decides which type the child is cast to. The cast is not checked here, so the
        // child at that index must really be of the row's kind.
        switch (layout::kindOf (layoutTable[(size_t) row]))
        {
            case ControlKind::knob:   return dynamic_cast<ParameterKnob*> (c)->getSlider().getValue();
            case ControlKind::toggle: return dynamic_cast<ParameterToggle*> (c)->getButton().getToggleState() ? 1.0 : 0.0;
            case ControlKind::choice: return dynamic_cast<ParameterCombo*> (c)->getComboBox().getSelectedItemIndex();
        }
        return -1.0;
    }

    /** The parameter's value in its own units (switch 0/1, choice index). */
    double currentValue (const juce::String& id) const
    {
        // getValue is normalised. Converting it back also snaps it to a value the range allows, so
        // it can be compared with what a control shows.
        auto* p = processor->parameters.getParameter (id);
        return (double) p->convertFrom0to1 (p->getValue());
    }

    /** A value of each parameter away from its default: 30 % of the range, or the flipped switch. */
    float offDefaultValue (const ControlPlace& row) const
    {
        auto* p = processor->parameters.getParameter (row.parameterID);
        // For a switch 0 and 1 are the same in normalised and own units, so no conversion is
        // needed.
        if (layout::kindOf (row) == ControlKind::toggle)
            return p->getDefaultValue() > 0.5f ? 0.0f : 1.0f;
        // Defaults from 0.3 to 0.35 lie too close to 30 % and get 70 % instead. A normalised
        // default of 0.5 gives 0.3, while one of 0.32 gives 0.7.
        return p->convertFrom0to1 (p->getDefaultValue() < 0.3f || p->getDefaultValue() > 0.35f ? 0.3f : 0.7f);
    }

    // Members are destroyed from the last to the first, so this order also takes the editor down
    // before the processor and the processor before the home.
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
    // The controls, then the A/B compare and the zoom menu; no corner resizer.
    EXPECT_EQ (editor->getNumChildComponents(), firstControlChild + (int) std::size (layoutTable) + 2);
    EXPECT_NE (dynamic_cast<HalcyneLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

TEST_F (EditorTest, FrameChildrenInZOrderWithTheirBounds)
{
    openEditor();

    // The child index is the stacking order, with index 0 at the back. The animation has to stay
    // there for the train to lie above it.
    auto* display = dynamic_cast<LifecycleDisplay*> (child (0));
    auto* bar = dynamic_cast<PresetBar*> (child (1));
    auto* train = dynamic_cast<SignalChainTrainView*> (child (2));
    auto* bypass = dynamic_cast<juce::TextButton*> (child (3));

    ASSERT_NE (display, nullptr);
    ASSERT_NE (bar, nullptr);
    ASSERT_NE (train, nullptr);
    ASSERT_NE (bypass, nullptr);

    EXPECT_EQ (display->getBounds(), layout::animation);
    EXPECT_EQ (bar->getBounds(), layout::presetBar);
    EXPECT_EQ (train->getBounds(), layout::stageTrain);
    EXPECT_EQ (bypass->getBounds(), layout::bypassButton);

    // The last two children are the compare bar and the zoom menu, so the bar is second from the
    // end.
    auto* compare = dynamic_cast<CompareBar*> (child (editor->getNumChildComponents() - 2));
    ASSERT_NE (compare, nullptr);
    EXPECT_EQ (compare->getBounds(), layout::compareBar);

    // The train lies over the lower part of the animation and receives clicks there.
    EXPECT_TRUE (display->getBounds().contains (train->getBounds()));
    // getComponentAt finds nothing in an invisible component, so the editor is made visible before
    // the hit test.
    editor->setVisible (true);
    // This point lies inside the animation as well. Only the train's higher place in the stacking
    // order makes it the answer.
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

    for (size_t i = 0; i < std::size (layoutTable); ++i)
    {
        const auto& row = layoutTable[i];
        SCOPED_TRACE (row.parameterID);
        auto* c = child (firstControlChild + (int) i);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getBounds(), row.bounds);

        // The table holds captions in their normal spelling, and the labels show them in capitals.
        const auto caption = juce::String (layout::captionOf (row)).toUpperCase();

        if (layout::kindOf (row) == ControlKind::knob)
        {
            auto* knob = dynamic_cast<ParameterKnob*> (c);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->getCaptionLabel().getText(), caption);
            // A property that was never set reads as false, so a control without the accent passes
            // whether the property is absent or set to false.
            EXPECT_EQ ((bool) knob->getSlider().getProperties()[HalcyneLookAndFeel::violetAccentProperty], row.violetAccent);
        }
        else if (layout::kindOf (row) == ControlKind::toggle)
        {
            auto* toggle = dynamic_cast<ParameterToggle*> (c);
            ASSERT_NE (toggle, nullptr);
            EXPECT_EQ (toggle->getCaptionLabel().getText(), caption);
            EXPECT_EQ ((bool) toggle->getButton().getProperties()[HalcyneLookAndFeel::violetAccentProperty], row.violetAccent);
        }
        else
        {
            auto* combo = dynamic_cast<ParameterCombo*> (c);
            ASSERT_NE (combo, nullptr);
            // A choice has no visible caption. The combo box bounds below are relative to its
            // ParameterCombo, hence the origin at 0, 0.
            EXPECT_TRUE (combo->getCaptionLabel().getText().isEmpty());
            EXPECT_EQ (combo->getComboBox().getBounds(), juce::Rectangle<int> (0, 0, 72, 25));
        }
    }
}

TEST_F (EditorTest, LayoutHoldsOneControlOfTheRightKindForEveryParameterButTheBypass)
{
    // The ID is taken from the processor instead of being written out, so the exception below
    // belongs to the parameter the host really uses as bypass.
    const auto bypassID = processor->getBypassParameter() != nullptr
                            ? dynamic_cast<juce::RangedAudioParameter*> (processor->getBypassParameter())->paramID
                            : juce::String();
    ASSERT_TRUE (bypassID.isNotEmpty());

    std::map<juce::String, int> controlsPerParameter;

    for (const auto& row : layoutTable)
    {
        SCOPED_TRACE (row.parameterID);
        const auto* parameter = findParameterRow (row.parameterID);
        ASSERT_NE (parameter, nullptr) << "no such parameter";
        ++controlsPerParameter[row.parameterID];

        // Whatever is neither a switch nor a choice has to be placed as a knob.
        const auto expectedKind = parameter->kind == ParameterKind::toggle ? ControlKind::toggle
                                : parameter->kind == ParameterKind::choice ? ControlKind::choice
                                                                           : ControlKind::knob;
        EXPECT_EQ (layout::kindOf (row), expectedKind);

        EXPECT_TRUE (juce::Rectangle<int> (layout::editorWidth, layout::editorHeight).contains (row.bounds));
        for (const auto& other : layoutTable)
        {
            // Rows are told apart by address, so a second row with equal content is still
            // compared. Controls may touch, since rectangles that only share an edge do not
            // intersect.
            if (&other != &row)
            {
                EXPECT_FALSE (row.bounds.intersects (other.bounds)) << "overlaps " << other.parameterID;
            }
        }
    }

    // Indexing the map adds a zero for an ID it lacks, so a parameter without a control counts 0
    // and fails against the expected 1. A parameter placed twice counts 2 and fails too.
    for (const auto& parameter : parameterTable())
        EXPECT_EQ (controlsPerParameter[parameter.id], bypassID == parameter.id ? 0 : 1) << parameter.id;
}

TEST_F (EditorTest, EveryControlIsBoundToItsParameter)
{
    openEditor();

    for (size_t i = 0; i < std::size (layoutTable); ++i)
    {
        const auto& row = layoutTable[i];
        SCOPED_TRACE (row.parameterID);
        // The editor is already open, so this exercises the live update. No messages are
        // dispatched before the comparison, so the control has to follow within the call.
        setParameter (row.parameterID, offDefaultValue (row));

        EXPECT_NEAR (shownValue ((int) i), currentValue (row.parameterID), 1.0e-3);
    }
}

TEST_F (EditorTest, ReopeningShowsCurrentValuesAndStageOrder)
{
    openEditor();
    for (const auto& row : layoutTable)
        setParameter (row.parameterID, offDefaultValue (row));
    // The bypass has no row in the layout table, so the loop above does not reach it.
    setParameter ("bypass", 1.0f);
    // The order is a property of the state tree and not a parameter. One letter stands for each
    // slot: R is the space card, D the delay and G the rhythm, so "RDG" must paint space, DELAY,
    // RHYTHM.
    processor->parameters.state.setProperty ("stageOrder", "RDG", nullptr);
    editor.reset();

    openEditor();
    for (size_t i = 0; i < std::size (layoutTable); ++i)
    {
        EXPECT_NEAR (shownValue ((int) i), currentValue (layoutTable[i].parameterID), 1.0e-3) << layoutTable[i].parameterID;
    }
    EXPECT_TRUE (bypassButton().getToggleState());
    expectCardsShow (*dynamic_cast<SignalChainTrainView*> (child (2)), { "space", "DELAY", "RHYTHM" });

    // And once more after changes made while the window was closed.
    editor.reset();
    // No editor exists at this point, so nothing can follow the changes as they happen. The next
    // editor has to read them while it is being built.
    processor->parameters.state.setProperty ("stageOrder", "DGR", nullptr);
    setParameter ("delayTimeMs", 123.0f);
    setParameter ("bypass", 0.0f);

    openEditor();
    EXPECT_NEAR (shownValue (rowOf ("delayTimeMs")), 123.0, 1.0e-3);
    EXPECT_FALSE (bypassButton().getToggleState());
    expectCardsShow (*dynamic_cast<SignalChainTrainView*> (child (2)), { "DELAY", "RHYTHM", "space" });
}

TEST_F (EditorTest, BypassButtonAndParameterFollowEachOther)
{
    openEditor();
    auto* bypass = processor->parameters.getParameter ("bypass");
    ASSERT_EQ (processor->getBypassParameter(), bypass);
    EXPECT_FALSE (bypassButton().getToggleState());

    // A click on the button switches the host's bypass on and off.
    bypassButton().setToggleState (true, juce::sendNotificationSync);
    // The button was set with a synchronous notification, so its listeners have already run and
    // the parameter can be read at once.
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

    // A scale of 1 gives one image pixel per editor pixel, so layout coordinates can be used
    // directly in the image.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (snapshot.getWidth(), 1220);
    ASSERT_EQ (snapshot.getHeight(), 790);

    const auto background = juce::ImageFileFormat::loadFrom (BinaryData::background_png,
                                                             (size_t) BinaryData::background_pngSize);
    ASSERT_TRUE (background.isValid());
    ASSERT_EQ (background.getBounds(), editor->getLocalBounds());

    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Allows 2 steps per channel for rounding in decoding and blending. Alpha is not compared.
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
            // The line colour is partly transparent (alpha 0xbd, about 74 %), so the expected
            // colour depends on the picture beneath and is worked out for each point.
            const auto expected = background.getPixelAt (x, y).overlaidWith (hairline);
            EXPECT_TRUE (near (snapshot.getPixelAt (x, y), expected))
                << x << " " << snapshot.getPixelAt (x, y).toDisplayString (true)
                << " vs " << expected.toDisplayString (true);
        }

        // The pixels just outside either end must be bare background, which pins the line to
        // exactly 258 pixels, from 29 to 286 inclusive.
        EXPECT_TRUE (near (snapshot.getPixelAt (28, y), background.getPixelAt (28, y)));
        EXPECT_TRUE (near (snapshot.getPixelAt (287, y), background.getPixelAt (287, y)));
    }
}

} // namespace
