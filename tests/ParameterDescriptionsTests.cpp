// The manual is written from the parameter table and the parameter descriptions; these tests
// keep the descriptions complete and in step with what the editor shows.
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "params/ParameterDescriptions.h"
#include "params/ParameterTable.h"
#include "ui/ParameterControls.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace halcyne;
using halcyne::test::ScopedTemporaryHome;

// A mark counts only at the end of the text or before a space, so the point in "3.5 ms" is skipped
// and "..." counts once. An abbreviation followed by a space does count, and text without a
// closing mark gives 0. The end test comes first, so the next character is read only when there is
// one.
int countSentences (const juce::String& text)
{
    int sentences = 0;
    for (int i = 0; i < text.length(); ++i)
        if ((text[i] == '.' || text[i] == '!' || text[i] == '?')
            && (i + 1 == text.length() || text[i + 1] == ' '))
            ++sentences;
    return sentences;
}

// The remaining kinds, section switches and division boxes, must have an empty caption in their
// description.
bool hasCaption (EditorControl control)
{
    return control == EditorControl::knob || control == EditorControl::toggle || control == EditorControl::bypassButton;
}

TEST (ParameterDescriptions, EveryParameterHasOneInTableOrder)
{
    const auto& table = parameterTable();
    const auto& descriptions = parameterDescriptions();
    std::set<std::string> seen;

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& d = descriptions[i];
        SCOPED_TRACE (table[i].id);

        // Must stop the test here: the string comparison and the set insertion below cannot take a
        // null identifier.
        ASSERT_NE (d.id, nullptr) << "no description for " << table[i].id;
        EXPECT_STREQ (d.id, table[i].id);
        EXPECT_TRUE (seen.insert (d.id).second) << "described twice";
        // Compares addresses, so the lookup has to return this very entry and not an equal one
        // elsewhere.
        EXPECT_EQ (findParameterDescription (table[i].id), &d);

        ASSERT_NE (d.effect, nullptr);
        ASSERT_NE (d.caption, nullptr);
        ASSERT_NE (d.interaction, nullptr);
        const int sentences = countSentences (d.effect);
        EXPECT_GE (sentences, 1) << d.effect;
        EXPECT_LE (sentences, 2) << d.effect;
        // Works both ways: a captioned kind without a caption fails, and so does a caption on a
        // kind that shows none.
        EXPECT_EQ (juce::String (d.caption).isNotEmpty(), hasCaption (d.control));
    }

    EXPECT_EQ (findParameterDescription ("noSuchParameter"), nullptr);
}

TEST (ParameterDescriptions, EverySectionHasATitle)
{
    for (const auto& row : parameterTable())
        EXPECT_GT (std::strlen (sectionTitle (row.section)), 0u) << row.id;
}


/** One control of the editor as a user sees it: its kind, its caption and what it shows. */
struct ShownControl
{
    EditorControl control;
    juce::String caption;
    // The slider's value, 1 or 0 for a switch or button, or the selected item's index. The units
    // differ between kinds, so it is only compared with the same control's earlier value.
    double shown;
};

// Takes the editor's direct children in child order and skips those of other types. A control
// therefore keeps its index from one snapshot to the next, which is how the test below recognises
// it.
std::vector<ShownControl> shownControls (juce::Component& editor)
{
    std::vector<ShownControl> controls;

    for (auto* c : editor.getChildren())
    {
        if (auto* knob = dynamic_cast<ParameterKnob*> (c))
            controls.push_back ({ EditorControl::knob, knob->getCaptionLabel().getText(), knob->getSlider().getValue() });
        else if (auto* toggle = dynamic_cast<ParameterToggle*> (c))
        {
            const auto caption = toggle->getCaptionLabel().getText();
            // The caption is all that tells the two switch kinds apart: an empty one means a
            // section switch.
            controls.push_back ({ caption.isEmpty() ? EditorControl::sectionSwitch : EditorControl::toggle, caption,
                                  toggle->getButton().getToggleState() ? 1.0 : 0.0 });
        }
        else if (auto* combo = dynamic_cast<ParameterCombo*> (c))
            controls.push_back ({ EditorControl::divisionBox, combo->getCaptionLabel().getText(),
                                  (double) combo->getComboBox().getSelectedItemIndex() });
        else if (auto* button = dynamic_cast<juce::TextButton*> (c))
            controls.push_back ({ EditorControl::bypassButton, button->getButtonText(), button->getToggleState() ? 1.0 : 0.0 });
    }

    return controls;
}

// Moves each parameter in turn and finds the one control that follows it: that control must be
// of the described kind and carry the described caption.
TEST (ParameterDescriptions, MatchTheEditorsControlsAndCaptions)
{
    // Declaration order matters: the editor is destroyed first, then the processor, and the
    // temporary home last.
    ScopedTemporaryHome home;
    HalcyneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    const auto controlsBefore = shownControls (*editor);
    // Together with the check that no control is matched twice, equal counts make the pairing of
    // parameters and controls one to one.
    EXPECT_EQ (controlsBefore.size(), parameterTable().size()) << "every control stands for one parameter";
    std::set<size_t> matched;

    for (const auto& row : parameterTable())
    {
        SCOPED_TRACE (row.id);
        const auto* d = findParameterDescription (row.id);
        ASSERT_NE (d, nullptr);

        auto* parameter = processor.parameters.getParameter (row.id);
        ASSERT_NE (parameter, nullptr);
        const auto original = parameter->getValue();
        const auto before = shownControls (*editor);

        // Jumps to the farther end of the range, 0.2 to 1 and 0.5 to 0, so the parameter moves by
        // at least half its range and a switch is sure to flip.
        parameter->setValueNotifyingHost (original < 0.5f ? 1.0f : 0.0f);
        const auto after = shownControls (*editor);
        // Restored before any assertion looks at the snapshots, so the next parameter starts from
        // the original state.
        parameter->setValueNotifyingHost (original);

        ASSERT_EQ (after.size(), before.size());
        std::vector<size_t> moved;
        for (size_t i = 0; i < after.size(); ++i)
            if (! sameBits (after[i].shown, before[i].shown))
                moved.push_back (i);

        // None moved would mean that no control shows the parameter, several that it also disturbs
        // others. It must stop here, since the next line needs an element.
        ASSERT_EQ (moved.size(), 1u) << "one control follows the parameter";
        const auto& shown = after[moved.front()];
        EXPECT_EQ (shown.control, d->control);
        // The descriptions keep the caption in ordinary case while the editor shows capitals, so
        // only the letters are compared.
        EXPECT_EQ (shown.caption, juce::String (d->caption).toUpperCase());
        EXPECT_TRUE (matched.insert (moved.front()).second) << "the control already stands for another parameter";
    }
}
} // namespace
