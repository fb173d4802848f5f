#pragma once

// The first look at a state or preset text that came from outside: a host's session, a file
// from anywhere. It decides whether JUCE's XML parser may see the text at all.

namespace halcyne
{

/** How deep the elements of a state or preset may nest. Ours are two levels deep; the XML
    parser calls itself once per level, so this also bounds its use of the stack. */
constexpr int maxStateNestingLevels = 16;

/** True when the NUL-terminated UTF-8 text is one well-formed element, nested at most
    maxStateNestingLevels deep, with matching end tags, and holds nothing the walk cannot
    classify by XML's lexical rules (see parseStateText). */
bool isSafeStateText (const char* utf8Text);

} // namespace halcyne
