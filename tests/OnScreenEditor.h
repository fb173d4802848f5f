#pragma once

// The real editor on a window of its own, for tests that need what only a window gives: the
// accessibility tree and the keyboard focus. They need a display (run the binary under
// xvfb-run) and are skipped without one.

#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/EditorLayout.h"
#include "ui/PlacedControls.h"
#include "ui/ParameterControls.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace halcyne::test
{

/** Counts what the host hears of each parameter: gestures begun and ended, and value changes. */
struct HostEar : public juce::AudioProcessorListener
{
    struct Heard { int begins = 0, ends = 0, changes = 0; };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override       { ++heard[index].changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override             {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override    { ++heard[index].begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override      { ++heard[index].ends; }

    Heard of (HalcyneAudioProcessor& p, const char* id)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.parameters.getParameter (id));
        return heard[parameter != nullptr ? parameter->getParameterIndex() : -1];
    }

    void clear() { heard.clear(); }

    std::map<int, Heard> heard;
};

class OnScreenEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display: run under xvfb-run";

        ignoreXServerErrors();
        home = std::make_unique<ScopedTemporaryHome>();
        processor = std::make_unique<HalcyneAudioProcessor>();
        editor.reset (processor->createEditor());
        editor->addToDesktop (0);
        editor->setVisible (true);
        processor->addListener (&ear);
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeListener (&ear);

        editor.reset();
        processor.reset();
        home.reset();
    }

    static constexpr int firstControlChild = 4;   // animation, preset bar, stage view, "BYPASS"

    /** The editor's control for a row of the layout table. */
    juce::Component& control (const char* parameterID) const
    {
        for (size_t i = 0; i < std::size (layout::controls); ++i)
            if (std::strcmp (layout::controls[i].parameterID, parameterID) == 0)
                return *editor->getChildComponent (firstControlChild + (int) i);

        throw std::runtime_error (std::string ("no control for ") + parameterID);
    }

    ParameterKnob& knob (const char* id) const     { return dynamic_cast<ParameterKnob&> (control (id)); }
    ParameterToggle& toggle (const char* id) const { return dynamic_cast<ParameterToggle&> (control (id)); }
    ParameterCombo& combo (const char* id) const   { return dynamic_cast<ParameterCombo&> (control (id)); }

    /** The part of a control that takes the focus and speaks to a screen reader. */
    juce::Component& focusable (const layout::ControlPlace& place) const
    {
        switch (layout::kindOf (place))
        {
            case layout::ControlKind::knob:   return knob (place.parameterID).getSlider();
            case layout::ControlKind::toggle: return toggle (place.parameterID).getButton();
            case layout::ControlKind::choice: break;
        }

        return combo (place.parameterID).getComboBox();
    }

    /** A parameter's value in its own units (switch 0/1, note value index). */
    double valueOf (const char* id) const
    {
        auto* p = processor->parameters.getParameter (id);
        return (double) p->convertFrom0to1 (p->getValue());
    }

    std::unique_ptr<ScopedTemporaryHome> home;
    std::unique_ptr<HalcyneAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    HostEar ear;
};

} // namespace halcyne::test
