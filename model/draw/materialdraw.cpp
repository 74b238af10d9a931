// A material set up for drawing: the view's colour or the bound texture and its coordinates.
#include <algorithm>

#include "foundation/cexception.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "viewapi/imodelview.h"

using tavrel::utils::CColor;

void CMaterial::ApplyToView(IModelView* pView)
{
    KV_ASSERT(GetId() > 0);
    if (pView == nullptr)
        return;
    // A textured material without an image, or in component colour mode, falls through to the
    // plain colour below.
    if ((m_type == kMaterialTexture || m_type == kMaterialColorizedTexture) &&
        TextureDib(m_pTexture) != nullptr && !pView->IsComponentColorModeOn())
    {
        // These hold when the view has no model; a model without options still sets bMipmap.
        bool bMipmap = true;
        bool bUseAlpha = true;
        bool bScaleAlpha = false;
        double factor = 1.0;
        if (CKorvantaModel* pModel = pView->GetModel())
        {
            bMipmap = pModel->m_bUseMipMaps;
            if (CRenderingOptions* pOptions = pModel->GetRenderingOptions())
            {
                bUseAlpha = pOptions->GetMaterialTransparency();
                bScaleAlpha = pOptions->GetModelTransparency();
                factor = pOptions->GetModelTransparencyAlpha();
            }
        }
        m_pTexture->BindGLTexture(bMipmap, bUseAlpha, bScaleAlpha, factor);
        return;
    }
    // The default colour means none of its own: the view keeps the colour it has.
    if (m_color == CColor())
        return;
    CColor color = m_color;
    // m_trans runs from 0 for opaque to 1 for clear: 0.25 gives 0.75 * 255 = 191.25, stored as
    // 191. The clamp keeps values outside that range from overflowing the byte.
    if (m_bUseTrans)
        color.SetAlpha(static_cast<unsigned char>(std::clamp((1.0 - m_trans) * 255.0, 0.0, 255.0)));
    pView->SetColor(color);
}

void CMaterial::BeginTexGen(const double sPlane[4], const double tPlane[4])
{
    if (IsTextured())
        m_pTexture->BeginTexGen(sPlane, tPlane);
}

void CMaterial::EndTexGen()
{
    if (IsTextured())
        m_pTexture->EndTexGen();
}
