// The editor's zoom: the user's default in the settings file, the instance's state that
// remembers the choice, and the window at every step.
#include <gtest/gtest.h>

#include "state/EditorZoom.h"
#include "plugin/PluginProcessor.h"
#include "state/StateXml.h"
#include "TestHelpers.h"
#include "state/UserSettings.h"
#include "ui/EditorLayout.h"
#include "ui/ParameterControls.h"
#include "ui/ZoomMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace
{
using namespace halcyne;
using test::ScopedEnvironment;
using test::ScopedTemporaryHome;

juce::File settingsFileIn (const ScopedTemporaryHome& home)
{
    return home.settingsFile();
}

void writeSettings (const ScopedTemporaryHome& home, const juce::String& text)
{
    // The folder may not exist yet in a new temporary home, so it is made first. A failed ASSERT
    // leaves only this helper and not the calling test.
    const auto file = settingsFileIn (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

juce::MemoryBlock saveState (HalcyneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restoreState (HalcyneAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** The same state with its root element changed by `edit`. */
juce::MemoryBlock editedState (const juce::MemoryBlock& block, const std::function<void (juce::XmlElement&)>& edit)
{
    // The result is dereferenced unchecked, so the block must be a state the processor itself has
    // saved.
    auto xml = parseStateBlob (block.getData(), (int) block.getSize());
    edit (*xml);
    juce::MemoryBlock edited;
    // Wraps the XML in the framework's binary form again, so the edited block can be restored like
    // any saved one.
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    return edited;
}

ZoomMenu* zoomMenuOf (juce::Component& editor)
{
    // Searches by type and among direct children only, so it does not depend on the menu's index.
    // The pointer belongs to the editor and is dead once that editor is deleted.
    for (auto* child : editor.getChildren())
        if (auto* menu = dynamic_cast<ZoomMenu*> (child))
            return menu;
    return nullptr;
}

//==============================================================================
TEST (ZoomSettings, TheDefaultIsTheLastChoiceAndAnythingDoubtfulMeans100)
{
    struct Case { const char* name; const char* text; int expected; };   // text nullptr: no file

    // Only a well-formed file with the right root and an attribute that is exactly one of the
    // steps counts. "150px" is the telling case: a lenient number parser would read 150 from it,
    // yet the answer must be 100.
    const Case cases[] {
        { "no file",               nullptr,                                                       100 },
        { "a saved choice",        R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                                   R"(<HalcyneSettings editorZoom="150"/>)",                      150 },
        { "the smallest step",     R"(<HalcyneSettings editorZoom="75"/>)",                       75 },
        { "the largest step",      R"(<HalcyneSettings editorZoom="200"/>)",                      200 },
        { "an empty file",         "",                                                            100 },
        { "not XML",               "editorZoom=150",                                              100 },
        { "cut off",               R"(<HalcyneSettings editorZoom="150")",                        100 },
        { "another root",          R"(<Settings editorZoom="150"/>)",                             100 },
        { "no zoom in it",         R"(<HalcyneSettings/>)",                                       100 },
        { "between the steps",     R"(<HalcyneSettings editorZoom="130"/>)",                      100 },
        { "beyond the steps",      R"(<HalcyneSettings editorZoom="400"/>)",                      100 },
        { "negative",              R"(<HalcyneSettings editorZoom="-150"/>)",                     100 },
        { "a number and more",     R"(<HalcyneSettings editorZoom="150px"/>)",                    100 },
        { "a fraction",            R"(<HalcyneSettings editorZoom="1.5"/>)",                      100 },
        { "not a number",          R"(<HalcyneSettings editorZoom="large"/>)",                    100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new home for each case, so that no file from the case before can answer for this one.
        ScopedTemporaryHome home;

        if (c.text != nullptr)
            writeSettings (home, c.text);

        EXPECT_EQ (settings::readDefaultZoom(), c.expected);

        // A new processor must start at the same value, which shows that the default reaches
        // instances and not just the reading function.
        HalcyneAudioProcessor fresh;
        EXPECT_EQ (fresh.getEditorZoom(), c.expected);
    }

    {
        SCOPED_TRACE ("a file far larger than any settings");
        ScopedTemporaryHome home;
        // The padding is 16 characters repeated 4096 times, or 64 KiB. The XML is well formed and
        // 150 is a valid step, so the size alone must cause the refusal.
        writeSettings (home, R"(<HalcyneSettings editorZoom="150">)" + juce::String::repeatedString ("<!-- padding -->", 4096)
                                 + "</HalcyneSettings>");
        EXPECT_EQ (settings::readDefaultZoom(), 100);
    }

    {
        SCOPED_TRACE ("a folder where the file should be");
        ScopedTemporaryHome home;
        // With a folder in the file's place, reading falls back to 100 and writing must report
        // failure. The last check makes sure the failed write has not removed the folder.
        ASSERT_TRUE (settingsFileIn (home).createDirectory().wasOk());
        EXPECT_EQ (settings::readDefaultZoom(), 100);
        EXPECT_FALSE (settings::writeDefaultZoom (150));
        EXPECT_TRUE (settingsFileIn (home).isDirectory());
    }
}

TEST (ZoomSettings, AChoiceIsWrittenIntoTheConfigFolderByReplacingTheFile)
{
    ScopedTemporaryHome home;
    const auto file = settingsFileIn (home);

    // The folder is made on the first choice.
    ASSERT_TRUE (settings::writeDefaultZoom (125));
    // The path the settings code works out has to be the one the test helper expects, or the files
    // written by the test would never be read.
    EXPECT_EQ (settings::settingsFile(), file);
    EXPECT_EQ (settings::readDefaultZoom(), 125);

    // Other settings in the file are kept; the temporary file is gone once moved over it.
    writeSettings (home, R"(<HalcyneSettings other="kept" editorZoom="75"/>)");
    // The write has to change the one attribute in the existing XML, going from 75 to 200 while
    // "other" stays.
    ASSERT_TRUE (settings::writeDefaultZoom (200));
    EXPECT_EQ (settings::readDefaultZoom(), 200);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("other"), "kept");
    // The first count leaves hidden files out and the second includes them. With both at 1,
    // neither a visible nor a hidden leftover can go unnoticed.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // What is not a step is refused and changes nothing.
    for (const auto refused : { 0, 80, 130, -100, 1000 })
        EXPECT_FALSE (settings::writeDefaultZoom (refused)) << refused;
    // The last accepted choice is still there after the refused ones, so a refusal does not fall
    // back to 100 either.
    EXPECT_EQ (settings::readDefaultZoom(), 200);

    // A damaged file is replaced by a good one.
    writeSettings (home, "<HalcyneSett");
    // Nothing can be kept from a file that does not parse, so the write starts over and still
    // succeeds.
    ASSERT_TRUE (settings::writeDefaultZoom (75));
    EXPECT_EQ (settings::readDefaultZoom(), 75);

   #if ! defined (_WIN32)
    // XDG_CONFIG_HOME counts only as an absolute path; otherwise ~/.config is the folder.
    for (const char* notAFolder : { "relative/config", "", static_cast<const char*> (nullptr) })
    {
        ScopedEnvironment config ("XDG_CONFIG_HOME", notAFolder);
        EXPECT_EQ (settings::settingsFile(), home.folder.getChildFile (".config/halcyne/settings.xml"));
    }

    const auto elsewhere = home.folder.getChildFile ("elsewhere");
    // Declared in the scope of the whole test, so the setting is still in force for the last
    // check.
    ScopedEnvironment config ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8());
    EXPECT_EQ (settings::settingsFile(), elsewhere.getChildFile ("halcyne/settings.xml"));
   #else
    // APPDATA counts only as an absolute path (a relative one would follow the working folder).
    const auto elsewhere = home.folder.getChildFile ("elsewhere");
    ScopedEnvironment config ("APPDATA", elsewhere.getFullPathName().toRawUTF8());
    EXPECT_EQ (settings::settingsFile(), elsewhere.getChildFile ("Vexa Production/Halcyne/settings.xml"));
    {
        // Has its own block so that it ends before the last check, which is meant to run with the
        // absolute path.
        ScopedEnvironment relative ("APPDATA", "relative\\config");
        EXPECT_FALSE (settings::settingsFile().getFullPathName().containsIgnoreCase ("relative")) << settings::settingsFile().getFullPathName();
    }
   #endif
    // No settings file was written to the new folder, so the answer is 100 although the first
    // folder's file still says 75. The path is thus worked out again and no earlier value is
    // reused.
    EXPECT_EQ (settings::readDefaultZoom(), 100);
}

//==============================================================================
TEST (ZoomState, TheStateRemembersTheZoomAndPresetsLeaveItAlone)
{
    ScopedTemporaryHome home;

    HalcyneAudioProcessor saved;
    saved.setEditorZoom (150);
    const auto state = saveState (saved);

    HalcyneAudioProcessor restored;
    // No settings file exists in this home, so a new instance starts at 100 and the 150 below can
    // only come from the state.
    EXPECT_EQ (restored.getEditorZoom(), 100);
    restoreState (restored, state);
    EXPECT_EQ (restored.getEditorZoom(), 150);

    // Not a sound setting: outside the parameter tree, so presets saved from it never carry it.
    EXPECT_FALSE (restored.parameters.state.hasProperty (zoom::stateAttribute));

    // A preset load changes the sound, not the size.
    const auto& factory = restored.presetManager.getFactoryPresets();
    // The test loads the second preset, so there must be at least two.
    ASSERT_GT (factory.size(), 1);
    ASSERT_TRUE (restored.presetManager.loadPreset (factory[1]));
    EXPECT_EQ (restored.getEditorZoom(), 150);

    // A preset the user saves holds the sound only (not where the preset folder cannot be a
    // temporary one: the user's own presets are left alone).
    if (test::temporaryHomeUnavailable == nullptr)
    {
        ASSERT_TRUE (restored.presetManager.saveUserPreset ("Sized"));
        // Without this flag an empty scan would skip the loop and pass without having looked at
        // any preset.
        bool foundPreset = false;
        for (const auto& entry : restored.presetManager.scanUserPresets())
        {
            const auto xml = juce::parseXML (entry.file);
            ASSERT_NE (xml, nullptr);
            EXPECT_FALSE (xml->hasAttribute (zoom::stateAttribute));
            foundPreset = true;
        }
        EXPECT_TRUE (foundPreset);
    }

    // A state from before the zoom, or with a size that is not a step, opens at the user's
    // default, as a new instance would.
    ASSERT_TRUE (settings::writeDefaultZoom (125));
    // One state loses the attribute and the other gets 130, which lies between two steps. Both
    // must be treated alike.
    const auto withoutZoom = editedState (state, [] (juce::XmlElement& xml) { xml.removeAttribute (zoom::stateAttribute); });
    const auto oddZoom = editedState (state, [] (juce::XmlElement& xml) { xml.setAttribute (zoom::stateAttribute, "130"); });

    for (const auto* old : { &withoutZoom, &oddZoom })
    {
        HalcyneAudioProcessor reopened;
        // Starts from 200 so that the outcomes can be told apart: 200 would mean the zoom was left
        // alone, 150 that the saved size was used and 100 that the user's default was ignored.
        // Only 125 is right.
        reopened.setEditorZoom (200);
        restoreState (reopened, *old);
        EXPECT_EQ (reopened.getEditorZoom(), 125);
    }

    // A state that is refused as a whole changes nothing, the zoom included.
    const auto foreign = editedState (state, [] (juce::XmlElement& xml) { xml.setTagName ("SOMETHING_ELSE"); });
    // The user's default is 125 by now, so treating this state like one without a zoom would show
    // up as 125 instead of 150.
    restoreState (restored, foreign);
    EXPECT_EQ (restored.getEditorZoom(), 150);
}

//==============================================================================
TEST (EditorZoom, EveryStepScalesTheWindowAndEveryPartAlike)
{
    ScopedTemporaryHome home;

    for (const auto step : zoom::steps)
    {
        SCOPED_TRACE (step);
        HalcyneAudioProcessor processor;
        // The zoom is set before the editor exists, so the editor has to take it up while it is
        // being built.
        processor.setEditorZoom (step);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        // The size is rounded to whole pixels, halves away from zero: at 75 % the height is 790 *
        // 0.75 = 592.5, which becomes 593.
        EXPECT_EQ (editor->getWidth(), (int) std::lround (layout::editorWidth * step / 100.0));
        EXPECT_EQ (editor->getHeight(), (int) std::lround (layout::editorHeight * step / 100.0));

        // Every part keeps its design bounds and lands at the design place times the zoom.
        const auto scale = (float) step / 100.0f;
        for (auto* child : editor->getChildren())
        {
            // getBounds leaves out a component's own transform, while getLocalArea applies it.
            // Comparing the two shows that the scaling sits in each child's transform, measured
            // from the editor's top left corner, and that the bounds stay unscaled.
            const auto inWindow = editor->getLocalArea (child, child->getLocalBounds().toFloat());
            const auto expected = child->getBounds().toFloat() * scale;
            EXPECT_NEAR (inWindow.getX(), expected.getX(), 1.0e-3f);
            EXPECT_NEAR (inWindow.getY(), expected.getY(), 1.0e-3f);
            EXPECT_NEAR (inWindow.getWidth(), expected.getWidth(), 1.0e-3f);
            EXPECT_NEAR (inWindow.getHeight(), expected.getHeight(), 1.0e-3f);
        }

        auto* menu = zoomMenuOf (*editor);
        ASSERT_NE (menu, nullptr);
        // The menu is scaled like the other children, so its bounds are the design bounds at each
        // step.
        EXPECT_EQ (menu->getBounds(), layout::zoomMenu);
        EXPECT_EQ (menu->getText(), zoom::toText (step));
    }
}

TEST (EditorZoom, AChoiceFromTheMenuResizesTheWindowAndBecomesTheDefault)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* menu = zoomMenuOf (*editor);
    ASSERT_NE (menu, nullptr);

    // The number and order of the items are fixed here, so a step added to the menu has to be
    // added to this list too.
    ASSERT_EQ (menu->getNumItems(), 5);
    const char* const texts[] { "75 %", "100 %", "125 %", "150 %", "200 %" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (menu->getItemText (i), texts[i]);

    EXPECT_EQ (menu->getText(), "100 %");
    // Item IDs are the percentages themselves, so 150 selects "150 %". The synchronous
    // notification makes the editor react before the next line.
    menu->setSelectedId (150, juce::sendNotificationSync);

    EXPECT_EQ (editor->getWidth(), 1830);
    EXPECT_EQ (editor->getHeight(), 1185);
    EXPECT_EQ (processor.getEditorZoom(), 150);
    EXPECT_EQ (settings::readDefaultZoom(), 150);

    // An instance created after the choice takes it as its starting size, through the settings
    // file.
    HalcyneAudioProcessor another;
    EXPECT_EQ (another.getEditorZoom(), 150);

    // Reopened, the editor comes back at the instance's size.
    editor.reset (processor.createEditor());
    EXPECT_EQ (editor->getWidth(), 1830);

    // A session restored while the editor is open brings its own size along.
    HalcyneAudioProcessor other;
    // Sets the zoom of one instance only. Unlike a choice from the menu it must not touch the
    // settings file, which the last check of this test relies on.
    other.setEditorZoom (75);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // The editor is told of a restored zoom through a pending message. No message loop runs here,
    // so without this call the window would still have its old size below.
    processor.editorZoomRestored.dispatchPendingMessages();   // as the message loop would

    EXPECT_EQ (editor->getWidth(), 915);
    EXPECT_EQ (editor->getHeight(), 593);
    // The menu is looked up again because the earlier pointer belonged to the editor that has
    // since been replaced.
    EXPECT_EQ (zoomMenuOf (*editor)->getText(), "75 %");
    EXPECT_EQ (settings::readDefaultZoom(), 150);   // a session's size is not the user's choice
}

TEST (EditorZoom, ARightClickOnTheBackgroundOpensTheSizeMenu)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "a menu needs a display (run under xvfb-run)";

    test::ignoreXServerErrors();

    ScopedTemporaryHome home;
    HalcyneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // The hit test in the click below finds nothing while the editor is invisible.
    editor->setVisible (true);

    const auto click = [&editor] (juce::ModifierKeys buttons)
    {
        const juce::Point<float> onThePanel (20.0f, 400.0f);   // between the panels, no control there
        // Guards the chosen point: if the layout ever puts a control there, this fails instead of
        // the click testing the wrong thing.
        ASSERT_EQ (editor->getComponentAt (onThePanel.toInt()), editor.get());

        // The event is built by hand and passed straight to mouseDown, so no real pointer has to
        // move. It describes a single click without dragging, with the editor as both target and
        // origin.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), onThePanel, buttons,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                      editor.get(), editor.get(), juce::Time::getCurrentTime(), onThePanel,
                                      juce::Time::getCurrentTime(), 1, false);
        editor->mouseDown (event);
    };

    click (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    // dismissAllActiveMenus returns whether a menu was open, so it serves as the check. A left
    // click must open none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    click (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // Here the same call also closes the menu again, so that none is left open when the editor is
    // deleted.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST (EditorZoom, TheHostsDisplayScaleAppliesOnTopOfTheZoom)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor processor;
    processor.setEditorZoom (150);

    // Declared before the editor, so the editor is destroyed first and never outlives its parent.
    juce::Component hostWindow;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    hostWindow.addAndMakeVisible (*editor);

    // What a VST3 host's content scale does through the framework.
    editor->setScaleFactor (2.0f);

    // Measured from the parent, because the host's scale is a transform on the editor itself and
    // does not show in its own bounds. The expected size is 3660 by 2370.
    const auto window = hostWindow.getLocalArea (editor.get(), editor->getLocalBounds().toFloat());
    EXPECT_FLOAT_EQ (window.getWidth(), 1220.0f * 1.5f * 2.0f);
    EXPECT_FLOAT_EQ (window.getHeight(), 790.0f * 1.5f * 2.0f);

    // The editor's own transform stays the host's; the zoom lives in its children.
    EXPECT_TRUE (editor->getTransform() == juce::AffineTransform::scale (2.0f));

    int knobs = 0;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<ParameterKnob*> (child) != nullptr)
        {
            const auto place = hostWindow.getLocalArea (child, child->getLocalBounds().toFloat());
            // Both factors multiply, 1.5 * 2 = 3, for position as well as size.
            EXPECT_EQ (place, child->getBounds().toFloat() * 3.0f);
            ++knobs;
        }
    // Makes sure the loop really compared knobs, since it would pass without finding any.
    EXPECT_GT (knobs, 20);

    // Takes the editor out of its parent while both still exist.
    hostWindow.removeChildComponent (editor.get());
}

} // namespace
