// A data source holding the whole of a file, read when it is opened.
#pragma once

#include "paintlib/pldatasrc.h"

#include <vector>

class PLFileSource : public PLDataSource
{
public:
    // Larger files are refused rather than read into memory.
    static constexpr long long MaxFileSize = 1LL << 30;

    PLFileSource();
    ~PLFileSource() override;

    // Throws PL_ERRFILE_NOT_FOUND, PL_ERRACCESS_DENIED or PL_ERRDIB_TOO_LARGE; an empty file is
    // PL_ERREND_OF_FILE.
    void Open(const char* path);
    void Close() override;

private:
    std::vector<PLBYTE> m_Bytes;
};
