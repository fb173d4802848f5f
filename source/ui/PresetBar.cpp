/*
 * Turns the preset manager's list into the choice box and sends the user's actions back to the
 * manager. refreshList() copies the entries and numbers them; from then on the box's selected id
 * is the link back to an entry, so the copy and the menu are rebuilt together. A choice in the box
 * and a click on "<" or ">" meet in loadSelectedEntry(), which loads within the edit history.
 * Saving and deleting share one modal dialog slot, and each rebuilds the list once it has changed
 * the stored presets.
 */
#include "ui/PresetBar.h"

#include "ui/AccessibleControls.h"

namespace halcyne
{

namespace
{
    constexpr int saveWidth = 46;            // points
    constexpr int historyButtonWidth = 22;   // points
}

//==============================================================================
void PresetBar::PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    // With no callback set, a popup-menu click goes to the base class like any other click.
    if (e.mods.isPopupMenu() && onPopupMenuClick != nullptr)
    {
        onPopupMenuClick();
        return;
    }

    juce::ComboBox::mouseDown (e);
}

std::unique_ptr<juce::AccessibilityHandler> PresetBar::PresetComboBox::createAccessibilityHandler()
{
    return createChoiceBoxAccessibility (*this);
}

//==============================================================================
PresetBar::PresetBar (PresetManager& manager, EditHistory& history)
    : presetManager (manager),
      editHistory (history)
{
    addAndMakeVisible (prevButton);
    addAndMakeVisible (presetBox);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);

    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");
    undoButton.onClick = [this] { editHistory.undo(); };
    redoButton.onClick = [this] { editHistory.redo(); };
    // The listener hears of later changes only, so the buttons' first state is set by hand right
    // after.
    editHistory.addChangeListener (this);
    updateHistoryButtons();

    prevButton.setTitle ("Previous preset");
    presetBox.setTitle ("Preset");
    nextButton.setTitle ("Next preset");
    saveButton.setTitle ("Save preset");

    // Tab reaches them and the look and feel then outlines them; a click leaves the focus alone.
    for (auto* c : std::initializer_list<juce::Component*> { &prevButton, &presetBox, &nextButton, &saveButton,
                                                             &undoButton, &redoButton })
        c->setMouseClickGrabsKeyboardFocus (false);

    presetBox.onChange = [this] { loadSelectedEntry(); };
    presetBox.onPopupMenuClick = [this] { showDeleteConfirmation(); };
    prevButton.onClick = [this] { step (false); };
    nextButton.onClick = [this] { step (true); };
    saveButton.onClick = [this] { showSaveDialog(); };

    // onChange is already connected here, but refreshList() selects without notification, so
    // building the bar loads no preset.
    refreshList();
}

PresetBar::~PresetBar()
{
    // The history is held by reference, not owned, and could otherwise notify a bar that no longer
    // exists.
    editHistory.removeChangeListener (this);

    // An open dialog goes first; its completion callback sees it gone and leaves the bar alone.
    dialog.reset();
}

void PresetBar::resized()
{
    // Each cut shrinks the area, so the cuts on the right run from the outer edge inwards: "SAVE",
    // redo, undo, ">". The fixed parts take 28 points on the left and 128 on the right; a bar 400
    // wide leaves 244 for the box.
    auto area = getLocalBounds();

    prevButton.setBounds (area.removeFromLeft (24));
    area.removeFromLeft (4);

    saveButton.setBounds (area.removeFromRight (saveWidth));
    area.removeFromRight (4);

    redoButton.setBounds (area.removeFromRight (historyButtonWidth));
    area.removeFromRight (2);
    undoButton.setBounds (area.removeFromRight (historyButtonWidth));
    area.removeFromRight (4);

    nextButton.setBounds (area.removeFromRight (24));
    area.removeFromRight (4);

    presetBox.setBounds (area);
}

