// CGLAnimationWriter: an animation writer that renders each image off screen through a bitmap view of
// the model view into a frame buffer, at twice the size and scaled down when anti-aliasing, and hands
// the buffer to OutputFrame, which a concrete movie writer supplies. The frame buffer holds width x
// height pixels of four bytes R, G, B, A (alpha 255), bottom row first.
#pragma once

#include <GL/gl.h>

#include "tools/animationwriter.h"

class CRenderBitmapView;

class CGLAnimationWriter : public CAnimationWriter
{
public:
    // No buffers and no bitmap view yet.
    CGLAnimationWriter(ISketchView* pView, bool bAntiAlias, int width, int height);
    ~CGLAnimationWriter() override;
    CGLAnimationWriter(const CGLAnimationWriter&) = delete;
    CGLAnimationWriter& operator=(const CGLAnimationWriter&) = delete;

    // -1 without a bitmap view or frame buffer; the render's or OutputFrame's code otherwise.
    int WriteFrame(int image, int frame, int frameCount) override;
    // The bitmap view, made on the first call; null when it cannot be made.
    ISketchView* GetView() override;
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }

    // Rows padded to whole 32-bit words; 0 when the frame has no pixels or its size does not fit an int.
    virtual int GetBufferSize();
    virtual bool AllocateBuffers();
    // The frame buffer, then the large one when anti-aliasing; without the large one anti-aliasing is
    // switched off and the answer is false.
    virtual bool AllocateFrameBuffers();
    virtual void DeleteBuffers();
    // False, allocating nothing, when the size is below 1.
    virtual bool AllocateFrameBuffer();
    virtual bool CreateBitmapView();
    virtual void DeleteFrameBuffer();
    // Receives each finished frame in the frame buffer.
    virtual int OutputFrame(int image, int frame, int frameCount);
    virtual int GetRowBytes(bool bDoubled);

    bool IsAntiAliased() const { return m_bAntiAlias; }
    const unsigned char* GetFrameBuffer() const { return m_pFrameBuffer; }
    const unsigned char* GetLargeBuffer() const { return m_pLargeBuffer; }
    CRenderBitmapView* GetBitmapView() const { return m_pBitmapView; }
    float GetLineScale() const { return m_lineScale; }

protected:
    ISketchView* m_pView;
    bool m_bAntiAlias;
    int m_width;
    int m_height;
    bool m_bAccelerated;
    unsigned char* m_pFrameBuffer;
    unsigned char* m_pLargeBuffer;
    CRenderBitmapView* m_pBitmapView;
    bool m_bBottomUp;
    GLenum m_format;
    GLenum m_type;
    int m_colorBits;
    int m_alphaBits;
    int m_renderMode;
    float m_lineScale;
};
