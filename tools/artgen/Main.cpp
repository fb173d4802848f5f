// halcyne-artgen: draws the editor's pictures (background, maker logo, knob and the two switch
// plates) and writes them as PNG files. Every random choice is seeded, so a run reproduces the
// committed pictures. The background comes at one and at two pixels per point; the knob, the
// plates and the logo are drawn at more than five times the size the editor shows them at its
// largest zoom, so one picture of each serves every size.
//
//     halcyne-artgen <output folder>              (normally resources/images)
//     halcyne-artgen <folder> --overlay           (background with the control bounds outlined)
//     halcyne-artgen <folder> --preview           (mock-up with logo, knobs and plates in place)
//     halcyne-artgen <folder> --icon              (the application icon at 48, 128 and 256 px,
//                                                  normally into packaging/icons)

#include "ArtKit.h"
#include "ui/EditorLayout.h"
#include "ui/PlacedControls.h"

#include <iostream>

namespace halcyne::art
{
namespace
{
    // Colours are written 0xAARRGGBB. All six here are fully opaque, so the drawing code fades
    // them with withAlpha where it needs to. panelTop and panelBottom have to stay opaque:
    // fillPanelBody relies on them to hide the shadow lying under a panel.
    const juce::Colour background  { 0xff050609 };
    const juce::Colour panelTop    { 0xff12151c };
    const juce::Colour panelBottom { 0xff090b0f };
    const juce::Colour cyan        { 0xff42d9ff };
    const juce::Colour cyanHot     { 0xff96edff };
    const juce::Colour violet      { 0xff944cff };

    constexpr float pi = juce::MathConstants<float>::pi;

    // -----------------------------------------------------------------------------------------
    // Background: the panels that frame the editor's control groups.

    struct Panel
    {
        // In points, the same coordinates as the editor layout; drawBackground scales the whole
        // context, so these numbers hold for both picture sizes.
        juce::Rectangle<float> area;
        juce::Colour accent;
    };

    // The panels form three columns mirrored about x = 610: 12 to 300, 304 to 916 and 920 to 1208,
    // with gaps of 4 points across and 5 down. None of them overlap, which panelAround depends on.
    // checkLayout measures the controls against these rectangles, so moving one can make the
    // program refuse to write pictures.
    const juce::Rectangle<float> topBar  { 12.0f, 10.0f, 1196.0f, 62.0f };
    const juce::Rectangle<float> gate    { 12.0f, 82.0f, 288.0f, 338.0f };
    const juce::Rectangle<float> delay   { 12.0f, 425.0f, 288.0f, 319.0f };
    const juce::Rectangle<float> centre  { 304.0f, 82.0f, 612.0f, 552.0f };
    const juce::Rectangle<float> master  { 304.0f, 639.0f, 612.0f, 105.0f };
    const juce::Rectangle<float> reverb  { 920.0f, 82.0f, 288.0f, 338.0f };
    const juce::Rectangle<float> shimmer { 920.0f, 425.0f, 288.0f, 319.0f };

    // strokePanelEdges derives its other radii from this one: 7.5 outside, 6.5 for the bevel and 3
    // for the groove. It has to stay above 4, or the groove radius is no longer positive.
    constexpr float panelCorner = 7.0f;

    // The dark stage area, 5 points inside the centre panel: x 309 to 911, y 87 to 629. Both the
    // grain pass and drawScreen take it from here, so they agree on its edges.
    juce::Rectangle<float> screenWell() { return centre.reduced (5.0f); }

    juce::Path roundedPath (juce::Rectangle<float> r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        return p;
    }

