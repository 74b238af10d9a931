/*
 * Keeps a sink's name, open flag and byte count, while derived classes do the writing.
 */
#include "paintlib/pldatasink.h"

#include "paintlib/plexcept.h"

PLDataSink::PLDataSink() = default;

PLDataSink::~PLDataSink() = default;

void PLDataSink::open(const std::string& name)
{
    m_Name = name;
    m_Written = 0;
    m_Open = true;
}

void PLDataSink::WriteNBytes(size_t count, const void* bytes)
{
    if (!m_Open)
        throw PLTextException(PL_ERRWRITE, "Data sink is not open.");
    if (count == 0)
        return;
    write(count, static_cast<const PLBYTE*>(bytes));
    // Counted after write returns, so write still sees the total before this block.
    m_Written += count;
}

void PLDataSink::Close()
{
    m_Open = false;
}
