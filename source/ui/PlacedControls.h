#pragma once

#include "params/ParameterDescriptions.h"
#include "ui/EditorLayout.h"

namespace halcyne::layout
{

/** The kind of control that shows a parameter on the panel. */
enum class ControlKind { knob, toggle, choice };

/** What a placed control is, as its parameter's description says: a panel's own switch is a
    toggle like any other, a division box a choice. */
inline ControlKind kindOf (const ControlPlace& place) noexcept
{
    const auto* description = findParameterDescription (place.parameterID);

    switch (description != nullptr ? description->control : EditorControl::knob)
    {
        case EditorControl::toggle:
        case EditorControl::sectionSwitch: return ControlKind::toggle;
        case EditorControl::divisionBox:   return ControlKind::choice;
        case EditorControl::knob:
        case EditorControl::bypassButton:
        default:                           return ControlKind::knob;
    }
}

/** A placed control's caption as its parameter's description gives it (shown in capitals;
    empty for none). */
inline const char* captionOf (const ControlPlace& place) noexcept
{
    const auto* description = findParameterDescription (place.parameterID);
    return description != nullptr ? description->caption : "";
}

} // namespace halcyne::layout
