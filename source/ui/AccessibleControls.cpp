#include "ui/AccessibleControls.h"

#include "ui/ControlKeys.h"
#include "params/ControlNames.h"

namespace halcyne
{

namespace
{
    /** JUCE's choice box handler, but titled by the control's name in every JUCE version
        (JUCE 7 titles it by the chosen item's text). */
    class ChoiceBoxAccessibility : public juce::AccessibilityHandler
    {
    public:
        explicit ChoiceBoxAccessibility (juce::ComboBox& b)
            : juce::AccessibilityHandler (b, juce::AccessibilityRole::comboBox,
                                          juce::AccessibilityActions()
                                              .addAction (juce::AccessibilityActionType::press, [&b] { b.showPopup(); })
                                              .addAction (juce::AccessibilityActionType::showMenu, [&b] { b.showPopup(); }),
                                          Interfaces { std::make_unique<Value> (b) }),
              box (b)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
            return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
        }

    private:
        class Value : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit Value (juce::ComboBox& b) : box (b) {}

            bool isReadOnly() const override                      { return true; }
            juce::String getCurrentValueAsString() const override { return box.getText(); }
            void setValueAsString (const juce::String&) override  {}

        private:
            juce::ComboBox& box;
        };

        juce::ComboBox& box;
    };

    /** Space toggles a button it listens to, at once and so as one gesture. Holds nothing, so
        one serves every button. */
    class SpaceTogglesButton : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress& key, juce::Component* target) override
        {
            auto* button = dynamic_cast<juce::Button*> (target);

            if (button == nullptr || ! isUnmodifiedKey (key, juce::KeyPress::spaceKey))
                return false;

            button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
            return true;
        }
    };

}

void describeControl (juce::Component& control, const char* parameterID)
{
    control.setTitle (controlTitle (parameterID));
    control.setDescription (controlDescription (parameterID));
}

std::unique_ptr<juce::AccessibilityHandler> createChoiceBoxAccessibility (juce::ComboBox& box)
{
    return std::make_unique<ChoiceBoxAccessibility> (box);
}

void makeSwitchButtonAccessible (juce::Button& button, const char* parameterID)
{
    static SpaceTogglesButton spaceToggles;

    describeControl (button, parameterID);
    button.setWantsKeyboardFocus (true);
    button.setMouseClickGrabsKeyboardFocus (false);   // a click toggles it; only Tab focuses it, and shows so
    button.addKeyListener (&spaceToggles);
}

} // namespace halcyne
