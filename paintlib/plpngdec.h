// PNG decoder over libpng. Grey and palette files without transparency decode to I8 (with their
// palette), colour files to R8G8B8, and anything with alpha or a transparent colour to A8R8G8B8.
// 16-bit samples are reduced to 8 bits.
#pragma once

#include "paintlib/plpicdec.h"

class PLPNGDecoder : public PLPicDecoder
{
public:
    PLPNGDecoder();
    ~PLPNGDecoder() override;

    void Open(PLDataSource* source) override;
    void Close() override;

protected:
    void decode(PLBmp& bmp) override;

private:
    struct State;
    void release();

    std::unique_ptr<State> m_pState;
};
