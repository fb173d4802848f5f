/*
 * Exercises preset listing, naming, saving, loading and deleting with a real processor and real
 * files on disk. The fixture points HOME at an empty temporary folder before it builds the
 * processor, so the folder lookups made by a test resolve below that folder. Test files are mostly
 * made from the processor's own parameter tree, edited as text or as a tree, then loaded back
 * through the preset manager. Results are read from parameter values, the stage order, the current
 * preset name and the files left on disk. Tests outside the fixture cover name cleaning, the
 * Windows folder and the compiled-in factory preset.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "state/StateXml.h"
#include "TestHelpers.h"

#include <cmath>
#include <cstdlib>
#if ! defined (_WIN32)
 #include <unistd.h>
#endif
#include <string>
#include <vector>

using namespace halcyne;
using namespace halcyne::test;

namespace
{

// Keeps the list's order, so comparing the result checks sorting as well as membership.
std::vector<std::string> namesOf (const juce::Array<PresetEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back (e.name.toStdString());
    return names;
}

/** Every file below a folder, hidden ones included. */
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        paths.add (f.getRelativePathFrom (folder));
    // A folder scan promises no order, and callers compare the whole array. The sort is
    // case-sensitive, so expected lists must be written in that order too.
    paths.sort (false);
    return paths;
}

/** The current parameter tree as preset text, with a chance to edit the tree first. */
juce::String presetText (HalcyneAudioProcessor& p, const std::function<void (juce::ValueTree&)>& edit = {})
{
    // copyState returns a separate copy holding the current parameter values, so the edit changes
    // the text only and the processor stays as it was.
    auto tree = p.parameters.copyState();
    if (edit)
        edit (tree);
    return tree.createXml()->toString();
}

// Stores the value as raw text, so tests can write things that are not numbers. An ASSERT returns
// from this function only: if the id is unknown the test is marked failed, but the caller carries
// on with the unedited tree.
void setParamValueText (juce::ValueTree& tree, const char* id, const juce::String& value)
{
    auto child = tree.getChildWithProperty ("id", juce::String (id));
    ASSERT_TRUE (child.isValid()) << id;
    child.setProperty ("value", value, nullptr);
}

/** HOME points at an empty temporary folder for the test's lifetime, so the user preset folder
    is created and filled there, never in the real home folder. */
