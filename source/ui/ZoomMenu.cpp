/*
 * Offers the zoom steps as a choice box and as items for another menu, both using the percent as
 * item id; user choices reach onZoomChosen, while show() only updates the display.
 */
#include "ui/ZoomMenu.h"

#include "state/EditorZoom.h"

namespace halcyne
{

ZoomMenu::ZoomMenu()
    : juce::ComboBox ("Zoom")
{
    for (const auto step : zoom::steps)
        addItem (zoom::toText (step), step);   // an item's id is its percent

    setTitle ("Editor size");
    show (zoom::defaultPercent);

    onChange = [this]
    {
        // An empty selection has id 0, so only ids that are zoom steps go out.
        if (onZoomChosen != nullptr && zoom::isStep (getSelectedId()))
            onZoomChosen (getSelectedId());
    };
}

void ZoomMenu::show (int percent)
{
    setSelectedId (percent, juce::dontSendNotification);
}

void ZoomMenu::addSteps (juce::PopupMenu& menu, int currentPercent)
{
    for (const auto step : zoom::steps)
        menu.addItem (step, zoom::toText (step), true, step == currentPercent);
}

} // namespace halcyne
