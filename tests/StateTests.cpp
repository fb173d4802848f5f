/*
 * Checks how the processor saves and restores its state, from the raw host blob down to individual
 * parameter values. Test states take one of two paths: bytes go through setStateInformation as a
 * host would hand them over, or text goes straight to parseStateText and applyStateXml. Most tests
 * first move parameters to known values, so that afterwards a load, a refusal and a reset can be
 * told apart. The later tests probe the limits on nesting depth, markup and size, pairing refused
 * texts with close relatives that must still load. The fixtures under fuzz/regressions are read
 * from the source tree, so those tests need it at run time.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "state/StateXml.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
// Wraps a text as a host state: magic number, length, UTF-8 text, terminating zero. The length
// written here counts the zero, while a blob saved by the processor does not count it (see
// BlobLayout), and both kinds have to load. declaredLengthAdjust changes only the length field,
// not the bytes, to build blobs whose header disagrees with their content.
juce::MemoryBlock blobFromXmlText (const juce::String& xmlText, int declaredLengthAdjust = 0)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toUTF8();
    const auto length = (int) std::strlen (utf8.getAddress());
    out.writeInt (length + 1 + declaredLengthAdjust);
    out.write (utf8.getAddress(), (size_t) length);
    out.writeByte (0);
    // The stream may keep the block larger than what was written. Flushing trims it, and that has
    // to happen before the block is returned, as the stream is still alive then.
    out.flush();
    return block;
}

// Collects the values in their real units, in parameter order, so the vectors of two processors
// can be compared element by element. The cast is dereferenced unchecked: every parameter has to
// be a RangedAudioParameter.
std::vector<float> allValues (HalcyneAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (dynamic_cast<juce::RangedAudioParameter*> (param)->convertFrom0to1 (param->getValue()));
    return v;
}

// Moves a mix of parameters to new values. A new processor saves 0.0 for inputGain and 350.0 for
// delayTimeMs, so a load that did nothing, or one that reset everything, shows up in a comparison.
void setSomeValues (HalcyneAudioProcessor& p)
{
    setParam (p, "inputGain", -3.5f);
    setParam (p, "gateDivision", 7.0f);
    setParam (p, "delayTimeMs", 512.3f);
    setParam (p, "delayPingPong", 1.0f);
    setParam (p, "shimmerEnabled", 1.0f);
    setParam (p, "reverbDecay", 12.25f);
}
} // namespace

// Pins the byte format, which saved sessions depend on: 4 bytes magic, 4 bytes length, the text,
// one zero. The 9 in the arithmetic below is these 8 header bytes plus the terminator.
TEST (State, BlobLayout)
{
    HalcyneAudioProcessor p;
    const auto block = savedState (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Has to stop the test on failure: with fewer than 9 bytes the subtractions below would wrap
    // around or go negative, and the reads would leave the block.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    // The declaration is followed by a space, not a line break; the whole text is a single line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (text.containsChar ('\n'));
    // With the order untouched, no attribute is written. WithoutOrderAttributeResetsOrder uses
    // such a blob as its input.
    EXPECT_FALSE (text.contains ("stageOrder"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"delayTimeMs\" value=\"350.0\"/>"));
    EXPECT_TRUE (text.contains ("<COMPARE active=\"A\"><PARAM id=\"inputGain\" value=\"0.0\"/>"));
}

TEST (State, RoundTripWithOrder)
{
    HalcyneAudioProcessor a;
    setSomeValues (a);
    // One letter per stage in processing order: D is delay, R is space, G is gate.
    a.parameters.state.setProperty ("stageOrder", "DRG", nullptr);
    const auto block = savedState (a);

    HalcyneAudioProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());

    // An exact comparison, so a value such as 512.3 has to survive the trip through text without
    // any rounding difference.
    EXPECT_EQ (allValues (a), allValues (b));
    EXPECT_EQ (b.getStageOrder(), (StageOrder { StageId::delay, StageId::space, StageId::gate }));
    // Saving again has to give the same bytes, which also covers content that the two checks above
    // do not look at, such as the compare slots.
    EXPECT_EQ (savedState (b), block);
}

// A missing order attribute means the default order, not "keep the current one". Parameters behave
// the other way round: see MissingParamChildrenKeepCurrentValues.
TEST (State, WithoutOrderAttributeResetsOrder)
{
    HalcyneAudioProcessor fresh;
    const auto noOrder = savedState (fresh);

    HalcyneAudioProcessor p;
    p.parameters.state.setProperty ("stageOrder", "RDG", nullptr);
    // Proves that the property took effect. Otherwise the last check could pass on a processor
    // whose order had never changed.
    ASSERT_EQ (p.getStageOrder()[0], StageId::space);

    p.setStateInformation (noOrder.getData(), (int) noOrder.getSize());
    EXPECT_EQ (p.getStageOrder(), defaultStageOrder);
}

TEST (State, MissingParamChildrenKeepCurrentValues)
{
    HalcyneAudioProcessor p;
    setParam (p, "delayTimeMs", 777.0f);
    setParam (p, "gateDepth", 12.0f);

    // Covers the possible fates of a parameter in one blob: gateDepth has a value, delayTimeMs has
    // no child, and reverbSize has a child without a value. The unknown id must not disturb the
    // others.
    const auto blob = blobFromXmlText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS stageOrder=\"RGD\">"
        "<PARAM id=\"gateDepth\" value=\"55.5\"/><PARAM id=\"unknownThing\" value=\"3\"/>"
        "<PARAM id=\"reverbSize\"/></PARAMETERS>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 55.5f);
    EXPECT_FLOAT_EQ (getParam (p, "delayTimeMs"), 777.0f);   // no child: kept
    EXPECT_FLOAT_EQ (getParam (p, "reverbSize"), 65.0f);     // child without value: default
    EXPECT_EQ (p.getStageOrder(), (StageOrder { StageId::space, StageId::gate, StageId::delay }));

    // The framework appends the missing children, so a later save is complete.
    const auto saved = savedState (p);
    // The text starts after the 8 header bytes and stops before the zero, hence 8 and 9.
    const auto text = juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9);
    EXPECT_TRUE (text.contains ("id=\"delayTimeMs\" value=\"777.0\""));
}

// Each blob is damaged in its own way, and a refusal has to be complete: neither the parameters
// nor the stage order may change.
TEST (State, MalformedStatesChangeNothing)
{
    HalcyneAudioProcessor reference;
    const auto good = savedState (reference);

    auto truncated = good;
    // Six bytes hold the whole magic number but only half of the length field.
    truncated.setSize (6);

    auto wrongMagic = good;
    // The number is stored with its low byte first, so this replaces 0x56 and leaves the other
    // three bytes intact.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    auto zeroLength = good;
    // Seen as 32-bit words, word 0 is the magic number and word 1 the declared length.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;

    auto negativeLength = good;
    // Read as a signed 32-bit integer this is -2147483648, so a check for "too large" alone would
    // not catch it.
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0x80000000u;

    // A complete, valid header with no text behind it.
    const juce::MemoryBlock eightBytes (good.getData(), 8);

    struct Case { const char* name; juce::MemoryBlock blob; };
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", eightBytes },
        { "truncated", truncated },
        { "wrong magic", wrongMagic },
        { "declared length 0", zeroLength },
        { "negative length", negativeLength },
        { "broken xml", blobFromXmlText ("<?xml version=\"1.0\"?> <PARAMETERS><PARAM id=") },
        { "wrong root", blobFromXmlText ("<PRESET stageOrder=\"RDG\"><PARAM id=\"gateDepth\" value=\"3\"/></PRESET>") },
        { "binary junk", blobFromXmlText (juce::String::fromUTF8 ("\x01\x02\xff\xfe garbage")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so that a blob which did get through cannot affect the
        // cases after it.
        HalcyneAudioProcessor p;
        setSomeValues (p);
        p.parameters.state.setProperty ("stageOrder", "RDG", nullptr);
        const auto before = allValues (p);

        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        EXPECT_EQ (allValues (p), before);
        EXPECT_EQ (p.getStageOrder()[0], StageId::space);
    }

    // A declared length larger than the data is read up to the data's end.
    {
        HalcyneAudioProcessor p;
        // The text is 59 bytes long, so the header declares 59 + 1 + 1000 = 1060 bytes while only
        // 60 follow it.
        const auto blob = blobFromXmlText ("<PARAMETERS><PARAM id=\"gateDepth\" value=\"42\"/></PARAMETERS>", 1000);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 42.0f);
    }
}

TEST (State, LowerCaseRootIsAccepted)
{
    HalcyneAudioProcessor p;
    const auto blob = blobFromXmlText ("<parameters stageOrder=\"DGR\"><PARAM id=\"gateDepth\" value=\"20\"/></parameters>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 20.0f);
    EXPECT_EQ (p.getStageOrder()[0], StageId::delay);
    // The tree keeps its own type name instead of taking over the spelling of the loaded root.
    EXPECT_EQ (p.parameters.state.getType().toString(), "PARAMETERS");
}

// Two rules meet here. A value that is not a finite number leaves the parameter as it was, and a
// finite value outside the range is limited to the nearest end.
TEST (State, NonFiniteAndOutOfRangeValues)
{
    HalcyneAudioProcessor p;
    setParam (p, "delayFeedback", 60.0f);
    setParam (p, "gateDepth", 30.0f);
    setParam (p, "reverbDecay", 5.0f);
    setParam (p, "inputGain", 3.0f);

    // "-1e400" is written as an ordinary number but is too large for a double and becomes minus
    // infinity, so it belongs with "nan" and "inf" rather than with the limited values.
    const auto blob = blobFromXmlText (
        "<PARAMETERS>"
        "<PARAM id=\"delayFeedback\" value=\"nan\"/>"
        "<PARAM id=\"gateDepth\" value=\"inf\"/>"
        "<PARAM id=\"reverbDecay\" value=\"loud\"/>"
        "<PARAM id=\"inputGain\" value=\"-1e400\"/>"
        "<PARAM id=\"outputGain\" value=\"99\"/>"
        "<PARAM id=\"masterMix\" value=\"-5\"/>"
        "</PARAMETERS>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    // Looks at all parameters, not only those named in the blob, as a non-finite value must not
    // reach any of them.
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));

    EXPECT_FLOAT_EQ (getParam (p, "delayFeedback"), 60.0f);
    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 30.0f);
    EXPECT_FLOAT_EQ (getParam (p, "reverbDecay"), 5.0f);
    EXPECT_FLOAT_EQ (getParam (p, "inputGain"), 3.0f);
    EXPECT_FLOAT_EQ (getParam (p, "outputGain"), 24.0f);   // limited to the range
    // The lower end of the range: -5 becomes 0.
    EXPECT_FLOAT_EQ (getParam (p, "masterMix"), 0.0f);
}

TEST (State, TextsThatTrapTheXmlParserAreRefused)
{
    // Found by fuzzing: invalid UTF-8 at the end of the text made the parser read past it, and
    // a processing instruction followed by text made it loop for ever. 40 000 real levels
    // behind "/>" in text, or behind end tags in a comment, crashed it with a stack overflow
    // before the nesting check followed XML's lexical rules. All are refused now.
    const auto regressions = juce::File (HALCYNE_SOURCE_DIR).getChildFile ("fuzz/regressions");

    for (const auto* name : { "state/invalid-utf8-at-the-end.bin", "state/processing-instruction-then-text.bin",
                              "state/close-markers-in-text-deep-nesting.bin", "state/end-tags-in-comment-deep-nesting.bin" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock blob;
        // A fixture that failed to load would leave an empty blob, which also changes nothing, so
        // the check below would pass without having tested the text.
        ASSERT_TRUE (regressions.getChildFile (name).loadFileAsData (blob));

        HalcyneAudioProcessor p;
        setParam (p, "gateDepth", 33.0f);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 33.0f);
    }

    HalcyneAudioProcessor p;
    setParam (p, "gateDepth", 33.0f);
    PresetEntry entry { "trap", false, regressions.getChildFile ("preset/processing-instruction-then-text.hcnpreset"), {}, {} };
    // The preset path has to report the refusal to its caller as well as leave the parameters
    // alone.
    EXPECT_FALSE (p.presetManager.loadPreset (entry));
    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 33.0f);

    // Legitimate texts still load: with the declaration, without it, and after a byte-order mark.
    for (const juce::String& text : { juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS><PARAM id=\"gateDepth\" value=\"44\"/></PARAMETERS>"),
                                     juce::String ("<PARAMETERS><PARAM id=\"gateDepth\" value=\"45\"/></PARAMETERS>"),
                                     juce::String::charToString (0xfeff) + "<?xml version=\"1.0\"?><PARAMETERS><PARAM id=\"gateDepth\" value=\"46\"/></PARAMETERS>" })
    {
        auto xml = parseStateText (text);
        // Stops here because the next line dereferences the result.
        ASSERT_NE (xml, nullptr) << text;
        EXPECT_TRUE (applyStateXml (p.parameters, *xml));
    }
    // Only the last of the three texts is visible in the value; the first two are covered by the
    // result of applyStateXml.
    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 46.0f);
}

TEST (State, DeepNestingAndLongExponentsAreHandledSafely)
{
    const auto regressions = juce::File (HALCYNE_SOURCE_DIR).getChildFile ("fuzz/regressions");

    // For these blobs it does not matter whether they load. Loading has to return, and leave
    // finite values behind.
    for (const auto* name : { "state/deep-nesting.bin", "state/long-exponent.bin" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock blob;
        ASSERT_TRUE (regressions.getChildFile (name).loadFileAsData (blob));
        HalcyneAudioProcessor p;
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        for (auto* param : p.getParameters())
            EXPECT_TRUE (std::isfinite (param->getValue()));
    }

    // 50000 tags that are never closed. The point is less the null result than that it is reached
    // without one nested call per tag.
    juce::String deep ("<PARAMETERS>");
    for (int i = 0; i < 50000; ++i)
        deep << "<a>";
    EXPECT_EQ (parseStateText (deep), nullptr);

    HalcyneAudioProcessor p;
    // The exponent does not fit a 32-bit integer. The number is still finite, as it underflows to
    // 0, so it has to be applied rather than ignored like "inf".
    auto xml = parseStateText ("<PARAMETERS><PARAM id=\"gateDepth\" value=\"1e-45045776367\"/></PARAMETERS>");
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (applyStateXml (p.parameters, *xml));
    EXPECT_EQ (getParam (p, "gateDepth"), 0.0f);
}

namespace
{
juce::String repeated (const char* text, int times)
{
    juce::String result;
    // Reserves the full size first, for example 100 * 3 = 300 bytes for a hundred "<a>", so
    // appending does not have to reallocate again and again.
    result.preallocateBytes ((size_t) times * std::strlen (text));
    for (int i = 0; i < times; ++i)
        result << text;
    return result;
}

/** Loads a text as a host state into a processor whose gateDepth is 33; returns gateDepth after. */
float gateDepthAfterLoading (const juce::String& text)
{
    HalcyneAudioProcessor p;
    // The callers' texts set another value, 44, so a result of 33 means the text was refused.
    setParam (p, "gateDepth", 33.0f);
    const auto blob = blobFromXmlText (text);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    return getParam (p, "gateDepth");
}
} // namespace