class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (halcyne::test::temporaryHomeUnavailable != nullptr)
            GTEST_SKIP() << halcyne::test::temporaryHomeUnavailable;

        // The text is copied into a std::string because the pointer from getenv may stop being
        // valid once HOME is changed below.
        if (const char* previous = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = previous;
        }

        // The Uuid gives each test its own folder, so tests running side by side or leftovers from
        // an aborted run cannot mix.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("halcyne-presets-home-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory().wasOk());
        halcyne::test::setEnvironment ("HOME", home.getFullPathName().toRawUTF8());

        // Proves that JUCE's home lookup follows the variable just set. If it did not, the test
        // stops here, before its body can save or delete presets in some other folder.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);
        processor = std::make_unique<HalcyneAudioProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first, while HOME still names the temporary folder, so a folder
        // lookup during its destruction would still resolve there. Only then is HOME put back and
        // the folder deleted.
        processor.reset();

        if (hadHome)
            halcyne::test::setEnvironment ("HOME", oldHome.c_str());
        else
            halcyne::test::setEnvironment ("HOME", nullptr);

        home.deleteRecursively();
    }

    // Usable only between SetUp and TearDown, because it is reached through the processor.
    PresetManager& manager() { return processor->presetManager; }

    // Spelled out here instead of asked from PresetManager, so that a change of the storage
    // location makes tests fail.
    juce::File primaryFolder() const { return home.getChildFile ("Library/Audio/Presets/Vexa Production/Halcyne"); }

    // The application-data root differs between platforms, so it is taken from JUCE; only the part
    // below it is fixed here.
    juce::File fallbackFolder() const
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Application Support/Vexa Production/Halcyne/Presets");
    }

    // Writes into whichever folder PresetManager currently uses and replaces a file of the same
    // name, unlike saveUserPreset. The name may contain a subfolder. The checks are EXPECTs
    // because ASSERT works only in functions that return void.
    juce::File writeUserFile (const juce::String& fileName, const void* data, size_t size)
    {
        auto folder = PresetManager::getUserPresetDirectory();
        EXPECT_TRUE (folder.createDirectory().wasOk());
        auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithData (data, size));
        return file;
    }

    juce::File writeUserFile (const juce::String& fileName, const juce::String& text)
    {
        // The size is counted in UTF-8 bytes, not characters, so text with accented letters is not
        // cut short.
        return writeUserFile (fileName, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Builds an entry by hand, without a scan, so tests can pass paths that the listing leaves
    // out: folders, broken files or files that do not exist.
    PresetEntry userEntry (const juce::File& file) const { return { file.getFileNameWithoutExtension(), false, file, {}, {} }; }

    /** The whole list's names: the factory bank, then the given user presets. */
    std::vector<std::string> factoryThen (const std::vector<std::string>& userNames)
    {
        // Reads the factory names from the manager, so adding a factory preset does not break the
        // tests that compare whole lists.
        auto names = namesOf (manager().getFactoryPresets());
        names.insert (names.end(), userNames.begin(), userNames.end());
        return names;
    }

    // Also the index of the first user entry, since factory entries come first in the full list.
    int factoryCount() { return manager().getFactoryPresets().size(); }

    juce::File home;
    std::unique_ptr<HalcyneAudioProcessor> processor;

private:
    // Tells an unset HOME from one set to an empty string; oldHome is empty in both cases.
    bool hadHome = false;
    std::string oldHome;
};

// --- Listing -------------------------------------------------------------------------------

TEST_F (PresetManagerTest, EmptyFolderListsOnlyTheFactoryBankWithDefaultFirst)
{
    const auto all = manager().getAllPresets();

    ASSERT_EQ (all.size(), factoryCount());
    // The bank must hold more than Default, and the list must have an entry before the next line
    // indexes it.
    ASSERT_GT (all.size(), 1);
    EXPECT_EQ (all[0].name, "Default");

    for (const auto& entry : all)
    {
        EXPECT_TRUE (entry.isFactory);
        EXPECT_EQ (entry.file, juce::File());
    }

    // Listing presets does not select one: the name stays empty until a save or load succeeds.
    EXPECT_TRUE (manager().currentPresetName.isEmpty());

    // The primary folder is created on the way.
    EXPECT_TRUE (primaryFolder().isDirectory());
}

TEST_F (PresetManagerTest, UserPresetsSortIgnoringCaseAfterFactoryEntries)
{
    const auto text = presetText (*processor);

    // Written in the reverse of the expected order, so creation order cannot pass for sorting.
    for (auto name : { "gamma", "beta", "Alpha" })
        writeUserFile (juce::String (name) + ".hcnpreset", text);

    // Two files that must not show up: one with another extension, and a real preset one folder
    // down, since the scan does not enter subfolders.
    writeUserFile ("notes.txt", text);
    ASSERT_TRUE (PresetManager::getUserPresetDirectory().getChildFile ("Sub").createDirectory().wasOk());
    writeUserFile ("Sub/inner.hcnpreset", text);

    // A folder whose name matches the wildcard is not a preset either.
    ASSERT_TRUE (PresetManager::getUserPresetDirectory().getChildFile ("Folder.hcnpreset").createDirectory().wasOk());

    const auto all = manager().getAllPresets();
    EXPECT_EQ (namesOf (all), factoryThen ({ "Alpha", "beta", "gamma" }));

    // The displayed name is the file name without its extension, so name plus extension must lead
    // back to the file.
    for (int i = factoryCount(); i < all.size(); ++i)
    {
        EXPECT_FALSE (all[i].isFactory);
        EXPECT_EQ (all[i].file, primaryFolder().getChildFile (all[i].name + ".hcnpreset"));
    }

    // User entries are rescanned every time.
    primaryFolder().getChildFile ("beta.hcnpreset").deleteFile();
    EXPECT_EQ (namesOf (manager().getAllPresets()), factoryThen ({ "Alpha", "gamma" }));
}

TEST_F (PresetManagerTest, FallsBackWhenThePrimaryFolderCannotBeCreated)
{
    // ~/Library is a plain file, so nothing can be created below it.
    ASSERT_TRUE (home.getChildFile ("Library").replaceWithText ("not a folder"));

    const auto folder = PresetManager::getUserPresetDirectory();
    EXPECT_EQ (folder, fallbackFolder());
    EXPECT_FALSE (folder.exists());   // created by the first save, not by asking

    ASSERT_TRUE (manager().saveUserPreset ("Fallback"));
    EXPECT_TRUE (folder.getChildFile ("Fallback.hcnpreset").existsAsFile());
    // The listing has to read the same folder the save chose, or the new preset would be on disk
    // but not in the list.
    EXPECT_EQ (namesOf (manager().getAllPresets()), factoryThen ({ "Fallback" }));
}

#if JUCE_WINDOWS
// The fixture above cannot give Windows a temporary home; this checks the one thing that
// differs there, in the user's real Documents (the plug-in makes the same folder when it opens).
TEST (PresetFolderOnWindows, IsInTheUsersDocuments)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Vexa Production").getChildFile ("Halcyne").getChildFile ("Presets");
    const auto folder = PresetManager::getUserPresetDirectory();
    EXPECT_EQ (folder, expected);
    // Unlike the fallback folder above, this one must already exist once its path has been
    // returned.
    EXPECT_TRUE (folder.isDirectory());
}
#endif

