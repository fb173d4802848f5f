#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/PresetBar.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The Linux message loop's single-step function; lets a test deliver posted messages
// (button clicks, modal-dialog completions) without a modal loop. JUCE has no public
// equivalent when modal loops are off (runDispatchLoopUntil needs JUCE_MODAL_LOOPS_PERMITTED),
// and JUCE 7.0.6 moved the function into juce::detail.
#if JUCE_VERSION >= 0x070006
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace
{
using namespace halcyne;

void deliverPendingMessages()
{
   #if JUCE_VERSION >= 0x070006
    using juce::detail::dispatchNextMessageOnSystemQueue;
   #else
    using juce::dispatchNextMessageOnSystemQueue;
   #endif

    while (dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** A processor and a preset bar with HOME pointed at an empty temporary folder, so that the
    user preset folder is private to the test. */
class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (halcyne::test::temporaryHomeUnavailable != nullptr)
            GTEST_SKIP() << halcyne::test::temporaryHomeUnavailable;

        if (const char* home = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = home;
        }

        tempHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("halcyne-presetbar-home-" + juce::Uuid().toString());
        ASSERT_TRUE (tempHome.createDirectory());
        halcyne::test::setEnvironment ("HOME", tempHome.getFullPathName().toRawUTF8());

        processor = std::make_unique<HalcyneAudioProcessor>();
    }

    void TearDown() override
    {
        bar.reset();
        deliverPendingMessages();
        processor.reset();

        if (hadHome)
            halcyne::test::setEnvironment ("HOME", oldHome.c_str());
        else
            halcyne::test::setEnvironment ("HOME", nullptr);

        tempHome.deleteRecursively();
    }

    juce::File userFolder() const
    {
        return tempHome.getChildFile ("Library/Audio/Presets/Vexa Production/Halcyne");
    }

    void writeUserPreset (const juce::String& name, float delayMix, const juce::String& order = {})
    {
        juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS");
        if (order.isNotEmpty())
            xml << " stageOrder=\"" << order << "\"";
        xml << "><PARAM id=\"delayMix\" value=\"" << delayMix << "\"/></PARAMETERS>\n";

        ASSERT_TRUE (userFolder().createDirectory());
        ASSERT_TRUE (userFolder().getChildFile (name + ".hcnpreset").replaceWithText (xml));
    }

    void makeBar()
    {
        bar = std::make_unique<PresetBar> (processor->presetManager, processor->editHistory);
        bar->setBounds (0, 0, 297, 30);
    }

    // Children in creation order: "<", the choice box, ">", "SAVE", undo, redo.
    juce::TextButton& prevButton() { return *dynamic_cast<juce::TextButton*> (bar->getChildComponent (0)); }
    juce::ComboBox& box()          { return *dynamic_cast<juce::ComboBox*> (bar->getChildComponent (1)); }
    juce::TextButton& nextButton() { return *dynamic_cast<juce::TextButton*> (bar->getChildComponent (2)); }
    juce::TextButton& saveButton() { return *dynamic_cast<juce::TextButton*> (bar->getChildComponent (3)); }
    juce::Button& undoButton()     { return *dynamic_cast<juce::Button*> (bar->getChildComponent (4)); }
    juce::Button& redoButton()     { return *dynamic_cast<juce::Button*> (bar->getChildComponent (5)); }

    void click (juce::Button& b)
    {
        b.triggerClick();
        deliverPendingMessages();
    }

    /** The box's top level in menu order: headings as "[HEADING]", items as "name#id",
        submenus as "name>". */
    std::vector<std::string> listing()
    {
        std::vector<std::string> rows;
        juce::PopupMenu::MenuItemIterator it (*box().getRootMenu());

        while (it.next())
        {
            const auto& item = it.getItem();

            if (item.isSectionHeader)
                rows.push_back ("[" + item.text.toStdString() + "]");
            else if (item.isSeparator)
                rows.push_back ("---");
            else if (item.subMenu != nullptr)
                rows.push_back (item.text.toStdString() + ">");
            else
                rows.push_back (item.text.toStdString() + "#" + std::to_string (item.itemID));
        }

        return rows;
    }

    /** The items of one submenu as "name#id". */
    std::vector<std::string> submenuListing (const juce::String& name)
    {
        std::vector<std::string> rows;
        juce::PopupMenu::MenuItemIterator it (*box().getRootMenu());

        while (it.next())
            if (it.getItem().subMenu != nullptr && it.getItem().text == name)
                for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                    rows.push_back (sub.getItem().text.toStdString() + "#" + std::to_string (sub.getItem().itemID));

        return rows;
    }

    int factoryCount() const { return processor->presetManager.getFactoryPresets().size(); }

    /** The factory part of the top level: the heading, "Default", one submenu per category. */
    std::vector<std::string> factoryRows() const
    {
        std::vector<std::string> rows { "[FACTORY]", "Default#1" };

        for (const auto& entry : processor->presetManager.getFactoryPresets())
            if (entry.category.isNotEmpty() && rows.back() != entry.category.toStdString() + ">")
                rows.push_back (entry.category.toStdString() + ">");

        return rows;
    }

    /** The factory rows followed by the given ones. */
    std::vector<std::string> factoryThen (const std::vector<std::string>& rest) const
    {
        auto rows = factoryRows();
        rows.insert (rows.end(), rest.begin(), rest.end());
        return rows;
    }

    /** The k-th user preset's row (k from 1): user entries follow the whole factory bank. */
    std::string userRow (const std::string& name, int k) const { return name + "#" + std::to_string (factoryCount() + k); }
    int userId (int k) const { return factoryCount() + k; }

    void rightClickBox()
    {
        auto& b = box();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> pos (10.0f, 10.0f);
        juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), pos,
                            juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            &b, &b, now, pos, now, 1, false);
        b.mouseDown (e);
    }

    /** Ends the open dialog with a result, as its buttons do, and lets the callback run. */
    void finishDialog (int result)
    {
        auto* dialog = bar->getDialogForTesting();
        ASSERT_NE (dialog, nullptr);
        dialog->exitModalState (result);
        deliverPendingMessages();
    }

    float delayMix() const { return processor->parameters.getRawParameterValue ("delayMix")->load(); }

    void setDelayMix (float value)
    {
        auto* p = processor->parameters.getParameter ("delayMix");
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::Array<juce::File> userFiles() const
    {
        return userFolder().findChildFiles (juce::File::findFiles, false, "*.hcnpreset");
    }

    std::unique_ptr<HalcyneAudioProcessor> processor;
    std::unique_ptr<PresetBar> bar;
    juce::File tempHome;
    bool hadHome = false;
    std::string oldHome;
};

