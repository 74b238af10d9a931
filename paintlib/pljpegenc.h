// JPEG encoder over libjpeg: baseline, standard tables scaled to the quality. Grey bitmaps are written
// as greyscale JPEG, everything else as colour; alpha is dropped.
#pragma once

#include "paintlib/plpicenc.h"

class PLJPEGEncoder : public PLPicEncoder
{
public:
    PLJPEGEncoder();
    ~PLJPEGEncoder() override;

    // 1 to 100; other values are clamped. 70 until set.
    void SetQuality(int quality);
    int GetQuality() const { return m_Quality; }

protected:
    void encode(const PLBmpBase& bmp, PLDataSink& sink) override;

private:
    int m_Quality = 70;
};
