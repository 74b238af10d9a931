// CItemBuffer: an off-screen image of a view's model in which every edge chain carries its own
// identity colour instead of its shading, at a reduced size. Stroke drawing asks it whether a chain's
// colour shows near a screen point, which tells cheaply whether the chain is visible there.
//
// Identities: the view hands out counter values from 128 upwards as colours with alpha 255 (red the
// low byte); only 24 bits reach the pixels, so the view stops at kLastItemBufferIdentity.
#pragma once

#include <cstdint>

#include "foundation/color.h"
#include "geometry/point2d.h"

class CRenderItemBufferView;
class IModelView;

// The last identity the 24 colour bits can tell apart; 0, the empty colour, is never one.
constexpr uint32_t kLastItemBufferIdentity = 0xFFFFFFu;

class CItemBuffer
{
public:
    CItemBuffer(IModelView* pView, bool bAccelerated);
    virtual ~CItemBuffer();
    CItemBuffer(const CItemBuffer&) = delete;
    CItemBuffer& operator=(const CItemBuffer&) = delete;

    // Scale and size from the source view's viewport and the preferences.
    void UpdateSize();
    // Sizes, renders the source's model in identity colours and reads the pixels back.
    bool Render();
    // Whether the identity's red, green and blue occur in the square of 2 x pad + 1 buffer pixels
    // around the point (the view's device pixels, y downwards); false near or past the border and for
    // the empty colour.
    bool HasColorNear(const tavrel::geometry::CPoint2d& point, tavrel::utils::CColor identity) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    double GetScale() const { return m_scale; }
    unsigned GetCapacity() const { return m_capacity; }
    const unsigned char* GetPixels() const { return m_pPixels; }
    CRenderItemBufferView* GetRenderView() const { return m_pRenderView; }

protected:
    unsigned char* m_pPixels;
    unsigned m_capacity;
    CRenderItemBufferView* m_pRenderView;
    IModelView* m_pView;
    bool m_bAccelerated;
    int m_width;
    int m_height;
    double m_scale;
};