/** The save and delete dialogs are alert windows, which lay themselves out on a screen: these
    tests need a display (run the binary under xvfb-run) and are skipped without one. */
class XvfbPresetBarDialogTest : public PresetBarTest
{
protected:
    void SetUp() override
    {
        PresetBarTest::SetUp();

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display: run under xvfb-run";

        halcyne::test::ignoreXServerErrors();
    }
};

TEST_F (PresetBarTest, LaysOutButtonsAroundTheChoiceBox)
{
    makeBar();

    EXPECT_EQ (prevButton().getButtonText(), "<");
    EXPECT_EQ (nextButton().getButtonText(), ">");
    EXPECT_EQ (saveButton().getButtonText(), "SAVE");
    EXPECT_TRUE (box().getName().isEmpty());

    EXPECT_EQ (prevButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 30));
    EXPECT_EQ (box().getBounds(), juce::Rectangle<int> (28, 0, 141, 30));
    EXPECT_EQ (nextButton().getBounds(), juce::Rectangle<int> (173, 0, 24, 30));
    EXPECT_EQ (undoButton().getBounds(), juce::Rectangle<int> (201, 0, 22, 30));
    EXPECT_EQ (redoButton().getBounds(), juce::Rectangle<int> (225, 0, 22, 30));
    EXPECT_EQ (saveButton().getBounds(), juce::Rectangle<int> (251, 0, 46, 30));

    // Cuts never exceed what is left.
    bar->setSize (50, 20);
    EXPECT_EQ (prevButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 20));
    EXPECT_EQ (saveButton().getBounds(), juce::Rectangle<int> (28, 0, 22, 20));
    EXPECT_EQ (nextButton().getWidth(), 0);
    EXPECT_EQ (box().getWidth(), 0);
}