    // Paints shadow, body and sheen in that order. The body is opaque and covers the shadow
    // beneath it, so what stays visible is the part spreading past the panel's outline, pushed 6
    // points down by the offset.
    void fillPanelBody (juce::Graphics& g, juce::Rectangle<float> r)
    {
        const auto path = roundedPath (r, panelCorner);

        juce::DropShadow (juce::Colours::black.withAlpha (0.85f), 18, { 0, 6 }).drawForPath (g, path);

        g.setGradientFill (juce::ColourGradient (panelTop, r.getX(), r.getY(), panelBottom, r.getX(), r.getBottom(), false));
        g.fillPath (path);

        // A soft sheen falling from the upper left, as if lit from above the window.
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.05f), r.getX(), r.getY(),
                                    juce::Colours::white.withAlpha (0.0f), r.getX() + r.getWidth() * 0.45f,
                                    r.getY() + r.getHeight() * 0.6f, false);
        g.setGradientFill (sheen);
        g.fillPath (path);
    }

    // Runs after the grain pass so that these one-point lines stay crisp instead of picking up the
    // noise.
    void strokePanelEdges (juce::Graphics& g, juce::Rectangle<float> r)
    {
        // Outer dark seam.
        g.setColour (juce::Colours::black.withAlpha (0.9f));
        // A stroke is centred on its outline, so moving the outline out by half a point puts the
        // one-point line exactly on the first point outside the panel. The bevel below moves in by
        // half a point for the same reason, and the two lines sit side by side without
        // overlapping.
        g.drawRoundedRectangle (r.expanded (0.5f), panelCorner + 0.5f, 1.0f);

        // Bevel: bright top edge fading into a dark lower edge.
        juce::ColourGradient bevel (juce::Colours::white.withAlpha (0.16f), 0.0f, r.getY(),
                                    juce::Colours::black.withAlpha (0.45f), 0.0f, r.getBottom(), false);
        // Both gradient ends share x = 0, so the colour depends on height alone. These stops drop
        // the highlight from 0.16 to 0.035 within the top 18 percent and keep it near nothing down
        // to 75 percent, after which the line turns dark.
        bevel.addColour (0.18, juce::Colours::white.withAlpha (0.035f));
        bevel.addColour (0.75, juce::Colours::white.withAlpha (0.01f));
        g.setGradientFill (bevel);
        g.drawRoundedRectangle (r.reduced (0.5f), panelCorner - 0.5f, 1.0f);

        // An engraved groove a few pixels inside the edge.
        const auto groove = r.reduced (4.5f);
        // A dark line with a faint light one a point lower reads as a cut whose lower lip catches
        // light from above. Screws, vent slots and engraved seams use the same pairing.
        g.setColour (juce::Colours::black.withAlpha (0.42f));
        g.drawRoundedRectangle (groove, panelCorner - 4.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.028f));
        g.drawRoundedRectangle (groove.translated (0.0f, 1.0f), panelCorner - 4.0f, 1.0f);
    }

    // Draws a line in three layers: a blurred copy, the coloured line, and a thin white core at 35
    // percent of the thickness. The glow layer covers the whole canvas given by width and height,
    // so the line keeps its coordinates and the layer goes back at 0, 0.
    void drawGlowLine (juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness,
                       float glowThickness, int glowRadius, float glowAlpha, int width, int height)
    {
        const auto glow = makeGlow (width, height, glowRadius, [&] (juce::Graphics& lg)
        {
            lg.setColour (colour);
            lg.drawLine (line, glowThickness);
        });

        // drawImageAt composites at the context's current opacity. It is set just for the glow and
        // put back to 1 afterwards, because later image draws on the same context would otherwise
        // be dimmed too.
        g.setOpacity (glowAlpha);
        g.drawImageAt (glow, 0, 0);
        g.setOpacity (1.0f);

        g.setColour (colour);
        g.drawLine (line, thickness);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (line, thickness * 0.35f);
    }

    void drawPanelAccent (juce::Graphics& g, const Panel& panel, int width, int height)
    {
        const auto r = panel.area;
        // The bright part runs from 17 to 90 points along the top edge. The tail starts at 92 and
        // is 108 wide, so it ends at 200, exactly where its gradient reaches zero alpha; change
        // the width and the gradient end together.
        const juce::Line<float> line (r.getX() + 17.0f, r.getY() + 1.6f, r.getX() + 90.0f, r.getY() + 1.6f);
        drawGlowLine (g, line, panel.accent, 1.4f, 3.0f, 5, 0.9f, width, height);

        // A dim continuation of the accent along the rest of the edge.
        juce::ColourGradient tail (panel.accent.withAlpha (0.35f), r.getX() + 92.0f, 0.0f,
                                   panel.accent.withAlpha (0.0f), r.getX() + 200.0f, 0.0f, false);
        g.setGradientFill (tail);
        g.fillRect (juce::Rectangle<float> (r.getX() + 92.0f, r.getY() + 1.1f, 108.0f, 0.9f));
    }

    // slotAngle is in radians from the horizontal. Since y grows downwards, a positive angle turns
    // the slot clockwise. The slot reaches 72 percent of the radius to each side of the centre,
    // which leaves a rim of metal around it.
    void drawScrew (juce::Graphics& g, juce::Point<float> c, float radius, float slotAngle)
    {
        const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c);

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillEllipse (disc.expanded (1.2f).translated (0.0f, 0.8f));

        // The last argument makes the gradient radial, centred up and to the left of the screw, so
        // the head looks lit from the same side as the panels.
        juce::ColourGradient metal (juce::Colour (0xff5b626d), c.x - radius * 0.6f, c.y - radius,
                                    juce::Colour (0xff14171c), c.x + radius * 0.5f, c.y + radius, true);
        g.setGradientFill (metal);
        g.fillEllipse (disc);

        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawEllipse (disc.reduced (0.5f), 0.7f);

        const auto dx = std::cos (slotAngle) * radius * 0.72f;
        const auto dy = std::sin (slotAngle) * radius * 0.72f;
        g.setColour (juce::Colour (0xff07080b));
        g.drawLine (c.x - dx, c.y - dy, c.x + dx, c.y + dy, 1.3f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawLine (c.x - dx, c.y - dy + 1.0f, c.x + dx, c.y + dy + 1.0f, 0.6f);
    }

    // Two one-point columns side by side: dark at x, light at x + 1. The seam therefore takes two
    // points of width to the right of x.
    void drawEngravedVertical (juce::Graphics& g, float x, float y0, float y1)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (x, y0, 1.0f, y1 - y0));
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, y0, 1.0f, y1 - y0));
    }

    // Expects a context in points; width and height are the size of the canvas in points and serve
    // the bracket glow. The well is filled opaquely first, so whatever was painted there before
    // disappears and this has to run ahead of anything meant to show on the stage.
    void drawScreen (juce::Graphics& g, int width, int height)
    {
        const auto well = screenWell();
        const auto wellPath = roundedPath (well, 5.0f);

        g.setColour (juce::Colour (0xff030407));
        g.fillPath (wellPath);

        // Faint light pooled in the middle of the stage: cyan below, violet above.
        {
            // The clip confines the light, the dots and the inner shadow to the rounded well.
            // Leaving the block lifts it, which the outlines need because they lie just outside
            // the well.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (wellPath);

            const juce::Point<float> c (well.getCentreX(), well.getCentreY() + 30.0f);
            g.setGradientFill (juce::ColourGradient (cyan.withAlpha (0.075f), c.x, c.y,
                                                     cyan.withAlpha (0.0f), c.x + 330.0f, c.y, true));
            g.fillPath (wellPath);

            const juce::Point<float> v (well.getCentreX(), well.getCentreY() - 70.0f);
            g.setGradientFill (juce::ColourGradient (violet.withAlpha (0.05f), v.x, v.y,
                                                     violet.withAlpha (0.0f), v.x + 250.0f, v.y, true));
            g.fillPath (wellPath);

            // Dot grid, fading towards the edges.
            const auto cx = well.getCentreX(), cy = well.getCentreY();
            for (float y = well.getY() + 14.0f; y < well.getBottom() - 6.0f; y += 24.0f)
                for (float x = well.getX() + 13.0f; x < well.getRight() - 6.0f; x += 24.0f)
                {
                    // Distance from the centre in units of half the width and half the height: 0
                    // in the middle, 1 at the middle of a side, about 1.4 in a corner. Dots keep
                    // the full alpha of 0.075 up to 0.15, fall to about 0.011 near 1, and are gone
                    // at 1.15, so the corners stay empty.
                    const auto d = std::hypot ((x - cx) / (well.getWidth() * 0.5f), (y - cy) / (well.getHeight() * 0.5f));
                    const auto alpha = 0.075f * juce::jlimit (0.0f, 1.0f, 1.15f - d);
                    if (alpha <= 0.002f)
                        continue;
                    g.setColour (juce::Colour (0xffb8c4d4).withAlpha (alpha));
                    g.fillEllipse (x - 0.7f, y - 0.7f, 1.4f, 1.4f);
                }

            // Inner shadow: the well sits below the panel surface.
            juce::Path frame;
            // The even-odd rule turns the two shapes into a large rectangle with a well-shaped
            // hole, and the shadow of that solid part falls inwards over the well. The rectangle
            // reaches 40 points out, further than the blur radius of 22, so its outer edge does
            // not thin the shadow at the well's rim.
            frame.addRectangle (well.expanded (40.0f));
            frame.addRoundedRectangle (well, 5.0f);
            frame.setUsingNonZeroWinding (false);
            juce::DropShadow (juce::Colours::black.withAlpha (0.95f), 22, { 0, 4 }).drawForPath (g, frame);
        }

        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (well.expanded (0.5f), 5.5f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (well.expanded (1.5f), 6.5f, 1.0f);

        // Corner brackets.
        const auto inner = well.reduced (6.0f);
        const float len = 15.0f;
        juce::Path brackets;
        // Adds one L-shaped bracket at p. The signs sx and sy point from the corner into the well:
        // the top left corner (315, 93) with 1, 1 gives a line from (330, 93) through the corner
        // to (315, 108).
        auto corner = [&] (juce::Point<float> p, float sx, float sy)
        {
            brackets.startNewSubPath (p.x + sx * len, p.y);
            brackets.lineTo (p);
            brackets.lineTo (p.x, p.y + sy * len);
        };
        corner (inner.getTopLeft(), 1.0f, 1.0f);
        corner (inner.getTopRight(), -1.0f, 1.0f);
        corner (inner.getBottomLeft(), 1.0f, -1.0f);
        corner (inner.getBottomRight(), -1.0f, -1.0f);

        // The glow is stroked at 2.5 points, wider than the crisp 1.1 line drawn over it, so
        // enough colour is left around the line after blurring.
        const auto glow = makeGlow (width, height, 4, [&] (juce::Graphics& lg)
        {
            lg.setColour (cyan);
            lg.strokePath (brackets, juce::PathStrokeType (2.5f));
        });
        g.setOpacity (0.45f);
        g.drawImageAt (glow, 0, 0);
        g.setOpacity (1.0f);
        g.setColour (cyan.withAlpha (0.55f));
        g.strokePath (brackets, juce::PathStrokeType (1.1f));
    }

    /** The background at a whole number of pixels per point: 1 for the editor's own size, 2 for
        the set it draws from at larger zooms and on dense displays. The shapes are drawn as
        vectors at that scale and the brushed grain is made at its pixels; the glows and shadows
        stay soft, so they are made at one pixel per point and drawn scaled. */
    juce::Image drawBackground (int pixelsPerPoint)
    {
        constexpr int width = layout::editorWidth, height = layout::editorHeight;
        const auto s = (float) pixelsPerPoint;
        // RGB without an alpha channel: the background covers its whole area, and main reports the
        // file as RGB.
        juce::Image image (juce::Image::RGB, width * pixelsPerPoint, height * pixelsPerPoint, true);
        const auto toPixels = juce::AffineTransform::scale (s);

        // The centre panel and the top bar are missing here on purpose of treatment: both get a
        // body, grain and edges by separate calls, but no accent line. A new panel added to this
        // list takes part in all three passes.
        const Panel panels[] = {
            { gate, cyan }, { delay, cyan }, { reverb, cyan }, { shimmer, violet }, { master, cyan },
        };

        // Pass 1: bodies.
        {
            // The Graphics lives in its own block so that drawing is finished before the next pass
            // reads and writes the pixels directly.
            juce::Graphics g (image);
            if (pixelsPerPoint != 1)
                g.addTransform (toPixels);
            g.fillAll (background);

            // Overhead light on the chassis.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0d12), 0.0f, 0.0f,
                                                     background, 0.0f, (float) height * 0.7f, false));
            // Without a colour argument, fillAll uses the current fill, here the gradient. Below
            // 70 percent of the height the gradient holds its end colour, the plain background.
            g.fillAll();

            // The order shows in the picture: a shadow reaches further than the narrow gaps, so
            // each body also darkens the neighbours painted before it. The centre comes last and
            // casts its shadow on the panels around it.
            fillPanelBody (g, topBar);
            for (const auto& p : panels)
                fillPanelBody (g, p.area);
            fillPanelBody (g, centre);
        }

        // Pass 2: brushed grain, strongest on the panels, gentle on the chassis, faint in the well.
        {
            // Holds the coverage of the panels at the picture's own pixel size, because addTexture
            // hands its callback image pixels and not points. Antialiased edges give values
            // between 0 and 1, so the grain changes strength smoothly at a panel's outline.
            juce::Image mask (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true);
            {
                juce::Graphics m (mask);
                if (pixelsPerPoint != 1)
                    m.addTransform (toPixels);
                m.setColour (juce::Colours::white);
                m.fillPath (roundedPath (topBar, panelCorner));
                for (const auto& p : panels)
                    m.fillPath (roundedPath (p.area, panelCorner));
                m.fillPath (roundedPath (centre, panelCorner));
            }

            const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readOnly);
            // The streak radius grows with the scale, 40 pixels at one pixel per point and 80 at
            // two, so streaks keep their length in points. The seed also depends on the scale, and
            // the density argument is divided by it. Changing any of these numbers changes the
            // committed pictures.
            const auto field = pixelsPerPoint == 1
                                 ? makeBrushedField (width, height, 0x4a11c7e5, 40, 0.035f)
                                 : makeBrushedField (image.getWidth(), image.getHeight(), 0x4a11c7e5 + pixelsPerPoint,
                                                     40 * pixelsPerPoint, 0.035f / s);
            const auto well = screenWell().transformedBy (toPixels).toNearestInt();

            addTexture (image, field, [&] (int x, int y)
            {
                if (well.contains (x, y))
                    return 1.0f;
                // The field has unit standard deviation, so the returned value is the typical
                // deviation in 0 to 255 colour steps: 1.8 on the chassis, 4.0 on a panel, 2.9 on
                // an edge pixel half covered by one.
                const auto m = maskData.getPixelColour (x, y).getFloatAlpha();
                return 1.8f + 2.2f * m;
            });
        }

        // Pass 3: edges, accents and fittings.
        {
            // A new context starts without the earlier transform, so the scale has to be added
            // again.
            juce::Graphics g (image);
            if (pixelsPerPoint != 1)
                g.addTransform (toPixels);

            strokePanelEdges (g, topBar);
            for (const auto& p : panels)
                strokePanelEdges (g, p.area);
            strokePanelEdges (g, centre);

            drawScreen (g, width, height);

            for (const auto& p : panels)
                if (p.area != master)
                    drawPanelAccent (g, p, width, height);

            // Master panel: a short vertical accent beside the label, and a seam before the knobs.
            drawGlowLine (g, { 321.0f, 654.0f, 321.0f, 670.0f }, cyan, 1.6f, 3.0f, 5, 0.9f, width, height);
            // The seams stand at 184 points to either side of the centre line, x = 610.
            drawEngravedVertical (g, 426.0f, 650.0f, 733.0f);
            drawEngravedVertical (g, 794.0f, 650.0f, 733.0f);

            // Top bar: a recess for the preset bar, a glowing seam along the bottom, two screws.
            {
                const juce::Rectangle<float> recess (644.0f, 20.0f, 309.0f, 38.0f);
                g.setColour (juce::Colours::black.withAlpha (0.42f));
                g.fillRoundedRectangle (recess, 5.0f);
                g.setColour (juce::Colours::black.withAlpha (0.75f));
                g.drawRoundedRectangle (recess.reduced (0.5f), 5.0f, 1.0f);
                g.setColour (juce::Colours::white.withAlpha (0.05f));
                g.drawRoundedRectangle (recess.expanded (0.5f).translated (0.0f, 0.8f), 5.5f, 1.0f);
            }

            {
                // The seam's centre is 1.6 points above the bar's lower edge, at y = 70.4,
                // matching the distance the panel accents keep from their upper edge.
                const auto y = topBar.getBottom() - 1.6f;
                const auto glow = makeGlow (width, height, 6, [&] (juce::Graphics& lg)
                {
                    // Transparent at both ends with the peak added at 0.5, which is x = 610. The
                    // same span of 330 to 890 is used for the blurred layer and for the sharp
                    // line, so both fade out together.
                    juce::ColourGradient grad (cyan.withAlpha (0.0f), 330.0f, 0.0f, cyan.withAlpha (0.0f), 890.0f, 0.0f, false);
                    grad.addColour (0.5, cyan);
                    lg.setGradientFill (grad);
                    lg.fillRect (juce::Rectangle<float> (330.0f, y - 1.5f, 560.0f, 3.0f));
                });
                g.setOpacity (0.7f);
                g.drawImageAt (glow, 0, 0);
                g.setOpacity (1.0f);

                juce::ColourGradient grad (cyan.withAlpha (0.0f), 330.0f, 0.0f, cyan.withAlpha (0.0f), 890.0f, 0.0f, false);
                grad.addColour (0.5, cyanHot.withAlpha (0.9f));
                g.setGradientFill (grad);
                g.fillRect (juce::Rectangle<float> (330.0f, y - 0.5f, 560.0f, 1.0f));
            }

            drawScrew (g, { 27.0f, 41.0f }, 4.2f, 0.6f);
            drawScrew (g, { 1193.0f, 41.0f }, 4.2f, -0.4f);

            // Footer vent.
            {
                const int slots = 24;
                const float pitch = 8.0f, slotW = 3.0f, slotH = 14.0f;
                // Centres the row on x = 610. The pitches between first and last slot plus one
                // slot width give 8 * 23 + 3 = 187, so the row starts at 516.5 and ends at 703.5.
                const float x0 = 610.0f - (pitch * (float) (slots - 1) + slotW) * 0.5f;
                for (int i = 0; i < slots; ++i)
                {
                    const juce::Rectangle<float> slot (x0 + pitch * (float) i, 758.0f, slotW, slotH);
                    g.setColour (juce::Colours::white.withAlpha (0.05f));
                    g.fillRoundedRectangle (slot.translated (0.0f, 1.0f), 1.5f);
                    g.setColour (juce::Colour (0xff010102));
                    g.fillRoundedRectangle (slot, 1.5f);
                }
            }

            // Vignette over everything.
            juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), 610.0f, 380.0f,
                                           juce::Colours::black.withAlpha (0.38f), 610.0f + 760.0f, 380.0f, true);
            // The radius is 760 points, so the vignette stays invisible up to 418 points from the
            // centre and then darkens to 0.38. It is painted last and therefore dims the fittings
            // and glows as well as the panels.
            vignette.addColour (0.55, juce::Colours::black.withAlpha (0.0f));
            g.setGradientFill (vignette);
            g.fillAll();
        }

        return image;
    }

    // -----------------------------------------------------------------------------------------
    // Knob: spun-metal disc with a glowing indicator pointing straight up.

    juce::Image drawKnob()
    {
        constexpr int size = 630;
        const float c = (float) size * 0.5f;
        // Leaves 14 pixels between the disc and the picture's edge, room for the antialiased rim.
        const float radius = 301.0f;
        const float faceRadius = radius * 0.87f;
        const float lightAngle = -0.75f;   // upper left, 0 = up, clockwise positive

        juce::Image image (juce::Image::ARGB, size, size, true);

        // The field is used in polar form: columns run around the disc and rows run outwards. Its
        // horizontal streaks become circles, like the marks of a lathe. 1900 columns are close to
        // the circumference of 2 * pi * 301 = 1891, about one per pixel at the rim, and 330 rows
        // cover the largest radius needed, 301.5.
        const auto spun = makeBrushedField (1900, 330, 0x2b7c91d3, 30, 0.06f);

        {
            // The block closes the direct pixel access before a Graphics is opened on the same
            // image.
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    // Measured from the pixel's centre. With an even size the knob's centre falls
                    // between pixels, so dx and dy are never both zero and atan2 gets a real
                    // direction.
                    const float dx = (float) x + 0.5f - c, dy = (float) y + 0.5f - c;
                    const float r = std::hypot (dx, dy);
                    // Spreads the edge over one pixel: full at a radius of 300.5, half at 301,
                    // nothing at 301.5. Pixels beyond that are skipped and stay as transparent as
                    // the image was created.
                    const float alpha = juce::jlimit (0.0f, 1.0f, radius + 0.5f - r);

                    if (alpha <= 0.0f)
                        continue;

                    // Swapping the arguments and negating y makes 0 point up and positive angles
                    // run clockwise, the convention lightAngle uses too.
                    const float theta = std::atan2 (dx, -dy);
                    // Maps -pi to column 0, straight up to 950 and pi to 1900. The join lies
                    // straight down, where the wrap-around read blends the last column into the
                    // first and hides the seam.
                    const float u = (theta + pi) / (2.0f * pi) * (float) spun.w;
                    const float grain = spun.sampleWrapX (u, juce::jmin (r, (float) spun.h - 1.0f));

                    float level;

                    if (r < faceRadius)
                    {
                        // Anisotropic reflection of spun metal: two opposite bright sectors.
                        const float a1 = std::pow (std::abs (std::cos (theta - lightAngle)), 7.0f);
                        const float a2 = std::pow (std::abs (std::cos (theta - lightAngle + 1.15f)), 24.0f);
                        const float dish = 1.0f - 0.18f * (r / faceRadius) * (r / faceRadius);
                        // In the lit direction the level is about 36 + 42 = 78 near the centre.
                        // The dish factor falls to 0.82 at the edge of the face and brings it to
                        // about 64. Grain is added after the dish, so its strength is the same
                        // across the face.
                        level = (36.0f + 42.0f * a1 + 12.0f * a2) * dish + 4.5f * grain;
                    }
                    else
                    {
                        // Chamfer ring lit from the upper left.
                        const float facing = std::cos (theta - lightAngle);
                        const float t = (r - faceRadius) / (radius - faceRadius);
                        level = 46.0f + 34.0f * facing * (1.0f - 0.4f * t) + 2.5f * grain;

                        // Darkens the outermost 5 pixels, so the chamfer appears to turn away at
                        // the rim.
                        if (r > radius - 5.0f)
                            level *= 0.55f;
                    }

                    level = juce::jlimit (0.0f, 255.0f, level);
                    // Tints the grey slightly blue: a level of 78 becomes 72, 76, 86. The second
                    // clamp is needed for blue, since a level of 255 would give 277 and wrap
                    // around in eight bits.
                    const auto red   = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (level * 0.92f));
                    const auto green = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (level * 0.97f));
                    const auto blue  = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (level * 1.08f + 2.0f));
                    data.setPixelColour (x, y, juce::Colour (red, green, blue, alpha));
                }
        }

        juce::Graphics g (image);
        const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre ({ c, c });
        const auto face = juce::Rectangle<float> (faceRadius * 2.0f, faceRadius * 2.0f).withCentre ({ c, c });

        // Groove between face and chamfer.
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        // The stroke is centred on the face's edge and covers the change from face to chamfer by
        // 2.5 pixels each way, which hides the hard step between the two formulas.
        g.drawEllipse (face, 5.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawEllipse (face.reduced (4.0f), 1.5f);

        // Soft shading towards the lower right of the face.
        {
            juce::Graphics::ScopedSaveState save (g);
            juce::Path facePath;
            facePath.addEllipse (face.reduced (3.0f));
            g.reduceClipRegion (facePath);
            juce::ColourGradient shade (juce::Colours::white.withAlpha (0.05f), c - 180.0f, c - 220.0f,
                                        juce::Colours::black.withAlpha (0.35f), c + 200.0f, c + 240.0f, false);
            g.setGradientFill (shade);
            g.fillEllipse (face);
        }

        // Indicator bar pointing straight up.
        const auto bar = juce::Rectangle<float> (36.0f, 112.0f).withCentre ({ c, c - faceRadius + 12.0f + 56.0f });

        juce::Path discPath;
        discPath.addEllipse (disc.reduced (2.0f));

        {
            juce::Graphics::ScopedSaveState save (g);
            // Keeps the glow on the metal. The wide blur reaches beyond the disc, and without the
            // clip it would leave a cyan haze in the transparent margin.
            g.reduceClipRegion (discPath);

            const auto wide = makeGlow (size, size, 26, [&] (juce::Graphics& lg)
            {
                lg.setColour (cyan);
                lg.fillRoundedRectangle (bar.expanded (10.0f), 22.0f);
            });
            const auto tight = makeGlow (size, size, 9, [&] (juce::Graphics& lg)
            {
                lg.setColour (cyanHot);
                lg.fillRoundedRectangle (bar.expanded (3.0f), 20.0f);
            });

            g.setOpacity (0.85f);
            g.drawImageAt (wide, 0, 0);
            g.setOpacity (0.9f);
            g.drawImageAt (tight, 0, 0);
            g.setOpacity (1.0f);
        }

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // A dark outline 2 pixels wider than the bar separates it from the glow behind, so its
        // edge stays readable.
        g.fillRoundedRectangle (bar.expanded (2.0f), 19.0f);

        juce::ColourGradient barFill (juce::Colour (0xffe4fbff), c, bar.getY(), cyan, c, bar.getBottom(), false);
        barFill.addColour (0.35, cyanHot);
        g.setGradientFill (barFill);
        g.fillRoundedRectangle (bar, 18.0f);

        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillRoundedRectangle (bar.withSizeKeepingCentre (7.0f, bar.getHeight() - 24.0f), 3.5f);

        // Fine dark rim so the disc reads against any panel.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (disc.reduced (1.0f), 2.0f);

        return image;
    }

    // -----------------------------------------------------------------------------------------
    // Switch plates: a dark brushed plate inside a rounded frame. Only the inner area is drawn
    // by the editor (40, 45, 520 x 130), so the brushed plate covers it with a wide margin.

    juce::Image drawPlate (bool on)
    {
        const int width = on ? 631 : 612;
        constexpr int height = 225;

        // Centred across, so the frame starts at x = 12 in the unlit picture and at 21.5 in the
        // wider lit one. The inner area starts at x = 40, while the lit plate starts at 32.5, so
        // there is little room to move the frame to the right.
        const juce::Rectangle<float> frame (((float) width - 588.0f) * 0.5f, 12.0f, 588.0f, 201.0f);
        const auto plate = frame.reduced (11.0f);
        constexpr float frameCorner = 34.0f, plateCorner = 24.0f;

        juce::Image image (juce::Image::ARGB, width, height, true);

        {
            // Closed before addTexture changes the pixels; a second Graphics is opened afterwards
            // for the overlays.
            juce::Graphics g (image);

            // Frame.
            if (on)
            {
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d5d70), 0.0f, frame.getY(),
                                                         juce::Colour (0xff0b2630), 0.0f, frame.getBottom(), false));
            }
            else
            {
                juce::ColourGradient grey (juce::Colour (0xff6a717c), 0.0f, frame.getY(),
                                           juce::Colour (0xff262a31), 0.0f, frame.getBottom(), false);
                grey.addColour (0.5, juce::Colour (0xff3e434c));
                g.setGradientFill (grey);
            }
            g.fillRoundedRectangle (frame, frameCorner);

            // Plate body.
            juce::ColourGradient body (juce::Colour (0xff151920), 0.0f, plate.getY(),
                                       juce::Colour (0xff08090c), 0.0f, plate.getBottom(), false);
            body.addColour (0.45, juce::Colour (0xff0e1117));
            g.setGradientFill (body);
            g.fillRoundedRectangle (plate, plateCorner);
        }

        // Brushed grain on plate and frame.
        {
            const auto field = makeBrushedField (width, height, on ? 0x51d3a7c1 : 0x51d3a7c0, 34, 0.05f);
            const auto plateInt = plate.toNearestInt();
            // Amplitudes are colour steps for one standard deviation of the field: 7 on the plate,
            // 5 on the frame.
            addTexture (image, field, [&] (int x, int y) { return plateInt.contains (x, y) ? 7.0f : 5.0f; });
        }

        juce::Graphics g (image);

        // Sheen across the plate.
        {
            juce::Graphics::ScopedSaveState save (g);
            juce::Path platePath;
            platePath.addRoundedRectangle (plate, plateCorner);
            // Holds the sheen and both inner shadows inside the plate, so none of them tints the
            // frame.
            g.reduceClipRegion (platePath);

            juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.07f), plate.getX(), plate.getY(),
                                        juce::Colours::white.withAlpha (0.0f), plate.getX() + 260.0f, plate.getBottom(), false);
            g.setGradientFill (sheen);
            g.fillRect (plate);

            if (on)
            {
                // The lit frame spills a little cyan onto the plate.
                juce::Path rim;
                // The same hole-in-a-rectangle trick as in the background's well, here with a
                // coloured shadow and no offset, so the light comes in evenly from all four sides.
                // The outer rectangle extends 60 pixels, past the blur radius of 40.
                rim.addRectangle (plate.expanded (60.0f));
                rim.addRoundedRectangle (plate, plateCorner);
                rim.setUsingNonZeroWinding (false);
                juce::DropShadow (cyan.withAlpha (0.5f), 40, { 0, 0 }).drawForPath (g, rim);
            }

            // Inner shadow at the plate's upper edge.
            juce::Path edge;
            edge.addRectangle (plate.expanded (40.0f));
            edge.addRoundedRectangle (plate, plateCorner);
            edge.setUsingNonZeroWinding (false);
            juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 14, { 0, 4 }).drawForPath (g, edge);
        }

        // Frame edges.
        g.setColour (juce::Colours::white.withAlpha (on ? 0.22f : 0.3f));
        g.drawRoundedRectangle (frame.reduced (1.0f), frameCorner - 1.0f, 1.5f);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (plate.expanded (0.5f), plateCorner + 0.5f, 1.5f);

        if (on)
        {
            // Half of the 11-pixel border, so the ring runs along the middle of the frame.
            const auto ring = frame.reduced (5.5f);
            const auto glow = makeGlow (width, height, 10, [&] (juce::Graphics& lg)
            {
                lg.setColour (cyan);
                lg.drawRoundedRectangle (ring, frameCorner - 5.0f, 9.0f);
            });
            // Drawn twice for a stronger light, each pass covering part of what the previous one
            // left visible. The images take their opacity from the current colour, which the seam
            // above left at 0.7, so a layer alpha of 0.5 adds up to 1 - 0.65 * 0.65, about 0.58.
            g.drawImageAt (glow, 0, 0);
            g.drawImageAt (glow, 0, 0);

            g.setColour (cyan);
            g.drawRoundedRectangle (ring, frameCorner - 5.0f, 4.0f);
            g.setColour (juce::Colour (0xffd8f9ff).withAlpha (0.8f));
            g.drawRoundedRectangle (ring, frameCorner - 5.0f, 1.5f);
        }
        else
        {
            g.setColour (juce::Colour (0xff8a919c).withAlpha (0.55f));
            g.drawRoundedRectangle (frame.reduced (5.5f), frameCorner - 5.0f, 2.0f);
        }

        return image;
    }

    // -----------------------------------------------------------------------------------------
    // Maker logo: a bold split "V" mark, brushed silver on the left, cyan on the right.

    juce::Image drawLogo()
    {
        constexpr int width = 592, height = 380;
        juce::Image image (juce::Image::ARGB, width, height, true);

        const float gap = 28.0f;
        const float cx = (float) width * 0.5f;

        // Outer top left, inner top left, inner notch, then the mirrored points and the lower tip.
        // The arms are 126 pixels wide at the top, the width the bright edges at the end repeat.
        juce::Path vShape;
        vShape.startNewSubPath (58.0f, 28.0f);
        vShape.lineTo (184.0f, 28.0f);
        vShape.lineTo (cx, 204.0f);
        vShape.lineTo ((float) width - 184.0f, 28.0f);
        vShape.lineTo ((float) width - 58.0f, 28.0f);
        vShape.lineTo (cx, 354.0f);
        vShape.closeSubPath();

        // The left part ends at x = 282 and the right one starts at 310. The V's tip at x = 296
        // falls into the gap, so each arm ends in a short vertical cut instead of a point.
        const auto leftBox = juce::Rectangle<float> (0.0f, 0.0f, cx - gap * 0.5f, (float) height);
        const auto rightBox = juce::Rectangle<float> (cx + gap * 0.5f, 0.0f, cx - gap * 0.5f, (float) height);

        // Cyan glow behind the right arm.
        {
            const auto glow = makeGlow (width, height, 14, [&] (juce::Graphics& lg)
            {
                // The clip applies inside the layer, before blurring. The glow starts from the
                // right arm alone but can still spread into the gap and past the box.
                lg.reduceClipRegion (rightBox.toNearestInt());
                lg.setColour (cyan);
                lg.fillPath (vShape);
            });

            // A context of its own, so the reduced opacity ends with the block.
            juce::Graphics g (image);
            g.setOpacity (0.55f);
            g.drawImageAt (glow, 0, 0);
        }

        juce::Graphics g (image);

        // Silver arm.
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (leftBox.toNearestInt());
            juce::ColourGradient silver (juce::Colour (0xfff1f4f8), 0.0f, 28.0f, juce::Colour (0xff737b88), 0.0f, 354.0f, false);
            silver.addColour (0.55, juce::Colour (0xffaeb5c0));
            g.setGradientFill (silver);
            g.fillPath (vShape);
        }

        // Cyan arm.
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (rightBox.toNearestInt());
            juce::ColourGradient blue (juce::Colour (0xffc4f5ff), 0.0f, 28.0f, juce::Colour (0xff1592c4), 0.0f, 354.0f, false);
            blue.addColour (0.45, cyan);
            g.setGradientFill (blue);
            g.fillPath (vShape);
        }

        // Thin bright top edges.
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillRect (juce::Rectangle<float> (58.0f, 28.0f, 126.0f, 5.0f));
        g.setColour (juce::Colour (0xffe8fcff).withAlpha (0.9f));
        g.fillRect (juce::Rectangle<float> ((float) width - 184.0f, 28.0f, 126.0f, 5.0f));

        return image;
    }

    // -----------------------------------------------------------------------------------------
    // The editor's control bounds, checked against the panels that are meant to frame them.

    struct Placed
    {
        // Not owned: it points to a literal or to the identifier in the layout table, so that text
        // has to outlive the list.
        const char* what;
        juce::Rectangle<float> bounds;
        // Empty when no panel holds the part's centre; checkLayout then reports the part.
        juce::Rectangle<float> panel;
    };

    /** The panel an editor part sits in: the one that holds its centre. */
    juce::Rectangle<float> panelAround (juce::Rectangle<float> part)
    {
        // The panels do not overlap, so at most one matches and the order of the list does not
        // matter. The centre only picks the panel; whether the whole part fits is left to
        // checkLayout.
        for (const auto& panel : { topBar, gate, delay, centre, master, reverb, shimmer })
            if (panel.contains (part.getCentre()))
                return panel;
        // With an empty panel at the origin, a part lying right of x = 0 gets a negative margin,
        // so a control between the panels is reported and not silently accepted.
        return {};
    }

    std::vector<Placed> editorLayout()
    {
        using R = juce::Rectangle<float>;

        // The texts the editor paints on the panel itself.
        std::vector<Placed> placed {
            { "maker line", R (48, 26, 230, 20), topBar },  { "logo", R (587, 17, 46, 35), topBar },
            { "version", R (960, 28, 76, 18), topBar },
            { "gate heading", R (29, 102, 230, 20), gate },  { "row hairlines", R (29, 130, 258, 221), gate },
            { "delay heading", R (29, 433, 230, 20), delay },
            { "reverb heading", R (937, 102, 230, 20), reverb },
            { "shimmer heading", R (937, 433, 230, 20), shimmer },
            { "MASTER", R (329, 653, 82, 18), master },
        };

        const std::pair<const char*, juce::Rectangle<int>> parts[] {
            { "preset bar", layout::presetBar }, { "bypass", layout::bypassButton },
            { "zoom menu", layout::zoomMenu },
            { "animation", layout::animation },  { "stage cards", layout::stageTrain },
        };

        for (const auto& [name, bounds] : parts)
            placed.push_back ({ name, bounds.toFloat(), panelAround (bounds.toFloat()) });

        for (const auto& control : layout::controls)
            placed.push_back ({ control.parameterID, control.bounds.toFloat(), panelAround (control.bounds.toFloat()) });

        return placed;
    }

    /** Prints the smallest margin of every control inside its panel; false when one sticks out. */
    bool checkLayout()
    {
        bool ok = true;
        for (const auto& p : editorLayout())
        {
            // The smallest of the four distances to the panel's edges, negative when a side sticks
            // out. The logo in the top bar has 575 left and right, 7 above and 20 below, so its
            // margin is 7.
            const auto margin = juce::jmin (juce::jmin (p.bounds.getX() - p.panel.getX(), p.panel.getRight() - p.bounds.getRight()),
                                            juce::jmin (p.bounds.getY() - p.panel.getY(), p.panel.getBottom() - p.bounds.getBottom()));
            // The limit is 3 points, so a part can fail while still lying inside its panel. The
            // loop goes on after a failure, and one run lists every offending part.
            if (margin < 3.0f)
            {
                std::cerr << "layout: " << p.what << " has a margin of " << margin << " px in its panel\n";
                ok = false;
            }
        }
        return ok;
    }

    /** The background with every control's bounds outlined, for checking the panels by eye. */
    juce::Image drawLayoutOverlay (const juce::Image& backgroundImage)
    {
        // Copies of a juce::Image share their pixels, so drawing on a plain copy would also change
        // the caller's picture. The bounds are drawn without scaling, which needs a background at
        // one pixel per point.
        auto image = backgroundImage.createCopy();
        juce::Graphics g (image);
        for (const auto& p : editorLayout())
        {
            g.setColour (juce::Colours::orange.withAlpha (0.8f));
            g.drawRect (p.bounds, 1.0f);
        }
        return image;
    }

    /** A rough mock-up of the editor: the background with the logo, knob and plate pictures
        placed at their sizes on screen, to judge the artwork at the scale it is seen. */
    juce::Image drawPreview (const juce::Image& backgroundImage, const juce::Image& logo,
                             const juce::Image& knob, const juce::Image& plateOff, const juce::Image& plateOn)
    {
        auto image = backgroundImage.createCopy();
        juce::Graphics g (image);
        // The pictures shrink a lot here, the knob from 630 pixels to the size of its control, and
        // a coarser filter would make the grain flicker between pixels.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        g.drawImage (logo, juce::Rectangle<float> (587, 17, 46, 35), juce::RectanglePlacement::centred);

        // The choice boxes and the bypass button show the plates' inner area, a point inside
        // their bounds.
        const juce::Rectangle<int> source (40, 45, 520, 130);
        // Inside this function the name means this lambda and not the function that makes the
        // plates. It stretches the inner area to the target without keeping its proportions.
        const auto drawPlate = [&g, source] (const juce::Image& plate, juce::Rectangle<int> bounds)
        {
            const auto area = bounds.reduced (1);
            g.drawImage (plate, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         source.getX(), source.getY(), source.getWidth(), source.getHeight());
        };

        drawPlate (plateOn, layout::bypassButton);

        std::vector<juce::Rectangle<float>> knobs;

        for (const auto& control : layout::controls)
        {
            if (layout::kindOf (control) == layout::ControlKind::choice)
                drawPlate (plateOff, control.bounds);
            else if (layout::kindOf (control) == layout::ControlKind::knob)
                knobs.push_back (control.bounds.toFloat());
        }

        int index = 0;
        for (auto box : knobs)
        {
            // The rotary area is assumed square at the top of the box, the caption below it.
            const auto side = box.getWidth();
            const auto r = side * 0.5f;
            const juce::Point<float> c (box.getCentreX(), box.getY() + r);
            // The disc picture takes 82 percent of the box width: a box 60 wide gets a knob
            // picture of 49.2.
            const auto d = 2.0f * 0.82f * r;
            // Gives the knobs varied but repeatable positions. Multiplying by 7 modulo 11 visits
            // all values from 0 to 10 before repeating: the first knob gets -162 degrees, the
            // second 7 / 10 of the sweep, 64.8 degrees, and 162 is the other end.
            const auto angle = -0.9f * pi + 1.8f * pi * (float) ((index * 7) % 11) / 10.0f;
            ++index;

            // Restores the transform after each knob; otherwise the rotations would add up from
            // one to the next.
            juce::Graphics::ScopedSaveState save (g);
            g.addTransform (juce::AffineTransform::rotation (angle, c.x, c.y));
            g.drawImage (knob, juce::Rectangle<float> (d, d).withCentre (c));
        }

        return image;
    }

    // -----------------------------------------------------------------------------------------
    // Application icon: a dark plate with a glowing cyan ring and a violet pair of wings opening
    // inside it. Drawn as vectors at each size, so every size is sharp.

    constexpr int iconSizes[] { 48, 128, 256 };

    // All measures are fractions of the size, so the three icons share one design. Line widths and
    // the blur have lower limits that keep them visible on the smallest one.
    juce::Image drawIcon (int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        const auto s = (float) size;

        const auto plate = juce::Rectangle<float> (s, s).reduced (s * 0.04f);
        const auto platePath = roundedPath (plate, s * 0.2f);

        const juce::Point<float> logoCentre (s * 0.5f, s * 0.52f);
        const auto ringRadius = s * 0.3f;
        const auto ring = juce::Rectangle<float> (ringRadius * 2.0f, ringRadius * 2.0f).withCentre (logoCentre);

        // The integer division gives a blur radius of 2 at 48 pixels, 6 at 128 and 12 at 256.
        const auto glow = makeGlow (size, size, juce::jmax (2, size / 20), [&] (juce::Graphics& lg)
        {
            lg.setColour (cyan);
            lg.drawEllipse (ring, s * 0.05f);
        });

        // One wing, from the bottom of the figure out to the upper left; the other is its mirror.
        juce::Path wing;
        const auto r = ringRadius;
        // Offsets are in ring radii from logoCentre. The tip at (-1.18, -0.72) lies about 1.38
        // radii out, so the wings cross the ring. No control point lies right of the centre line,
        // so the wing and its mirror meet at the lower point without overlapping.
        wing.startNewSubPath (logoCentre.x, logoCentre.y + r * 0.6f);
        wing.cubicTo (logoCentre.x - r * 0.15f, logoCentre.y - r * 0.05f, logoCentre.x - r * 0.75f, logoCentre.y - r * 0.55f,
                      logoCentre.x - r * 1.18f, logoCentre.y - r * 0.72f);
        wing.cubicTo (logoCentre.x - r * 0.95f, logoCentre.y - r * 0.2f, logoCentre.x - r * 0.55f, logoCentre.y + r * 0.3f,
                      logoCentre.x, logoCentre.y + r * 0.6f);
        wing.closeSubPath();
        juce::Path wings (wing);
        // A horizontal scale of -1 about the centre mirrors the wing across the vertical axis.
        wings.addPath (wing, juce::AffineTransform::scale (-1.0f, 1.0f, logoCentre.x, logoCentre.y));

        juce::Graphics g (image);

        g.setGradientFill (juce::ColourGradient (panelTop, 0.0f, plate.getY(), panelBottom, 0.0f, plate.getBottom(), false));
        g.fillPath (platePath);
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        // The width would be 0.58 pixels on the 48-pixel icon; the limit of 1 keeps the edge from
        // fading away.
        g.strokePath (platePath, juce::PathStrokeType (juce::jmax (1.0f, s * 0.012f)));

        {
            juce::Graphics::ScopedSaveState save (g);
            // Stops the ring's glow at the plate's outline. The saved state also brings the
            // opacity back, so no reset is needed before the next draw.
            g.reduceClipRegion (platePath);
            g.setOpacity (0.9f);
            g.drawImageAt (glow, 0, 0);
        }

        g.setColour (cyanHot);
        g.drawEllipse (ring, juce::jmax (1.0f, s * 0.022f));

        juce::ColourGradient wingFill (violet.brighter (0.3f), logoCentre.x, logoCentre.y - r * 0.7f,
                                       cyan, logoCentre.x, logoCentre.y + r * 0.6f, false);
        g.setGradientFill (wingFill);
        g.fillPath (wings);

        // A bright core where the wings meet.
        const auto core = juce::Rectangle<float> (s * 0.06f, s * 0.06f).withCentre ({ logoCentre.x, logoCentre.y + r * 0.45f });
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillEllipse (core);

        return image;
    }
} // namespace
} // namespace halcyne::art

