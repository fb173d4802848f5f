#pragma once

// The sizes the editor can be shown at, in percent of its design size (layout::editorWidth x
// layout::editorHeight points). The chosen size is kept with the instance's state and, as the
// user's last choice, in the settings file; it never reaches the sound.

#include <juce_core/juce_core.h>

#include <cmath>

namespace halcyne::zoom
{

inline constexpr int steps[] { 75, 100, 125, 150, 200 };
inline constexpr int defaultPercent = 100;

/** The root attribute of the host state that holds the instance's zoom. */
inline constexpr const char* stateAttribute = "editorZoom";

/** From this pixel scale on (zoom times the display's and host's scale) the editor draws its
    pictures from the set with twice the pixels. */
inline constexpr float largePictureScale = 1.25f;

inline bool isStep (int percent) noexcept
{
    for (const auto step : steps)
        if (step == percent)
            return true;
    return false;
}

/** A stored text as a zoom step, or 0 when it is not exactly one of the steps. */
inline int parseStep (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > 4 || ! trimmed.containsOnly ("0123456789"))
        return 0;

    const auto percent = trimmed.getIntValue();
    return isStep (percent) ? percent : 0;
}

/** What the zoom menu shows, e.g. "125 %". */
inline juce::String toText (int percent) { return juce::String (percent) + " %"; }

inline float toScale (int percent) noexcept { return (float) percent / 100.0f; }

/** A length of the design in pixels at a zoom step, rounded half away from zero. */
inline int scaledLength (int designLength, int percent) noexcept
{
    return (int) std::lround ((double) designLength * (double) percent / 100.0);
}

} // namespace halcyne::zoom
