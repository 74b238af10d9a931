// The image library's JPEG decoder with its decoding state open to reading, for the quality estimate.
#pragma once

#include "paintlib/pljpegdec.h"

namespace tavrel::imageutils
{

class ImageMemoryRepJpgDecoder : public PLJPEGDecoder
{
public:
    // Entry 6 in natural order (row 0, column 6) of quantisation table 0 of the opened file; throws the
    // library's exception when no file is open or the table is missing.
    unsigned short GetLuminanceQuantEntry6() const;
};

} // namespace tavrel::imageutils
