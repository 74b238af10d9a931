/*
 * Checks characterIsMember against a table whose rows pair a character the set must hold with one
 * it must not, then against a value beyond Unicode.
 */
#include "platform/base/characterset.h"

#include <gtest/gtest.h>

namespace
{

TEST(CharacterSetTest, Membership)
{
    using platform::CharacterSet;
    // U'+' and U'-' swap roles between kSymbol and kPunctuation, so sets that mixed the two up
    // would fail here.
    const struct
    {
        CharacterSet set;
        char32_t member;
        char32_t other;
    } cases[] = {
        {CharacterSet::kWhitespaceAndNewline, U' ', U'a'},
        {CharacterSet::kWhitespaceAndNewline, U'\n', U'-'},
        {CharacterSet::kWhitespaceAndNewline, 0x2029, 0x200B},
        {CharacterSet::kWhitespaceAndNewline, 0x85, 0x1F},
        {CharacterSet::kIllegal, 0x0378, U'a'},
        {CharacterSet::kIllegal, 0xFFFF, 0xE000},
        {CharacterSet::kSymbol, U'+', U'-'},
        {CharacterSet::kSymbol, 0x00A9, U'.'},
        {CharacterSet::kPunctuation, U'.', U'+'},
        {CharacterSet::kPunctuation, U'-', U'$'},
        {CharacterSet::kPunctuation, 0x300C, 0x00E9},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(platform::characterIsMember(c.set, c.member))
            << std::hex << static_cast<unsigned>(c.member);
        EXPECT_FALSE(platform::characterIsMember(c.set, c.other))
            << std::hex << static_cast<unsigned>(c.other);
    }
    // One past 0x10FFFF, the last code point, so it can never be a character.
    EXPECT_TRUE(platform::characterIsMember(CharacterSet::kIllegal, 0x110000));
}

} // namespace