// --- Names -----------------------------------------------------------------------------------

TEST (PresetManagerNames, SanitiseFilename)
{
    // The rules these cases fix: outer spaces go, each separator or reserved character becomes one
    // underscore, leading dots go, and an empty result becomes "Untitled". For "../x" the two dots
    // are dropped and the slash is replaced, which gives "_x". Dots further in stay, so "a/../b"
    // gives "a_.._b", a harmless single name once its slashes are gone.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "my/new:preset",                "my_new_preset" },
        { "  my/new:preset  ",            "my_new_preset" },
        { "...hidden",                    "hidden" },
        { "   ",                          "Untitled" },
        { "...",                          "Untitled" },
        { "..",                           "Untitled" },
        { "a/../b",                       "a_.._b" },
        { "../x",                         "_x" },
        { "..\\..\\x",                    "_.._x" },
        { "a\\b:c*d?e\"f<g>h|i",          "a_b_c_d_e_f_g_h_i" },
        { "Warm Pad (2)",                 "Warm Pad (2)" },
        { "\xc3\xa9t\xc3\xa9 pad",        "\xc3\xa9t\xc3\xa9 pad" },
    };

    // fromUTF8 is needed for the case with accented letters; the plain constructor from const
    // char* expects ASCII.
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (PresetManager::sanitiseFilename (juce::String::fromUTF8 (typed)), juce::String::fromUTF8 (expected))
            << "typed: [" << typed << "]";
}

TEST_F (PresetManagerTest, SavedNamesAreCleanAndStayInsideThePresetFolder)
{
    // The order of the cases matters, because the files pile up in one folder. The three inputs
    // that clean to nothing all become "Untitled", so the second and third get the suffixes (2)
    // and (3).
    const std::vector<std::pair<const char*, const char*>> cases {
        { "  my/new:preset  ", "my_new_preset" },
        { "...hidden",         "hidden" },
        { "   ",               "Untitled" },
        { "...",               "Untitled (2)" },
        { "..",                "Untitled (3)" },
        { "../../escape",      "_.._escape" },
        { "a/../b",            "a_.._b" },
        { "/etc/passwd",       "_etc_passwd" },
    };

    for (const auto& [typed, stored] : cases)
    {
        ASSERT_TRUE (manager().saveUserPreset (typed)) << typed;
        EXPECT_EQ (manager().currentPresetName, stored);

        const auto file = primaryFolder().getChildFile (juce::String (stored) + ".hcnpreset");
        EXPECT_TRUE (file.existsAsFile()) << stored;
        EXPECT_EQ (file.getParentDirectory(), primaryFolder());
    }

    // Nothing was written anywhere else under HOME, and no temporary file was left behind.
    const auto all = filesBelow (home);
    // Eight saves must leave exactly eight files. An overwritten preset would lower the count and
    // a leftover temporary file would raise it, while the path check below catches a file in the
    // wrong place.
    EXPECT_EQ (all.size(), (int) cases.size()) << all.joinIntoString (", ");
    for (const auto& path : all)
        EXPECT_TRUE (path.startsWith ("Library/Audio/Presets/Vexa Production/Halcyne/") && path.endsWith (".hcnpreset")) << path;
}

// --- Saving ----------------------------------------------------------------------------------

