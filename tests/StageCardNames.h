#pragma once

// Reading the stage cards off the signal-chain view's picture, as a user sees them.

#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"
#include "ui/SignalChainTrainView.h"

#include <cmath>
#include <vector>

namespace halcyne::test
{

// Renders a text alone as the view would draw a stage name, for comparison with a card.
inline juce::Image renderName (const juce::String& name, juce::Rectangle<float> area, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (HalcyneLookAndFeel::textPrimary);
    g.setFont (Fonts::uiMedium (9.0f));
    g.drawText (name, area, juce::Justification::centred, true);
    return image;
}

// Correlation between the brightness of a rendered card and the coverage of a text.
inline float textMatch (const juce::Image& view, const juce::Image& text, juce::Rectangle<int> area)
{
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const double a = view.getPixelAt (x, y).getBrightness();
            const double b = text.getPixelAt (x, y).getFloatAlpha();
            n += 1; sa += a; sb += b; saa += a * a; sbb += b * b; sab += a * b;
        }
    const double cov = sab - sa * sb / n;
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (float) (cov / std::sqrt (va * vb)) : 0.0f;
}

inline juce::String readCardName (SignalChainTrainView& view, int slot)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const juce::Rectangle<float> nameArea (view.getSlotX (slot) + 24.0f, view.getCardY(), 58.0f, 27.0f);

    juce::String best;
    float bestScore = 0.0f;
    for (auto candidate : { "RHYTHM", "DELAY", "SPACE", "REVERB", "SHIMMER" })
    {
        const float score = textMatch (image, renderName (candidate, nameArea, image.getWidth(), image.getHeight()),
                                       nameArea.reduced (0.0f, 3.0f).getSmallestIntegerContainer()); // clear of the outline
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return bestScore > 0.9f ? best : juce::String ("?");
}

/** Every pixel the view paints, row by row. */
inline std::vector<juce::uint32> pixelsOf (SignalChainTrainView& view)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    std::vector<juce::uint32> pixels;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.push_back (image.getPixelAt (x, y).getARGB());

    return pixels;
}

} // namespace halcyne::test
