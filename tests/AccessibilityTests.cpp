// What a screen reader finds in the editor: every control named, with its value as the editor
// shows it and the role of what it is.
#include "OnScreenEditor.h"

#include "params/ParameterTable.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
using namespace halcyne;
using halcyne::test::OnScreenEditor;

using Accessibility = OnScreenEditor;

/** The editor's accessibility tree, depth first. */
std::vector<juce::AccessibilityHandler*> walk (juce::AccessibilityHandler& root)
{
    // The root itself is not in the list, only what lies below it, each child directly followed by
    // its own descendants. The reading-order check relies on that order, since it compares
    // positions in this vector.
    std::vector<juce::AccessibilityHandler*> all;

    for (auto* child : root.getChildren())
    {
        all.push_back (child);
        const auto below = walk (*child);
        all.insert (all.end(), below.begin(), below.end());
    }

    return all;
}

// Matches by the component's address, so a control counts as found only if it was reached from the
// root. One whose handler is kept out of the tree gives null.
juce::AccessibilityHandler* find (const std::vector<juce::AccessibilityHandler*>& tree, const juce::Component& c)
{
    for (auto* handler : tree)
        if (&handler->getComponent() == &c)
            return handler;

    return nullptr;
}

// The placeholder lets a control without a value interface fail a comparison with readable text
// instead of a null dereference.
juce::String valueText (const juce::AccessibilityHandler& handler)
{
    auto* value = handler.getValueInterface();
    return value != nullptr ? value->getCurrentValueAsString() : juce::String ("(no value)");
}

// Goes through the layout table once and holds each control to the same rules, then to those of
// its kind. The expected values are read from the readouts, the parameters and the division names,
// so a change of wording there needs no change here.
TEST_F (Accessibility, EveryParameterControlIsNamedWithItsValueAndRole)
{
    // Away from the defaults, so a value that does not follow the parameter shows.
    test::setParam (*processor, "delayTimeMs", 123.0f);
    test::setParam (*processor, "reverbDecay", 12.0f);
    test::setParam (*processor, "gateDivision", 10.0f);
    test::setParam (*processor, "delayPingPong", 1.0f);
    test::setParam (*processor, "inputGain", -6.5f);

    // JUCE gives a component a handler only while it is accessible and has a native window, so
    // this is null when the editor is not on screen.
    auto* root = editor->getAccessibilityHandler();
    ASSERT_NE (root, nullptr);
    const auto tree = walk (*root);
    std::set<juce::String> titles;

    for (const auto& place : layout::controls)
    {
        // The checks below are the same for each control, so a failure needs the parameter's ID to
        // say which one it concerns.
        SCOPED_TRACE (place.parameterID);
        auto* handler = find (tree, focusable (place));
        // Has to end the test, because the handler is dereferenced from here on.
        ASSERT_NE (handler, nullptr) << "not in the accessibility tree";

        const auto title = handler->getTitle();
        // insert reports false for a title already in the set, so of two controls a listener could
        // not tell apart, the later one fails.
        EXPECT_TRUE (titles.insert (title).second) << "two controls are called " << title;
        EXPECT_TRUE (handler->getDescription().isNotEmpty());

        switch (layout::kindOf (place))
        {
            case layout::ControlKind::knob:
                EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
                // The value as the readout under the knob shows it, units and all.
                EXPECT_EQ (valueText (*handler), knob (place.parameterID).getReadoutLabel().getText());
                // A title can begin with its panel, as "Delay time" does, so only its end is
                // compared, and without regard to case.
                EXPECT_TRUE (title.endsWithIgnoreCase (layout::captionOf (place))) << title;
                break;

            case layout::ControlKind::toggle:
                EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
                EXPECT_TRUE (handler->getCurrentState().isCheckable());
                // The parameter is a number, so above 0.5 counts as on.
                EXPECT_EQ (handler->getCurrentState().isChecked(), valueOf (place.parameterID) > 0.5);
                break;

            case layout::ControlKind::choice:
                EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
                // A choice's value is the index of its entry. Rounding matters when the number
                // comes back slightly off: 9.9999 must pick entry 10, and a plain cast would pick
                // 9.
                EXPECT_EQ (valueText (*handler), getCombinedDivisionNames()[juce::roundToInt (valueOf (place.parameterID))]);
                break;
        }
    }

    // A screen reader walks them in the reading order Tab takes.
    std::vector<size_t> placesInTree;
    // Turns each control into its position in the tree, in the table's order. Positions 4, 9, 12
    // pass; 4, 12, 9 mean a control is read out of turn. No lookup is null here, as the loop above
    // would have ended the test.
    for (const auto& place : layout::controls)
        placesInTree.push_back ((size_t) std::distance (tree.begin(), std::find (tree.begin(), tree.end(), find (tree, focusable (place)))));
    EXPECT_TRUE (std::is_sorted (placesInTree.begin(), placesInTree.end()));

    // The captions are in the titles; as separate texts they would only be read twice.
    for (auto* handler : tree)
        EXPECT_NE (handler->getRole(), juce::AccessibilityRole::staticText) << handler->getTitle();
}