// Returns 0 on success, 2 when the folder argument is missing and 1 for a failure later on. Only
// the second argument is looked at for a mode; without a known one the full set is written.
int main (int argc, char** argv)
{
    using namespace halcyne::art;

    if (argc < 2)
    {
        std::cerr << "usage: halcyne-artgen <output folder>\n";
        return 2;
    }

    // Declared at function level so that it outlives all images below. The variable has the
    // namespace's name, but lookup before :: ignores variables, so juce::File still means the
    // library.
    juce::ScopedJuceInitialiser_GUI juce;   // image formats and fonts need the framework running

    // A relative path is taken from the current directory, an absolute one is used as it is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (! folder.createDirectory().wasOk())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Holds functions and not finished images, so building the table costs nothing and the other
    // modes do not pay for pictures they do not write.
    struct Job { const char* name; std::function<juce::Image()> draw; };
    const Job jobs[] = {
        { "background.png",        [] { return drawBackground (1); } },
        { "background-2x.png",     [] { return drawBackground (2); } },
        { "vexa_logo.png",         drawLogo },
        { "Emberline-knob.png",    drawKnob },
        { "Emberline-rect-off.png", [] { return drawPlate (false); } },
        { "Emberline-rect-on.png",  [] { return drawPlate (true); } },
    };

    // Runs ahead of every mode, so a layout that fails writes no picture at all, overlay and icons
    // included.
    if (! checkLayout())
        return 1;

    if (argc > 2 && juce::String (argv[2]) == "--overlay")
    {
        const auto file = folder.getChildFile ("layout-overlay.png");
        writePng (drawLayoutOverlay (drawBackground (1)), file);
        std::cout << "wrote " << file.getFullPathName() << "\n";
        return 0;
    }

    if (argc > 2 && juce::String (argv[2]) == "--icon")
    {
        for (const auto size : iconSizes)
        {
            const auto file = folder.getChildFile ("halcyne-" + juce::String (size) + ".png");
            // The first failure ends the run with code 1; icons written before it stay on disk.
            if (! writePng (drawIcon (size), file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
            std::cout << "wrote " << file.getFullPathName() << "\n";
        }
        return 0;
    }

    if (argc > 2 && juce::String (argv[2]) == "--preview")
    {
        const auto file = folder.getChildFile ("preview.png");
        writePng (drawPreview (drawBackground (1), drawLogo(), drawKnob(), drawPlate (false), drawPlate (true)), file);
        std::cout << "wrote " << file.getFullPathName() << "\n";
        return 0;
    }

    for (const auto& job : jobs)
    {
        // Drawn inside the loop, so one finished picture is held at a time. The size printed below
        // is read from the file after it was written.
        const auto image = job.draw();
        const auto file = folder.getChildFile (job.name);

        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << job.name << "  " << image.getWidth() << "x" << image.getHeight()
                  << (image.hasAlphaChannel() ? " RGBA  " : " RGB  ") << file.getSize() << " bytes\n";
    }

    return 0;
}
