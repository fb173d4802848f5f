#pragma once

#include "params/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace halcyne
{

/** The key, pressed without Shift, Ctrl, Alt or Cmd. */
bool isUnmodifiedKey (const juce::KeyPress& key, int keyCode);

/** Which way keys move a value: on a knob up and right raise it; in a list down and right go
    to the next item, as in any list. */
enum class KeyOrientation { knob, list };

/** Where a key takes a parameter's value: an arrow one step (with Shift a fine one), Page Up or
    Page Down a coarse one, Home and End the ends of the range, Delete and Backspace the default.
    Nothing for any other key, nor for keys with Ctrl, Alt or Cmd: those are the host's and the
    editor's shortcuts. */
std::optional<double> keyTarget (const ParameterRow& row, const juce::KeyPress& key, double value,
                                 KeyOrientation orientation);

} // namespace halcyne
