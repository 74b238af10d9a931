// IGLContext: the views' handle on an OpenGL rendering context. A view makes it current, sizes it,
// asks it about its capabilities and reads its pixels back through it, never touching the platform's
// GL objects itself. CGLContext is the platform-neutral part: the size, the pixel format's bit counts,
// resizing with a viewport check and reading the frame buffer back into an image, a CDib or a file.
#pragma once

namespace tavrel::imageutils
{
class ImageRep;
} // namespace tavrel::imageutils

class CDib;

class IGLContext
{
public:
    // Every operation has a default, so an implementation overrides only what it supports.
    virtual ~IGLContext() = default;
    virtual bool Create() { return false; }
    virtual bool MakeCurrent() { return false; }
    virtual bool Destroy() { return false; }
    // Outputs untouched when unknown.
    virtual bool GetMaxViewportSize(int& width, int& height) { return false; }
    virtual bool SetViewport(int width, int height) { return false; }
    virtual void GetSize(int& width, int& height)
    {
        width = 0;
        height = 0;
    }
    virtual bool IsAccelerated() { return false; }
    // The four reserved queries keep their places in the interface; nothing asks them, all answer 0.
    virtual int ReservedQuery1() { return 0; }
    // What the units of a polygon offset are multiplied by on this context.
    virtual double GetPolygonOffsetScale() { return 1.0; }
    virtual int ReservedQuery2() { return 0; }
    virtual void SwapBuffers() {}
    virtual int GetStencilBits() { return -1; }
    virtual int ReservedQuery3() { return 0; }
    virtual bool CanUseStencil() { return false; }
    virtual void GetDrawableSize(int& width, int& height)
    {
        width = -1;
        height = -1;
    }
    virtual int ReservedQuery4() { return 0; }
    virtual void* GetNativeWindow() { return nullptr; }
    virtual void* GetNativeDevice() { return nullptr; }
    virtual void* GetNativeContext() { return nullptr; }
    // The frame buffer into a file whose format the path's extension chooses (UTF-16, zero-terminated).
    virtual bool ReadImage(const unsigned short* path, int jpegQuality);
    // The frame buffer as a new bitmap (the caller's), top row first.
    virtual CDib* ReadPixels();
};

class CGLContext : public IGLContext
{
public:
    CGLContext(int width, int height, int colorBits, int alphaBits, int stencilBits, int depthBits);

    bool GetMaxViewportSize(int& width, int& height) override;
    // Gives the context a drawable of the new size (see the source for the width rule).
    bool SetViewport(int width, int height) override;
    void GetSize(int& width, int& height) override;
    bool ReadImage(const unsigned short* path, int jpegQuality) override;
    CDib* ReadPixels() override;

    int GetColorBits() const { return m_colorBits; }
    int GetAlphaBits() const { return m_alphaBits; }
    int GetStencilBitsRequested() const { return m_stencilBits; }
    int GetDepthBits() const { return m_depthBits; }

protected:
    // SetViewport's new size: here the context is made anew at it.
    virtual bool Resize(int width, int height);
    // The back buffer as a new image (the caller's), top row first; RGB for 24 bits per pixel.
    tavrel::imageutils::ImageRep* ReadImageRep();

    int m_width;
    int m_height;
    int m_colorBits;
    int m_alphaBits;
    int m_stencilBits;
    int m_depthBits;
};
