/*
 * Checks the arguments of a save and hands them to the subclass's encode; the file variant sends
 * the same call into a memory sink, then copies the bytes to disk.
 */
#include "paintlib/plpicenc.h"

#include "paintlib/plbmpbase.h"
#include "paintlib/plexcept.h"
#include "paintlib/plfilesink.h"
#include "paintlib/plmemsink.h"

PLPicEncoder::PLPicEncoder() = default;

PLPicEncoder::~PLPicEncoder() = default;

void PLPicEncoder::SaveBmp(PLBmpBase* bmp, PLDataSink* sink)
{
    if (!bmp || bmp->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "No bitmap to encode.");
    if (!sink || !sink->IsOpen())
        throw PLTextException(PL_ERRBAD_PARAMETER, "No open data sink.");
    encode(*bmp, *sink);
}

void PLPicEncoder::MakeFileFromBmp(const char* path, PLBmpBase* bmp)
{
    PLMemSink memory;
    // SaveBmp rejects a sink that is not open, so this must come first.
    memory.Open("encoded", 0);
    SaveBmp(bmp, &memory);
    PLFileSink file;
    file.Open(path, 0);
    file.WriteNBytes(memory.GetDataSize(), memory.GetBytes());
    file.Close();
}
