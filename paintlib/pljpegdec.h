// JPEG decoder over libjpeg. Greyscale files decode to I8, colour and CMYK files to R8G8B8.
// A file that ends before its last scan is refused.
#pragma once

#include "paintlib/plpicdec.h"

struct jpeg_decompress_struct;

class PLJPEGDecoder : public PLPicDecoder
{
public:
    PLJPEGDecoder();
    ~PLJPEGDecoder() override;

    void Open(PLDataSource* source) override;
    void Close() override;

protected:
    void decode(PLBmp& bmp) override;
    // libjpeg's state after Open: the header and its tables (quantisation tables in natural order).
    // NULL while no file is open.
    const jpeg_decompress_struct* GetDecompressInfo() const;

private:
    struct State;
    void release();

    std::unique_ptr<State> m_pState;
};
