#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/HistoryButton.h"
#include "state/PresetManager.h"
#include "edit/EditHistory.h"

#include <functional>
#include <memory>

namespace halcyne
{

/** The preset strip: "<", a choice box with the factory and user presets, ">", undo, redo and
    "SAVE". The box lists "Default", then each factory category as a submenu, then the user's
    presets; "<" and ">" step through that order. A popup-menu click (right click) on the box
    offers to delete the selected user preset. Every load is one step of the edit history. */
class PresetBar : public juce::Component,
                  private juce::ChangeListener
{
public:
    /** A choice box that hands a popup-menu click to a callback instead of opening its list. */
    class PresetComboBox : public juce::ComboBox
    {
    public:
        PresetComboBox() : juce::ComboBox (juce::String()) {}

        std::function<void()> onPopupMenuClick;

        void mouseDown (const juce::MouseEvent& e) override;

    private:
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    };

    PresetBar (PresetManager& manager, EditHistory& history);
    ~PresetBar() override;

    void resized() override;

    /** Rebuilds the list from the manager and preselects the current preset without loading it. */
    void refreshList();

    void showSaveDialog();
    void showDeleteConfirmation();

    /** The save or delete dialog currently open, or nullptr. */
    juce::AlertWindow* getDialogForTesting() const noexcept { return dialog.get(); }

private:
    void loadSelectedEntry();
    void step (bool forward);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateHistoryButtons();

    PresetManager& presetManager;
    EditHistory& editHistory;
    juce::Array<PresetEntry> presets;

    juce::TextButton prevButton { "<" };
    PresetComboBox presetBox;
    juce::TextButton nextButton { ">" };
    HistoryButton undoButton { HistoryButton::Direction::back, "Undo" };
    HistoryButton redoButton { HistoryButton::Direction::forward, "Redo" };
    juce::TextButton saveButton { "SAVE" };

    std::unique_ptr<juce::AlertWindow> dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};

} // namespace halcyne