// Sets no parameter itself and has the expected texts written out, so a changed default, unit,
// number of decimals or title must be changed here too.
TEST_F (Accessibility, NamesSayThePanelAndTheCaptionAndValuesCarryTheirUnits)
{
    auto* root = editor->getAccessibilityHandler();
    ASSERT_NE (root, nullptr);
    const auto tree = walk (*root);

    // A null value means the value text is not compared, as for the switches, which report a
    // checked state instead.
    struct Case { const char* id; const char* title; const char* value; };

    // The texts fix the rounding as well as the unit: milliseconds are whole, seconds have two
    // decimals, and a gain of zero keeps its plus sign.
    const Case cases[] {
        { "delayFeedback",     "Delay feedback",            "35 %" },
        { "gateDepth",         "Rhythm modulator depth",    "100 %" },
        { "gateAutoPanAmount", "Rhythm modulator pan amount", "100 %" },
        { "delayTimeMs",       "Delay time",                "350 ms" },
        { "reverbDecay",       "Reverb decay",              "3.50 s" },
        { "delayHighCutHz",    "Delay high cut",            "9000 Hz" },
        { "inputGain",         "Master input",              "+0.0 dB" },
        { "shimmerAirAmount",  "Shimmer air",               "50 %" },
        { "reverbEnabled",     "Reverb on",                 nullptr },
        { "gateEnabled",       "Rhythm modulator on",       nullptr },
        { "delayTapeMode",     "Delay tape",                nullptr },
        { "delayDivision",     "Delay note value",          "1/16" },
    };

    for (const auto& c : cases)
    {
        // Stays null when no control in the layout has the ID, so a renamed parameter is reported
        // by the assertion after the loop.
        juce::Component* component = nullptr;

        for (const auto& place : layout::controls)
            if (std::strcmp (place.parameterID, c.id) == 0)
                component = &focusable (place);

        ASSERT_NE (component, nullptr) << c.id;
        auto* handler = find (tree, *component);
        ASSERT_NE (handler, nullptr) << c.id;
        EXPECT_EQ (handler->getTitle(), c.title);

        if (c.value != nullptr)
        {
            EXPECT_EQ (valueText (*handler), c.value) << c.id;
        }
    }
}