TEST_F (PresetManagerTest, SavingNeverOverwrites)
{
    // The two feedback values, 11 and 22, make the first two saves differ in content, so an
    // overwritten "Pad" would show up in the byte comparison further down.
    setParam (*processor, ParamIDs::delayFeedback, 11.0f);
    ASSERT_TRUE (manager().saveUserPreset ("Pad"));
    const auto firstBytes = primaryFolder().getChildFile ("Pad.hcnpreset").loadFileAsString();

    setParam (*processor, ParamIDs::delayFeedback, 22.0f);
    ASSERT_TRUE (manager().saveUserPreset ("Pad"));
    EXPECT_EQ (manager().currentPresetName, "Pad (2)");

    ASSERT_TRUE (manager().saveUserPreset ("Pad"));
    EXPECT_EQ (manager().currentPresetName, "Pad (3)");

    // The save dialog is prefilled with the current name.
    ASSERT_TRUE (manager().saveUserPreset ("Pad (2)"));
    // The suffix is added to the typed name as it stands. The number already in it is not counted
    // up, so "Pad (2)" becomes "Pad (2) (2)" and not "Pad (4)".
    EXPECT_EQ (manager().currentPresetName, "Pad (2) (2)");

    EXPECT_EQ (primaryFolder().getChildFile ("Pad.hcnpreset").loadFileAsString(), firstBytes);
    // filesBelow sorts by character code, where a space comes before a full stop. That puts "Pad
    // (2) (2)" ahead of "Pad (2)" and plain "Pad" last.
    EXPECT_EQ (filesBelow (primaryFolder()),
               juce::StringArray ({ "Pad (2) (2).hcnpreset", "Pad (2).hcnpreset", "Pad (3).hcnpreset", "Pad.hcnpreset" }));

    // A folder that carries the name is never replaced either.
    ASSERT_TRUE (primaryFolder().getChildFile ("Lead.hcnpreset").createDirectory().wasOk());
    // The check for a free name must count folders as well as files, so "Lead" moves on to "Lead
    // (2)".
    ASSERT_TRUE (manager().saveUserPreset ("Lead"));
    EXPECT_EQ (manager().currentPresetName, "Lead (2)");
    EXPECT_TRUE (primaryFolder().getChildFile ("Lead.hcnpreset").isDirectory());
}

