/*
 * Writes to a file through stdio. The first failed write sets a flag that blocks further writing,
 * and Close or the destructor then deletes the file, so only a successful Close keeps it.
 */
#include "paintlib/plfilesink.h"

#include "paintlib/plexcept.h"

#include <string>

PLFileSink::PLFileSink() = default;

PLFileSink::~PLFileSink()
{
    if (m_pFile)
        abandon();
}

void PLFileSink::Open(const char* path, size_t maxSize)
{
    // Opening again without Close deletes the earlier file.
    if (m_pFile)
        abandon();
    if (!path || !*path)
        throw PLTextException(PL_ERRFILE_NOT_FOUND, "No file name.");
    m_pFile = std::fopen(path, "wb");
    if (!m_pFile)
        throw PLTextException(PL_ERRACCESS_DENIED, std::string("Cannot create file ") + path);
    m_MaxSize = maxSize;
    m_Failed = false;
    open(path);
}

void PLFileSink::write(size_t count, const PLBYTE* bytes)
{
    if (!m_pFile || m_Failed)
        throw PLTextException(PL_ERRWRITE, "File sink is not writable.");
    // With a limit of 100 and 90 written, 10 more bytes pass and 11 fail.
    if (m_MaxSize && GetDataSize() + count > m_MaxSize)
    {
        m_Failed = true;
        throw PLTextException(PL_ERRWRITE, "More bytes than the file sink was opened for.");
    }
    if (std::fwrite(bytes, 1, count, m_pFile) != count)
    {
        m_Failed = true;
        throw PLTextException(PL_ERRWRITE, "Cannot write file " + GetName());
    }
}

void PLFileSink::Close()
{
    if (!m_pFile)
    {
        PLDataSink::Close();
        return;
    }
    if (m_Failed)
    {
        abandon();
        throw PLTextException(PL_ERRWRITE, "Cannot write file " + GetName());
    }
    // Closing flushes buffered bytes, so a write error may first show here. The pointer is
    // unusable afterwards either way.
    const bool ok = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    PLDataSink::Close();
    if (!ok)
    {
        std::remove(GetName().c_str());
        throw PLTextException(PL_ERRWRITE, "Cannot write file " + GetName());
    }
}

void PLFileSink::abandon()
{
    std::fclose(m_pFile);
    m_pFile = nullptr;
    // The name outlives closing, so it can still be used here and in Close's error message.
    std::remove(GetName().c_str());
    PLDataSink::Close();
}
