#pragma once

#include <cstddef>

/** Walks an XML document in the steps JUCE's XmlDocument takes and says whether that parser can finish it without
    guessing. Every construct it accepts is one the parser reads the same way, so the nesting it counts is the
    parser's recursion depth. Refused: a processing instruction (<?) other than the leading XML declaration, a
    document type, a character reference to no character, an entity other than the five predefined ones, an
    unescaped "<" in an attribute value, a name with characters beyond ASCII, nesting deeper than maximumDepth, more
    than maximumAttributes on an element, and anything unterminated. Text after the root element is not looked at,
    as the parser does not read it. Markup is ASCII, so the text is walked byte by byte; it must be valid UTF-8. */
class XmlScanner
{
public:
    /** Deeper nesting is refused: the parser recurses once per level. Ours nests two deep. */
    static constexpr int maximumDepth = 32;

    /** More attributes on one element are refused: JUCE's XML writer looks each one up among those already
        written, so a state holding very many would take for ever to save. Ours have at most seven. */
    static constexpr int maximumAttributes = 64;

    static bool isParsable (const char* text, size_t numBytes) noexcept;

private:
    XmlScanner (const char* text, size_t numBytes) noexcept;

    bool document() noexcept;
    bool element (int depth) noexcept;
    bool content (int depth) noexcept;
    bool quoted() noexcept;
    bool reference() noexcept;
    bool name() noexcept;

    bool at (char c) const noexcept;
    bool startsWith (const char* s) const noexcept;
    bool startsWithIgnoringCase (const char* s) const noexcept;
    bool skipPast (const char* terminator, size_t offset) noexcept;
    void skipSpace() noexcept;
    bool skipSpaceAndComments() noexcept;

    const char* pos;
    const char* end;
};