TEST_F (PresetManagerTest, SavedFileIsTheTreeInTheDefaultXmlFormat)
{
    // One parameter and the stage order are set first, so the comparison covers more than an
    // untouched tree.
    setParam (*processor, ParamIDs::reverbDecay, 7.25f);
    processor->parameters.state.setProperty ("stageOrder", "DRG", nullptr);

    ASSERT_TRUE (manager().saveUserPreset ("Format"));

    const auto bytes = primaryFolder().getChildFile ("Format.hcnpreset").loadFileAsString();
    EXPECT_EQ (bytes, processor->parameters.copyState().createXml()->toString());
    // JUCE's XML writer ends lines with carriage return and line feed by default on every
    // platform. The space after the root name is there because stageOrder follows as an attribute.
    EXPECT_TRUE (bytes.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS "));
    EXPECT_TRUE (bytes.contains ("stageOrder=\"DRG\""));
}

TEST_F (PresetManagerTest, FailedSaveLeavesNoFileAndKeepsTheName)
{
    // Gives the manager a current name, so the failed save below has something it could wrongly
    // replace.
    ASSERT_TRUE (manager().saveUserPreset ("Before"));

    // Both candidate folders run through plain files: ~/Library and the application-data folder.
    // (Works as root too, where permission bits would not stop the write.)
    ASSERT_TRUE (home.getChildFile ("Library").deleteRecursively());
    ASSERT_TRUE (home.getChildFile ("Library").replaceWithText ("x"));
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // Must hold before the next line runs, which puts a plain file at this path. Outside the
    // temporary home that would hit the user's real application data.
    ASSERT_TRUE (appData.isAChildOf (home));
    ASSERT_TRUE (appData.replaceWithText ("x"));

    EXPECT_FALSE (manager().saveUserPreset ("After"));
    EXPECT_EQ (manager().currentPresetName, "Before");
    juce::StringArray expectedFiles;
    expectedFiles.add ("Library");
    expectedFiles.add (appData.getRelativePathFrom (home));
    expectedFiles.sort (false);
    // The two blocking files must be the only ones, so the failed save left neither a preset nor a
    // partial file.
    EXPECT_EQ (filesBelow (home), expectedFiles);
    // With no usable user folder the listing still works and returns just the factory bank.
    EXPECT_EQ (namesOf (manager().getAllPresets()), factoryThen ({}));
}

TEST_F (PresetManagerTest, SaveIntoReadOnlyFolderFailsCleanly)
{
    if (halcyne::test::readOnlyFoldersStillWritable())
        GTEST_SKIP() << "as root, or on Windows, a read-only folder still takes new files (the plain-file case covers it)";

    // The lookup also creates the primary folder, so there is a folder to make read-only.
    const auto folder = PresetManager::getUserPresetDirectory();
    ASSERT_TRUE (folder.setReadOnly (true));

    // These checks are EXPECTs, so that a failure still reaches the line that makes the folder
    // writable again.
    EXPECT_FALSE (manager().saveUserPreset ("Locked"));
    EXPECT_TRUE (manager().currentPresetName.isEmpty());
    EXPECT_TRUE (filesBelow (folder).isEmpty());

    folder.setReadOnly (false);
}

// --- Loading ---------------------------------------------------------------------------------

TEST_F (PresetManagerTest, SaveLoadRoundTripThroughDefault)
{
    setParam (*processor, ParamIDs::delayTimeMs, 1234.5f);
    setParam (*processor, ParamIDs::gateDivision, 3.0f);
    setParam (*processor, ParamIDs::delayTapeMode, 1.0f);
    // Each letter stands for one stage, in processing order: D is delay, R is space and G is gate.
    // "DRG" must therefore come back as delay, space, gate at the end of the test.
    processor->parameters.state.setProperty ("stageOrder", "DRG", nullptr);
    ASSERT_TRUE (manager().saveUserPreset ("Trip"));

    // The factory preset restores every default and the default order.
    ASSERT_TRUE (manager().loadPreset (manager().getAllPresets()[0]));
    EXPECT_EQ (manager().currentPresetName, "Default");
    for (auto* param : processor->getParameters())
    {
        // The cast gives access to paramID for the failure message. Both values compared below are
        // normalised to 0 to 1, so no unit conversion is needed.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
    }
    EXPECT_EQ (processor->getStageOrder(), defaultStageOrder);

    const auto all = manager().getAllPresets();
    // Exactly one user preset exists and user entries follow the factory bank, so getLast is
    // "Trip".
    ASSERT_EQ (all.size(), factoryCount() + 1);
    ASSERT_TRUE (manager().loadPreset (all.getLast()));
    EXPECT_EQ (manager().currentPresetName, "Trip");
    // The time passes through the normalised range and through text, so it gets a small tolerance.
    // The two stepped settings must come back exactly.
    EXPECT_NEAR (getParam (*processor, ParamIDs::delayTimeMs), 1234.5f, 0.05f);
    EXPECT_EQ (getParam (*processor, ParamIDs::gateDivision), 3.0f);
    EXPECT_EQ (getParam (*processor, ParamIDs::delayTapeMode), 1.0f);
    EXPECT_EQ (processor->getStageOrder(), (StageOrder { StageId::delay, StageId::space, StageId::gate }));
}

TEST_F (PresetManagerTest, LoadSetsOrFallsBackToTheDefaultStageOrder)
{
    const auto withOrder = writeUserFile ("Order.hcnpreset", presetText (*processor, [] (juce::ValueTree& t)
                                          { t.setProperty ("stageOrder", "RDG", nullptr); }));
    // Both texts are taken before the first load. Afterwards the live state could carry
    // stageOrder, and this file would then contain it too.
    const auto withoutOrder = writeUserFile ("NoOrder.hcnpreset", presetText (*processor));

    ASSERT_TRUE (manager().loadPreset (userEntry (withOrder)));
    EXPECT_EQ (processor->getStageOrder(), (StageOrder { StageId::space, StageId::delay, StageId::gate }));

    ASSERT_TRUE (manager().loadPreset (userEntry (withoutOrder)));
    EXPECT_EQ (processor->getStageOrder(), defaultStageOrder);
    // The property is removed, not set to the default order's letters, which matches a fresh
    // instance, whose state has no stageOrder.
    EXPECT_FALSE (processor->parameters.state.hasProperty ("stageOrder"));
}

TEST_F (PresetManagerTest, MissingParametersKeepTheirValuesAndRootCaseIsIgnored)
{
    // These two parameters are absent from the file, so they must still read 12 and 77 after the
    // load.
    setParam (*processor, ParamIDs::reverbSize, 12.0f);
    setParam (*processor, ParamIDs::shimmerAmount, 77.0f);

    // Only two PARAM children, under a lower-case root.
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<parameters stageOrder=\"DGR\">\n"
                             "  <PARAM id=\"delayMix\" value=\"60\"/>\n"
                             "  <PARAM id=\"noSuchParameter\" value=\"3\"/>\n"
                             "  <PARAM id=\"gateDepth\" value=\"25\"/>\n"
                             "</parameters>\n");
    // The unknown id sits between the two known ones, so gateDepth is reached only if the loader
    // steps over it instead of stopping.
    const auto file = writeUserFile ("lower.hcnpreset", text);

    ASSERT_TRUE (manager().loadPreset (userEntry (file)));
    EXPECT_EQ (manager().currentPresetName, "lower");
    EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::delayMix), 60.0f);
    EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::gateDepth), 25.0f);
    EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::reverbSize), 12.0f);
    EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::shimmerAmount), 77.0f);
    EXPECT_EQ (processor->getStageOrder(), (StageOrder { StageId::delay, StageId::gate, StageId::space }));
    // The live tree keeps its own upper-case type and does not take over the file's spelling.
    EXPECT_EQ (processor->parameters.state.getType().toString(), "PARAMETERS");
}

