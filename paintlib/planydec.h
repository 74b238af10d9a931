// Recognises a picture's format by its first bytes and decodes it with the matching decoder.
// Macintosh PICT and Photoshop files are recognised (GetFileFormat tells them) but refused.
#pragma once

#include "paintlib/plpicdec.h"

enum PLFileFormat
{
    PL_FT_UNKNOWN = 0,
    PL_FT_WINBMP = 1,
    PL_FT_MACPICT = 2,
    PL_FT_TARGA = 3,
    PL_FT_TIFF = 4,
    PL_FT_JPEG = 5,
    PL_FT_PNG = 6,
    PL_FT_GIF = 12,
    PL_FT_PSD = 14
};

class PLAnyPicDecoder : public PLPicDecoder
{
public:
    PLAnyPicDecoder();
    ~PLAnyPicDecoder() override;

    // Throws PL_ERRFORMAT_UNKNOWN for data of no known format and PL_ERRFORMAT_NOT_SUPPORTED for a
    // recognised one that is not read; GetFileFormat answers the recognised format in both cases.
    void Open(PLDataSource* source) override;
    void Close() override;
    // The format found by the last Open (PLFileFormat), kept after Close.
    int GetFileFormat() const { return m_FileFormat; }

    // The format of the bytes by their signature alone.
    static int DetermineFormat(const PLBYTE* data, int size);

protected:
    void decode(PLBmp& bmp) override;

private:
    std::unique_ptr<PLPicDecoder> m_pDecoder;
    int m_FileFormat = PL_FT_UNKNOWN;
};
