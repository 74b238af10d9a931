// Where a decoder reads from: a run of bytes in memory with a read position.
#pragma once

#include "paintlib/plpixelformat.h"

#include <string>

class PLDataSource
{
public:
    PLDataSource(const PLDataSource&) = delete;
    PLDataSource& operator=(const PLDataSource&) = delete;
    virtual ~PLDataSource();

    const std::string& GetName() const { return m_Name; }
    int GetFileSize() const { return m_Size; }
    int GetCurPos() const { return m_Pos; }
    int GetBytesLeft() const { return m_Size - m_Pos; }
    bool IsOpen() const { return m_pData != nullptr; }

    // The bytes at the read position, at least minBytes of them (throws PL_ERREND_OF_FILE otherwise);
    // the position does not move.
    const PLBYTE* GetBufferPtr(int minBytes) const;
    // The next count bytes; the position moves past them.
    const PLBYTE* ReadNBytes(int count);
    void Skip(int count) { ReadNBytes(count); }
    void Seek(int pos);
    virtual void Close();

protected:
    PLDataSource();
    void attach(const std::string& name, const PLBYTE* data, int size);

private:
    std::string m_Name;
    const PLBYTE* m_pData = nullptr;
    int m_Size = 0;
    int m_Pos = 0;
};
