/*
 * Checks the registry that maps names to value transformers, and the rule by which boolValue turns
 * a std::any into true or false. Negate is a minimal transformer built on that rule.
 */
#include "platform/base/valuetransformer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class Negate : public platform::ValueTransformer
{
public:
    std::any transformedValue(const std::any& value) const override { return !platform::boolValue(value); }
};

TEST(ValueTransformerTest, RegisteredByNameAndFreedByNull)
{
    EXPECT_EQ(platform::ValueTransformer::valueTransformerForName("Negate"), nullptr);
    auto negate = std::make_shared<Negate>();
    platform::ValueTransformer::setValueTransformer(negate, "Negate");
    EXPECT_EQ(platform::ValueTransformer::valueTransformerForName("Negate"), negate);
    EXPECT_FALSE(negate->allowsReverseTransformation());
    // An empty value counts as false, so its negation is true. The any_cast would throw if the
    // result held anything but a bool.
    EXPECT_TRUE(std::any_cast<bool>(negate->transformedValue(std::any())));
    // Registering null removes the name, which also keeps this entry from outliving the test.
    platform::ValueTransformer::setValueTransformer(nullptr, "Negate");
    EXPECT_EQ(platform::ValueTransformer::valueTransformerForName("Negate"), nullptr);
}

TEST(ValueTransformerTest, BoolValueOfNilNumbersAndOthers)
{
    struct Row
    {
        std::any value;
        bool expected;
    };
    // Numbers are true unless zero, whatever their type; text is false, even "YES".
    const Row rows[] = {
        {std::any(), false},      {std::any(true), true},
        {std::any(false), false}, {std::any(0), false},
        {std::any(2), true},      {std::any(0.5), true},
        {std::any(0L), false},    {std::any(std::string("YES")), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(platform::boolValue(row.value), row.expected);
}

} // namespace
