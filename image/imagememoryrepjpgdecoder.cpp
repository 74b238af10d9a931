/*
 * Reads one entry of the opened JPEG's first quantisation table out of the decoder's own state,
 * throwing when that state or the table is absent.
 */
#include "image/imagememoryrepjpgdecoder.h"

#include "paintlib/plexcept.h"

#include <cstdio>
#include <jpeglib.h>

namespace tavrel::imageutils
{

unsigned short ImageMemoryRepJpgDecoder::GetLuminanceQuantEntry6() const
{
    const jpeg_decompress_struct* info = GetDecompressInfo();
    if (!info || !info->quant_tbl_ptrs[0])
        throw PLTextException(PL_ERRBAD_DATA, "JPEG file has no quantisation table 0.");
    return info->quant_tbl_ptrs[0]->quantval[6];
}

} // namespace tavrel::imageutils
