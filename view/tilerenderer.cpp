#include "view/tilerenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/gfx/qxVisualContext.h"
#include "foundation/cexception.h"
#include "foundation/fileutils.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "platform/base/heap.h"
#include "render/renderengine.h"
#include "view/sketchview.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint2d;

namespace
{

constexpr const char* kTileRendererSource = "baseapp/tilerenderer";
// GL_VIEWPORT_BOUNDS_RANGE, which older headers lack.
constexpr GLenum kViewportBoundsRange = 0x825D;

// Bytes glReadPixels stores per pixel for the format and type; 0 for combinations not used here,
// which are refused so that a row never overruns the caller's stride.
int PixelBytes(GLenum format, GLenum type)
{
    int components = 0;
    switch (format)
    {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    case GL_RGBA:
    case GL_BGRA:
        components = 4;
        break;
    default:
        return 0;
    }
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
        return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return components * 4;
    default:
        return 0;
    }
}

// Whether a viewport of the picture's size fits GL's limits, placed as far left and down as a
// tile of it needs. Contexts that do not know the bounds query leave the placement unclamped.
bool ViewportHolds(int width, int height)
{
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    if (width > maxViewport[0] || height > maxViewport[1])
        return false;
    // A refused query leaves the bounds as they are: no error is taken here, so that the check after
    // the first tile still sees any error left from before.
    GLint bounds[2] = {0, 0};
    glGetIntegerv(kViewportBoundsRange, bounds);
    if (bounds[0] == 0 && bounds[1] == 0)
        return true;
    return -width >= bounds[0] && -height >= bounds[0];
}

void PutWord(unsigned char* p, int value)
{
    const auto v = static_cast<unsigned>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Every pending error is taken, so that one left over from before cannot hide a later one.
bool OutOfMemoryPending()
{
    bool bOutOfMemory = false;
    for (int i = 0; i < 32; ++i)
    {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (error == GL_OUT_OF_MEMORY)
            bOutOfMemory = true;
    }
    return bOutOfMemory;
}

// The widest line the current context draws, smoothed or not; unbounded when it does not say.
double WidestDrawnLine()
{
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLfloat aliased[2] = {0.0f, 0.0f};
    GLfloat smooth[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, aliased);
    glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, smooth);
    const double widest = std::max(aliased[1], smooth[1]);
    if (glGetError() != GL_NO_ERROR || !(widest >= 1.0))
        return std::numeric_limits<double>::max();
    return std::ceil(widest);
}

} // namespace

