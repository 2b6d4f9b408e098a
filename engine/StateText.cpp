#include "engine/StateText.h"

#include "engine/XmlScanner.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{
// juce::AudioProcessor::copyXmlToBinary's magic number: the bytes "VC2!".
constexpr juce::uint32 binaryMagic = 0x21324356;

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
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

    if (! isValidUtf8 (bytes, numBytes) || ! XmlScanner::isParsable (bytes, numBytes))
        return {};

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};

    return normalised (juce::ValueTree::fromXml (*xml), true);
}

std::optional<double> StateText::storedNumber (const juce::var& value)
{
    const auto number = value.isString() ? readNumber (value.toString()) : (double) value;
    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
        return {};
    return number;
}

double StateText::readNumber (const juce::String& text)
{
    constexpr int maximumSignificantDigits = 18;
    constexpr juce::int64 exponentLimit = 1000000; // far beyond any double, far below overflow
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    // An ASCII letter in either case, as JUCE compares them.
    const auto is = [&p] (int i, char lower) {
        return p[i] == (juce::juce_wchar) lower || p[i] == (juce::juce_wchar) (lower - 32);
    };
    if (is (0, 'n'))
        return is (1, 'a') && is (2, 'n') ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    if (is (0, 'i'))
        return is (1, 'n') && is (2, 'f') ? (negative ? -infinity : infinity) : 0.0;

    // The digits JUCE keeps: leading zeros of the integer part are skipped, further integer digits beyond the
    // significant ones only scale the number, further fractional digits are dropped.
    std::string digits (negative ? "-" : "");
    int significant = 0;
    juce::int64 exponent = 0;
    bool point = false, zeros = false;

    for (;; ++p)
    {
        const auto c = *p;
        if (c == '.' && ! point)
        {
            point = true;
            digits += '.';
        }
        else if (c < '0' || c > '9')
        {
            break;
        }
        else if (significant >= maximumSignificantDigits)
        {
            exponent += point ? 0 : 1;
        }
        else if (! point && significant == 0 && c == '0')
        {
            zeros = true;
        }
        else
        {
            digits += (char) c;
            ++significant;
        }
    }

    if (significant == 0 && ! zeros)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        const bool negativeExponent = *p == '-';
        if (negativeExponent || *p == '+')
            ++p;

        juce::int64 stated = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            stated = std::min (stated * 10 + (*p - '0'), exponentLimit);

        exponent += negativeExponent ? -stated : stated;
    }

    if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
        return negative ? -0.0 : 0.0;
    if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? -infinity : infinity;

    // Converted in the C locale, whatever locale the program runs in.
    static const auto cLocale = ::newlocale (LC_ALL_MASK, "C", nullptr);
    digits += "e" + std::to_string (exponent);
    return ::strtod_l (digits.c_str(), nullptr, cLocale);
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

            // The number goes on as a number: JUCE's own reading of the text would be taken otherwise.
            if (copy.hasProperty (valueProperty))
            {
                if (const auto number = storedNumber (copy[valueProperty]))
                    copy.setProperty (valueProperty, *number, nullptr);
                else
                    copy.removeProperty (valueProperty, nullptr);
            }
        }

        result.appendChild (copy, nullptr);
    }

    return result;
}
