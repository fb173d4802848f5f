/*
 * Builds the noise, blur and pixel passes that the pictures are made from. A brushed field is
 * generated row by row from one seeded generator, smoothed with the wrapping box blur and
 * normalised at the end, so addTexture can treat an amplitude as a plain number of brightness
 * levels. Glows take another path: a shape is painted into a transparent layer, turned into
 * premultiplied floats, blurred and turned back into an image. Both buffers keep their values row
 * after row in one vector, and writing the PNG is the last step.
 */
#include "ArtKit.h"

#include <algorithm>

namespace halcyne::art
{

// Blends the four cells around the point. Taking the floor keeps the fractions in 0..1 for
// negative input too: x = -0.25 gives fx = -1 and tx = 0.75, so the read mixes column w - 1 with
// column 0. The field must not be empty, because the column wrap divides by w.
float Field::sampleWrapX (float x, float y) const
{
    const auto fx = std::floor (x);
    const auto fy = std::floor (y);
    const auto tx = x - fx;
    const auto ty = y - fy;

    auto wrap = [this] (int i) { i %= w; return i < 0 ? i + w : i; };
    auto clampY = [this] (int j) { return juce::jlimit (0, h - 1, j); };

    const int x0 = wrap ((int) fx), x1 = wrap ((int) fx + 1);
    const int y0 = clampY ((int) fy), y1 = clampY ((int) fy + 1);

    const auto top = at (x0, y0) + (at (x1, y0) - at (x0, y0)) * tx;
    const auto bottom = at (x0, y1) + (at (x1, y1) - at (x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

void Field::normalise()
{
    if (v.empty())
        return;

    double sum = 0.0, sumSq = 0.0;
    for (auto s : v)
    {
        sum += s;
        sumSq += (double) s * s;
    }

    const auto mean = sum / (double) v.size();
    // The lower limit keeps a constant field from dividing by zero; its values end up around 0.
    // For the values 1 and 3 the mean is 2, the variance 5 - 4 = 1 and the result -1 and 1.
    const auto variance = std::max (1.0e-12, sumSq / (double) v.size() - mean * mean);
    const auto scale = 1.0 / std::sqrt (variance);

    for (auto& s : v)
        s = (float) (((double) s - mean) * scale);
}

// Slides one sum along the line, so a larger radius only lengthens the first window. With radius
// 1, {4, 0, 0, 0} becomes 4/3, 4/3, 0, 4/3; the last value comes from the wrap.
void boxBlurWrap (std::vector<float>& line, int radius)
{
    const int n = (int) line.size();
    if (n == 0 || radius <= 0)
        return;

    std::vector<float> out ((size_t) n);
    const float norm = 1.0f / (float) (2 * radius + 1);

    auto wrap = [n] (int i) { i %= n; return i < 0 ? i + n : i; };

    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += line[(size_t) wrap (i)];

    for (int i = 0; i < n; ++i)
    {
        out[(size_t) i] = sum * norm;
        // The value leaving the window must be the unblurred one, which is why results go to a
        // second vector.
        sum += line[(size_t) wrap (i + radius + 1)] - line[(size_t) wrap (i - radius)];
    }

    line.swap (out);
}

Field makeBrushedField (int width, int height, juce::int64 seed, int streakRadius, float scratchDensity)
{
    // All draws come from this one generator, so adding, removing or moving one changes everything
    // after it.
    juce::Random rng (seed);
    Field field (width, height);

    std::vector<float> streaks ((size_t) width), grain ((size_t) width);
    float band = 0.0f;

    for (int y = 0; y < height; ++y)
    {
        for (auto& s : streaks)
            s = rng.nextFloat() * 2.0f - 1.0f;

        // Three box passes make a soft, long streak profile.
        for (int pass = 0; pass < 3; ++pass)
            boxBlurWrap (streaks, streakRadius);

        // Averaging many random values shrinks their spread, roughly by the square root of the
        // count, so the gain grows to match: radius 40 gives sqrt (81) * 1.6 = 14.4.
        const float streakGain = std::sqrt ((float) (2 * streakRadius + 1)) * 1.6f;

        for (auto& s : grain)
            s = rng.nextFloat() * 2.0f - 1.0f;
        boxBlurWrap (grain, 1);

        // Slowly wandering brightness from row to row: the visible "brush lines".
        band = 0.82f * band + 0.18f * (rng.nextFloat() * 2.0f - 1.0f) * 2.2f;

        for (int x = 0; x < width; ++x)
            field.at (x, y) = streaks[(size_t) x] * streakGain * 0.9f + band * 0.75f + grain[(size_t) x] * 0.45f;

        // Occasional faint scratch: a long, tapered bright or dark line.
        if (rng.nextFloat() < scratchDensity)
        {
            // The density is the chance of a scratch per row. A scratch that passes the right edge
            // continues at column 0, and its sine taper starts at 0 and peaks half way along.
            const int length = 80 + rng.nextInt (juce::jmax (1, width / 2));
            const int start = rng.nextInt (juce::jmax (1, width));
            const float strength = (rng.nextBool() ? 1.0f : -0.7f) * (1.2f + rng.nextFloat() * 1.6f);

            for (int i = 0; i < length; ++i)
            {
                const float taper = std::sin (juce::MathConstants<float>::pi * (float) i / (float) length);
                field.at ((start + i) % width, y) += strength * taper;
            }
        }
    }

    field.normalise();
    return field;
}

FloatImage FloatImage::fromImage (const juce::Image& image)
{
    FloatImage f (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            const auto a = c.getFloatAlpha();
            auto* p = &f.px[(size_t) ((y * f.w + x) * 4)];
            // Weighting colour by alpha before a blur stops transparent pixels from bleeding their
            // own colour into their neighbours.
            p[0] = c.getFloatRed() * a;
            p[1] = c.getFloatGreen() * a;
            p[2] = c.getFloatBlue() * a;
            p[3] = a;
        }

    return f;
}

juce::Image FloatImage::toImage() const
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto* p = &px[(size_t) ((y * w + x) * 4)];
            const auto a = juce::jlimit (0.0f, 1.0f, p[3]);

            // The division below undoes the premultiplication, so pixels without alpha have to
            // leave first.
            if (a <= 0.0f)
            {
                data.setPixelColour (x, y, juce::Colours::transparentBlack);
                continue;
            }

            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, p[0] / a),
                                                                    juce::jlimit (0.0f, 1.0f, p[1] / a),
                                                                    juce::jlimit (0.0f, 1.0f, p[2] / a),
                                                                    a));
        }

    return image;
}