TEST_F (PresetManagerTest, BadFilesChangeNothing)
{
    setParam (*processor, ParamIDs::delayFeedback, 42.0f);
    processor->parameters.state.setProperty ("stageOrder", "RGD", nullptr);
    ASSERT_TRUE (manager().saveUserPreset ("Good"));

    // Differs from the live state by a feedback of 5 instead of 42, so a file that was applied
    // even in part shows up as 5.
    const auto valid = presetText (*processor, [] (juce::ValueTree& t)
                                   { setParamValueText (t, ParamIDs::delayFeedback, "5"); });
    // Contains zero bytes, so it needs the overload with an explicit size; a text length would end
    // at the first zero.
    const unsigned char binary[] = { 0x89, 'P', 'N', 'G', 0x00, 0xff, 0xfe, 0x01, '<', 0x00, '>', 0xc3 };

    struct Case { const char* what; PresetEntry entry; };
    // Each entry is refused for its own reason. Replacing the root name changes the opening and
    // closing tags alike, so that file stays well-formed XML and only its root is wrong. The last
    // entry claims to be a factory preset, but its name is not in the bank.
    std::vector<Case> cases {
        { "unclosed",    userEntry (writeUserFile ("Unclosed.hcnpreset", "<PARAMETERS><PARAM id=\"delayFeedback\" value=\"5\"/>")) },
        { "bad quotes",  userEntry (writeUserFile ("Quotes.hcnpreset", "<PARAMETERS><PARAM id=\"delayFeedback value=\"5\"/></PARAMETERS>")) },
        { "bad header",  userEntry (writeUserFile ("Header.hcnpreset", "<?xml version=\"1.0\" <PARAMETERS/>")) },
        { "wrong root",  userEntry (writeUserFile ("Root.hcnpreset", valid.replace ("PARAMETERS", "SETTINGS"))) },
        { "truncated",   userEntry (writeUserFile ("Cut.hcnpreset", valid.substring (0, valid.length() / 2))) },
        { "binary",      userEntry (writeUserFile ("Binary.hcnpreset", binary, sizeof (binary))) },
        { "empty",       userEntry (writeUserFile ("Empty.hcnpreset", juce::String())) },
        { "missing",     userEntry (primaryFolder().getChildFile ("Gone.hcnpreset")) },
        { "folder",      userEntry (primaryFolder().getChildFile ("Dir.hcnpreset")) },
        { "no factory",  { "Nonexistent", true, {}, {}, {} } },
    };
    // The entry above holds only a path, so the folder can be made afterwards, as long as it
    // exists before the loop.
    ASSERT_TRUE (primaryFolder().getChildFile ("Dir.hcnpreset").createDirectory().wasOk());

    // One processor serves all the cases without a reset, so a trace left by one refused load also
    // fails the cases after it.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (manager().loadPreset (c.entry)) << c.what;
        EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::delayFeedback), 42.0f) << c.what;
        EXPECT_EQ (processor->getStageOrder(), (StageOrder { StageId::space, StageId::gate, StageId::delay })) << c.what;
        EXPECT_EQ (manager().currentPresetName, "Good") << c.what;
    }
}

