// The editor's cost while it is open: one animation tick and the paint of the area the
// animation covers, as a window would repaint it 30 times a second. Painted by JUCE's software
// renderer into an opaque image, as on Linux; the whole window's first paint is timed beside it.
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "ui/LifecycleDisplay.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

using namespace halcyne;

namespace
{
void set (HalcyneAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void defaults (HalcyneAudioProcessor&) {}

void everyStageOn (HalcyneAudioProcessor& p)
{
    set (p, ParamIDs::gateEnabled, 1.0f);
    set (p, ParamIDs::gateAutoPan, 1.0f);
    set (p, ParamIDs::delayEnabled, 1.0f);
    set (p, ParamIDs::delayPingPong, 1.0f);
    set (p, ParamIDs::delayTapeMode, 1.0f);
    set (p, ParamIDs::reverbEnabled, 1.0f);
    set (p, ParamIDs::shimmerEnabled, 1.0f);   // the space stage's shimmer; the reverb switch follows it
    set (p, ParamIDs::shimmerAmount, 62.0f);   // figure and cocoon both drawn
}

using Setup = void (*) (HalcyneAudioProcessor&);

struct OpenEditor
{
    explicit OpenEditor (Setup setup)
    {
        setup (processor);
        editor.reset (processor.createEditorIfNeeded());

        for (auto* child : editor->getChildren())
            if (auto* d = dynamic_cast<LifecycleDisplay*> (child))
                display = d;
    }

    ~OpenEditor() { editor.reset(); }

    void paint (juce::Image& frame, juce::Rectangle<int> area)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI init;
    HalcyneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    LifecycleDisplay* display = nullptr;
};

void animatedFrame (benchmark::State& state, Setup setup, bool levelMoves)
{
    OpenEditor open (setup);

    if (open.display == nullptr)
    {
        state.SkipWithError ("the editor has no animation");
        return;
    }

    juce::Image frame (juce::Image::RGB, open.editor->getWidth(), open.editor->getHeight(), true);
    const auto area = open.display->getBoundsInParent();
    int tick = 0;

    // The first paint fills whatever the window keeps from one frame to the next.
    open.paint (frame, open.editor->getLocalBounds());

    for (auto _ : state)
    {
        if (levelMoves)   // a level swinging between quiet and loud over about two seconds
            open.processor.getInputMeter().show (0.5f + 0.45f * std::sin (0.1f * (float) tick));

        open.display->timerCallback();
        open.paint (frame, area);
        benchmark::DoNotOptimize (frame.getPixelAt (area.getCentreX(), area.getCentreY()));
        ++tick;
    }
}

void wholeWindow (benchmark::State& state, Setup setup)
{
    OpenEditor open (setup);
    juce::Image frame (juce::Image::RGB, open.editor->getWidth(), open.editor->getHeight(), true);

    for (auto _ : state)
    {
        open.paint (frame, open.editor->getLocalBounds());
        benchmark::DoNotOptimize (frame.getPixelAt (1, 1));
    }
}
} // namespace

BENCHMARK_CAPTURE (animatedFrame, default, defaults, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (animatedFrame, every_stage_on_level_moving, everyStageOn, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (wholeWindow, default, defaults)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (wholeWindow, every_stage_on, everyStageOn)->Unit (benchmark::kMicrosecond);
