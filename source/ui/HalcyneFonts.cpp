/*
 * Makes the editor's fonts from typefaces embedded in the binary. Each accessor in Fonts keeps its
 * own typeface in a static, loaded by loadTypeface at the first call, and fromTypeface wraps it in
 * a new Font of the height asked for. Only the typeface is kept, so calls with different heights
 * share it without affecting each other.
 */
#include "ui/HalcyneFonts.h"

#include "BinaryData.h"

namespace halcyne
{
namespace
{
    // The one place that knows how a Font is made from a typeface: JUCE 8 builds it through
    // FontOptions, JUCE 7 straight from the typeface.
    juce::Font fromTypeface (const juce::Typeface::Ptr& typeface, float height)
    {
       #if JUCE_MAJOR_VERSION >= 8
        juce::Font font { juce::FontOptions (typeface) };
       #else
        juce::Font font (typeface);
       #endif
        // The height is set after construction, so both JUCE branches above end in the same way.
        font.setHeight (height);
        return font;
    }

    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

namespace Fonts
{
    juce::Font title (float height)
    {
        // C++ runs this initialiser exactly once, even when two threads arrive together; later
        // calls skip the loading.
        static const juce::Typeface::Ptr typeface = loadTypeface (BinaryData::OxaniumBold_ttf,
                                                                  BinaryData::OxaniumBold_ttfSize);
        return fromTypeface (typeface, height);
    }

    juce::Font uiLight (float height)
    {
        static const juce::Typeface::Ptr typeface = loadTypeface (BinaryData::BarlowCondensedLight_ttf,
                                                                  BinaryData::BarlowCondensedLight_ttfSize);
        return fromTypeface (typeface, height);
    }

    juce::Font uiMedium (float height)
    {
        static const juce::Typeface::Ptr typeface = loadTypeface (BinaryData::BarlowCondensedMedium_ttf,
                                                                  BinaryData::BarlowCondensedMedium_ttfSize);
        return fromTypeface (typeface, height);
    }

    juce::Font numeric (float height)
    {
        static const juce::Typeface::Ptr typeface = loadTypeface (BinaryData::RajdhaniMedium_ttf,
                                                                  BinaryData::RajdhaniMedium_ttfSize);
        return fromTypeface (typeface, height);
    }
}

} // namespace halcyne
