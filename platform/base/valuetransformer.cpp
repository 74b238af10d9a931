/*
 * Keeps one process-wide map from names to transformers, shared by setting and lookup, and reads a
 * loosely typed value as true or false by trying the stored types in turn.
 */
#include "platform/base/valuetransformer.h"

#include <map>

namespace platform
{

namespace
{

std::map<std::string, std::shared_ptr<ValueTransformer>>& Registry()
{
    static std::map<std::string, std::shared_ptr<ValueTransformer>> s_registry;
    return s_registry;
}

} // namespace

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                           const std::string& name)
{
    if (transformer)
        Registry()[name] = std::move(transformer);
    else
        Registry().erase(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const std::string& name)
{
    const auto found = Registry().find(name);
    return found != Registry().end() ? found->second : nullptr;
}

bool boolValue(const std::any& value)
{
    // any_cast needs the exact stored type and converts nothing, so each number type has its own
    // test; an int 2 skips the bool test and is true by the next one.
    if (const bool* b = std::any_cast<bool>(&value))
        return *b;
    if (const int* i = std::any_cast<int>(&value))
        return *i != 0;
    if (const long* l = std::any_cast<long>(&value))
        return *l != 0;
    if (const double* d = std::any_cast<double>(&value))
        return *d != 0.0;
    if (const signed char* c = std::any_cast<signed char>(&value))
        return *c != 0;
    return false;
}

} // namespace platform
