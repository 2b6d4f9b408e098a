#include "engine/StateText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace
{
// juce::AudioProcessor::copyXmlToBinary's magic number: the bytes "VC2!".
constexpr juce::uint32 binaryMagic = 0x21324356;

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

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

/** Walks a document in the steps JUCE's XmlDocument takes and says whether the parser can finish it without
    guessing. Every construct it accepts is one the parser reads the same way, so the nesting the scanner counts
    is the parser's recursion depth. It never reads past the end and recurses at most maximumDepth deep. */
class Scanner
{
public:
    Scanner (const char* text, size_t numBytes) noexcept : pos (text), end (text + numBytes) {}

    bool document() noexcept
    {
        skipSpace();

        // The declaration is the only processing instruction: one further on is where the parser loops.
        if (startsWith ("<?xml") && ! skipPast ("?>", 5))
            return false;

        if (! skipSpaceAndComments() || ! at ('<'))
            return false;

        return element (1);
    }

private:
    bool at (char c) const noexcept { return pos < end && *pos == c; }

    bool startsWith (const char* s) const noexcept
    {
        const auto n = std::strlen (s);
        return (size_t) (end - pos) >= n && std::memcmp (pos, s, n) == 0;
    }

    bool startsWithIgnoringCase (const char* s) const noexcept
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
    bool skipPast (const char* terminator, size_t offset) noexcept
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

    void skipSpace() noexcept
    {
        while (pos < end && isSpace (*pos))
            ++pos;
    }

    bool skipSpaceAndComments() noexcept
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

    bool name() noexcept
    {
        const auto* start = pos;
        while (pos < end && isNameChar (*pos))
            ++pos;
        return pos != start;
    }

    /** At an ampersand: one of the five predefined entities, or a character reference to a character. */
    bool reference() noexcept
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
    bool quoted() noexcept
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
    bool element (int depth) noexcept
    {
        if (depth > StateText::maximumDepth)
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

            if (attributes == StateText::maximumAttributes || ! name())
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
    bool content (int depth) noexcept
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

    const char* pos;
    const char* end;
};
} // namespace

juce::ValueTree StateText::fromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryMagic)
        return {};

    const auto stated = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stated == 0 || (stated & 0x80000000u) != 0)
        return {};

    const auto* text = bytes + 8;
    auto numBytes = std::min ((size_t) stated, (size_t) sizeInBytes - 8);
    if (const auto* zero = std::memchr (text, 0, numBytes))
        numBytes = (size_t) (static_cast<const char*> (zero) - text);

    // Checked before a String is made of it: JUCE copies UTF-8 unchecked and its parser then runs past the end.
    if (numBytes == 0 || ! isValidUtf8 (text, numBytes))
        return {};

    return fromText (juce::String::fromUTF8 (text, (int) numBytes));
}

juce::ValueTree StateText::fromText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);

    if (! isValidUtf8 (bytes, numBytes) || ! isParsable (bytes, numBytes))
        return {};

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};

    return normalised (juce::ValueTree::fromXml (*xml), true);
}

std::optional<double> StateText::storedNumber (const juce::var& value)
{
    const auto number = (double) value;
    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
        return {};
    return number;
}

int StateText::storedInteger (const juce::var& value)
{
    constexpr juce::int64 largest = (juce::int64) std::numeric_limits<int>::max() + 1;

    const auto text = value.toString();
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::int64 magnitude = 0;
    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        magnitude = std::min (magnitude * 10 + (c - '0'), largest);

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               negative ? -magnitude : magnitude);
}

bool StateText::isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The number of continuation bytes, from the lead byte's high bits; 0 for a byte that cannot lead.
        const size_t extra = (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : 0;
        constexpr juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (extra == 0 || numBytes - i <= extra)
            return false;

        auto code = (juce::uint32) (lead & (0x3f >> extra));
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }

        // Over-long forms, surrogates and code points beyond Unicode are not UTF-8.
        if (code < smallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

bool StateText::isParsable (const char* text, size_t numBytes) noexcept
{
    return Scanner (text, numBytes).document();
}

juce::ValueTree StateText::normalised (const juce::ValueTree& tree, bool isRoot)
{
    juce::ValueTree result (tree.getType());

    // JUCE keeps a repeated attribute twice: readers see the first, the XML writer writes the last.
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! result.hasProperty (name))
            result.setProperty (name, tree.getProperty (name), nullptr);
    }

    // The parameter state connects each parameter to the last child with its "id", the readers of a preset use
    // the first: only the first stays.
    std::set<juce::String> ids;

    for (const auto& child : tree)
    {
        auto copy = normalised (child, false);

        if (isRoot)
        {
            if (copy.hasProperty (idProperty) && ! ids.insert (copy[idProperty].toString()).second)
                continue;

            if (copy.hasProperty (valueProperty) && ! storedNumber (copy[valueProperty]).has_value())
                copy.removeProperty (valueProperty, nullptr);
        }

        result.appendChild (copy, nullptr);
    }

    return result;
}
