// A data source over the caller's bytes, which must outlive it.
#pragma once

#include "paintlib/pldatasrc.h"

class PLMemSource : public PLDataSource
{
public:
    PLMemSource();
    ~PLMemSource() override;

    // Throws PL_ERRBAD_PARAMETER for no bytes.
    void Open(const PLBYTE* data, int size);
};
