#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyne
{

/** The outline around the control that has keyboard focus: drawn only while it has it, so the
    editor at rest is untouched. Near-white, so it reads on the dark panel and is not taken for
    the cyan or violet of a switch that is on. */
void drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> area);

/** A widget that tells whether its focus should be shown: when it was focused by the keyboard,
    or used from the keyboard since a click focused it. A click alone shows nothing, as in any
    desktop application. The owner (the parent) draws the outline and is repainted on changes. */
template <typename Widget>
class KeyboardFocusable : public Widget
{
public:
    using Widget::Widget;

    bool showsFocusOutline() const noexcept   { return keyboardInUse && this->hasKeyboardFocus (false); }

    void focusGained (juce::Component::FocusChangeType cause) override
    {
        keyboardInUse = cause != juce::Component::focusChangedByMouseClick;
        Widget::focusGained (cause);
        repaintOwner();
    }

    void focusLost (juce::Component::FocusChangeType cause) override
    {
        keyboardInUse = false;
        Widget::focusLost (cause);
        repaintOwner();
    }

protected:
    /** Called by a key handler that used a key. */
    void noteKeyboardUse()
    {
        if (! keyboardInUse)
        {
            keyboardInUse = true;
            repaintOwner();
        }
    }

private:
    void repaintOwner()
    {
        if (auto* owner = this->getParentComponent())
            owner->repaint();
    }

    bool keyboardInUse = false;
};

} // namespace halcyne
