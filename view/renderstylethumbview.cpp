/*
 * Sets a view up on a model once, in the constructor, and then renders bitmaps of it on request.
 * RenderThumbnail draws into a temporary buffer of four times the size in each direction and has
 * the bitmap scaled down as it is created. The model's styles and watermarks hold GL objects that
 * can come from another context, so these are released when the view is set up and again before
 * its context goes.
 */
#include "view/renderstylethumbview.h"

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/draw/iglcontext.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"

namespace
{

// The square view the model is fitted into, in pixels.
constexpr int kStyleThumbViewSize = 256;
// Renders are this many times larger than the thumbnail, then scaled down.
constexpr int kStyleThumbOversampling = 4;
// Room left around the model's extents, as a share of the field of view.
constexpr double kStyleThumbMargin = 0.1;

} // namespace

CRenderStyleThumbView::CRenderStyleThumbView(CKorvantaModel* pModel, int colorBits, int alphaBits)
    : CRenderBitmapView(nullptr, false, colorBits, alphaBits)
{
    SetModel(pModel);
    CViewDefinition definition;
    // The viewport has to be in place before the zoom further down, which fits the model's extents
    // to it.
    definition.SetViewportSize(kStyleThumbViewSize, kStyleThumbViewSize);
    CopyViewDefinition(definition);
    if (m_pModel == nullptr)
        return;
    AnimateToCamera(m_pModel->GetCamera(), 0.0);
    if (CComponent* pRoot = m_pModel->GetRootComponent())
    {
        // The iterator is owned by this scope and dies with it; ZoomExtents gets a borrowed
        // pointer.
        std::unique_ptr<IEntityIterator> entities(pRoot->CreateIterator());
        ZoomExtents(entities.get());
    }
    ZoomByFactor(kStyleThumbMargin);
    ResetOpenGL();
    ReleaseWatermarkTextures();
    InitializeGLState();
}

CRenderStyleThumbView::~CRenderStyleThumbView() = default;

CDib* CRenderStyleThumbView::RenderThumbnail(int width, int height)
{
    // Held until the method returns, so it also covers the notification that ResetOpenGL posts at
    // the end.
    CNotificationSuspender quiet;
    CRenderingOptions* pOptions = GetRenderingOptions();
    // Thin edges of the plain style stay thin; other edge styles are drawn heavier to survive the
    // scaling down.
    const double lineScale = pOptions != nullptr && pOptions->GetEdgeType() == 1 ? 1.0 : 3.0;
    const int bytesPerPixel = GetBytesPerPixel();
    CDib* pThumbnail = nullptr;
    // The large render's byte count must fit an int. At 3 bytes per pixel a 256 x 256 thumbnail
    // needs 256 * 256 * 3 * 16 = 3,145,728 bytes. The cast on the first factor makes the whole
    // product 64 bits wide, so the test itself does not overflow.
    const bool bFits = width > 0 && height > 0 && bytesPerPixel > 0 &&
                       static_cast<long long>(width) * height * bytesPerPixel * kStyleThumbOversampling *
                               kStyleThumbOversampling <=
                           static_cast<long long>(INT_MAX);
    if (bFits)
    {
        const int renderWidth = kStyleThumbOversampling * width;
        const int renderHeight = kStyleThumbOversampling * height;
        std::vector<unsigned char> buffer;
        // Running out of memory counts as a failed render: the buffer stays empty, the render is
        // skipped and the caller gets null.
        try
        {
            buffer.resize(static_cast<size_t>(renderWidth) * renderHeight * bytesPerPixel);
        }
        catch (const std::bad_alloc&)
        {
            buffer.clear();
        }
        const GLenum format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
        if (!buffer.empty() &&
            RenderToBitmap(renderWidth, renderHeight, bytesPerPixel, renderWidth * bytesPerPixel, 0, format,
                           GL_UNSIGNED_BYTE, 0, 72.0, buffer.data(), 0, lineScale) == 0)
        {
            pThumbnail = new CDib;
            // The scale of 1/4 brings the render back to the size asked for: 1024 pixels across
            // become 256.
            if (!pThumbnail->Create(renderWidth, renderHeight, 8 * bytesPerPixel, buffer.data(),
                                    1.0 / kStyleThumbOversampling))
            {
                delete pThumbnail;
                pThumbnail = nullptr;
            }
        }
    }
    ResetOpenGL();
    return pThumbnail;
}

void CRenderStyleThumbView::ReleaseRenderContext()
{
    if (m_pContext == nullptr)
        return;
    if (m_pModel != nullptr)
    {
        // The cached objects are names of this context, so they are deleted while it exists and is
        // current; ReleaseGLResources then deletes the context itself.
        MakeCurrent();
        ResetOpenGL();
        ReleaseWatermarkTextures();
    }
    ReleaseGLResources();
}

void CRenderStyleThumbView::ReleaseWatermarkTextures()
{
    CWatermarkManager* pManager = m_pModel != nullptr ? m_pModel->GetWatermarkManager() : nullptr;
    if (pManager == nullptr)
        return;
    for (int i = 0; i < pManager->GetCount(); ++i)
        if (CWatermark* pWatermark = pManager->GetAt(i))
            pWatermark->ReleaseTexture();
}