TEST_F (PresetManagerTest, OversizedFilesAreRefusedWithoutChangingAnything)
{
    setParam (*processor, ParamIDs::delayFeedback, 42.0f);
    ASSERT_TRUE (manager().saveUserPreset ("Good"));

    // A valid preset padded after its root element: only the size limit can refuse it.
    const auto valid = presetText (*processor, [] (juce::ValueTree& t)
                                   { setParamValueText (t, ParamIDs::delayFeedback, "5"); });
    const auto padded = [&] (const char* fileName, int totalBytes)
    {
        // The padding is worked out in bytes, and each added space is one byte, so the file is
        // exactly totalBytes long. With a preset of 3000 bytes and a total of 5000, 2000 spaces
        // are added. totalBytes must not be smaller than the preset. XML allows white space after
        // the root element.
        const auto text = valid + juce::String::repeatedString (" ", totalBytes - (int) valid.getNumBytesAsUTF8());
        return writeUserFile (fileName, text);
    };

    // A sparse file far larger than the limit that starts with the same preset: read whole, its
    // text would end at the first zero byte and load.
    const auto sparse = writeUserFile ("Sparse.hcnpreset", valid);
   #if defined (_WIN32)
    {
        // The stream opens at the end of the existing file and keeps its content. Seeking beyond
        // the end and truncating there sets the new length, and the cast widens the product before
        // it is computed.
        juce::FileOutputStream out (sparse);
        ASSERT_TRUE (out.setPosition ((juce::int64) 64 * maxStateTextBytes));
        ASSERT_TRUE (out.truncate().wasOk());
    }
   #else
    // truncate can also lengthen a file: the preset at the start stays and the rest reads as zero
    // bytes.
    ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), (off_t) 64 * maxStateTextBytes), 0);
   #endif

    struct Case { const char* what; juce::File file; bool loads; };
    // The case that loads must come last, because it changes the feedback to 5 and the current
    // name, while the refused cases expect 42 and "Good". The limit is inclusive: exactly
    // maxStateTextBytes loads, one byte more does not.
    const std::vector<Case> cases {
        { "one byte over",   padded ("Over.hcnpreset", maxStateTextBytes + 1), false },
        { "64 times over",   sparse,                                            false },
        { "at the limit",    padded ("Limit.hcnpreset", maxStateTextBytes),     true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (manager().loadPreset (userEntry (c.file)), c.loads);
        EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::delayFeedback), c.loads ? 5.0f : 42.0f);
        EXPECT_EQ (manager().currentPresetName, c.loads ? c.file.getFileNameWithoutExtension() : juce::String ("Good"));
    }
}

TEST_F (PresetManagerTest, NonFiniteValuesKeepTheCurrentValue)
{
    // "1e999" is too large for a double and becomes infinity; "loud" is no number at all and must
    // not be read as 0.
    for (auto bad : { "nan", "inf", "-inf", "1e999", "loud" })
    {
        // Set again in each round, because the previous round left delayMix at 70.
        setParam (*processor, ParamIDs::reverbMix, 33.0f);
        setParam (*processor, ParamIDs::delayMix, 10.0f);

        const auto file = writeUserFile ("Bad.hcnpreset", presetText (*processor, [bad] (juce::ValueTree& t)
        {
            // One bad value is paired with one good one: the load as a whole succeeds, reverbMix
            // stays at 33 and delayMix moves to 70.
            setParamValueText (t, ParamIDs::reverbMix, bad);
            setParamValueText (t, ParamIDs::delayMix, "70");
        }));

        ASSERT_TRUE (manager().loadPreset (userEntry (file))) << bad;
        EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::reverbMix), 33.0f) << bad;
        EXPECT_FLOAT_EQ (getParam (*processor, ParamIDs::delayMix), 70.0f) << bad;
        EXPECT_TRUE (std::isfinite (getParam (*processor, ParamIDs::reverbMix)));
    }
}

