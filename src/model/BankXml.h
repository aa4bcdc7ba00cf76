#pragma once

// The saved form of a bank: one element "BANK" that holds only what differs from the default bank.
// The writer and reader are PatternStore::toXml and PatternStore::fromXml; this header adds the
// lookup that the state and preset readers share, and the text forms of the attributes.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>

namespace nib
{

// The first child of `parent` named "BANK" in any letter case, or nullptr. Matched without the
// framework's tag-name comparison, which asserts on a case difference.
const juce::XmlElement* findBankElement (const juce::XmlElement& parent) noexcept;

namespace bankxml
{
    // Text forms of the attributes. Writing is locale independent ("." always); reading never
    // fails: text that does not start with a number reads as 0.

    // "%.9g" of the float widened to double: exact for every float (0.5 gives "0.5", 1 gives "1").
    juce::String realText (float x);

    // Lower-case hexadecimal, no prefix, no leading zeros ("0" for zero).
    juce::String hexText (uint32_t x);

    // The decimal integer at the start, after optional white space and an optional "+" or "-";
    // the rest is ignored. Numbers beyond 32 bits saturate at the int range.
    int readInt (std::string_view text) noexcept;

    // The framework's number reading (white space, sign, digits, point, exponent, "nan", "inf"),
    // narrowed to float; beyond the float range gives an infinity.
    float readReal (std::string_view text) noexcept;

    // Every hexadecimal digit in order, any other character skipped; the last eight digits count.
    uint32_t readHex (std::string_view text) noexcept;

    // Splits at every space: two spaces give an empty token between them, an empty text no token.
    // Calls fn (token, tokenIndex) until it returns false or the tokens run out.
    template <typename Fn>
    void forEachToken (std::string_view text, Fn&& fn)
    {
        if (text.empty())
            return;

        for (int index = 0;; ++index)
        {
            const auto space = text.find (' ');
            if (! fn (text.substr (0, space), index) || space == std::string_view::npos)
                return;
            text.remove_prefix (space + 1);
        }
    }

    // Number of tokens forEachToken would give.
    int countTokens (std::string_view text) noexcept;
} // namespace bankxml

} // namespace nib
