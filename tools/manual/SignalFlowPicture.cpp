/*
 * Builds the signal-flow picture as SVG text in memory and returns it as one string.
 * drawSignalFlow lays out the main chain, the dry and bypass paths and the inside of the space
 * stage from fixed pixel constants. Each drawing call on Svg appends elements to a shared string,
 * and finish wraps that string in the document with its size, background and arrowhead. SVG paints
 * in document order, so the order of the calls decides what lies on top. The stage order comes
 * from the plug-in's own default, and the latency and bypass wording from the measured facts.
 */
#include "SignalFlowPicture.h"

#include "state/StageOrderText.h"
#include "params/ParameterDescriptions.h"

namespace halcyne::manual
{

namespace
{
    constexpr int pictureWidth = 1040;
    // The lowest caption has its baseline at shimmerY + 45 = 445, so moving the lower diagram down
    // needs a taller picture.
    constexpr int pictureHeight = 450;
    constexpr int boxHeight = 50;

    const char* const chainColour = "#1787a8";
    const char* const spaceColour = "#7440d8";
    const char* const frameColour = "#4a4f58";
    const char* const textColour = "#1d2026";
    const char* const noteColour = "#5b616b";

    /** A point of the picture, in whole pixels. */
    struct XY
    {
        int x, y;
    };

    // The ampersand must be replaced first: done last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    juce::String escape (const juce::String& text)
    {
        return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
    }

    /** Collects the picture's elements as SVG text. Coordinates are whole pixels. */
    class Svg
    {
    public:
        // Takes the vertical centre, not the top, so boxes, nodes and arrows in a row can share
        // one y. With centreY 125 the rectangle runs from 100 to 150. A lone title has its
        // baseline at 130; with a subtitle the two sit at 122 and 140.
        void box (int x, int centreY, int width, const juce::String& title, const juce::String& subtitle,
                  const char* colour)
        {
            const auto y = centreY - boxHeight / 2;
            out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << width << "\" height=\"" << boxHeight
                << "\" rx=\"6\" fill=\"#ffffff\" stroke=\"" << colour << "\" stroke-width=\"2\"/>\n";
            text (x + width / 2, subtitle.isEmpty() ? centreY + 5 : centreY - 3, title, "middle", 14, textColour, true);
            if (subtitle.isNotEmpty())
                text (x + width / 2, centreY + 15, subtitle, "middle", 11, noteColour, false);
        }

        // The radius of 20 is repeated by the callers, which start and end arrows 20 pixels from
        // the centre so that they meet the rim.
        void node (int cx, int cy, const juce::String& label)
        {
            out << "  <circle cx=\"" << cx << "\" cy=\"" << cy << "\" r=\"20\" fill=\"#ffffff\" stroke=\""
                << frameColour << "\" stroke-width=\"2\"/>\n";
            text (cx, cy + 4, label, "middle", 11, textColour, true);
        }

        // Marks a point where a line branches.
        void dot (int cx, int cy)
        {
            out << "  <circle cx=\"" << cx << "\" cy=\"" << cy << "\" r=\"4\" fill=\"" << frameColour << "\"/>\n";
        }

        /** A line through the points, with an arrowhead at the last one. */
        void arrow (std::initializer_list<XY> points, bool dashed = false)
        {
            out << "  <polyline points=\"";
            // Empty for the first point and a space afterwards, which gives "42,125 55,125" with
            // no leading blank.
            juce::String separator;
            for (const auto& p : points)
            {
                out << separator << p.x << "," << p.y;
                separator = " ";
            }
            // Without fill="none" a bent line would be filled as a polygon. The marker reference
            // must match the id that finish defines.
            out << "\" fill=\"none\" stroke=\"" << frameColour << "\" stroke-width=\"1.6\""
                << (dashed ? " stroke-dasharray=\"6 4\"" : "") << " marker-end=\"url(#arrow)\"/>\n";
        }

        // Here y is the text baseline, so callers add 4 or 5 pixels to centre a line on a row.
        // Only the content is escaped; anchor and colour go into the attributes as they are.
        void text (int x, int y, const juce::String& content, const char* anchor, int size, const char* colour, bool bold)
        {
            out << "  <text x=\"" << x << "\" y=\"" << y << "\" text-anchor=\"" << anchor << "\" font-size=\"" << size
                << "\" fill=\"" << colour << "\"" << (bold ? " font-weight=\"bold\"" : "") << ">" << escape (content)
                << "</text>\n";
        }

