/*
 * Turns a key press into the value a control should move to. keyTarget tries the groups of keys in
 * turn, arrows, page keys, Home, End and the reset keys, and the first match decides. It changes
 * nothing itself: it works from the value passed in, and the caller has to apply the result. An
 * empty result means the key was not used.
 */
#include "ui/ControlKeys.h"

#include "params/KeyboardSteps.h"

namespace halcyne
{

namespace
{
    // Shift is let through on purpose: keyTarget reads it later to choose the fine step for an
    // arrow.
    bool isPlainOrShifted (const juce::KeyPress& key)
    {
        const auto modifiers = key.getModifiers();
        return ! (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown());
    }

    bool isKey (const juce::KeyPress& key, int keyCode)
    {
        return key.getKeyCode() == keyCode && isPlainOrShifted (key);
    }

    int arrowDirection (const juce::KeyPress& key, KeyOrientation orientation)
    {
        // Only the vertical keys depend on the orientation. In a list Up gives -1, the item
        // before; Right gives 1 in both.
        const auto up = orientation == KeyOrientation::knob ? 1 : -1;

        if (isKey (key, juce::KeyPress::rightKey))  return 1;
        if (isKey (key, juce::KeyPress::leftKey))   return -1;
        if (isKey (key, juce::KeyPress::upKey))     return up;
        if (isKey (key, juce::KeyPress::downKey))   return -up;

        return 0;
    }

    int pageDirection (const juce::KeyPress& key, KeyOrientation orientation)
    {
        const auto up = orientation == KeyOrientation::knob ? 1 : -1;

        // Unlike the arrows, these keys must come without Shift too: Shift + Page Up gives 0 here
        // and ends as an empty result.
        if (isUnmodifiedKey (key, juce::KeyPress::pageUpKey))    return up;
        if (isUnmodifiedKey (key, juce::KeyPress::pageDownKey))  return -up;

        return 0;
    }

    bool isResetKey (const juce::KeyPress& key)
    {
        return isUnmodifiedKey (key, juce::KeyPress::deleteKey) || isUnmodifiedKey (key, juce::KeyPress::backspaceKey);
    }
}

bool isUnmodifiedKey (const juce::KeyPress& key, int keyCode)
{
    return key.getKeyCode() == keyCode && ! key.getModifiers().isAnyModifierKeyDown();
}

std::optional<double> keyTarget (const ParameterRow& row, const juce::KeyPress& key, double value,
                                 KeyOrientation orientation)
{
    if (const auto direction = arrowDirection (key, orientation); direction != 0)
        return steppedValue (row, value, key.getModifiers().isShiftDown() ? KeyStep::fine : KeyStep::normal, direction);

    if (const auto direction = pageDirection (key, orientation); direction != 0)
        return steppedValue (row, value, KeyStep::coarse, direction);

    if (isUnmodifiedKey (key, juce::KeyPress::homeKey))
        return (double) row.minimum;

    if (isUnmodifiedKey (key, juce::KeyPress::endKey))
        return (double) row.maximum;

    if (isResetKey (key))
        return (double) row.defaultValue;

    return std::nullopt;
}

} // namespace halcyne
