// The autorelease pool: objects handed out "owned by the pool" live until the pool of the
// current event is drained.
#pragma once

#include <memory>

namespace platform
{

void autoreleaseObject(std::shared_ptr<void> object);
void drainAutoreleasePool();
size_t autoreleasePoolSize();

template <typename T> T* autorelease(std::unique_ptr<T> object)
{
    T* raw = object.get();
    autoreleaseObject(std::shared_ptr<T>(std::move(object)));
    return raw;
}

} // namespace platform