TEST_F (PresetBarTest, FactoryPresetsAreGroupedInCategorySubmenusAfterDefault)
{
    makeBar();
    const auto& factory = processor->presetManager.getFactoryPresets();

    const auto rows = listing();
    EXPECT_EQ (rows, factoryRows());
    EXPECT_EQ (std::count (rows.begin(), rows.end(), "[USER]"), 0);
    EXPECT_GE (rows.size(), 2u + 8u);   // heading, "Default", the categories
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getText(), "Default");
    EXPECT_TRUE (processor->presetManager.currentPresetName.isEmpty()); // building loads nothing

    // Each submenu holds its category's presets, with the identifiers of their list positions.
    int listed = 1;
    for (size_t r = 2; r < rows.size(); ++r)
    {
        const auto category = juce::String (rows[r]).dropLastCharacters (1);
        std::vector<std::string> expected;
        for (int i = 0; i < factory.size(); ++i)
            if (factory[i].category == category)
                expected.push_back (factory[i].name.toStdString() + "#" + std::to_string (i + 1));

        EXPECT_EQ (submenuListing (category), expected) << category;
        EXPECT_GE (expected.size(), 3u) << category;
        listed += (int) expected.size();
    }
    EXPECT_EQ (listed, factory.size());
    EXPECT_EQ (box().getNumItems(), factory.size());

    // A preset inside a submenu can be current: the box shows it.
    processor->presetManager.currentPresetName = factory.getLast().name;
    bar->refreshList();
    EXPECT_EQ (box().getSelectedId(), factory.size());
    EXPECT_EQ (box().getText(), factory.getLast().name);
}

TEST_F (PresetBarTest, UserHeadingPrecedesSortedUserEntriesAndCurrentIsPreselected)
{
    writeUserPreset ("beta", 20.0f);
    writeUserPreset ("Alpha", 30.0f);
    writeUserPreset ("gamma", 40.0f);
    processor->presetManager.currentPresetName = "beta";
    setDelayMix (55.0f);

    makeBar();

    EXPECT_EQ (listing(), factoryThen ({ "[USER]", userRow ("Alpha", 1), userRow ("beta", 2), userRow ("gamma", 3) }));
    EXPECT_EQ (box().getSelectedId(), userId (2));
    EXPECT_FLOAT_EQ (delayMix(), 55.0f); // preselecting does not load

    // A current name matching nothing selects the first entry.
    processor->presetManager.currentPresetName = "nothing like it";
    bar->refreshList();
    EXPECT_EQ (box().getSelectedId(), 1);
}

TEST_F (PresetBarTest, SteppingWrapsAcrossSectionsAndLoads)
{
    writeUserPreset ("Alpha", 20.0f, "RDG");
    writeUserPreset ("beta", 30.0f);
    processor->presetManager.currentPresetName = "beta";
    makeBar();
    ASSERT_EQ (box().getSelectedId(), userId (2));

    // From the last user entry ">" wraps to the first factory entry and loads it.
    setDelayMix (90.0f);
    click (nextButton());
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (processor->presetManager.currentPresetName, "Default");
    EXPECT_FLOAT_EQ (delayMix(), 35.0f);

    // From the first entry "<" wraps back to the last.
    click (prevButton());
    EXPECT_EQ (box().getSelectedId(), userId (2));
    EXPECT_EQ (processor->presetManager.currentPresetName, "beta");
    EXPECT_FLOAT_EQ (delayMix(), 30.0f);

    click (prevButton());
    EXPECT_EQ (box().getSelectedId(), userId (1));
    EXPECT_EQ (processor->presetManager.currentPresetName, "Alpha");
    EXPECT_FLOAT_EQ (delayMix(), 20.0f);
    EXPECT_EQ (processor->getStageOrder(), (StageOrder { StageId::space, StageId::delay, StageId::gate }));

    click (nextButton());
    EXPECT_EQ (box().getSelectedId(), userId (2));
    EXPECT_EQ (processor->presetManager.currentPresetName, "beta");
    EXPECT_EQ (processor->getStageOrder(), defaultStageOrder);
}