TEST (State, NestingBehindMarkupLookalikesIsRefused)
{
    // Each text nests 101 levels for real, behind something that only looks like markup (or
    // that the XML parser reads differently from XML): "/>" or end tags in text, in attribute
    // values, comments, CDATA, an "entity", a processing instruction or a DOCTYPE. A count of
    // "<" and "/>" anywhere in the text took these for closing tags and let the nesting through
    // to the parser, which calls itself once per level (at 40 000 levels it overflows the stack).
    constexpr int levels = 100;
    // There are as many false closers as real start tags. A count that took them for closing tags
    // would subtract 100 for the 100 levels and see almost no depth.
    const auto closers = repeated ("/>", levels);
    const auto endTags = repeated ("</a>", levels);
    // The nesting itself is balanced, so unclosed tags cannot be the reason for a refusal.
    const auto nesting = repeated ("<a>", levels) + repeated ("</a>", levels);

    // The lookalike goes before the root or inside it. afterNesting is there for the entity case:
    // a reader that takes "&x<!--;" as one entity sees the levels as real, while one that sees a
    // comment opener skips them all up to this "-->".
    struct Case { const char* name; juce::String beforeRoot, insideRoot, afterNesting; };
    const Case cases[] {
        { "'/>' in text",                   {}, closers, {} },
        { "'/>' in a double-quoted value",  {}, "<PARAM id=\"gateDepth\" value=\"" + closers + "\"/>", {} },
        { "'/>' in a single-quoted value",  {}, "<PARAM id='gateDepth' value='" + closers + "'/>", {} },
        { "end tags in a value",            {}, "<PARAM id=\"gateDepth\" note=\"" + endTags + "\" value=\"1\"/>", {} },
        { "'/>' in a comment",              {}, "<!--" + closers + "-->", {} },
        { "end tags in a comment",          {}, "<!--" + endTags + "-->", {} },
        { "'/>' in CDATA",                  {}, "<![CDATA[" + closers + "]]>", {} },
        { "end tags in an entity name",     {}, "&" + endTags + ";", {} },
        { "an entity name taking a comment opener", {}, closers + "&x<!--;", "-->" },
        { "'/>' in a processing instruction", {}, "<?pi " + closers + "?>", {} },
        { "'/>' in a DOCTYPE",              "<!DOCTYPE PARAMETERS [" + closers + "]>", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A valid gateDepth comes before the nesting, so a text applied only in part would show up
        // as a value other than 33.
        const auto text = c.beforeRoot + "<PARAMETERS><PARAM id=\"gateDepth\" value=\"44\"/>"
                        + c.insideRoot + nesting + c.afterNesting + "</PARAMETERS>";

        // Checked on the parser entry point and again through the host's path, which has to use
        // the same refusal.
        EXPECT_EQ (parseStateText (text), nullptr);
        EXPECT_FLOAT_EQ (gateDepthAfterLoading (text), 33.0f);
    }
}

// The counterpart of NestingBehindMarkupLookalikesIsRefused: a check that became too strict would
// fail here and lose users' states.
TEST (State, MarkupCharactersInsideTextValuesCommentsAndCdataStillLoad)
{
    // Legitimate states whose text, values, comments and CDATA hold '<', '>', "/>", end tags and
    // a hundred start tags: none of it is markup, so none of it counts as nesting.
    const auto starts = repeated ("<a>", 100);
    const auto escaped = repeated ("&lt;a&gt;", 100);

    struct Case { const char* name; juce::String text; };
    // The deepest text that is accepted has 16 levels: the root, PARAM and 14 times "<x>". With 15
    // of them, at the end of this test, it is 17 and refused.
    const Case cases[] {
        { "comments before, inside and after the root",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + starts + " /> </b> --><PARAMETERS><!--" + starts
          + "--><PARAM id=\"gateDepth\" value=\"44\"/><!-- --></PARAMETERS>\n<!-- " + starts + " -->\n" },
        { "CDATA", "<PARAMETERS><![CDATA[" + starts + " /> </b> <!-- ]]><PARAM id=\"gateDepth\" value=\"44\"/></PARAMETERS>" },
        { "double-quoted value", "<PARAMETERS note=\"" + starts + " /> </b> ' > <!--\"><PARAM id=\"gateDepth\" value=\"44\"/></PARAMETERS>" },
        { "single-quoted value", "<PARAMETERS note='" + starts + " /> </b> \" >'><PARAM id='gateDepth' value='44'/></PARAMETERS>" },
        { "escaped value", "<PARAMETERS note=\"" + escaped + " &quot;/&gt; &#60;&#x3c;&#1114111;\"><PARAM id=\"gateDepth\" value=\"44\"/></PARAMETERS>" },
        { "text", "<PARAMETERS>a > b /> c " + escaped + " &amp; &#47;&gt;<PARAM id=\"gateDepth\" value=\"44\"/>x</PARAMETERS>" },
        { "white space inside tags", "<PARAMETERS\r\n\tstageOrder = \"GDR\" ><PARAM  id= \"gateDepth\"\nvalue =\"44\" /></PARAMETERS >" },
        { "sixteen levels", "<PARAMETERS><PARAM id=\"gateDepth\" value=\"44\">" + repeated ("<x>", 14) + repeated ("</x>", 14) + "</PARAM></PARAMETERS>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NE (parseStateText (c.text), nullptr);
        EXPECT_FLOAT_EQ (gateDepthAfterLoading (c.text), 44.0f);
    }

    // One level more than allowed.
    EXPECT_EQ (parseStateText ("<PARAMETERS><PARAM id=\"gateDepth\" value=\"44\">" + repeated ("<x>", 15)
                               + repeated ("</x>", 15) + "</PARAM></PARAMETERS>"), nullptr);
}

TEST (State, TextsTheParserWouldReadDifferentlyAreRefused)
{
    // The parser is looser than XML: it does not match end tags, takes everything up to the
    // next ';' as an entity name, reads "< a>" as an element and ignores what follows the root.
    // Where it and XML could disagree on what is markup, the text is refused.
    const juce::String good ("<PARAMETERS><PARAM id=\"gateDepth\" value=\"44\"/></PARAMETERS>");
    // A control: the plain form loads, so the refusals below come from what each text changes.
    ASSERT_NE (parseStateText (good), nullptr);

    // The character references sit just past what is accepted: &#x110000; is one above the last
    // code point (&#1114111; loads in the test above), and &#xd800; is a surrogate. In the "&x"
    // value, a reader that runs on to the ';' swallows the closing quote and the comment opener,
    // so the two readings differ on where the value ends.
    const char* cases[] {
        "<PARAMETERS><a></b></PARAMETERS>",
        "<PARAMETERS><a></PARAMETERS></a>",
        "<PARAMETERS></PARAMETERS></PARAMETERS>",
        "<PARAMETERS><PARAM id=gateDepth value=\"44\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"gateDepth\"value=\"44\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"gateDepth\" value=\"44\"/ ></PARAMETERS>",
        "<PARAMETERS>a & b</PARAMETERS>",
        "<PARAMETERS>&amp</PARAMETERS>",
        "<PARAMETERS note=\"&x\"><!--;\"--></PARAMETERS>",
        "<PARAMETERS>&#0;</PARAMETERS>",
        "<PARAMETERS>&#x110000;</PARAMETERS>",
        "<PARAMETERS>&#xd800;</PARAMETERS>",
        "<PARAMETERS>&#00000065;</PARAMETERS>",
        "<PARAMETERS>&#X41;</PARAMETERS>",
        "<PARAMETERS>< PARAM id=\"gateDepth\" value=\"44\"/></PARAMETERS>",
        "<PARAMETERS>1 < 2</PARAMETERS>",
        "<PARAMETERS><1/></PARAMETERS>",
        "<PARAMETERS><\xc3\xa9/></PARAMETERS>",
        "<PARAMETERS><!-- open</PARAMETERS>",
        "<PARAMETERS><![CDATA[ open</PARAMETERS>",
        "<PARAMETERS><!ELEMENT x ANY></PARAMETERS>",
        "<![CDATA[x]]><PARAMETERS/>",
        "text<PARAMETERS/>",
        "<PARAMETERS/>text",
        "<PARAMETERS/><PARAMETERS/>",
        "<PARAMETERS>",
        "<?xml version=\"1.0\"?><?pi?><PARAMETERS/>",
        "<?xml version=\"1.0\"><PARAMETERS/>",
        "<?xml-stylesheet href=\"a\"?><PARAMETERS/>",
        "<!DOCTYPE PARAMETERS><PARAMETERS/>",
    };

    // Decoded explicitly as UTF-8 because one text holds a two-byte character as raw bytes.
    for (const auto* text : cases)
        EXPECT_EQ (parseStateText (juce::String::fromUTF8 (text)), nullptr) << text;
}

TEST (State, OversizedStateIsRefused)
{
    // A real state is about 3 KB. Padded with white space after the root it stays valid, so only
    // the size limit can refuse it.
    HalcyneAudioProcessor reference;
    setParam (reference, "gateDepth", 44.0f);
    const auto saved = savedState (reference);
    const auto savedText = juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9);
    // Each space is one byte in UTF-8, so the result has exactly totalBytes bytes. totalBytes must
    // not be less than the size of the saved text.
    const auto padded = [&] (int totalBytes)
    {
        return savedText + juce::String::repeatedString (" ", totalBytes - (int) savedText.getNumBytesAsUTF8());
    };

    struct Case { const char* name; int bytes; bool loads; };
    // The limit is inclusive: a text of exactly maxStateTextBytes loads.
    const Case cases[] {
        { "at the limit", maxStateTextBytes, true },
        { "one byte over", maxStateTextBytes + 1, false },
        { "eight times over", 8 * maxStateTextBytes, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = padded (c.bytes);
        // Makes sure the padding hit the intended size, as a case that is off by one would test
        // the wrong side of the limit.
        ASSERT_EQ ((int) text.getNumBytesAsUTF8(), c.bytes);

        EXPECT_EQ (parseStateText (text) != nullptr, c.loads);
        // At the limit the blob declares maxStateTextBytes + 1, because blobFromXmlText counts the
        // terminating zero. That extra byte must not cause a refusal.
        EXPECT_FLOAT_EQ (gateDepthAfterLoading (text), c.loads ? 44.0f : 33.0f);
    }

    // The blob's declared length is what counts, not the bytes the host hands over.
    auto blob = blobFromXmlText (padded (maxStateTextBytes + 1));
    HalcyneAudioProcessor p;
    setParam (p, "gateDepth", 33.0f);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 33.0f);
    // Only the length field changes; the padding stays in the blob. The same bytes now load, and
    // the text ends where the length says although a space, not a zero, follows it.
    static_cast<juce::uint32*> (blob.getData())[1] = (juce::uint32) savedText.getNumBytesAsUTF8();
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 44.0f);
}