        void caption (int x, int y, const juce::String& content)
        {
            text (x, y, content, "start", 12, noteColour, false);
        }

        juce::String finish() const
        {
            juce::String svg;
            // The background rectangle has to come before the collected elements, or it would
            // cover them.
            svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << pictureWidth << "\" height=\"" << pictureHeight
                << "\" viewBox=\"0 0 " << pictureWidth << " " << pictureHeight << "\""
                << " font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
                << "  <defs>\n"
                << "    <marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" orient=\"auto\">\n"
                << "      <path d=\"M0,0 L10,5 L0,10 z\" fill=\"" << frameColour << "\"/>\n"
                << "    </marker>\n"
                << "  </defs>\n"
                << "  <rect width=\"100%\" height=\"100%\" fill=\"#f7f8fa\"/>\n"
                << out
                << "</svg>\n";
            return svg;
        }

    private:
        juce::String out;
    };

    juce::String stageTitle (StageId stage)
    {
        switch (stage)
        {
            case StageId::gate:  return sectionTitle (ParameterSection::gate);
            case StageId::delay: return sectionTitle (ParameterSection::delay);
            case StageId::space: return "Space";
        }
        // Reached only by a value outside the listed stages; the switch has no default, so
        // compilers can warn when a new stage is not handled.
        return {};
    }

    juce::String stageSubtitle (StageId stage)
    {
        switch (stage)
        {
            case StageId::gate:  return "level and pan in rhythm";
            case StageId::delay: return "echoes";
            case StageId::space: return "reverb or shimmer";
        }
        return {};
    }

    // The space stage shares its colour with the lower diagram's heading and its reverb and
    // shimmer boxes, which links the two drawings.
    const char* stageColour (StageId stage)
    {
        return stage == StageId::space ? spaceColour : chainColour;
    }

    juce::String latencyNote (const MeasuredFacts& facts)
    {
        // Rounding avoids comparing doubles exactly. If no entry is at 48 kHz, the box gets
        // wording without a number.
        for (const auto& l : facts.latencies)
            if (juce::roundToInt (l.sampleRate) == 48000)
                return juce::String (l.samples) + " samples at 48 kHz";
        return "the plug-in's latency";
    }

