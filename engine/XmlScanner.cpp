#include "engine/XmlScanner.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** The ASCII characters JUCE's parser takes into a tag or attribute name. Other characters end the name here,
    and the scanner then refuses what follows: a name of ours never has them. */
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

XmlScanner::XmlScanner (const char* text, size_t numBytes) noexcept : pos (text), end (text + numBytes) {}

bool XmlScanner::isParsable (const char* text, size_t numBytes) noexcept
{
    return XmlScanner (text, numBytes).document();
}

bool XmlScanner::document() noexcept
{
    skipSpace();

    // The declaration is the only processing instruction: one further on is where the parser loops.
    if (startsWith ("<?xml") && ! skipPast ("?>", 5))
        return false;

    if (! skipSpaceAndComments() || ! at ('<'))
        return false;

    return element (1);
}

bool XmlScanner::at (char c) const noexcept
{
    return pos < end && *pos == c;
}

bool XmlScanner::startsWith (const char* s) const noexcept
{
    const auto n = std::strlen (s);
    return (size_t) (end - pos) >= n && std::memcmp (pos, s, n) == 0;
}

bool XmlScanner::startsWithIgnoringCase (const char* s) const noexcept
{
    const auto n = std::strlen (s);
    if ((size_t) (end - pos) < n)
        return false;

    for (size_t i = 0; i < n; ++i)
    {
        const auto c = (juce::juce_wchar) (unsigned char) pos[i];
        if (juce::CharacterFunctions::toLowerCase (c) != (juce::juce_wchar) s[i])
            return false;
    }

    return true;
}

/** Moves past the first terminator at least offset bytes on; false when there is none. */
bool XmlScanner::skipPast (const char* terminator, size_t offset) noexcept
{
    const auto n = std::strlen (terminator);
    for (auto* p = pos + std::min (offset, (size_t) (end - pos)); (size_t) (end - p) >= n; ++p)
    {
        if (std::memcmp (p, terminator, n) == 0)
        {
            pos = p + n;
            return true;
        }
    }
    return false;
}

void XmlScanner::skipSpace() noexcept
{
    while (pos < end && isSpace (*pos))
        ++pos;
}

bool XmlScanner::skipSpaceAndComments() noexcept
{
    for (;;)
    {
        skipSpace();
        if (! startsWith ("<!--"))
            return true;
        if (! skipPast ("-->", 4))
            return false;
    }
}

bool XmlScanner::name() noexcept
{
    const auto* start = pos;
    while (pos < end && isNameChar (*pos))
        ++pos;
    return pos != start;
}

/** At an ampersand: one of the five predefined entities, or a character reference to a character. */
bool XmlScanner::reference() noexcept
{
    ++pos;

    for (auto* entity : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        if (startsWithIgnoringCase (entity))
        {
            pos += std::strlen (entity);
            return true;
        }
    }

    if (! at ('#'))
        return false;

    ++pos;
    const bool hex = at ('x') || at ('X');
    if (hex)
        ++pos;

    const int maximumDigits = hex ? 8 : 12; // what the parser reads before it gives up
    juce::int64 code = 0;
    int digits = 0;

    for (; pos < end && *pos != ';'; ++pos)
    {
        const auto digit = hex ? hexValue (*pos) : (*pos >= '0' && *pos <= '9' ? *pos - '0' : -1);
        if (digit < 0 || ++digits > maximumDigits)
            return false;
        code = code * (hex ? 16 : 10) + digit;
    }

    if (! at (';') || digits == 0)
        return false;

    ++pos;
    return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
}

/** At an opening quote: the value up to the same quote. */
bool XmlScanner::quoted() noexcept
{
    const auto quote = *pos++;

    while (pos < end)
    {
        if (*pos == quote)
        {
            ++pos;
            return true;
        }

        if (*pos == '<')
            return false;

        if (*pos == '&')
        {
            if (! reference())
                return false;
        }
        else
        {
            ++pos;
        }
    }

    return false;
}

/** At the "<" of a start tag. */
bool XmlScanner::element (int depth) noexcept
{
    if (depth > maximumDepth)
        return false;

    ++pos;
    if (! name())
        return false;

    for (int attributes = 0;; ++attributes)
    {
        skipSpace();

        if (startsWith ("/>"))
        {
            pos += 2;
            return true;
        }

        if (at ('>'))
        {
            ++pos;
            return content (depth);
        }

        if (attributes == maximumAttributes || ! name())
            return false;

        skipSpace();
        if (! at ('='))
            return false;

        ++pos;
        skipSpace();
        if (! (at ('"') || at ('\'')) || ! quoted())
            return false;
    }
}

/** After the ">" of a start tag: text, comments, character data and child elements up to an end tag. */
bool XmlScanner::content (int depth) noexcept
{
    for (;;)
    {
        if (pos == end)
            return false;

        if (*pos == '&')
        {
            if (! reference())
                return false;
            continue;
        }

        if (*pos != '<')
        {
            ++pos;
            continue;
        }

        if (startsWith ("<!--"))
        {
            if (! skipPast ("-->", 4))
                return false;
        }
        else if (startsWith ("<![CDATA["))
        {
            if (! skipPast ("]]>", 9))
                return false;
        }
        else if (startsWith ("</"))
        {
            // The parser does not compare the end tag's name; it goes on after its ">".
            return skipPast (">", 2);
        }
        else if (! element (depth + 1))
        {
            return false;
        }
    }
}
