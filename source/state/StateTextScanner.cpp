#include "state/StateTextScanner.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace halcyne
{

namespace
{
    /** Walks a state or preset text by XML's lexical rules before JUCE's parser sees it, and
        says whether it is safe to hand over: one element with matching end tags, nested at most
        maxStateNestingLevels deep, and nothing the walk cannot classify.

        It is deliberately stricter than XML where the parser is looser, so that the two always
        agree on where markup starts and ends: the parser recurses once per element level, and
        an element it sees but this walk took for text, an attribute value or a comment would
        escape the depth limit. In particular:
          - a reference must be a name or a character number closed by ';' (the parser takes
            everything up to the next ';' as an entity name, across quotes, comments and tags,
            and parses an unknown "entity" that starts with '<' as elements);
          - no DOCTYPE (the parser expands its entities into elements) and no processing
            instruction after the leading XML declaration (the parser loops for ever on one
            followed by text);
          - only ' ', tab, CR and LF count as white space, names are ASCII, attributes are
            quoted and separated by white space, and nothing but white space and comments stands
            outside the element.
        Works on the UTF-8 bytes: every byte of a multi-byte character is 0x80 or above, so it
        can never be taken for markup. */
    class StateTextScanner
    {
    public:
        explicit StateTextScanner (const char* utf8Text) : p (utf8Text) {}

        bool isSafe()
        {
            if (startsWith ("<?xml") && (isSpace (p[5]) || p[5] == '?') && ! skipPast ("?>", 5))
                return false;

            return skipSpacesAndComments() && readElement() && skipSpacesAndComments() && *p == 0;
        }

    private:
        struct Name
        {
            const char* start = nullptr;
            size_t length = 0;
        };

        static bool isSpace (char c)        { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
        static bool isAsciiLetter (char c)  { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
        static bool isDigit (char c)        { return c >= '0' && c <= '9'; }
        static bool isNameStart (char c)    { return isAsciiLetter (c) || c == '_' || c == ':'; }
        static bool isNameChar (char c)     { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

        bool startsWith (const char* prefix) const
        {
            return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
        }

        /** Moves past the first `terminator` found `offset` bytes or more ahead. */
        bool skipPast (const char* terminator, size_t offset)
        {
            const auto* found = std::strstr (p + offset, terminator);

            if (found == nullptr)
                return false;

            p = found + std::strlen (terminator);
            return true;
        }

        /** Returns whether there was any white space. */
        bool skipSpaces()
        {
            const auto* start = p;
            while (isSpace (*p))
                ++p;
            return p != start;
        }

        bool skipSpacesAndComments()
        {
            for (;;)
            {
                skipSpaces();

                if (! startsWith ("<!--"))
                    return true;

                if (! skipPast ("-->", 4))
                    return false;
            }
        }

        bool readName (Name& name)
        {
            if (! isNameStart (*p))
                return false;

            name.start = p;
            while (isNameChar (*p))
                ++p;
            name.length = (size_t) (p - name.start);
            return true;
        }

        /** &name; or &#digits; or &#xhex; with a Unicode character's number. */
        bool readReference()
        {
            ++p;   // '&'

            if (*p != '#')
            {
                Name ignored;
                return readName (ignored) && *p++ == ';';
            }

            ++p;
            const bool hex = *p == 'x';
            if (hex)
                ++p;

            const int base = hex ? 16 : 10;
            const int maxDigits = hex ? 6 : 7;   // enough for 0x10ffff either way
            long value = 0;
            int digits = 0;

            for (; digits <= maxDigits; ++p, ++digits)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);

                if (digit < 0 || digit >= base)
                    break;

                value = value * base + digit;
            }

            if (digits == 0 || digits > maxDigits || *p++ != ';')
                return false;

            // Any character a string can hold (the writer escapes control characters this way).
            return value >= 1 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
        }

        bool readAttribute()
        {
            Name ignored;
            if (! readName (ignored))
                return false;

            skipSpaces();
            if (*p++ != '=')
                return false;

            skipSpaces();
            const auto quote = *p++;
            if (quote != '"' && quote != '\'')
                return false;

            for (;;)
            {
                const auto c = *p;

                if (c == 0)
                    return false;

                if (c == quote)
                {
                    ++p;
                    return true;
                }

                if (c == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                {
                    ++p;   // '<', '>' and "/>" are plain characters here
                }
            }
        }

        /** A start tag or an empty-element tag; a start tag opens a level. */
        bool readStartTag()
        {
            ++p;   // '<'

            Name name;
            if (! readName (name))
                return false;   // also "<!DOCTYPE", "<?pi?>", "< a>", stray '<'

            for (;;)
            {
                const bool spaced = skipSpaces();

                if (*p == '/')
                {
                    p += 1;
                    return *p++ == '>';
                }

                if (*p == '>')
                {
                    ++p;

                    if (depth == maxStateNestingLevels)
                        return false;

                    openNames[depth++] = name;
                    return true;
                }

                if (! spaced || ! readAttribute())
                    return false;
            }
        }

        /** An end tag, which must close the innermost open element. */
        bool readEndTag()
        {
            p += 2;   // "</"

            Name name;
            if (depth == 0 || ! readName (name))
                return false;

            skipSpaces();
            if (*p++ != '>')
                return false;

            const auto& open = openNames[--depth];
            return name.length == open.length && std::memcmp (name.start, open.start, name.length) == 0;
        }

        /** The whole element from its start tag to its end tag, without recursion. */
        bool readElement()
        {
            if (*p != '<' || ! readStartTag())
                return false;

            while (depth > 0)
            {
                const auto c = *p;
                bool ok = true;

                if (c == 0)
                    return false;

                if (c == '&')
                    ok = readReference();
                else if (c != '<')
                    ++p;   // text: '>' and "/>" are plain characters here
                else if (p[1] == '/')
                    ok = readEndTag();
                else if (startsWith ("<!--"))
                    ok = skipPast ("-->", 4);
                else if (startsWith ("<![CDATA["))
                    ok = skipPast ("]]>", 9);
                else
                    ok = readStartTag();

                if (! ok)
                    return false;
            }

            return true;
        }

        const char* p;
        int depth = 0;
        Name openNames[maxStateNestingLevels];
    };
}

bool isSafeStateText (const char* utf8Text)
{
    return StateTextScanner (utf8Text).isSafe();
}

} // namespace halcyne
