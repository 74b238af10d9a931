// TIFF decoder over libtiff; reads the first image of the file. Grey and one-bit pictures decode to I8
// (grey values), colour to
// R8G8B8, and images with an alpha sample to A8R8G8B8 (straight alpha).
#pragma once

#include "paintlib/plpicdec.h"

class PLTIFFDecoder : public PLPicDecoder
{
public:
    PLTIFFDecoder();
    ~PLTIFFDecoder() override;

    void Open(PLDataSource* source) override;
    void Close() override;

protected:
    void decode(PLBmp& bmp) override;

private:
    struct State;
    void release();
    void fail(const char* what);

    std::unique_ptr<State> m_pState;
};