TEST (State, CraftedNestingPresetsAreRefused)
{
    // The same crafted nesting as a preset file, and end tags hidden in an "entity".
    const auto regressions = juce::File (HALCYNE_SOURCE_DIR).getChildFile ("fuzz/regressions");

    for (const auto* name : { "preset/close-markers-in-text-deep-nesting.hcnpreset", "preset/end-tags-in-entity-deep-nesting.hcnpreset" })
    {
        SCOPED_TRACE (name);
        HalcyneAudioProcessor p;
        setParam (p, "gateDepth", 33.0f);
        // The name must survive a failed load, or the user would be shown a preset that is not
        // playing.
        p.presetManager.currentPresetName = "Before";
        PresetEntry entry { "crafted", false, regressions.getChildFile (name), {}, {} };
        // Keeps a missing fixture from being taken for a refusal.
        ASSERT_TRUE (entry.file.existsAsFile());

        EXPECT_FALSE (p.presetManager.loadPreset (entry));
        EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 33.0f);
        EXPECT_EQ (p.presetManager.currentPresetName, "Before");
    }
}

// A host may leave a switch at any fraction (0.3 reads as off, 0.7 as on). After a state or a
// preset is loaded, the host reads back exactly what was loaded.
TEST (State, ASwitchAHostLeftBetweenOnAndOffReadsExactlyAsRestored)
{
    HalcyneAudioProcessor p;
    setParam (p, "reverbEnabled", 1.0f);
    const auto state = savedState (p);

    // Kept as RangedAudioParameter pointers, which give the paramID for the failure message; the
    // cast to AudioParameterBool only selects the switches.
    std::vector<juce::RangedAudioParameter*> switches;
    for (auto* parameter : p.getParameters())
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            switches.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    // An empty list would let the loops below pass without checking anything.
    ASSERT_GT (switches.size(), 10u);

    std::vector<float> saved;
    for (auto* onOff : switches)
        saved.push_back (onOff->getValue());

    // One fraction on each side of the switching point. The critical pair is a switch saved as 1
    // and left at 0.7: it already reads as on, so a restore that compared only on and off would
    // see no change and leave 0.7 in place.
    for (const auto fraction : { 0.3f, 0.7f })
    {
        for (auto* onOff : switches)
            onOff->setValueNotifyingHost (fraction);

        p.setStateInformation (state.getData(), (int) state.getSize());

        // Compares the raw host-side values exactly. Comparing on and off would accept 0.7 for 1.
        for (size_t i = 0; i < switches.size(); ++i)
            EXPECT_EQ (switches[i]->getValue(), saved[i]) << switches[i]->paramID << " after " << fraction;
    }
}
