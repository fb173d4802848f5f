#pragma once

#include "params/ParameterTable.h"

namespace halcyne
{

/** The kind of control the editor shows for a parameter. */
enum class EditorControl { knob, toggle, divisionBox, sectionSwitch, bypassButton };

/** What a parameter means to someone playing the plug-in: how the editor shows it and what it
    does to the sound. Kept beside the parameter table, keyed by the same id; the manual is
    written from the two together. */
struct ParameterDescription
{
    const char* id;
    EditorControl control;
    const char* caption;       // the control's caption as passed to the editor (shown in capitals); empty when it has none
    const char* effect;        // what it does to the sound, in one or two plain sentences
    const char* interaction;   // how it depends on or changes other parameters; empty when it stands alone
};

/** One description for every parameter, in the parameter table's order. */
const std::array<ParameterDescription, numParameters>& parameterDescriptions() noexcept;

/** The description of the parameter with this id, or nullptr. */
const ParameterDescription* findParameterDescription (const char* id) noexcept;

/** The editor panel that holds a section's controls, as its heading reads ("Rhythm Modulator"). */
const char* sectionTitle (ParameterSection section) noexcept;

} // namespace halcyne
