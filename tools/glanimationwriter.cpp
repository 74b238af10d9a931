/*
 * Produces movie images in memory and passes them on. A caller needs the pixel buffers from
 * AllocateBuffers and the bitmap view that GetView makes on demand before WriteFrame can work.
 * WriteFrame renders either straight into the frame buffer or into the large buffer, which is then
 * scaled down into the frame buffer, and ends by calling OutputFrame. Size, colour depth and the
 * anti-alias flag are shared by the allocation and the render, so changing one of them calls for
 * new buffers.
 */
#include "tools/glanimationwriter.h"

#include <GL/glu.h>

#include <climits>
#include <cstdint>
#include <new>

#include "view/renderbitmapview.h"

namespace
{

// The dots per inch of a movie frame: one pixel a point.
constexpr double kFrameDpi = 72.0;

} // namespace

CGLAnimationWriter::CGLAnimationWriter(ISketchView* pView, bool bAntiAlias, int width, int height)
    : m_pView(pView), m_bAntiAlias(bAntiAlias), m_width(width), m_height(height),
      m_bAccelerated(pView != nullptr && pView->IsAccelerated()), m_pFrameBuffer(nullptr),
      m_pLargeBuffer(nullptr), m_pBitmapView(nullptr), m_bBottomUp(true), m_format(GL_RGB),
      m_type(GL_UNSIGNED_BYTE), m_colorBits(24), m_alphaBits(8), m_renderMode(0), m_lineScale(1.0f)
{
}

CGLAnimationWriter::~CGLAnimationWriter()
{
    // Inside a destructor this virtual call runs this class's own version, so buffers added by a
    // derived class must be freed by that class.
    DeleteBuffers();
    delete m_pBitmapView;
}

int CGLAnimationWriter::GetBufferSize()
{
    if (m_width < 1 || m_height < 1)
        return 0;
    // Computed wide: a frame whose size an int cannot hold has no buffer.
    const int64_t rowBytes = ((static_cast<int64_t>(m_colorBits) + m_alphaBits) * m_width + 31) / 32 * 4;
    const int64_t size = rowBytes * m_height;
    return size > INT_MAX ? 0 : static_cast<int>(size);
}

// Unlike GetBufferSize this adds no padding; the two agree as long as a pixel takes 32 bits. A
// width of 100 gives 400, or 800 when doubled, and 0 stands for a length an int cannot hold.
int CGLAnimationWriter::GetRowBytes(bool bDoubled)
{
    const int64_t rowBytes =
        (static_cast<int64_t>(m_colorBits) + m_alphaBits) / 8 * m_width * (bDoubled ? 2 : 1);
    return rowBytes > INT_MAX || rowBytes < 0 ? 0 : static_cast<int>(rowBytes);
}

bool CGLAnimationWriter::AllocateBuffers()
{
    return AllocateFrameBuffers();
}

bool CGLAnimationWriter::AllocateFrameBuffer()
{
    // The old buffer goes first, so a failure leaves a null pointer, which WriteFrame answers with
    // -1.
    DeleteFrameBuffer();
    const int size = GetBufferSize();
    if (size < 1)
        return false;
    m_pFrameBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
    return m_pFrameBuffer != nullptr;
}

bool CGLAnimationWriter::AllocateFrameBuffers()
{
    if (!AllocateFrameBuffer())
        return false;
    if (!m_bAntiAlias)
        return true;
    delete[] m_pLargeBuffer;
    m_pLargeBuffer = nullptr;
    // The double-size render passes its row length and sides as ints: they must fit as well.
    const int64_t largeSize = 4 * static_cast<int64_t>(GetBufferSize());
    // Twice the width and twice the height take four times the bytes: 20,000 become 80,000. A size
    // beyond the limits leaves the pointer null and ends like a failed allocation.
    if (largeSize <= INT_MAX && m_width <= INT_MAX / 2 && m_height <= INT_MAX / 2)
        m_pLargeBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(largeSize)]();
    if (m_pLargeBuffer == nullptr)
    {
        // The frame buffer stays allocated, so the writer can still render at single size after
        // this false.
        m_bAntiAlias = false;
        return false;
    }
    return true;
}

void CGLAnimationWriter::DeleteFrameBuffer()
{
    delete[] m_pFrameBuffer;
    m_pFrameBuffer = nullptr;
}

void CGLAnimationWriter::DeleteBuffers()
{
    DeleteFrameBuffer();
    delete[] m_pLargeBuffer;
    m_pLargeBuffer = nullptr;
}

bool CGLAnimationWriter::CreateBitmapView()
{
    delete m_pBitmapView;
    m_pBitmapView = new CRenderBitmapView(m_pView, m_bAccelerated, m_colorBits, m_alphaBits);
    return m_pBitmapView != nullptr;
}

ISketchView* CGLAnimationWriter::GetView()
{
    if (m_pBitmapView != nullptr)
        m_pBitmapView->MakeCurrent();
    else if (!CreateBitmapView())
        return nullptr;
    return m_pBitmapView;
}

int CGLAnimationWriter::OutputFrame(int, int, int)
{
    return 0;
}

int CGLAnimationWriter::WriteFrame(int image, int frame, int frameCount)
{
    // Without a frame buffer the bitmap view would write a tile file instead of memory.
    if (m_pBitmapView == nullptr || m_pFrameBuffer == nullptr)
        return -1;
    const bool bLarge = m_bAntiAlias && m_pLargeBuffer != nullptr;
    m_lineScale = m_bAntiAlias ? 2.0f : 1.0f;
    const int bytesPerPixel = (m_colorBits + m_alphaBits) / 8;
    const int bottomUp = m_bBottomUp ? 1 : 0;
    const int result =
        bLarge ? m_pBitmapView->RenderToBitmap(2 * m_width, 2 * m_height, bytesPerPixel, GetRowBytes(true),
                                               m_renderMode, m_format, m_type, bottomUp, kFrameDpi,
                                               m_pLargeBuffer, 0, m_lineScale)
               : m_pBitmapView->RenderToBitmap(m_width, m_height, bytesPerPixel, GetRowBytes(false),
                                               m_renderMode, m_format, m_type, bottomUp, kFrameDpi,
                                               m_pFrameBuffer, 0, m_lineScale);
    // A failed render returns here, so OutputFrame does not receive an unfinished picture.
    if (result != 0)
        return result;
    if (bLarge)
    {
        // GLU reads the pixel-store state of the current context.
        if (!m_pBitmapView->MakeCurrent())
            return CRenderBitmapView::kRenderFailed;
        // Four-byte pixels make row lengths multiples of four, so GL's default row alignment of
        // four adds no padding to either buffer.
        const GLint scaled =
            gluScaleImage(GL_RGBA, 2 * m_width, 2 * m_height, GL_UNSIGNED_BYTE, m_pLargeBuffer, m_width,
                          m_height, GL_UNSIGNED_BYTE, m_pFrameBuffer);
        if (scaled != 0)
            return scaled;
    }
    return OutputFrame(image, frame, frameCount);
}