    // Zero, positive and negative delays each get their own text; -1 means no impulse was found,
    // so nothing is claimed beyond the name. The 48 kHz in the text is fixed and relies on
    // measureFacts running its bypass test at that rate.
    juce::String bypassNote (const MeasuredFacts& facts)
    {
        if (facts.bypassDelaySamples == 0)
            return "BYPASS: the input, unchanged and undelayed; the stages stand still";

        if (facts.bypassDelaySamples > 0)
            return "BYPASS: the input, unchanged, delayed by " + juce::String (facts.bypassDelaySamples)
                   + " samples at 48 kHz; the stages stand still";

        return "BYPASS";
    }
}

juce::String drawSignalFlow (const MeasuredFacts& facts)
{
    Svg svg;

    // The chain.
    constexpr int rowY = 125;
    constexpr int inputX = 55, gainWidth = 110;
    // Midway between the input gain box, which ends at 55 + 110 = 165, and the first stage at 205.
    constexpr int splitX = 185;
    constexpr int firstStageX = 205, stageWidth = 170, stageGap = 25;
    constexpr int mixX = 810;
    constexpr int outputX = 855;
    constexpr int outX = 992, bypassRightX = 1005;
    constexpr int dryY = 215;

    svg.text (20, rowY + 5, "IN", "start", 13, textColour, true);
    svg.arrow ({ { 42, rowY }, { inputX, rowY } });
    svg.box (inputX, rowY, gainWidth, "Input gain", "INPUT", frameColour);
    svg.arrow ({ { inputX + gainWidth, rowY }, { firstStageX, rowY } });
    svg.dot (splitX, rowY);

    const auto order = stageOrderToText (defaultStageOrder);
    for (int i = 0; i < 3; ++i)
    {
        const auto stage = defaultStageOrder[(size_t) i];
        // The stages start at 205, 400 and 595. The last ends at 765, and its arrow runs to 790,
        // the left rim of the MIX node.
        const auto x = firstStageX + i * (stageWidth + stageGap);
        // Relies on the order text holding one character per stage, in the same sequence as
        // defaultStageOrder.
        svg.box (x, rowY, stageWidth, stageTitle (stage), order.substring (i, i + 1) + ": " + stageSubtitle (stage),
                 stageColour (stage));
        const auto nextX = i < 2 ? x + stageWidth + stageGap : mixX - 20;
        svg.arrow ({ { x + stageWidth, rowY }, { nextX, rowY } });
    }

    svg.node (mixX, rowY, "MIX");
    svg.arrow ({ { mixX + 20, rowY }, { outputX, rowY } });
    svg.box (outputX, rowY, gainWidth, "Output gain", "OUTPUT", frameColour);
    svg.arrow ({ { outputX + gainWidth, rowY }, { outX - 4, rowY } });
    svg.text (outX, rowY + 5, "OUT", "start", 13, textColour, true);

    // The dry path, in time with the wet one.
    const auto dryBoxX = firstStageX + stageWidth + stageGap;
    // The dry path leaves after the input gain and rejoins before the output gain, so both gains
    // act on it too. Its delay box stands at x = 400, below the second stage.
    svg.arrow ({ { splitX, rowY }, { splitX, dryY }, { dryBoxX, dryY } });
    svg.box (dryBoxX, dryY, stageWidth, "Latency delay", latencyNote (facts), frameColour);
    svg.arrow ({ { dryBoxX + stageWidth, dryY }, { mixX, dryY }, { mixX, rowY + 20 } });
    svg.caption (splitX + 8, dryY - 10, "dry");
    svg.caption (firstStageX, rowY - 38, "Drag the stage cards to change the order; the default is " + order + ".");
    svg.caption (mixX + 28, rowY + 42, "MASTER MIX: dry against wet");

    // Bypass around everything.
    constexpr int bypassY = 40;
    // Starts above IN and ends above OUT, outside both gain boxes; the dashes set it apart from
    // the normal path.
    svg.arrow ({ { 30, rowY - 12 }, { 30, bypassY }, { bypassRightX, bypassY }, { bypassRightX, rowY - 12 } }, true);
    svg.caption (inputX, bypassY - 8, bypassNote (facts));

    // Inside the space stage: reverb and shimmer side by side on the stage's input.
    constexpr int spaceTop = 270;
    constexpr int reverbY = 320, shimmerY = 400;
    constexpr int spaceInX = 130, spaceSplitX = 200;
    constexpr int reverbX = 235, alignX = 450, blendX = 700;

    svg.text (20, spaceTop, "Inside the Space stage", "start", 14, spaceColour, true);
    svg.text (spaceInX - 10, reverbY + 5, "stage in", "end", 12, textColour, false);
    svg.arrow ({ { spaceInX, reverbY }, { reverbX, reverbY } });
    svg.dot (spaceSplitX, reverbY);
    svg.box (reverbX, reverbY, stageWidth + 20, "Reverb", "with its own MIX", spaceColour);
    svg.arrow ({ { reverbX + stageWidth + 20, reverbY }, { alignX, reverbY } });
    svg.box (alignX, reverbY, stageWidth, "Latency delay", "in time with the shimmer", frameColour);
    svg.arrow ({ { alignX + stageWidth, reverbY }, { blendX - 20, reverbY } });

    // Branches off before the reverb box, so the shimmer is fed the stage's input and not the
    // reverb's output.
    svg.arrow ({ { spaceSplitX, reverbY }, { spaceSplitX, shimmerY }, { reverbX, shimmerY } });
    svg.box (reverbX, shimmerY, stageWidth + 20, "Shimmer", "with its air layer", spaceColour);
    svg.arrow ({ { reverbX + stageWidth + 20, shimmerY }, { blendX, shimmerY }, { blendX, reverbY + 20 } });

    svg.node (blendX, reverbY, "MIX");
    svg.arrow ({ { blendX + 20, reverbY }, { 790, reverbY } });
    svg.text (795, reverbY + 5, "stage out", "start", 12, textColour, false);
    svg.caption (blendX + 28, reverbY + 42, "SHIMMER MIX, equal power");
    svg.caption (reverbX, shimmerY + 45, "At most one of the two is on at a time: switching one on switches the other off.");

    return svg.finish();
}

} // namespace halcyne::manual