//==============================================================================
void PresetBar::refreshList()
{
    presets = presetManager.getAllPresets();

    presetBox.clear (juce::dontSendNotification);
    // Submenus go straight into the box's own menu, because the box itself offers only flat items
    // and headings.
    auto& menu = *presetBox.getRootMenu();

    bool factoryHeadingAdded = false;
    bool userHeadingAdded = false;
    int currentId = 0;

    // A factory category becomes a submenu, filled while its entries follow one another (the
    // manager lists a category's presets together) and added when the next group starts.
    juce::String openCategory;
    juce::PopupMenu categoryMenu;

    // Does nothing while no category is open, so it can be called at every group boundary. The
    // menu is emptied afterwards so the next category starts without the previous one's items.
    const auto closeCategory = [&]
    {
        if (openCategory.isNotEmpty())
            menu.addSubMenu (openCategory, categoryMenu);

        openCategory.clear();
        categoryMenu = {};
    };

    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& entry = presets.getReference (i);
        // Ids are the array index plus one, since a ComboBox uses 0 for "nothing selected".
        // Submenu items count in the same sequence, so id - 1 finds the entry wherever it is
        // listed.
        const auto id = i + 1;

        if (entry.isFactory && ! factoryHeadingAdded)
        {
            presetBox.addSectionHeading ("FACTORY");
            factoryHeadingAdded = true;
        }
        else if (! entry.isFactory && ! userHeadingAdded)
        {
            // The last factory category must be added before this heading, or its submenu would
            // land beneath "USER".
            closeCategory();
            presetBox.addSectionHeading ("USER");
            userHeadingAdded = true;
        }

        // User presets are listed flat, whatever category their entry carries.
        const auto category = entry.isFactory ? entry.category : juce::String();

        if (category != openCategory)
        {
            closeCategory();
            openCategory = category;
        }

        if (category.isNotEmpty())
            categoryMenu.addItem (id, entry.name);
        else
            presetBox.addItem (entry.name, id);

        if (entry.name == presetManager.currentPresetName)
            currentId = id;
    }

    // Without user presets nothing in the loop closes the last category, so it is added here.
    closeCategory();

    // Selecting here never loads: the list only shows what is already current.
    if (currentId > 0)
        presetBox.setSelectedId (currentId, juce::dontSendNotification);
    else if (presetBox.getNumItems() > 0)
        presetBox.setSelectedItemIndex (0, juce::dontSendNotification);
}

void PresetBar::loadSelectedEntry()
{
    const auto id = presetBox.getSelectedId();

    // Id 0 means nothing is selected; the upper bound keeps id - 1 inside the copied list.
    if (id < 1 || id > presets.size())
        return;

    editHistory.perform ([this, id] { presetManager.loadPreset (presets.getReference (id - 1)); });
}

void PresetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateHistoryButtons();
}

void PresetBar::updateHistoryButtons()
{
    undoButton.setEnabled (editHistory.canUndo());
    redoButton.setEnabled (editHistory.canRedo());
}

void PresetBar::step (bool forward)
{
    const auto n = presets.size();

    if (n == 0)
        return;

    // With nothing selected, stepping counts from the first entry. Both directions wrap: with 3
    // presets and id 1 selected, back gives (0 + 3 - 1) % 3 = 2, which is id 3. Adding n first
    // keeps the left side of % from going negative.
    const auto selectedId = presetBox.getSelectedId();
    const auto current = selectedId > 0 ? selectedId - 1 : 0;
    const auto next = forward ? (current + 1) % n
                              : (current + n - 1) % n;

    // Synchronous, so the entry is loaded at once through onChange; reselecting the
    // entry that is already selected sends nothing.
    presetBox.setSelectedId (next + 1, juce::sendNotificationSync);
}

//==============================================================================
void PresetBar::showSaveDialog()
{
    dialog = std::make_unique<juce::AlertWindow> ("Save Preset",
                                                  "Enter a name for this preset:",
                                                  juce::MessageBoxIconType::NoIcon);

    dialog->addTextEditor ("name", presetManager.currentPresetName, "Name:");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The safe pointer tells the callback whether this very window is still ours: it is
    // null when the window was replaced or the bar (and with it the window) is gone.
    juce::Component::SafePointer<juce::AlertWindow> window (dialog.get());

    // The last argument, false, stops JUCE from deleting the window on dismissal, because the
    // unique_ptr owns it and the callback resets it.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([this, window] (int result)
    {
        if (window == nullptr || window.getComponent() != dialog.get())
            return;

        // Return yields 1 and Escape 0. An empty name saves nothing, but the dialog still closes.
        if (result == 1)
        {
            const auto typedName = dialog->getTextEditorContents ("name");

            if (typedName.isNotEmpty())
            {
                presetManager.saveUserPreset (typedName);
                refreshList();
            }
        }

        dialog.reset();
    }), false);
}

void PresetBar::showDeleteConfirmation()
{
    const auto id = presetBox.getSelectedId();

    if (id < 1 || id > presets.size())
        return;

    // A copy, not a reference: the callback runs after this method has returned, and the list may
    // have been rebuilt by then.
    const auto entry = presets[id - 1];

    if (entry.isFactory)
        return;

    dialog = std::make_unique<juce::AlertWindow> ("Delete Preset",
                                                  "Delete \"" + entry.name + "\"? This cannot be undone.",
                                                  juce::MessageBoxIconType::WarningIcon);

    dialog->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<juce::AlertWindow> window (dialog.get());

    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([this, window, entry] (int result)
    {
        if (window == nullptr || window.getComponent() != dialog.get())
            return;

        if (result == 1)
        {
            presetManager.deleteUserPreset (entry);
            // The deleted name is no longer in the list; if it was the current preset, the box
            // shows its first item without loading it.
            refreshList();
        }

        dialog.reset();
    }), false);
}

} // namespace halcyne