// ">" walks the whole list, through every category submenu and on into the user presets, and
// each step loads that preset exactly as the manager loads it.
TEST_F (PresetBarTest, SteppingWalksTheWholeListInOrderAndLoadsEachEntry)
{
    // A complete user preset, as the plug-in saves them.
    setDelayMix (12.0f);
    processor->parameters.state.setProperty ("stageOrder", "DRG", nullptr);
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("Mine"));
    processor->presetManager.currentPresetName.clear();
    makeBar();
    ASSERT_EQ (box().getSelectedId(), 1);
    const auto all = processor->presetManager.getAllPresets();
    ASSERT_EQ (all.size(), factoryCount() + 1);

    auto soundOf = [] (HalcyneAudioProcessor& p)
    {
        auto xml = p.parameters.copyState().createXml();
        return xml->toString (juce::XmlElement::TextFormat().singleLine());
    };

    for (int step = 1; step <= all.size(); ++step)
    {
        click (nextButton());
        const auto index = step % all.size();
        const auto& entry = all.getReference (index);
        SCOPED_TRACE (entry.name);

        EXPECT_EQ (box().getSelectedId(), index + 1);
        EXPECT_EQ (box().getText(), entry.name);
        EXPECT_EQ (processor->presetManager.currentPresetName, entry.name);

        HalcyneAudioProcessor reference;
        ASSERT_TRUE (reference.presetManager.loadPreset (entry));
        EXPECT_EQ (soundOf (*processor), soundOf (reference));
    }

    // Back at "Default"; "<" from there wraps to the user preset.
    EXPECT_EQ (box().getSelectedId(), 1);
    click (prevButton());
    EXPECT_EQ (box().getSelectedId(), all.size());
    EXPECT_FLOAT_EQ (delayMix(), 12.0f);
}

TEST_F (PresetBarTest, ChoosingAnEntryLoadsIt)
{
    writeUserPreset ("Alpha", 12.0f);
    makeBar();

    box().setSelectedId (userId (1), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (delayMix(), 12.0f);
    EXPECT_EQ (processor->presetManager.currentPresetName, "Alpha");
}

TEST_F (PresetBarTest, RightClickOnFactoryEntryOpensNothing)
{
    writeUserPreset ("Alpha", 12.0f);
    makeBar();
    ASSERT_EQ (box().getSelectedId(), 1);

    rightClickBox();

    EXPECT_EQ (bar->getDialogForTesting(), nullptr);
    EXPECT_FALSE (box().isPopupActive());
}

TEST_F (XvfbPresetBarDialogTest, DeleteAsksByNameAndDeletesOnlyAfterConfirming)
{
    writeUserPreset ("Alpha", 12.0f);
    writeUserPreset ("beta", 13.0f);
    processor->presetManager.currentPresetName = "Alpha";
    makeBar();
    ASSERT_EQ (box().getSelectedId(), userId (1));
    setDelayMix (64.0f);

    rightClickBox();
    auto* dialog = bar->getDialogForTesting();
    ASSERT_NE (dialog, nullptr);
    EXPECT_FALSE (box().isPopupActive());
    EXPECT_EQ (dialog->getName(), "Delete Preset");
    EXPECT_EQ (dialog->getDescription(), "Delete Preset. Delete \"Alpha\"? This cannot be undone.");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialog->getNumButtons(), 2);

    finishDialog (0); // Cancel
    EXPECT_EQ (bar->getDialogForTesting(), nullptr);
    EXPECT_TRUE (userFolder().getChildFile ("Alpha.hcnpreset").existsAsFile());
    EXPECT_EQ (listing(), factoryThen ({ "[USER]", userRow ("Alpha", 1), userRow ("beta", 2) }));

    rightClickBox();
    finishDialog (1); // Delete
    EXPECT_EQ (bar->getDialogForTesting(), nullptr);
    EXPECT_FALSE (userFolder().getChildFile ("Alpha.hcnpreset").exists());
    EXPECT_TRUE (userFolder().getChildFile ("beta.hcnpreset").existsAsFile());
    EXPECT_EQ (listing(), factoryThen ({ "[USER]", userRow ("beta", 1) }));

    // Nothing carries the current name any more: the first entry is shown, nothing is loaded.
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_FLOAT_EQ (delayMix(), 64.0f);
}

TEST_F (XvfbPresetBarDialogTest, SaveDialogTextsAndPrefill)
{
    processor->presetManager.currentPresetName = "Default";
    makeBar();

    click (saveButton());
    auto* dialog = bar->getDialogForTesting();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getDescription(), "Save Preset. Enter a name for this preset:");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (dialog->getNumButtons(), 2);
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Default");

    finishDialog (0);
    EXPECT_EQ (bar->getDialogForTesting(), nullptr);
    EXPECT_TRUE (userFiles().isEmpty());
}

