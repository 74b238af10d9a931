// A data sink into a file. Closing reports a failed write; a sink destroyed while open, or whose
// writing failed, removes its half-written file.
#pragma once

#include "paintlib/pldatasink.h"

#include <cstdio>

class PLFileSink : public PLDataSink
{
public:
    PLFileSink();
    ~PLFileSink() override;

    // Creates or empties the file. maxSize bounds what may be written (0: no bound).
    void Open(const char* path, size_t maxSize);
    // Throws PL_ERRWRITE when the file could not be completed (and removes it).
    void Close() override;

protected:
    void write(size_t count, const PLBYTE* bytes) override;

private:
    void abandon();

    FILE* m_pFile = nullptr;
    size_t m_MaxSize = 0;
    bool m_Failed = false;
};