void FloatImage::blur (int radius, int passes)
{
    if (radius <= 0)
        return;

    // Box blur with clamped (not wrapped) edges, separable, repeated for a near-Gaussian shape.
    auto blurLine = [radius] (std::vector<float>& line)
    {
        const int n = (int) line.size();
        std::vector<float> out ((size_t) n);
        const float norm = 1.0f / (float) (2 * radius + 1);
        // Samples beyond either end count as zero while the divisor stays the same, so light fades
        // towards the picture's border.
        auto get = [&] (int i) { return (i < 0 || i >= n) ? 0.0f : line[(size_t) i]; };

        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += get (i);

        for (int i = 0; i < n; ++i)
        {
            out[(size_t) i] = sum * norm;
            sum += get (i + radius + 1) - get (i - radius);
        }

        line.swap (out);
    };

    for (int pass = 0; pass < passes; ++pass)
    {
        for (int ch = 0; ch < 4; ++ch)
        {
            std::vector<float> line ((size_t) w);
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x) line[(size_t) x] = px[(size_t) ((y * w + x) * 4 + ch)];
                blurLine (line);
                for (int x = 0; x < w; ++x) px[(size_t) ((y * w + x) * 4 + ch)] = line[(size_t) x];
            }

            std::vector<float> column ((size_t) h);
            for (int x = 0; x < w; ++x)
            {
                for (int y = 0; y < h; ++y) column[(size_t) y] = px[(size_t) ((y * w + x) * 4 + ch)];
                blurLine (column);
                for (int y = 0; y < h; ++y) px[(size_t) ((y * w + x) * 4 + ch)] = column[(size_t) y];
            }
        }
    }
}

juce::Image makeGlow (int width, int height, int blurRadius, const std::function<void (juce::Graphics&)>& drawShape)
{
    juce::Image layer (juce::Image::ARGB, width, height, true);
    {
        // The inner scope ends the drawing context before the layer's pixels are read.
        juce::Graphics g (layer);
        drawShape (g);
    }

    auto f = FloatImage::fromImage (layer);
    f.blur (blurRadius);
    return f.toImage();
}

void addTexture (juce::Image& image, const Field& field, const std::function<float (int, int)>& amplitude,
                 int fieldOffsetX, int fieldOffsetY)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto amp = amplitude (x, y);
            if (amp == 0.0f)
                continue;

            // The second addition handles negative sums: with a field 10 wide, a sum of -3 becomes
            // 7.
            const int fx = ((x + fieldOffsetX) % field.w + field.w) % field.w;
            const int fy = ((y + fieldOffsetY) % field.h + field.h) % field.h;
            // One delta serves all three channels, so the grain changes brightness. Amplitude 4 on
            // a field value of 1.5 adds 6 levels.
            const auto delta = amp * field.at (fx, fy);

            const auto c = data.getPixelColour (x, y);
            if (c.getAlpha() == 0)
                continue;

            auto shift = [delta] (juce::uint8 v)
            {
                return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((float) v + delta));
            };

            data.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()),
                                                     shift (c.getBlue()), c.getAlpha()));
        }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // An output stream on an existing file would append to it.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return false;

    // Flushing first lets a failure in the buffered bytes show in the status.
    out.flush();
    return ! out.getStatus().failed();
}

} // namespace halcyne::art
