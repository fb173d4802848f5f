#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ui/PresetBar.h"

#include <cstdlib>
#include <dlfcn.h>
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
        if (const char* home = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = home;
        }

        tempHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("halcyne-presetbar-home-" + juce::Uuid().toString());
        ASSERT_TRUE (tempHome.createDirectory());
        ::setenv ("HOME", tempHome.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<HalcyneAudioProcessor>();
    }

    void TearDown() override
    {
        bar.reset();
        deliverPendingMessages();
        processor.reset();

        if (hadHome)
            ::setenv ("HOME", oldHome.c_str(), 1);
        else
            ::unsetenv ("HOME");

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
        bar = std::make_unique<PresetBar> (processor->presetManager);
        bar->setBounds (0, 0, 297, 30);
    }

    // Children in creation order: "<", the choice box, ">", "SAVE".
    juce::TextButton& prevButton() { return *dynamic_cast<juce::TextButton*> (bar->getChildComponent (0)); }
    juce::ComboBox& box()          { return *dynamic_cast<juce::ComboBox*> (bar->getChildComponent (1)); }
    juce::TextButton& nextButton() { return *dynamic_cast<juce::TextButton*> (bar->getChildComponent (2)); }
    juce::TextButton& saveButton() { return *dynamic_cast<juce::TextButton*> (bar->getChildComponent (3)); }

    void click (juce::Button& b)
    {
        b.triggerClick();
        deliverPendingMessages();
    }

    /** Headings as "[HEADING]", items as "name#id", in menu order. */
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
            else
                rows.push_back (item.text.toStdString() + "#" + std::to_string (item.itemID));
        }

        return rows;
    }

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

        ignoreXErrors();
    }

    /** A bare X server without a window manager rejects some window-manager hints; a host
        or the Standalone ignores such errors, Xlib's default handler would end the run. */
    static void ignoreXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        {
            if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });

            ::dlclose (x11);
        }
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
    EXPECT_EQ (box().getBounds(), juce::Rectangle<int> (28, 0, 177, 30));
    EXPECT_EQ (nextButton().getBounds(), juce::Rectangle<int> (209, 0, 24, 30));
    EXPECT_EQ (saveButton().getBounds(), juce::Rectangle<int> (237, 0, 60, 30));

    // Cuts never exceed what is left.
    bar->setSize (50, 20);
    EXPECT_EQ (prevButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 20));
    EXPECT_EQ (saveButton().getBounds(), juce::Rectangle<int> (28, 0, 22, 20));
    EXPECT_EQ (nextButton().getWidth(), 0);
    EXPECT_EQ (box().getWidth(), 0);
}

TEST_F (PresetBarTest, FactoryOnlyListHasOneHeadingAndDefault)
{
    makeBar();

    EXPECT_EQ (listing(), (std::vector<std::string> { "[FACTORY]", "Default#1" }));
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_TRUE (processor->presetManager.currentPresetName.isEmpty()); // building loads nothing
}

TEST_F (PresetBarTest, UserHeadingPrecedesSortedUserEntriesAndCurrentIsPreselected)
{
    writeUserPreset ("beta", 20.0f);
    writeUserPreset ("Alpha", 30.0f);
    writeUserPreset ("gamma", 40.0f);
    processor->presetManager.currentPresetName = "beta";
    setDelayMix (55.0f);

    makeBar();

    EXPECT_EQ (listing(), (std::vector<std::string> { "[FACTORY]", "Default#1", "[USER]",
                                                      "Alpha#2", "beta#3", "gamma#4" }));
    EXPECT_EQ (box().getSelectedId(), 3);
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
    ASSERT_EQ (box().getSelectedId(), 3);

    // From the last user entry ">" wraps to the factory entry and loads it.
    setDelayMix (90.0f);
    click (nextButton());
    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (processor->presetManager.currentPresetName, "Default");
    EXPECT_FLOAT_EQ (delayMix(), 35.0f);

    // From the first entry "<" wraps back to the last.
    click (prevButton());
    EXPECT_EQ (box().getSelectedId(), 3);
    EXPECT_EQ (processor->presetManager.currentPresetName, "beta");
    EXPECT_FLOAT_EQ (delayMix(), 30.0f);

    click (prevButton());
    EXPECT_EQ (box().getSelectedId(), 2);
    EXPECT_EQ (processor->presetManager.currentPresetName, "Alpha");
    EXPECT_FLOAT_EQ (delayMix(), 20.0f);
    EXPECT_EQ (processor->getStageOrder(), (StageOrder { StageId::space, StageId::delay, StageId::gate }));

    click (nextButton());
    EXPECT_EQ (box().getSelectedId(), 3);
    EXPECT_EQ (processor->presetManager.currentPresetName, "beta");
    EXPECT_EQ (processor->getStageOrder(), defaultStageOrder);
}

TEST_F (PresetBarTest, SteppingWithOneEntryLoadsNothing)
{
    makeBar();
    setDelayMix (80.0f);

    click (nextButton());
    click (prevButton());

    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_FLOAT_EQ (delayMix(), 80.0f);
    EXPECT_TRUE (processor->presetManager.currentPresetName.isEmpty());
}

TEST_F (PresetBarTest, ChoosingAnEntryLoadsIt)
{
    writeUserPreset ("Alpha", 12.0f);
    makeBar();

    box().setSelectedId (2, juce::sendNotificationSync);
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
    ASSERT_EQ (box().getSelectedId(), 2);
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
    EXPECT_EQ (listing().size(), 5u);

    rightClickBox();
    finishDialog (1); // Delete
    EXPECT_EQ (bar->getDialogForTesting(), nullptr);
    EXPECT_FALSE (userFolder().getChildFile ("Alpha.hcnpreset").exists());
    EXPECT_TRUE (userFolder().getChildFile ("beta.hcnpreset").existsAsFile());
    EXPECT_EQ (listing(), (std::vector<std::string> { "[FACTORY]", "Default#1", "[USER]", "beta#2" }));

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
    EXPECT_EQ (listing(), (std::vector<std::string> { "[FACTORY]", "Default#1" }));

    click (saveButton());
    bar->getDialogForTesting()->getTextEditor ("name")->setText ("   ");
    finishDialog (1);
    EXPECT_TRUE (userFolder().getChildFile ("Untitled.hcnpreset").existsAsFile());
    EXPECT_EQ (listing(), (std::vector<std::string> { "[FACTORY]", "Default#1", "[USER]", "Untitled#2" }));
    EXPECT_EQ (box().getSelectedId(), 2);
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
    EXPECT_EQ (listing(), (std::vector<std::string> { "[FACTORY]", "Default#1", "[USER]", "Pad#2", "Pad (2)#3" }));
    EXPECT_EQ (box().getSelectedId(), 3);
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