TEST_F (XvfbPresetBarDialogTest, SaveWithEmptyNameDoesNothingAndBlankNameSavesUntitled)
{
    makeBar();

    click (saveButton());
    bar->getDialogForTesting()->getTextEditor ("name")->setText ({});
    finishDialog (1);
    EXPECT_EQ (bar->getDialogForTesting(), nullptr);
    EXPECT_TRUE (userFiles().isEmpty());
    EXPECT_EQ (listing(), factoryRows());

    click (saveButton());
    bar->getDialogForTesting()->getTextEditor ("name")->setText ("   ");
    finishDialog (1);
    EXPECT_TRUE (userFolder().getChildFile ("Untitled.hcnpreset").existsAsFile());
    EXPECT_EQ (listing(), factoryThen ({ "[USER]", userRow ("Untitled", 1) }));
    EXPECT_EQ (box().getSelectedId(), userId (1));
    EXPECT_EQ (box().getText(), "Untitled");
}

TEST_F (XvfbPresetBarDialogTest, SavingAnExistingNameAddsANumberedEntryAndSelectsIt)
{
    writeUserPreset ("Pad", 21.0f);
    const auto original = userFolder().getChildFile ("Pad.hcnpreset").loadFileAsString();
    makeBar();
    setDelayMix (47.0f);

    click (saveButton());
    bar->getDialogForTesting()->getTextEditor ("name")->setText ("Pad");
    finishDialog (1);

    EXPECT_EQ (userFolder().getChildFile ("Pad.hcnpreset").loadFileAsString(), original);
    ASSERT_TRUE (userFolder().getChildFile ("Pad (2).hcnpreset").existsAsFile());
    EXPECT_EQ (listing(), factoryThen ({ "[USER]", userRow ("Pad", 1), userRow ("Pad (2)", 2) }));
    EXPECT_EQ (box().getSelectedId(), userId (2));
    EXPECT_EQ (processor->presetManager.currentPresetName, "Pad (2)");

    // The new file holds the values of the moment it was saved.
    setDelayMix (5.0f);
    click (prevButton());
    click (nextButton());
    EXPECT_FLOAT_EQ (delayMix(), 47.0f);
}

TEST_F (XvfbPresetBarDialogTest, ClosingTheBarWithAnOpenDialogIsSafe)
{
    makeBar();
    click (saveButton());
    ASSERT_NE (bar->getDialogForTesting(), nullptr);

    bar.reset();                 // the dialog goes with the bar
    deliverPendingMessages();    // its completion callback must not touch the bar
    EXPECT_TRUE (userFiles().isEmpty());
}

TEST_F (XvfbPresetBarDialogTest, OpeningASecondDialogReplacesTheFirst)
{
    writeUserPreset ("Alpha", 12.0f);
    processor->presetManager.currentPresetName = "Alpha";
    makeBar();

    click (saveButton());
    rightClickBox(); // replaces the save dialog
    auto* dialog = bar->getDialogForTesting();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete Preset");

    deliverPendingMessages(); // the replaced dialog's callback leaves the new one alone
    EXPECT_EQ (bar->getDialogForTesting(), dialog);

    finishDialog (1);
    EXPECT_FALSE (userFolder().getChildFile ("Alpha.hcnpreset").exists());
}

} // namespace

// A load from the bar is one step; the undo and redo buttons follow the history and take it.
TEST_F (PresetBarTest, ALoadIsOneStepThatTheUndoAndRedoButtonsTake)
{
    const auto state = [this]
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    };

    makeBar();
    EXPECT_EQ (undoButton().getTitle(), "Undo");
    EXPECT_EQ (redoButton().getTitle(), "Redo");
    EXPECT_FALSE (undoButton().isEnabled());
    EXPECT_FALSE (redoButton().isEnabled());

    const auto before = state();
    click (nextButton());
    click (nextButton());
    const auto loaded = state();
    ASSERT_NE (loaded, before);
    EXPECT_TRUE (undoButton().isEnabled());

    click (undoButton());
    click (undoButton());
    EXPECT_EQ (state(), before);
    EXPECT_FALSE (undoButton().isEnabled());
    EXPECT_TRUE (redoButton().isEnabled());

    click (redoButton());
    click (redoButton());
    EXPECT_EQ (state(), loaded);
    EXPECT_FALSE (redoButton().isEnabled());
}
