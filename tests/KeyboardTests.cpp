// The editor from the keyboard alone: the order Tab takes, the keys of each kind of control,
// each change one gesture to the host, the value entry and the stage cards.
#include "OnScreenEditor.h"

#include "params/ParameterTable.h"
#include "state/StageOrderText.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"

#include <vector>

namespace
{
using namespace halcyne;
using halcyne::test::OnScreenEditor;

using Keyboard = OnScreenEditor;

// The text character is passed as 0, so a press made here is told apart by its key code and
// modifiers alone. With no second argument it carries no modifiers.
juce::KeyPress key (int code, int modifiers = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

// Looks only at the knob's direct children and returns the first text field among them. The tests
// read nullptr as "the entry is closed", so this is how they see both the opening and the closing.
juce::TextEditor* valueEntryOf (ParameterKnob& k)
{
    for (auto* child : k.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;

    return nullptr;
}

/** The message shown beside a refused value entry, or "" when none is shown. */
juce::String shownRefusal (juce::Component& top)
{
    // Only direct children of the given component count, and a label that exists but is hidden is
    // passed over. That is why the test can compare with "" once a good value has been accepted.
    for (auto* child : top.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
            return label->getText();

    return {};
}

// The whole Tab order is fetched as one list and then consumed from the front. The index i is
// moved past each group in turn, so a missing, extra or misplaced stop shows up at the group where
// it occurs.
TEST_F (Keyboard, TabGoesStageByStageInReadingOrderThenTheTopBarThenTheStageCards)
{
    // Asking the traverser for the list gives the Tab order without moving the focus, so this test
    // does not depend on the window holding the keyboard.
    const auto order = editor->createKeyboardFocusTraverser()->getAllComponents (editor.get());
    const auto controlCount = std::size (layout::controls);
    // Fatal on purpose: the loop below indexes order up to controlCount, which must not run past
    // the end of a short list.
    ASSERT_GT (order.size(), controlCount + 4);

    for (size_t i = 0; i < controlCount; ++i)
        EXPECT_EQ (order[i], &focusable (layout::controls[i])) << "place " << i << ": " << layout::controls[i].parameterID;

    // The layout table is in reading order: stage by stage, the panel's own switch first.
    const ParameterSection stages[] { ParameterSection::gate, ParameterSection::delay, ParameterSection::reverb,
                                      ParameterSection::shimmer, ParameterSection::master };
    // This index only moves forward. If a section came back after its stage had passed, as in
    // gate, delay, gate, the second gate would be compared with reverb and fail.
    size_t stage = 0;

    for (size_t i = 0; i < controlCount; ++i)
    {
        // The section comes from the parameter table, not from the layout, so the two tables are
        // checked against each other.
        const auto section = findParameterRow (layout::controls[i].parameterID)->section;

        if (section != stages[stage])
        {
            // The bound is tested before stages is read with the new index; a section change after
            // master therefore fails here instead of reading past the array.
            ++stage;
            ASSERT_LT (stage, std::size (stages));
            ASSERT_EQ (section, stages[stage]) << layout::controls[i].parameterID;

            // Master is left out of the check that a stage begins with its own "Enabled" switch.
            if (section != ParameterSection::master)
            {
                EXPECT_TRUE (juce::String (layout::controls[i].parameterID).endsWith ("Enabled")) << layout::controls[i].parameterID;
            }
        }
    }

    // Then the A/B compare, the preset bar, "BYPASS" and the three cards from IN to OUT.
    auto* presetBar = editor->getChildComponent (1);
    // The parts are found by child index, so this test depends on the order in which the editor
    // adds its children: 1 to 3 from the front, and the compare bar and zoom menu as the last two.
    // Other tests below use 1 to 3 in the same way.
    auto* train = editor->getChildComponent (2);
    auto* bypass = editor->getChildComponent (3);
    auto* compareBar = editor->getChildComponent (editor->getNumChildComponents() - 2);
    auto* zoomMenu = editor->getChildComponent (editor->getNumChildComponents() - 1);
    size_t i = controlCount;

    // isParentOf accepts a descendant at any depth, so the loop takes the whole run of stops
    // inside the bar, however its buttons are nested.
    while (i < order.size() && compareBar->isParentOf (order[i]))
        ++i;

    EXPECT_EQ (i, controlCount + 3);   // "A", "B" and "COPY"
    ASSERT_LT (i, order.size());
    // The zoom menu takes exactly one place, either as the focusable component itself or through a
    // component inside it.
    EXPECT_TRUE (order[i] == zoomMenu || zoomMenu->isParentOf (order[i]));
    ++i;

    while (i < order.size() && presetBar->isParentOf (order[i]))
        ++i;

    EXPECT_EQ (i, controlCount + 3 + 1 + 4);   // "<", the list, ">" and "SAVE"; undo and redo wait, disabled, for a step
    ASSERT_LT (i, order.size());
    // The macro evaluates its argument once, so i steps past the bypass button exactly once and
    // then points at the first card.
    EXPECT_EQ (order[i++], bypass);

    // Everything left in the list is taken, so the size check of 3 also proves that no other stop
    // follows the cards.
    std::vector<juce::Component*> cards (order.begin() + (long) i, order.end());
    ASSERT_EQ (cards.size(), 3u);

    for (size_t c = 0; c < cards.size(); ++c)
    {
        EXPECT_TRUE (train->isParentOf (cards[c]));
        if (c > 0)
        {
            EXPECT_GT (cards[c]->getX(), cards[c - 1]->getX());
        }
    }
}

// All the keys are tried on one knob. Each case sets its own start value, so no case depends on
// the result of the one before.
TEST_F (Keyboard, KnobKeysStepJumpAndResetEachAsOneGesture)
{
    struct Case { const char* name; juce::KeyPress press; float from; double expected; };

    const auto shift = juce::ModifierKeys::shiftModifier;

    // From 35 an arrow moves by 1 and Shift makes that 0.1. The page keys do not cover one fixed
    // distance here: 35 goes up to 40 and 30 goes down to 20, both landing on a multiple of ten.
    // Delete and Backspace start at 80, away from the 35 they return to, so that the reset is
    // visible.
    const Case cases[] {
        { "Up",             key (juce::KeyPress::upKey),          35.0f, 36.0 },
        { "Right",          key (juce::KeyPress::rightKey),       35.0f, 36.0 },
        { "Down",           key (juce::KeyPress::downKey),        35.0f, 34.0 },
        { "Left",           key (juce::KeyPress::leftKey),        35.0f, 34.0 },
        { "Shift+Up",       key (juce::KeyPress::upKey, shift),   35.0f, 35.1 },
        { "Shift+Down",     key (juce::KeyPress::downKey, shift), 35.0f, 34.9 },
        { "Page Up",        key (juce::KeyPress::pageUpKey),      35.0f, 40.0 },
        { "Page Down",      key (juce::KeyPress::pageDownKey),    30.0f, 20.0 },
        { "Home",           key (juce::KeyPress::homeKey),        35.0f, 0.0 },
        { "End",            key (juce::KeyPress::endKey),         35.0f, 100.0 },
        { "Delete",         key (juce::KeyPress::deleteKey),      80.0f, 35.0 },
        { "Backspace",      key (juce::KeyPress::backspaceKey),   80.0f, 35.0 },
    };

    auto& slider = knob ("delayFeedback").getSlider();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::setParam (*processor, "delayFeedback", c.from);
        // Cleared after the start value is set, so that nothing sent by setParam is counted as
        // part of the key's gesture.
        ear.clear();

        EXPECT_TRUE (slider.keyPressed (c.press));
        // The tolerance is needed because a value such as 35.1 has no exact float form.
        EXPECT_NEAR (valueOf ("delayFeedback"), c.expected, 1.0e-3);

        const auto heard = ear.of (*processor, "delayFeedback");
        // Exactly one begin and one end make one gesture for the host. The number of changes
        // between them is left open, as long as there is at least one.
        EXPECT_EQ (heard.begins, 1);
        EXPECT_EQ (heard.ends, 1);
        EXPECT_GE (heard.changes, 1);
    }

    // A key that changes nothing (Up at the top) sends no empty gesture.
    test::setParam (*processor, "delayFeedback", 100.0f);
    ear.clear();
    // The key still counts as handled although the value cannot rise, so it is not passed on to a
    // parent.
    EXPECT_TRUE (slider.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_EQ (ear.of (*processor, "delayFeedback").begins, 0);

    // Keys with Ctrl, Alt or Cmd are the host's and the editor's shortcuts: left alone.
    for (const auto mods : { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier })
        EXPECT_FALSE (slider.keyPressed (key (juce::KeyPress::downKey, mods)));

    // The presses above use Down while the knob is at its top. Had one been handled, the value
    // would have dropped below 100, which Up could not have shown.
    EXPECT_EQ (valueOf ("delayFeedback"), 100.0);

    // A skewed knob steps a share of its turn, and levels step in decibels.
    test::setParam (*processor, "delayTimeMs", 350.0f);
    // Only a range is checked, since the size of a step in milliseconds depends on where the knob
    // stands on its skewed scale.
    EXPECT_TRUE (knob ("delayTimeMs").getSlider().keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_GT (valueOf ("delayTimeMs"), 350.0);
    EXPECT_LT (valueOf ("delayTimeMs"), 400.0);

    // No start value is set for this knob, so the expected 3.0 also relies on the gain a fresh
    // processor starts with.
    EXPECT_TRUE (knob ("outputGain").getSlider().keyPressed (key (juce::KeyPress::pageUpKey)));
    EXPECT_NEAR (valueOf ("outputGain"), 3.0, 1.0e-3);
}

TEST_F (Keyboard, SpaceAndEnterToggleASwitchAsOneGesture)
{
    // A button's own keyPressed is protected; a key reaches it as a component's does.
    juce::Component& button = toggle ("delayPingPong").getButton();

    // The second key starts from the state the first one left, so between them the loop covers
    // switching on and switching off. Both entries need the same type for the braced list to
    // compile.
    for (const auto code : { (int) juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
    {
        const auto before = valueOf ("delayPingPong");
        ear.clear();

        EXPECT_TRUE (button.keyPressed (key (code)));
        // The parameter holds 0 or 1, so 1.0 - before is the opposite state: 0 gives 1, and 1
        // gives 0. The next check makes sure the button on screen followed.
        EXPECT_EQ (valueOf ("delayPingPong"), 1.0 - before);
        EXPECT_EQ (toggle ("delayPingPong").getButton().getToggleState(), before < 0.5);

        const auto heard = ear.of (*processor, "delayPingPong");
        EXPECT_EQ (heard.begins, 1);
        EXPECT_EQ (heard.ends, 1);
    }

    // A panel's own switch too, and its exclusion of the other space switch still holds.
    test::setParam (*processor, "shimmerEnabled", 1.0f);
    // The key toggles, so ending at 1.0 also shows that reverb was off while shimmer was on.
    EXPECT_TRUE (static_cast<juce::Component&> (toggle ("reverbEnabled").getButton()).keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (valueOf ("reverbEnabled"), 1.0);
    // Nothing here touches this parameter after it was set to 1.0; it falls to 0 as a result of
    // reverb being switched on.
    EXPECT_EQ (valueOf ("shimmerEnabled"), 0.0);
}

TEST_F (Keyboard, ChoiceBoxKeysMoveThroughTheNoteValuesAsOneGestureEach)
{
    struct Case { const char* name; juce::KeyPress press; float from; int expected; };

    // The page keys move by three entries, which keeps the kind of note: 12 to 15 goes from 1/16
    // to 1/32, and 13 to 10 goes from dotted 1/16 to dotted 1/8. Home and End give the limits, 0
    // and 17. Delete returns from 3 to 12.
    const Case cases[] {
        { "Down",      key (juce::KeyPress::downKey),     12.0f, 13 },   // the next item in the list
        { "Right",     key (juce::KeyPress::rightKey),    12.0f, 13 },
        { "Up",        key (juce::KeyPress::upKey),       12.0f, 11 },
        { "Left",      key (juce::KeyPress::leftKey),     12.0f, 11 },
        { "Page Down", key (juce::KeyPress::pageDownKey), 12.0f, 15 },   // 1/16 to 1/32
        { "Page Up",   key (juce::KeyPress::pageUpKey),   13.0f, 10 },   // 1/16. to 1/8.
        { "Home",      key (juce::KeyPress::homeKey),     12.0f, 0 },
        { "End",       key (juce::KeyPress::endKey),      12.0f, 17 },
        { "Delete",    key (juce::KeyPress::deleteKey),   3.0f,  12 },
        { "Up at the top", key (juce::KeyPress::upKey),   0.0f,  0 },
    };

    auto& box = combo ("delayDivision").getComboBox();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::setParam (*processor, "delayDivision", c.from);
        ear.clear();

        EXPECT_TRUE (box.keyPressed (c.press));
        EXPECT_EQ (valueOf ("delayDivision"), (double) c.expected);
        // The parameter and the box are checked separately, as one could move without the other.
        EXPECT_EQ (box.getSelectedItemIndex(), c.expected);

        // False only for "Up at the top", where the start and the expected index are both 0. That
        // key is still handled but must send no gesture.
        const auto moved = c.expected != (int) c.from;
        EXPECT_EQ (ear.of (*processor, "delayDivision").begins, moved ? 1 : 0);
        EXPECT_EQ (ear.of (*processor, "delayDivision").ends, moved ? 1 : 0);
    }
}

TEST_F (Keyboard, ValueEntryTakesAValueInItsUnitsAndRefusesWithAShortMessage)
{
    auto& time = knob ("delayTimeMs");
    auto& slider = time.getSlider();

    // Enter opens the field over the readout, holding the value as the readout shows it.
    EXPECT_TRUE (slider.keyPressed (key (juce::KeyPress::returnKey)));
    // This pointer is kept through the refused entries below, where it also serves to prove that
    // the same field stays open and is not replaced by a new one.
    auto* field = valueEntryOf (time);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "350 ms");
    // Both rectangles are in the knob's own coordinates, so they can be compared without
    // conversion.
    EXPECT_EQ (field->getBounds(), time.getReadoutLabel().getBounds());

    struct Refused { const char* text; juce::String message; };

    // "5000" has no unit and is read in milliseconds, above the limit of 4000. "0.5 Hz" would also
    // be below the minimum of 1, yet the message is about the unit, so a wrong unit is reported
    // ahead of the range.
    const Refused refused[] {
        { "fast",   "Not a time in ms" },
        { "5000",   juce::String (juce::CharPointer_UTF8 ("Out of range: 1 \xe2\x80\xa6 4000 ms")) },
        { "0.5 Hz", "Not a time in ms" },
    };

    // Cleared once before the loop, so the zero count after it covers all three refusals together.
    ear.clear();

    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.text);
        // The false keeps the field from sending a text change message, which leaves the Enter key
        // as the only thing that submits the text.
        field->setText (r.text, false);
        // Enter is handled even when the text is refused, so the key does not travel on to a
        // parent.
        EXPECT_TRUE (field->keyPressed (key (juce::KeyPress::returnKey)));

        EXPECT_EQ (valueEntryOf (time), field) << "the field stays open for another try";
        // The refusal is looked up on the editor, not on the knob, because the message is a child
        // of the editor.
        EXPECT_EQ (shownRefusal (*editor), r.message);
        EXPECT_EQ (valueOf ("delayTimeMs"), 350.0);
    }

    EXPECT_EQ (ear.of (*processor, "delayTimeMs").begins, 0);

    // A good value: set as one gesture, the field and the message gone.
    field->setText ("0.5 s", false);
    EXPECT_TRUE (field->keyPressed (key (juce::KeyPress::returnKey)));
    // From here the old field pointer must not be used. The entry is no longer a child of the
    // knob, and opening it again calls for a new lookup.
    EXPECT_EQ (valueEntryOf (time), nullptr);
    EXPECT_EQ (shownRefusal (*editor), "");
    // The entry is converted to the parameter's unit, 0.5 s to 500 ms, and the readout then shows
    // it in milliseconds again.
    EXPECT_NEAR (valueOf ("delayTimeMs"), 500.0, 1.0e-3);
    EXPECT_EQ (time.getReadoutLabel().getText(), "500 ms");
    EXPECT_EQ (ear.of (*processor, "delayTimeMs").begins, 1);
    EXPECT_EQ (ear.of (*processor, "delayTimeMs").ends, 1);

    // Escape leaves the value as it was.
    time.openValueEntry();
    field = valueEntryOf (time);
    ASSERT_NE (field, nullptr);
    // 20 lies within 1 to 4000 and would be accepted on Enter, so an unchanged value proves that
    // Escape dropped it and not that it was refused.
    field->setText ("20", false);
    EXPECT_TRUE (field->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (valueEntryOf (time), nullptr);
    EXPECT_NEAR (valueOf ("delayTimeMs"), 500.0, 1.0e-3);
}

TEST_F (Keyboard, ValueEntryReadsEachUnitAsTheRendererDoes)
{
    struct Case { const char* id; const char* text; double expected; };

    // A prefix or another unit is scaled to the parameter's own: 800 ms becomes 0.8 s and 2 kHz
    // becomes 2000 Hz. A bare number such as 2.5 is taken in the parameter's unit.
    const Case cases[] {
        { "reverbDecay",    "3.5 s",  3.5 },
        { "reverbDecay",    "800 ms", 0.8 },
        { "delayHighCutHz", "2 kHz",  2000.0 },
        { "inputGain",      "-6 dB",  -6.0 },
        { "shimmerMix",     "45 %",   45.0 },
        { "gateRateHz",     "2.5",    2.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& k = knob (c.id);
        k.openValueEntry();
        auto* field = valueEntryOf (k);
        ASSERT_NE (field, nullptr);
        field->setText (c.text, false);
        // The return value is not looked at; the parameter reaching the expected value shows that
        // the entry was accepted.
        field->keyPressed (key (juce::KeyPress::returnKey));
        EXPECT_NEAR (valueOf (c.id), c.expected, 1.0e-3);
    }
}

TEST_F (Keyboard, AClickOnTheReadoutOpensTheValueEntry)
{
    auto& time = knob ("delayTimeMs");
    // The click goes in through the window's peer, so the normal hit test has to find the readout.
    // Calling a mouse handler directly would not show that nothing else covers it.
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // The readout's centre is in the knob's coordinates and has to be converted to the editor's
    // before it is sent.
    const auto at = editor->getLocalPoint (&time, time.getReadoutLabel().getBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // A click takes three events with rising times: the pointer arrives with no button, the left
    // button goes down, then it is released at the same spot.
    peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (source, at, left, 0.0f, 0.0f, now + 10);
    peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, now + 20);

    auto* field = valueEntryOf (time);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "350 ms");
}

TEST_F (Keyboard, AltArrowsMoveTheFocusedStageCardAndStoreTheOrderAsADropDoes)
{
    // The cast and the check after it confirm that child 2 really is the chain view before its own
    // methods are used.
    auto* train = dynamic_cast<SignalChainTrainView*> (editor->getChildComponent (2));
    ASSERT_NE (train, nullptr);

    // Cards are recognised by the start of their accessible title, so renaming a title breaks this
    // lookup. Children without an accessibility handler are skipped.
    auto cardOf = [train] (StageId stage) -> juce::Component&
    {
        for (auto* child : train->getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getTitle().startsWith (stage == StageId::gate ? "Rhythm" : stage == StageId::delay ? "Delay" : "Space"))
                    return *child;

        // The lambda returns a reference and has no empty result to give, so a missing card ends
        // the test with an exception.
        throw std::runtime_error ("no card");
    };

    auto storedOrder = [this] { return processor->parameters.state.getProperty (stageOrderProperty).toString(); };
    auto& gate = cardOf (StageId::gate);
    const auto alt = juce::ModifierKeys::altModifier;

    struct Step { int code; const char* expected; };

    // Each step continues from the order the last one left. Starting from GDR, G changes places
    // with its neighbour: DGR, then DRG, no change at the right end, then back to DGR.
    const Step steps[] {
        { juce::KeyPress::rightKey, "DGR" },
        { juce::KeyPress::rightKey, "DRG" },
        { juce::KeyPress::rightKey, "DRG" },   // already last
        { juce::KeyPress::leftKey,  "DGR" },
    };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (gate.keyPressed (key (s.code, alt)));
        EXPECT_EQ (storedOrder(), s.expected);
        // The text saved in the state and the order the processor works with are read separately,
        // and both must follow the move.
        EXPECT_EQ (stageOrderToText (processor->getStageOrder()), s.expected);

        // The card, which keeps the focus, stands over its stage's new slot.
        const auto slot = juce::String (s.expected).indexOfChar ('G');
        // For "DGR" the slot of G is 1. The slot's position may be fractional while a component
        // sits on whole pixels, hence the floor.
        EXPECT_EQ (gate.getX(), juce::roundToInt (std::floor (train->getSlotX (slot))));
    }

    // The spoken position counts from one: G is at index 1 of "DGR", which reads as "2 of 3".
    EXPECT_EQ (gate.getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "2 of 3");

    // Without Alt the arrows only move the focus: the order stays.
    EXPECT_TRUE (gate.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (storedOrder(), "DGR");
}

TEST_F (Keyboard, TheFocusOutlineShowsOnlyWhileAControlHasTheFocus)
{
    auto* presetBar = editor->getChildComponent (1);
    auto* train = editor->getChildComponent (2);

    // focus is the component that receives the keyboard, owner the one whose area is photographed.
    // They differ where the outline may be drawn outside the focused component.
    struct Case { const char* name; juce::Component& focus; juce::Component& owner; };

    const Case cases[] {
        { "knob",   knob ("reverbMix").getSlider(),             knob ("reverbMix") },
        { "switch", toggle ("delayTapeMode").getButton(),       toggle ("delayTapeMode") },
        { "box",    combo ("gateDivision").getComboBox(),       combo ("gateDivision") },
        { "card",   *train->getChildComponent (1),              *train },
        { "bypass", *editor->getChildComponent (3),             *editor->getChildComponent (3) },
        { "preset", *presetBar->getChildComponent (1),          *presetBar },
        { "save",   *presetBar->getChildComponent (3),          *presetBar },
    };

    // Both images must have the same size, because b is read at the coordinates of a. The callers
    // ensure this by using one area for both snapshots.
    auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The picture is taken of the editor, not of the owner, so whatever a parent draws over or
        // around the control is included.
        const auto area = editor->getLocalArea (&c.owner, c.owner.getLocalBounds());
        const auto atRest = editor->createComponentSnapshot (area);

        c.focus.grabKeyboardFocus();

        // The skip ends the whole test, not just this case, since a display that withholds the
        // focus would do so for the others too.
        if (! c.focus.hasKeyboardFocus (false))
            GTEST_SKIP() << "the window did not get the keyboard focus from this display";

        // An outline all round the control, at least.
        const auto focused = editor->createComponentSnapshot (area);
        const auto around = editor->getLocalArea (&c.focus, c.focus.getLocalBounds());
        // The limit is the control's perimeter in pixels. A control of 40 by 20 would need more
        // than 120 changed pixels, which a small mark in one corner could not reach.
        EXPECT_GT (differingPixels (atRest, focused), 2 * (around.getWidth() + around.getHeight()));

        c.focus.giveAwayKeyboardFocus();
        // Once the focus is gone the picture must match the first one exactly, with no trace of
        // the outline left for the next case.
        EXPECT_EQ (differingPixels (atRest, editor->createComponentSnapshot (area)), 0);
    }

    // A click focuses a knob without an outline; a key used on it then shows one.
    auto& slider = knob ("reverbMix").getSlider();
    auto& owner = knob ("reverbMix");
    const auto area = editor->getLocalArea (&owner, owner.getLocalBounds());
    const auto atRest = editor->createComponentSnapshot (area);
    const auto at = editor->getLocalPoint (&slider, slider.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;

    editor->getPeer()->handleMouseEvent (source, at, {}, 0.0f, 0.0f, now);
    editor->getPeer()->handleMouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now + 10);
    editor->getPeer()->handleMouseEvent (source, at, {}, 0.0f, 0.0f, now + 20);
   #if JUCE_WINDOWS
    // Windows moves the focus for a click only once its own focus message arrives.
    if (! slider.hasKeyboardFocus (false))
        GTEST_SKIP() << "the window did not get the keyboard focus from this display";
   #endif
    ASSERT_TRUE (slider.hasKeyboardFocus (false));
    // The knob does hold the focus at this point, as just asserted, so identical pictures mean
    // that focus from a click is shown without an outline.
    EXPECT_EQ (differingPixels (atRest, editor->createComponentSnapshot (area)), 0);

    EXPECT_TRUE (slider.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_GT (differingPixels (atRest, editor->createComponentSnapshot (area)), 0);

    // The top bar's buttons take no focus from a click at all.
    for (auto* button : { editor->getChildComponent (3), presetBar->getChildComponent (3) })
        EXPECT_FALSE (button->getMouseClickGrabsKeyboardFocus());
}

TEST_F (Keyboard, SpaceOnTheFocusedBypassButtonTogglesBypassAsOneGesture)
{
    auto& bypass = *editor->getChildComponent (3);
    // The focus has to be on the button first, because a key sent through the window goes to
    // whichever component holds it.
    bypass.grabKeyboardFocus();

    if (! bypass.hasKeyboardFocus (false))
        GTEST_SKIP() << "the window did not get the keyboard focus from this display";

    // Through the window, as a key press arrives.
    EXPECT_TRUE (editor->getPeer()->handleKeyPress (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (valueOf ("bypass"), 1.0);
    // The counts are read before the second press, which would add to them.
    EXPECT_EQ (ear.of (*processor, "bypass").begins, 1);
    EXPECT_EQ (ear.of (*processor, "bypass").ends, 1);

    EXPECT_TRUE (editor->getPeer()->handleKeyPress (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (valueOf ("bypass"), 0.0);
}

} // namespace
