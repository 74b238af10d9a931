// A data sink into memory. The capacity given at opening is reserved; the sink grows beyond it.
#pragma once

#include "paintlib/pldatasink.h"

#include <vector>

class PLMemSink : public PLDataSink
{
public:
    PLMemSink();
    ~PLMemSink() override;

    void Open(const char* name, size_t capacity);
    // The bytes written; valid until the sink is opened again or destroyed.
    const PLBYTE* GetBytes() const { return m_Bytes.data(); }
    size_t GetCapacity() const { return m_Bytes.capacity(); }

protected:
    void write(size_t count, const PLBYTE* bytes) override;

private:
    std::vector<PLBYTE> m_Bytes;
};
