/*
 * Collects written bytes in one growing vector. Open empties it and reserves the capacity before
 * opening the base.
 */
#include "paintlib/plmemsink.h"

#include "paintlib/plexcept.h"

#include <new>

PLMemSink::PLMemSink() = default;

PLMemSink::~PLMemSink() = default;

void PLMemSink::Open(const char* name, size_t capacity)
{
    m_Bytes.clear();
    try
    {
        // Besides bad_alloc this can throw length_error for an impossible capacity; the handler
        // below covers both.
        m_Bytes.reserve(capacity);
    }
    catch (const std::exception&)
    {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the memory sink.");
    }
    open(name ? name : "");
}

void PLMemSink::write(size_t count, const PLBYTE* bytes)
{
    try
    {
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
    }
    catch (const std::exception&)
    {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the memory sink.");
    }
}
