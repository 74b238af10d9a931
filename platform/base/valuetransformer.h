// Value transformers: named objects that turn a bound value into what a control shows (a state into
// an image), registered process-wide by name for the bindings that name them.
#pragma once

#include <any>
#include <memory>
#include <string>

namespace platform
{

class ValueTransformer
{
public:
    virtual ~ValueTransformer() = default;
    // An empty value stands for nil.
    virtual std::any transformedValue(const std::any& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }

    // Replaces any transformer of the name; a null transformer frees the name.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const std::string& name);
    // Null when none is registered under the name.
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const std::string& name);
};

// A value read as a BOOL: a bool, or a number other than zero; nil and anything else are NO.
bool boolValue(const std::any& value);

} // namespace platform
