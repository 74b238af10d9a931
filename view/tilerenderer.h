// CTileRenderer: renders a view into an image larger than one OpenGL viewport. The image is cut into
// tiles; each tile narrows the view's frustum to its share of the image, widened on every side by a
// margin as wide as the widest edge effect, so thick lines crossing a border are drawn whole. The
// view draws the tile, and the inner part of it (never the margin) is read back row by row into the
// caller's block or, at its place, into the raw tile file:
//
//     offset 0   bytes per pixel     (the four header words are 32-bit signed, little-endian)
//     offset 4   image width
//     offset 8   image height
//     offset 12  dots per inch
//     offset 16  row i at 16 + i * rowBytes, width * bytes per pixel of pixels (top row first,
//                or bottom row first when rendered bottom-up)
//
//     CTileRenderer tiles(&view, 5000, 3000, 0, 0, true);
//     // size the drawing surface to GetTileWidth() x GetTileHeight(), then
//     tiles.Render(3, 15000, pixels, 0, GL_RGB, GL_UNSIGNED_BYTE, GL_BACK, false);
#pragma once

#include <GL/gl.h>

#include <cstdio>

#include "foundation/ustring.h"
#include "geometry/point2d.h"

class ISketchView;

class CTileRenderer
{
public:
    // Largest tile side whatever the driver allows.
    static constexpr int kMaxTileSize = 2048;
    static constexpr int kHeaderBytes = 16;

    // Maximum sizes (0, 0) ask GL_MAX_VIEWPORT_DIMS of the current context. A margin that leaves a
    // tile no inner pixels, or an empty image, makes the renderer invalid: it renders nothing.
    CTileRenderer(ISketchView* pView, int width, int height, int maxTileWidth, int maxTileHeight,
                  bool useMargin);
    virtual ~CTileRenderer();
    CTileRenderer(const CTileRenderer&) = delete;
    CTileRenderer& operator=(const CTileRenderer&) = delete;

    // Stores the resolution word; a non-empty path opens the raw tile file ("wb"), which Render then
    // fills instead of a block. False when the file cannot be made.
    bool SetOutputFile(const ustring& path, int dpi);

    // Draws and reads every tile, columns left to right and each column top to bottom. buffer is
    // ignored when a file is open. format 0 or GL_RGB means GL_RGB, or GL_RGBA at 4 bytes per pixel;
    // type 0 means GL_UNSIGNED_BYTE. Alpha read back is kept only in render mode 2 (else 255). False,
    // with the view put back, when OpenGL runs out of memory, when there is nowhere to put the pixels
    // or the renderer is invalid; a file left unfinished is removed.
    bool Render(int bytesPerPixel, int rowBytes, void* buffer, int renderMode, GLenum format, GLenum type,
                GLenum readBuffer, bool bottomUp);

    // Draws the current tile: the view's frame.
    virtual void RenderTile(bool bFrontBuffer);

    // Image pixel of the current tile's first read-back pixel, from the image's top-left corner.
    tavrel::geometry::CPoint2d GetTileOrigin() const;

    bool IsValid() const { return m_bValid; }
    int GetTileWidth() const { return m_tileWidth; }
    int GetTileHeight() const { return m_tileHeight; }
    int GetStepWidth() const { return m_stepWidth; }
    int GetStepHeight() const { return m_stepHeight; }
    int GetNumColumns() const { return m_numColumns; }
    int GetNumRows() const { return m_numRows; }
    int GetMargin() const { return m_margin; }
    int GetColumn() const { return m_column; }
    int GetRow() const { return m_row; }
    int GetDpi() const { return m_dpi; }
    bool HasOutputFile() const { return m_pFile != nullptr; }

    // Size of one tile in the column or row given, margins included.
    int TileWidthOfColumn(int column) const;
    int TileHeightOfRow(int row) const;

private:
    // The overlap in pixels: the widest enabled edge effect times the view's line-width scale.
    int ComputeMargin(bool useMargin) const;
    bool WriteHeader(int bytesPerPixel);
    void CloseFile(bool bKeep);

    ISketchView* m_pView;
    int m_width;
    int m_height;
    int m_column;
    int m_row;
    int m_numColumns;
    int m_numRows;
    int m_tileWidth;
    int m_tileHeight;
    int m_stepWidth;
    int m_stepHeight;
    int m_margin;
    FILE* m_pFile;
    int m_dpi;
    bool m_bValid;
    ustring m_outputPath;
};
