// Where an encoder writes to.
#pragma once

#include "paintlib/plpixelformat.h"

#include <cstddef>
#include <string>

class PLDataSink
{
public:
    PLDataSink(const PLDataSink&) = delete;
    PLDataSink& operator=(const PLDataSink&) = delete;
    virtual ~PLDataSink();

    const std::string& GetName() const { return m_Name; }
    // Bytes written since the sink was opened.
    size_t GetDataSize() const { return m_Written; }
    bool IsOpen() const { return m_Open; }

    // Throws PL_ERRWRITE when the bytes cannot be written.
    void WriteNBytes(size_t count, const void* bytes);
    void WriteByte(PLBYTE byte) { WriteNBytes(1, &byte); }
    virtual void Close();

protected:
    PLDataSink();
    void open(const std::string& name);
    virtual void write(size_t count, const PLBYTE* bytes) = 0;

private:
    std::string m_Name;
    size_t m_Written = 0;
    bool m_Open = false;
};
