/*
 * Render sizes the image from the viewport and the preferences, makes room for four bytes per
 * pixel and has the render view fill it; HasColorNear then maps a view point into that image and
 * searches a small square for the identity. Both steps share m_scale, m_width and m_height, so
 * after an UpdateSize that changes them a Render must come before the next lookup.
 */
#include "view/itembuffer.h"

#include <cmath>
#include <cstddef>

#include "model/scenes/viewdefinition.h"
#include "view/document/preferences.h"
#include "view/renderitembufferview.h"
#include "viewapi/imodelview.h"

using tavrel::geometry::CPoint2d;
using tavrel::utils::CColor;

namespace
{

// A side no viewport reaches; bounds what a stray preference can ask for.
constexpr double kLargestSide = 16384.0;

int BufferSide(double pixels)
{
    // Written as a negated comparison so that NaN, like a negative size, gives 0 instead of
    // reaching the cast to int.
    if (!(pixels >= 0.0))
        return 0;
    return static_cast<int>(std::fmin(pixels, kLargestSide));
}

} // namespace

CItemBuffer::CItemBuffer(IModelView* pView, bool bAccelerated)
    : m_pPixels(nullptr), m_capacity(0), m_pRenderView(nullptr), m_pView(pView), m_bAccelerated(bAccelerated),
      m_width(0), m_height(0), m_scale(0.5)
{
}

CItemBuffer::~CItemBuffer()
{
    delete[] m_pPixels;
    delete m_pRenderView;
}

void CItemBuffer::UpdateSize()
{
    if (m_pView == nullptr)
        return;
    const CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    int viewport[4];
    pDefinition->GetViewport(viewport);
    m_scale = Preferences::GetItemBufferReductionTarget();
    if (m_scale != 1.0)
    {
        const double maxSize = Preferences::GetItemBufferMaxSize();
        // Caps the side chosen by the aspect ratio: for a 2000 x 1000 viewport, a target of 0.5
        // and a maximum of 512, the ratio 0.256 wins and the buffer becomes 512 x 256. A target of
        // exactly 1 skips the cap.
        const double ratio =
            pDefinition->GetAspectRatio() >= 1.0 ? maxSize / viewport[2] : maxSize / viewport[3];
        if (ratio < m_scale)
            m_scale = ratio;
    }
    m_width = BufferSide(viewport[2] * m_scale + 0.49);
    m_height = BufferSide(viewport[3] * m_scale + 0.49);
}

bool CItemBuffer::Render()
{
    UpdateSize();
    const size_t needed = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    // The buffer only grows; a smaller image uses its front part, with rows packed by the current
    // m_width.
    if (m_capacity < needed)
    {
        delete[] m_pPixels;
        // Zeroed: until a render fills them, no identity matches.
        m_pPixels = new unsigned char[needed]();
        m_capacity = static_cast<unsigned>(needed);
    }
    if (m_pRenderView == nullptr)
        m_pRenderView = new CRenderItemBufferView(m_pView, m_bAccelerated);
    return m_pRenderView->Render(m_width, m_height, m_pPixels) == 0;
}

bool CItemBuffer::HasColorNear(const CPoint2d& point, CColor identity) const
{
    if (m_pPixels == nullptr || (identity.GetRGBA() & 0xFFFFFFu) == 0)
        return false;
    const int pad = Preferences::GetItemBufferCheckPad();
    const double x = m_scale * point.X() + 0.49, y = m_scale * point.Y() + 0.49;
    // Far outside, the integer parts would not fit an int.
    if (pad < 0 || !(x >= 0.0 && x < kLargestSide && y >= 0.0 && y < kLargestSide))
        return false;
    const int ix = static_cast<int>(x);
    // Rows count from the bottom: at scale 0.5 and height 300, the point (100, 40) lands in column
    // 50, row 280.
    const int row = m_height - static_cast<int>(y);
    // Keeps the whole square inside the image, so the loops below need no bounds checks.
    if (ix < pad || ix >= m_width - pad || row < pad || row >= m_height - pad)
        return false;
    for (int column = ix - pad; column <= ix + pad; ++column)
        for (int r = row - pad; r <= row + pad; ++r)
        {
            const unsigned char* p =
                m_pPixels + (static_cast<size_t>(column) + static_cast<size_t>(m_width) * r) * 4;
            if (p[0] == identity.GetRed() && p[1] == identity.GetGreen() && p[2] == identity.GetBlue())
                return true;
        }
    return false;
}
