#include "engine/StateText.h"

#include "engine/XmlScanner.h"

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
