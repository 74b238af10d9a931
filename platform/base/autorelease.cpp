#include "platform/base/autorelease.h"

#include <vector>

namespace platform
{

namespace
{
std::vector<std::shared_ptr<void>>& pool()
{
    static std::vector<std::shared_ptr<void>> objects;
    return objects;
}
} // namespace

void autoreleaseObject(std::shared_ptr<void> object)
{
    pool().push_back(std::move(object));
}

void drainAutoreleasePool()
{
    // Objects released here may autorelease others: drain until the pool stays empty.
    while (!pool().empty())
    {
        std::vector<std::shared_ptr<void>> objects;
        objects.swap(pool());
    }
}

size_t autoreleasePoolSize()
{
    return pool().size();
}

} // namespace platform