CTileRenderer::CTileRenderer(ISketchView* pView, int width, int height, int maxTileWidth, int maxTileHeight,
                             bool useMargin)
    : m_pView(pView), m_width(width), m_height(height), m_column(0), m_row(0), m_numColumns(0), m_numRows(0),
      m_tileWidth(0), m_tileHeight(0), m_stepWidth(0), m_stepHeight(0), m_margin(0), m_pFile(nullptr),
      m_dpi(72), m_bValid(false)
{
    if (maxTileWidth == 0 && maxTileHeight == 0)
    {
        GLint dims[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        maxTileWidth = dims[0];
        maxTileHeight = dims[1];
    }
    maxTileWidth = std::min(maxTileWidth, kMaxTileSize);
    maxTileHeight = std::min(maxTileHeight, kMaxTileSize);
    m_margin = ComputeMargin(useMargin);
    // A margin of half a tile or more leaves no inner pixels: no step, no tiles.
    if (width <= 0 || height <= 0 || maxTileWidth - 2 * m_margin <= 0 || maxTileHeight - 2 * m_margin <= 0)
        return;
    m_stepWidth = std::min(width, maxTileWidth - 2 * m_margin);
    m_numColumns = (m_stepWidth + width - 1) / m_stepWidth;
    m_tileWidth = m_stepWidth + 2 * m_margin;
    m_stepHeight = std::min(height, maxTileHeight - 2 * m_margin);
    m_numRows = (m_stepHeight + height - 1) / m_stepHeight;
    m_tileHeight = m_stepHeight + 2 * m_margin;
    m_bValid = true;
}

CTileRenderer::~CTileRenderer()
{
    CloseFile(true);
}

int CTileRenderer::ComputeMargin(bool useMargin) const
{
    auto* pSketchView = dynamic_cast<CSketchView*>(m_pView);
    if (!useMargin || pSketchView == nullptr)
        return 0;
    int lineWidth = 1;
    if (const CRenderingOptions* pOptions = pSketchView->GetRenderingOptions())
    {
        if (pOptions->GetDrawSilhouettes())
            lineWidth = std::max(lineWidth, pOptions->GetSilhouetteWidth());
        if (pOptions->GetDrawDepthQue())
            lineWidth = std::max(lineWidth, pOptions->GetDepthQueWidth());
        if (pOptions->GetDrawLineEnds())
            lineWidth = std::max(lineWidth, pOptions->GetLineEndWidth());
    }
    double margin = lineWidth * pSketchView->GetLineWidthScale();
    if (!(margin > 0.0))
        margin = 0.0;
    // OpenGL draws no line wider than its range: a wider stored width is drawn at the range's end,
    // and reaches no further into the next tile.
    margin = std::min(margin, WidestDrawnLine());
    // A line lengthened past its corner reaches that far beyond its edge: an edge just outside a
    // tile would leave its extension out of the tile while the one-piece picture shows it.
    if (const CRenderingOptions* pOptions = pSketchView->GetRenderingOptions();
        pOptions != nullptr && pOptions->GetExtendLines() && pOptions->GetLineExtension() > 0)
    {
        const double extension = pOptions->GetLineExtension() * pSketchView->GetPixelScale();
        if (extension > 0.0)
            margin += std::ceil(std::min(extension, static_cast<double>(kMaxTileSize)));
    }
    if (!(margin > 0.0))
        return 0;
    // A scale beyond any tile is refused by the constructor's check, not wrapped.
    return margin < kMaxTileSize ? static_cast<int>(margin) : kMaxTileSize;
}

bool CTileRenderer::SetOutputFile(const ustring& path, int dpi)
{
    m_dpi = dpi;
    if (path.empty())
        return true;
    CloseFile(true);
    m_pFile = tavrel::utils::OpenFile(path, u"wb");
    if (m_pFile == nullptr)
        return false;
    m_outputPath = path;
    return true;
}

void CTileRenderer::CloseFile(bool bKeep)
{
    if (m_pFile == nullptr)
        return;
    std::fclose(m_pFile);
    m_pFile = nullptr;
    // Only a file the renderer made goes, never a device or anything else the path may name.
    std::error_code error;
    if (!bKeep && std::filesystem::is_regular_file(std::filesystem::path(m_outputPath.utf8()), error))
        tavrel::utils::DeleteFile(m_outputPath);
    m_outputPath.clear();
}

bool CTileRenderer::WriteHeader(int bytesPerPixel)
{
    unsigned char header[kHeaderBytes];
    PutWord(header, bytesPerPixel);
    PutWord(header + 4, m_width);
    PutWord(header + 8, m_height);
    PutWord(header + 12, m_dpi);
    return std::fwrite(header, 1, sizeof header, m_pFile) == sizeof header;
}

int CTileRenderer::TileWidthOfColumn(int column) const
{
    return column == m_numColumns - 1 ? m_width + 2 * m_margin - column * m_stepWidth : m_tileWidth;
}

int CTileRenderer::TileHeightOfRow(int row) const
{
    return row == m_numRows - 1 ? m_height + 2 * m_margin - row * m_stepHeight : m_tileHeight;
}

CPoint2d CTileRenderer::GetTileOrigin() const
{
    return CPoint2d(static_cast<double>(m_column) * m_stepWidth, static_cast<double>(m_row) * m_stepHeight);
}

void CTileRenderer::RenderTile(bool bFrontBuffer)
{
    m_pView->Refresh(0, bFrontBuffer);
}

bool CTileRenderer::Render(int bytesPerPixel, int rowBytes, void* buffer, int renderMode, GLenum format,
                           GLenum type, GLenum readBuffer, bool bottomUp)
{
    if (format == 0 || format == GL_RGB)
        format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    if (type == 0)
        type = GL_UNSIGNED_BYTE;
    // Pixels go nowhere they do not fit: no block and no file, a stride shorter than a row, or a pixel
    // larger than the caller's.
    const int pixelBytes = PixelBytes(format, type);
    const bool bUsable = m_bValid && m_pView != nullptr && pixelBytes > 0 && pixelBytes <= bytesPerPixel &&
                         rowBytes / bytesPerPixel >= m_width && (m_pFile != nullptr || buffer != nullptr);
    if (!bUsable)
    {
        CloseFile(false);
        return false;
    }

    glReadBuffer(readBuffer);
    CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    int viewport[4];
    pDefinition->GetViewport(viewport);
    const int savedWidth = viewport[2], savedHeight = viewport[3];
    double l = 0, r = 0, b = 0, t = 0;
    const bool bAdjusted = pDefinition->GetFrustum(l, r, b, t);
    const double fw = r - l, fh = t - b;

    // Where the GL viewport can hold the whole picture, the model is drawn through the picture's
    // projection with the tile placed by the viewport: a tile then clips, rounds and stipples its
    // lines as the picture in one piece does. Larger pictures draw through each tile's frustum.
    auto* pSketchView = dynamic_cast<CSketchView*>(m_pView);
    const bool bPlaceTiles = pSketchView != nullptr && ViewportHolds(m_width, m_height);
    static unsigned int s_pictures = 0;
    if (++s_pictures == 0)
        ++s_pictures;
    const unsigned int picture = s_pictures;

    // Every tile draws the screen images into the picture's frustum; a picture already set (a larger
    // one that this render is part of) stays.
    const bool bSetsPicture = pSketchView != nullptr && !pSketchView->GetPicture().bSet;
    if (bSetsPicture)
        pSketchView->SetPicture(CSketchView::Picture{true, l, r, b, t, m_width, m_height});

    // One item buffer for the whole image, margins included, kept through every tile.
    m_pView->SetItemBufferHeld(true);
    if (m_pView->NeedsItemBuffer() && savedWidth > 0 && savedHeight > 0)
    {
        pDefinition->SetViewportSize(savedWidth + 2 * m_margin, savedHeight + 2 * m_margin);
        double l2 = 0, r2 = 0, b2 = 0, t2 = 0;
        pDefinition->GetFrustum(l2, r2, b2, t2);
        const double dx = (r2 - l2) * m_margin / savedWidth, dy = (t2 - b2) * m_margin / savedHeight;
        pDefinition->SetAdjustedFrustum(true, l2 - dx, r2 + dx, b2 - dy, t2 + dy);
        m_pView->PrepareItemBuffer();
    }

    std::vector<unsigned char> row;
    bool bOk = true;
    if (m_pFile != nullptr)
    {
        bOk = WriteHeader(bytesPerPixel);
        row.resize(static_cast<size_t>(rowBytes));
    }
    auto* pBlock = static_cast<unsigned char*>(buffer);

    GLint packAlignment = 4, packRowLength = 0, packSkipRows = 0, packSkipPixels = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &packSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &packSkipPixels);

    for (m_column = 0; bOk && m_column < m_numColumns; ++m_column)
    {
        for (m_row = 0; bOk && m_row < m_numRows; ++m_row)
        {
            const int tileW = TileWidthOfColumn(m_column), tileH = TileHeightOfRow(m_row);
            const int innerW = tileW - 2 * m_margin, innerH = tileH - 2 * m_margin;
            const double left = l + fw * (m_column * m_stepWidth - m_margin) / m_width;
            const double right = left + fw * tileW / m_width;
            const double top = t - fh * (m_row * m_stepHeight - m_margin) / m_height;
            const double bottom = top - fh * tileH / m_height;
            pDefinition->SetViewport(0, 0, tileW, tileH);
            pDefinition->SetAdjustedFrustum(true, left, right, bottom, top);
            if (bPlaceTiles)
            {
                // The tile's lower-left pixel, counted from the picture's bottom row.
                CSketchView::TilePlacement placement;
                placement.bActive = true;
                placement.x = -(m_column * m_stepWidth - m_margin);
                placement.y = -(m_height - (m_row * m_stepHeight - m_margin) - tileH);
                placement.width = m_width;
                placement.height = m_height;
                placement.bAdjusted = bAdjusted;
                placement.left = l;
                placement.right = r;
                placement.bottom = b;
                placement.top = t;
                placement.picture = picture;
                pSketchView->SetTilePlacement(placement);
            }

            // No tile follows the last: what its draws would copy for later frames goes unread.
            Qon::Gfx::qxVisualContext* pVisual =
                pSketchView != nullptr && pSketchView->GetRenderSurface() != nullptr
                    ? pSketchView->GetRenderSurface()->GetVisualContext()
                    : nullptr;
            const bool bLast = m_column == m_numColumns - 1 && m_row == m_numRows - 1;
            if (pVisual != nullptr && bLast)
                pVisual->setFinalDraws(true);
            RenderTile(readBuffer == GL_FRONT);
            if (pVisual != nullptr && bLast)
                pVisual->setFinalDraws(false);
            if (OutOfMemoryPending())
            {
                bOk = false;
                break;
            }

            // The drawing may have changed the pixel-store state; rows are read packed.
            glReadBuffer(readBuffer);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glPixelStorei(GL_PACK_SKIP_ROWS, 0);
            glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
            const long x0 = static_cast<long>(m_column) * m_stepWidth;
            long y = bottomUp ? m_height - 1L - static_cast<long>(m_row) * m_stepHeight
                              : static_cast<long>(m_row) * m_stepHeight;
            for (int k = 0; k < innerH; ++k)
            {
                unsigned char* pDest =
                    m_pFile != nullptr ? row.data() : pBlock + y * rowBytes + x0 * bytesPerPixel;
                glReadPixels(m_margin, m_margin + innerH - 1 - k, innerW, 1, format, type, pDest);
                if (format == GL_RGBA && renderMode != 2 && bytesPerPixel == 4 && type == GL_UNSIGNED_BYTE)
                    for (int i = 0; i < innerW; ++i)
                        pDest[i * 4 + 3] = 255;
                if (m_pFile != nullptr)
                {
                    if (std::fseek(m_pFile, kHeaderBytes + y * rowBytes + x0 * bytesPerPixel, SEEK_SET) != 0)
                    {
                        // A seek fails when it cannot write out what it holds: the file is lost.
                        if (std::ferror(m_pFile) != 0)
                        {
                            bOk = false;
                            break;
                        }
                        AfxAssertFailedLine(kTileRendererSource, __LINE__, "seek");
                    }
                    const size_t bytes = static_cast<size_t>(innerW) * bytesPerPixel;
                    if (std::fwrite(pDest, 1, bytes, m_pFile) != bytes)
                    {
                        bOk = false;
                        break;
                    }
                }
                y += bottomUp ? -1 : 1;
            }
            // What the tile's drawing freed (the first tile's also the scene's building) goes back
            // before the next tile's draws take pages: left in the heap, the holes it makes would
            // not hold the next tile's blocks, which would come from fresh pages beside them.
            if (bOk && !bLast)
                ReturnFreedHeapPages();
        }
        if (!bOk)
            break;
    }

    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, packSkipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, packSkipPixels);
    if (bPlaceTiles)
        pSketchView->SetTilePlacement(CSketchView::TilePlacement());
    if (bSetsPicture)
        pSketchView->SetPicture(CSketchView::Picture());
    m_pView->SetItemBufferHeld(false);
    pDefinition->SetViewportSize(savedWidth, savedHeight);
    pDefinition->SetAdjustedFrustum(bAdjusted, l, r, b, t);
    if (m_pFile != nullptr && std::fflush(m_pFile) != 0)
        bOk = false;
    // A file the render could not finish would pass for a whole picture: it goes.
    CloseFile(bOk);
    return bOk;
}