// Looks controls up by title instead of by component, so a wrong name shows as a missing control.
TEST_F (Accessibility, TheTopBarAndTheStageCardsAreNamed)
{
    auto* root = editor->getAccessibilityHandler();
    ASSERT_NE (root, nullptr);
    const auto tree = walk (*root);

    // Titles may repeat across the whole tree; the map then keeps the handler that comes last.
    std::map<juce::String, juce::AccessibilityHandler*> byTitle;
    for (auto* handler : tree)
        byTitle[handler->getTitle()] = handler;

    struct Case { const char* title; juce::AccessibilityRole role; const char* value; };

    // A stage card's value is its place in the chain, so the last three rows hold only for the
    // order gate, delay, space.
    const Case cases[] {
        { "Bypass",               juce::AccessibilityRole::button,       "Off" },   // a text button that stays down: checkable
        { "Previous preset",      juce::AccessibilityRole::button,       nullptr },
        { "Preset",               juce::AccessibilityRole::comboBox,     "Default" },
        { "Next preset",          juce::AccessibilityRole::button,       nullptr },
        { "Save preset",          juce::AccessibilityRole::button,       nullptr },
        { "Compare slot A",       juce::AccessibilityRole::button,       nullptr },
        { "Compare slot B",       juce::AccessibilityRole::button,       nullptr },
        { "Copy to the other slot", juce::AccessibilityRole::button,     nullptr },
        { "Rhythm modulator stage", juce::AccessibilityRole::listItem,   "1 of 3" },
        { "Delay stage",          juce::AccessibilityRole::listItem,     "2 of 3" },
        { "Space stage",          juce::AccessibilityRole::listItem,     "3 of 3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // For an unknown title operator[] adds a null entry, which the assertion below then
        // catches.
        auto* handler = byTitle[c.title];
        ASSERT_NE (handler, nullptr) << "nothing is called so";
        EXPECT_EQ (handler->getRole(), c.role);

        if (c.value != nullptr)
        {
            EXPECT_EQ (valueText (*handler), c.value);
        }
    }

    // The A/B compare says which slot is in use.
    EXPECT_TRUE (byTitle["Compare slot A"]->getCurrentState().isChecked());
    // Neither lookup needs a null check, since both titles are in the table above and a missing
    // one would have ended the test.
    EXPECT_FALSE (byTitle["Compare slot B"]->getCurrentState().isChecked());

    // Every control anyone can operate has a name.
    const std::set<juce::AccessibilityRole> operable { juce::AccessibilityRole::button, juce::AccessibilityRole::toggleButton,
                                                       juce::AccessibilityRole::slider, juce::AccessibilityRole::comboBox,
                                                       juce::AccessibilityRole::listItem, juce::AccessibilityRole::editableText };
    for (auto* handler : tree)
    {
        // Other roles may go without a title. For a nameless control the class name is the one
        // clue left, so the message prints it.
        if (operable.count (handler->getRole()) > 0)
        {
            EXPECT_TRUE (handler->getTitle().isNotEmpty()) << "a nameless " << typeid (handler->getComponent()).name();
        }
    }

    // The space card is named for the space stage's switch that is on.
    test::setParam (*processor, "shimmerEnabled", 1.0f);
    // Walked again because a handler can be replaced when its component changes, which would leave
    // stale pointers in the first list.
    const auto after = walk (*root);
    EXPECT_TRUE (std::any_of (after.begin(), after.end(), [] (auto* h) { return h->getTitle() == "Shimmer stage"; }));
}

// Writes through the value interface, as a screen reader does, and checks both the parameter and
// the gestures reported for it.
TEST_F (Accessibility, AScreenReaderSetsAKnobInItsUnitsAsOneGesture)
{
    auto* handler = knob ("delayHighCutHz").getSlider().getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);

    // The unit in the text counts: 2 kHz becomes 2000 in the parameter's Hz and is read back in
    // Hz. The tolerance leaves room for floating-point rounding.
    value->setValueAsString ("2 kHz");
    EXPECT_NEAR (valueOf ("delayHighCutHz"), 2000.0, 0.5);
    EXPECT_EQ (value->getCurrentValueAsString(), "2000 Hz");

    const auto heard = ear.of (*processor, "delayHighCutHz");
    // One begin and one end make a single complete gesture, which a host can record as one edit.
    EXPECT_EQ (heard.begins, 1);
    EXPECT_EQ (heard.ends, 1);

    value->setValueAsString ("fast");   // refused: nothing changes
    EXPECT_NEAR (valueOf ("delayHighCutHz"), 2000.0, 0.5);
    // The count runs on from the accepted edit, so still 1 means the refused text did not even
    // open a gesture.
    EXPECT_EQ (ear.of (*processor, "delayHighCutHz").begins, 1);

    // Its step is the keyboard's: 1 % of the percentage knobs' range.
    auto* feedback = knob ("delayFeedback").getSlider().getAccessibilityHandler()->getValueInterface();
    EXPECT_NEAR (feedback->getRange().getInterval(), 1.0, 1.0e-6);
    EXPECT_EQ (feedback->getRange().getMinimumValue(), 0.0);
    EXPECT_EQ (feedback->getRange().getMaximumValue(), 100.0);
}

} // namespace
