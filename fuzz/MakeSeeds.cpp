// Writes the fuzzers' seed corpora and dictionary from the real plug-in:
//   halcyne_fuzz_seeds <folder>
// gives <folder>/state/*.bin (state blobs as the processor saves them), <folder>/preset/*.hcnpreset
// (preset files as the preset manager writes them, and the factory preset) and
// <folder>/parameters.dict (the parameter identifiers, which scripts/fuzz.sh adds to the XML
// tokens of fuzz/xml.dict).

#include "plugin/PluginProcessor.h"
#include "BinaryData.h"

#include <cstdio>
#include <functional>

using namespace halcyne;

namespace
{
    // Files written so far, counted by writeBytes and printed at the end of main.
    int written = 0;

    // Creates the folder first, as the callers name subfolders that may not exist yet. A file of
    // the same name is replaced, and the first failure ends the program, so the closing line
    // appears only after a full set.
    void writeBytes (const juce::File& file, const void* data, size_t size)
    {
        file.getParentDirectory().createDirectory();
        if (! file.replaceWithData (data, size))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            std::exit (1);
        }
        ++written;
    }

    // The function gets the parameter's place in getParameters(), counted from 0, and returns its
    // normalised value, 0 to 1.
    void setAll (HalcyneAudioProcessor& p, std::function<float (int)> normalised)
    {
        int i = 0;
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (normalised (i++));
    }

    void setParam (HalcyneAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** The XML a processor in this state saves. */
    std::unique_ptr<juce::XmlElement> stateXml (HalcyneAudioProcessor& p)
    {
        // copyState brings the tree up to date with the parameters before copying it, so values
        // set a moment ago are in the XML, along with the stage order kept as a property.
        return p.parameters.copyState().createXml();
    }

    /** Writes one variant both ways: as a host state blob and as a preset file. */
    void writeVariant (const juce::File& root, const juce::String& name, const juce::XmlElement& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        writeBytes (root.getChildFile ("state").getChildFile (name + ".bin"), blob.getData(), blob.getSize());

        juce::MemoryOutputStream text;
        xml.writeTo (text);   // the default text format, as saveUserPreset writes it
        writeBytes (root.getChildFile ("preset").getChildFile (name + ".hcnpreset"), text.getData(), text.getDataSize());
    }

    /** Writes a hand-made text both ways, for the lexical contexts our own writer never
        produces (comments, CDATA, single quotes, references, markup characters in values). */
    void writeTextVariant (const juce::File& root, const juce::String& name, const juce::String& text)
    {
        // Builds the blob by hand because copyXmlToBinary takes an XmlElement, and going through
        // one would lose the exact text. The layout is two 32-bit integers, then the text with its
        // terminating zero; the second integer counts that zero. A text of 10 bytes gives a length
        // of 11 and a blob of 19 bytes.
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        // Trims the block to the bytes written; until then it may be larger, and getSize() below
        // would take in the spare room.
        out.flush();
        writeBytes (root.getChildFile ("state").getChildFile (name + ".bin"), blob.getData(), blob.getSize());
        // The preset file is the bare text, without header or terminating zero.
        writeBytes (root.getChildFile ("preset").getChildFile (name + ".hcnpreset"), text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** The parameter identifiers, for libFuzzer's -dict; scripts/fuzz.sh adds them to the XML
        tokens of fuzz/xml.dict. */
    void writeDictionary (const juce::File& file, HalcyneAudioProcessor& p)
    {
        // Each entry holds the identifier with its quotes, as it stands in an attribute, so the
        // inner quotes are escaped for the dictionary format: delayFeedback becomes
        // "\"delayFeedback\"".
        juce::String text;
        text << "# The plug-in's parameter identifiers (written by halcyne_fuzz_seeds).\n";

        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                text << "\"\\\"" << ranged->paramID << "\\\"\"\n";

        writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: halcyne_fuzz_seeds <folder>\n");
        return 2;
    }

    // Outlives the processors below, each of which lives in an inner block.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is taken from the working directory; an absolute one is used as it is.
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // The factory preset exactly as compiled in.
    writeBytes (root.getChildFile ("preset").getChildFile ("factory-Default.hcnpreset"),
                BinaryData::Default_hcnpreset, (size_t) BinaryData::Default_hcnpresetSize);

    {
        HalcyneAudioProcessor p;
        // Has to come before the changes below, which use the same processor.
        writeVariant (root, "fresh", *stateXml (p));

        // Everything on, every order.
        for (auto* order : { "GDR", "GRD", "DGR", "DRG", "RGD", "RDG" })
        {
            setParam (p, "gateEnabled", 1.0f);
            setParam (p, "delayEnabled", 1.0f);
            setParam (p, "shimmerEnabled", 1.0f);
            setParam (p, "shimmerAmount", 100.0f);
            setParam (p, "delayFeedback", 100.0f);
            // The order is a property of the tree and not a parameter, so it is set there
            // directly, with no undo manager.
            p.parameters.state.setProperty ("stageOrder", order, nullptr);
            writeVariant (root, juce::String ("all-on-") + order, *stateXml (p));
        }

        // Starts from what the loop left in the processor, not from a fresh one.
        setParam (p, "reverbEnabled", 1.0f);
        setParam (p, "reverbDecay", 30.0f);
        writeVariant (root, "reverb-long", *stateXml (p));
    }

    {
        HalcyneAudioProcessor p;
        // This asks for every switch at once, reverb and shimmer included, a pair that
        // checkInvariants refuses to see on together.
        setAll (p, [] (int) { return 1.0f; });
        writeVariant (root, "all-max", *stateXml (p));
        setAll (p, [] (int) { return 0.0f; });
        writeVariant (root, "all-min", *stateXml (p));

        // The fixed seed makes the four files the same on every run; they share one generator, so
        // they differ from each other.
        juce::Random random (7);
        for (int k = 0; k < 4; ++k)
        {
            setAll (p, [&] (int) { return random.nextFloat(); });
            writeVariant (root, "random-" + juce::String (k), *stateXml (p));
        }
    }

    // Hand-made variants of a saved tree: the cases a damaged or foreign file brings.
    {
        HalcyneAudioProcessor p;
        setParam (p, "delayEnabled", 1.0f);
        // Unlike GDR, which checkInvariants assumes when the property is missing, so a lost order
        // can be told from a kept one.
        p.parameters.state.setProperty ("stageOrder", "RDG", nullptr);
        const auto base = stateXml (p);

        auto variant = [&] (const char* name, std::function<void (juce::XmlElement&)> change)
        {
            // Each change works on its own copy, so the variants do not build on one another.
            juce::XmlElement copy (*base);
            change (copy);
            writeVariant (root, name, copy);
        };

        variant ("lower-case-root", [] (juce::XmlElement& x) { x.setTagName ("parameters"); });
        variant ("other-root", [] (juce::XmlElement& x) { x.setTagName ("PRESET"); });
        variant ("no-order", [] (juce::XmlElement& x) { x.removeAttribute ("stageOrder"); });
        variant ("bad-order", [] (juce::XmlElement& x) { x.setAttribute ("stageOrder", "gdr"); });
        variant ("half-the-params", [] (juce::XmlElement& x)
        {
            // Goes from the end so that a removal does not shift the elements still to be visited:
            // of 5 children it removes 4, 2 and 0 and keeps 1 and 3. The true deletes the removed
            // element.
            for (int i = x.getNumChildElements() - 1; i >= 0; i -= 2)
                x.removeChildElement (x.getChildElement (i), true);
        });
        variant ("empty-tree", [] (juce::XmlElement& x) { x.deleteAllChildElements(); });
        variant ("odd-values", [] (juce::XmlElement& x)
        {
            // 1e39 is finite as a double but too large for a float. The modulus below has to match
            // the number of texts; with more children than texts, the eleventh starts again at
            // "nan".
            const char* values[] { "nan", "inf", "-inf", "1e39", "abc", "", " 12 ", "1.5.3", "-0", "1e-45" };
            int i = 0;
            for (auto* child : x.getChildIterator())
                child->setAttribute ("value", values[i++ % 10]);
        });
        variant ("no-values", [] (juce::XmlElement& x)
        {
            for (auto* child : x.getChildIterator())
                child->removeAttribute ("value");
        });
        variant ("unknown-ids-and-nesting", [] (juce::XmlElement& x)
        {
            auto* extra = x.createNewChildElement ("PARAM");
            extra->setAttribute ("id", "noSuchParameter");
            extra->setAttribute ("value", "1");
            // A real identifier one level too deep, inside the first parameter's own element,
            // where a reader of the root's direct children does not meet it.
            auto* nested = x.getChildElement (0)->createNewChildElement ("PARAM");
            nested->setAttribute ("id", "delayFeedback");
            nested->setAttribute ("value", "100");
        });

        // The contexts our writer never produces, each around real content.
        const auto text = base->toString();
        // Both positions refer to the unchanged text, which inserted() leaves as it is, so each
        // variant can use them. They rely on the tags being spelt this way in the saved tree.
        const auto firstParam = text.indexOf ("<PARAM ");
        const auto rootEnd = text.indexOf ("</PARAMETERS>");
        auto inserted = [&] (int at, const juce::String& what) { return text.substring (0, at) + what + text.substring (at); };

        writeTextVariant (root, "comments", "<!-- before -->" + inserted (firstParam, "<!-- <PARAM id=\"gateDepth\" value=\"1\"/> /> </a> -->")
                                                + "<!-- after -->");
        // Two openers against one end tag, and a comment start with no end: all plain text within
        // CDATA, but enough to mislead a scan that counts tags without knowing the context.
        writeTextVariant (root, "cdata", inserted (firstParam, "<![CDATA[<a><a> /> </a> <!-- ]]>"));
        // Goes in as the root's last child. The first value mixes markup and a double quote inside
        // single quotes; the note spells its markup as references, &#60; and &#x3e; being < and >
        // by number.
        writeTextVariant (root, "markup-in-values", inserted (rootEnd, "<PARAM id='noSuchParameter' value='</a> <a> /> \"'"
                                                                       " note=\"&lt;a&gt; &#60;/&#x3e; &amp; &quot;\"/>"));
        writeTextVariant (root, "text-in-root", inserted (rootEnd, "text &gt; /> &amp; more"));

        writeDictionary (root.getChildFile ("parameters.dict"), p);
    }

    // The count takes in the factory preset and the dictionary, and two files for each variant: 56
    // in all.
    std::printf ("wrote %d files to %s\n", written, root.getFullPathName().toRawUTF8());
    return 0;
}
