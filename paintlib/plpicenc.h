// Base of the encoders: write a bitmap into a data sink or a file. Failures throw PLTextException.
#pragma once

class PLBmpBase;
class PLDataSink;

class PLPicEncoder
{
public:
    PLPicEncoder(const PLPicEncoder&) = delete;
    PLPicEncoder& operator=(const PLPicEncoder&) = delete;
    virtual ~PLPicEncoder();

    // Encodes into memory first, so a failed encoding leaves no file behind (UTF-8 path).
    virtual void MakeFileFromBmp(const char* path, PLBmpBase* bmp);
    void SaveBmp(PLBmpBase* bmp, PLDataSink* sink);

protected:
    PLPicEncoder();
    virtual void encode(const PLBmpBase& bmp, PLDataSink& sink) = 0;
};
