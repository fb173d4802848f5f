#pragma once

// Small toolkit for the artwork generator: brushed-metal noise fields, blurs, glows and
// per-pixel passes on juce::Image. Everything is seeded, so every run writes the same pictures.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace halcyne::art
{

/** A float value per pixel. */
struct Field
{
    Field() = default;
    Field (int width, int height) : w (width), h (height), v ((size_t) (width * height), 0.0f) {}

    float& at (int x, int y)       { return v[(size_t) (y * w + x)]; }
    float  at (int x, int y) const { return v[(size_t) (y * w + x)]; }

    /** Bilinear read with horizontal wrap-around and clamped rows. */
    float sampleWrapX (float x, float y) const;

    void normalise();   // zero mean, unit standard deviation

    int w = 0, h = 0;
    std::vector<float> v;
};

/** Running-sum box blur of one line, wrapping around its ends. */
void boxBlurWrap (std::vector<float>& line, int radius);

/** Brushed metal: long horizontal streaks, a little row-to-row banding, fine grain and a few
    faint scratches. Unit standard deviation. */
Field makeBrushedField (int width, int height, juce::int64 seed, int streakRadius, float scratchDensity);

/** Premultiplied float RGBA buffer, used for blurs and glows. */
struct FloatImage
{
    FloatImage (int width, int height) : w (width), h (height), px ((size_t) (width * height * 4), 0.0f) {}

    static FloatImage fromImage (const juce::Image& image);
    juce::Image toImage() const;

    void blur (int radius, int passes = 3);

    int w, h;
    std::vector<float> px;   // r, g, b, a premultiplied, 0..1
};

/** A soft glow of whatever `drawShape` paints: drawn into a transparent layer, blurred, returned. */
juce::Image makeGlow (int width, int height, int blurRadius, const std::function<void (juce::Graphics&)>& drawShape);

/** Adds amplitude(x, y) * field(x, y) (in 0..255 units) to the RGB of every pixel; keeps alpha. */
void addTexture (juce::Image& image, const Field& field, const std::function<float (int, int)>& amplitude,
                 int fieldOffsetX = 0, int fieldOffsetY = 0);

/** Writes the picture as PNG, replacing any file already there. */
bool writePng (const juce::Image& image, const juce::File& file);

inline juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

} // namespace halcyne::art