// --- Deleting --------------------------------------------------------------------------------

TEST_F (PresetManagerTest, DeleteRemovesUserFilesOnly)
{
    ASSERT_TRUE (manager().saveUserPreset ("Doomed"));
    auto all = manager().getAllPresets();
    ASSERT_EQ (all.size(), factoryCount() + 1);
    // Kept as a copy, because the entry is used again after its file is gone.
    const auto doomed = all.getLast();

    manager().deleteUserPreset (all[0]);   // factory: never deleted
    manager().deleteUserPreset (doomed);
    manager().deleteUserPreset (doomed);   // already gone: nothing happens

    EXPECT_EQ (namesOf (manager().getAllPresets()), factoryThen ({}));
    // The factory entry that was passed to deleteUserPreset must still load.
    EXPECT_TRUE (manager().loadPreset (manager().getAllPresets()[0]));

    // An entry that names a folder is left alone.
    const auto folder = primaryFolder().getChildFile ("Keep.hcnpreset");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    manager().deleteUserPreset (userEntry (folder));
    EXPECT_TRUE (folder.isDirectory());
}

// --- The factory preset --------------------------------------------------------------------------

// The committed Default.hcnpreset must be byte for byte what the XML writer produces for a
// fresh instance. Run with HALCYNE_REGENERATE_PRESET=1 to rewrite it (then rebuild, since the
// file is compiled in).
TEST (FactoryPreset, DefaultFileIsTheWriterOutputOfAFreshInstance)
{
    HalcyneAudioProcessor fresh;
    // The text depends on the parameter set and its defaults, so changing either makes this test
    // fail until the file is written again.
    const auto expected = fresh.parameters.copyState().createXml()->toString();
    const juce::File file (juce::String (HALCYNE_SOURCE_DIR) + "/resources/presets/Default.hcnpreset");

    // Only the exact value 1 rewrites the file; the variable set to 0 or to nothing leaves it
    // alone.
    if (const char* regenerate = std::getenv ("HALCYNE_REGENERATE_PRESET"); regenerate != nullptr && std::string (regenerate) == "1")
    {
        // The stream takes the text's bytes unchanged, so the writer's line endings reach the file
        // as they are.
        juce::MemoryOutputStream bytes;
        bytes << expected;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
    }

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    // In a regenerating run this passes at once, but if the text changed, the compiled-in copy
    // still holds the old bytes and the check below fails until the next build.
    EXPECT_EQ (onDisk.toString(), expected);

    // The compiled-in copy is the same file.
    EXPECT_EQ (juce::String::fromUTF8 (BinaryData::Default_hcnpreset, BinaryData::Default_hcnpresetSize), expected)
        << "rebuild after regenerating the preset";

    EXPECT_TRUE (expected.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS"));
    // Without the property, loading this preset brings back the default stage order.
    EXPECT_FALSE (expected.contains ("stageOrder"));
}

TEST (FactoryPreset, DefaultIsListedFirstAndHoldsEveryDefault)
{
    HalcyneAudioProcessor p;
    const auto factory = p.presetManager.scanFactoryPresets();
    ASSERT_GE (factory.size(), 1);
    EXPECT_EQ (factory[0].name, "Default");
    EXPECT_TRUE (factory[0].isFactory);
    EXPECT_TRUE (factory[0].category.isEmpty());

    // Every PARAM of the factory preset names a parameter and holds its default.
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (BinaryData::Default_hcnpreset, BinaryData::Default_hcnpresetSize));
    ASSERT_NE (xml, nullptr);
    int count = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        auto* param = p.parameters.getParameter (child->getStringAttribute ("id"));
        ASSERT_NE (param, nullptr) << child->getStringAttribute ("id");
        // The file stores values in their own units while getDefaultValue is normalised, so the
        // stored value is converted first. On a linear range of 0 to 100, a stored 50 becomes 0.5.
        // The tolerance covers rounding through text and float.
        EXPECT_NEAR (param->convertTo0to1 ((float) child->getDoubleAttribute ("value")), param->getDefaultValue(), 1.0e-6f)
            << child->getStringAttribute ("id");
        ++count;
    }
    // The loop checks only what the file contains, so without this count a file that lacks some
    // parameters would pass.
    EXPECT_EQ (count, p.getParameters().size());
}

} // namespace
