// The editor's cost while it is open: one animation tick and a paint, 30 times a second in a
// window. "animatedFrame" paints the whole area the animation covers; "repaintedFrame" paints
// only the areas the tick reports as changed, which is what the window repaints. Painted by
// JUCE's software renderer into an opaque image, as on Linux; the whole window's first paint
// is timed beside them. Each runs at 100 % and at the largest zoom, 200 %, where the window has
// four times the pixels.
#include <benchmark/benchmark.h>

#include "plugin/PluginProcessor.h"
#include "ui/LifecycleDisplay.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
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
    OpenEditor (Setup setup, int zoomPercent)
    {
        setup (processor);
        processor.setEditorZoom (zoomPercent);
        editor.reset (processor.createEditorIfNeeded());

        for (auto* child : editor->getChildren())
            if (auto* d = dynamic_cast<LifecycleDisplay*> (child))
                display = d;
    }

    ~OpenEditor() { editor.reset(); }

    void paint (juce::Image& frame, const juce::RectangleList<int>& areas)
    {
        if (areas.isEmpty())
            return;

        juce::Graphics g (frame);
        g.reduceClipRegion (areas);
        editor->paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI init;
    HalcyneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    LifecycleDisplay* display = nullptr;
};

enum class Area { wholeAnimation, changedOnly };

void frames (benchmark::State& state, Setup setup, bool levelMoves, Area area, int zoomPercent)
{
    OpenEditor open (setup, zoomPercent);

    if (open.display == nullptr)
    {
        state.SkipWithError ("the editor has no animation");
        return;
    }

    juce::Image frame (juce::Image::RGB, open.editor->getWidth(), open.editor->getHeight(), true);
    const auto animation = open.display->getBoundsInParent();
    int tick = 0;
    double pixels = 0.0;

    // The first paint fills whatever the window keeps from one frame to the next.
    open.paint (frame, open.editor->getLocalBounds());

    for (auto _ : state)
    {
        if (levelMoves)   // a level swinging between quiet and loud over about two seconds
            open.processor.getInputMeter().show (0.5f + 0.45f * std::sin (0.1f * (float) tick));

        // The tick's areas are in the animation's points; the window's pixels are the zoom's.
        juce::RectangleList<int> changed;
        for (const auto& r : open.display->advance())
            changed.add (open.editor->getLocalArea (open.display, r));

        const auto areas = area == Area::changedOnly ? changed : juce::RectangleList<int> (animation);
        open.paint (frame, areas);

        for (const auto& r : areas)
            pixels += (double) r.getWidth() * (double) r.getHeight();

        benchmark::DoNotOptimize (frame.getPixelAt (animation.getCentreX(), animation.getCentreY()));
        ++tick;
    }

    state.counters["painted_px"] = benchmark::Counter (pixels / (double) std::max (tick, 1));
}

void wholeWindow (benchmark::State& state, Setup setup, int zoomPercent)
{
    OpenEditor open (setup, zoomPercent);
    juce::Image frame (juce::Image::RGB, open.editor->getWidth(), open.editor->getHeight(), true);

    for (auto _ : state)
    {
        open.paint (frame, open.editor->getLocalBounds());
        benchmark::DoNotOptimize (frame.getPixelAt (1, 1));
    }
}
} // namespace

BENCHMARK_CAPTURE (frames, animatedFrame_default, defaults, false, Area::wholeAnimation, 100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frames, animatedFrame_every_stage_on_level_moving, everyStageOn, true, Area::wholeAnimation, 100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frames, repaintedFrame_default, defaults, false, Area::changedOnly, 100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frames, repaintedFrame_every_stage_on_silent, everyStageOn, false, Area::changedOnly, 100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frames, repaintedFrame_every_stage_on_level_moving, everyStageOn, true, Area::changedOnly, 100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (wholeWindow, default, defaults, 100)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (wholeWindow, every_stage_on, everyStageOn, 100)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (frames, animatedFrame_every_stage_on_level_moving_zoom200, everyStageOn, true, Area::wholeAnimation, 200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frames, repaintedFrame_default_zoom200, defaults, false, Area::changedOnly, 200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (frames, repaintedFrame_every_stage_on_level_moving_zoom200, everyStageOn, true, Area::changedOnly, 200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (wholeWindow, every_stage_on_zoom200, everyStageOn, 200)->Unit (benchmark::kMicrosecond);
