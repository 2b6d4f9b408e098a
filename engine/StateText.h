#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** The way in for a processor state or a preset file, which both come from outside (a host session, the
    settings file, a hand-edited or half-written preset). JUCE's XML parser trusts its text: it steps past the end
    of malformed UTF-8, loops for ever on a processing instruction inside an element and recurses once per level
    of nesting. So the text is checked first and the parser only ever sees text it can finish; the tree that
    comes out is then made unambiguous, so that what is heard is what is saved. */
class StateText
{
public:
    StateText() = delete;

    /** The tree in a block laid out by juce::AudioProcessor::copyXmlToBinary: the magic number, the length n of
        the text, the text. Invalid when the block is shorter than 9 bytes, has another magic number, a length of
        0 or with its top bit set, or text that fromText refuses. A length beyond the block reads the bytes
        present; the text ends at its first zero byte. */
    static juce::ValueTree fromBinary (const void* data, int sizeInBytes);

    /** The tree of an XML document, normalised; invalid when the text is not valid UTF-8, is one XmlScanner
        refuses (the parser could not finish it, or would have to guess) or is not well-formed. */
    static juce::ValueTree fromText (const juce::String& text);

    /** The number a stored "value" holds, or nothing when it is not a finite number within the range of float
        (such a value counts as missing). Text is read by readNumber; text that is not a number reads as 0. */
    static std::optional<double> storedNumber (const juce::var& value);

    /** Text read as JUCE's String::getDoubleValue reads it (leading blanks, a sign, "nan" or "inf", or digits with
        at most one point and an exponent, up to the first other character; no digits read as 0), to the same
        double, except that a huge exponent reads as infinite or zero where JUCE's reading overflows and wraps. */
    static double readNumber (const juce::String& text);

    /** The integer a stored property holds, read as JUCE reads one (leading blanks, a sign, the digits up to the
        first other character), but held within the range of int where JUCE's reading would overflow. */
    static int storedInteger (const juce::var& value);

private:
    static bool isValidUtf8 (const char* text, size_t numBytes) noexcept;

    /** A copy of the tree in which each node keeps only the first of any repeated property name, the root keeps
        only the first child with a given "id", and a child's "value" is replaced by the number storedNumber reads,
        or dropped when it reads none. */
    static juce::ValueTree normalised (const juce::ValueTree& tree, bool isRoot);
};
