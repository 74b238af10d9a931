// Cocoa's standard character sets, as the platform's Unicode tables classify characters.
#pragma once

namespace platform
{

enum class CharacterSet
{
    // Space and line separators, tab, line feed to carriage return, next line.
    kWhitespaceAndNewline,
    // Code points without a character (unassigned ones and the non-characters).
    kIllegal,
    // Mathematical, currency, modifier and other symbols.
    kSymbol,
    // Every punctuation category.
    kPunctuation,
};

bool characterIsMember(CharacterSet set, char32_t character);

} // namespace platform
