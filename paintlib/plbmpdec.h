// Windows BMP decoder. Reads uncompressed files of 1, 4, 8, 16, 24 and 32 bits (with or without bit
// fields) and every header version; run-length compressed files are refused. 1 to 8 bits decode to I8
// with the file's palette, 16 and 24 bits to R8G8B8, 32 bits to A8R8G8B8 (the fourth byte as alpha).
#pragma once

#include "paintlib/plpicdec.h"

class PLBmpDecoder : public PLPicDecoder
{
public:
    PLBmpDecoder();
    ~PLBmpDecoder() override;

    void Open(PLDataSource* source) override;
    void Close() override;

protected:
    void decode(PLBmp& bmp) override;

private:
    struct Mask
    {
        uint32_t mask = 0;
        int shift = 0;
        int bits = 0;
        PLBYTE Extract(uint32_t value) const;
    };
    static Mask makeMask(uint32_t mask);

    const PLBYTE* m_pData = nullptr; // the file, from its first byte
    int m_Size = 0;
    int m_BitsOffset = 0;
    int m_Bits = 0;
    bool m_TopDown = false;
    bool m_BitFields = false;
    Mask m_Masks[4];
    PLPixel32 m_Palette[256];
    int m_PaletteSize = 0;
};
