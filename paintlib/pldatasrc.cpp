/*
 * Hands out pointers into memory that a derived class attaches and keeps alive; nothing is copied.
 */
#include "paintlib/pldatasrc.h"

#include "paintlib/plexcept.h"

PLDataSource::PLDataSource() = default;

PLDataSource::~PLDataSource() = default;

void PLDataSource::attach(const std::string& name, const PLBYTE* data, int size)
{
    m_Name = name;
    m_pData = data;
    m_Size = size;
    m_Pos = 0;
}

const PLBYTE* PLDataSource::GetBufferPtr(int minBytes) const
{
    if (!m_pData)
        throw PLTextException(PL_ERRINTERNAL, "Data source is not open.");
    // Comparing with the bytes left avoids the overflow that adding minBytes to the position could
    // cause.
    if (minBytes < 0 || minBytes > m_Size - m_Pos)
        throw PLTextException(PL_ERREND_OF_FILE, "End of file reached while decoding.");
    return m_pData + m_Pos;
}

const PLBYTE* PLDataSource::ReadNBytes(int count)
{
    const PLBYTE* p = GetBufferPtr(count);
    m_Pos += count;
    return p;
}

void PLDataSource::Seek(int pos)
{
    // The position just past the last byte is allowed; only reading there fails.
    if (pos < 0 || pos > m_Size)
        throw PLTextException(PL_ERREND_OF_FILE, "Seek beyond the end of the data.");
    m_Pos = pos;
}

void PLDataSource::Close()
{
    attach(std::string(), nullptr, 0);
}
