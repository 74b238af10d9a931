/*
 * Gives drawing elements their shared answers about visibility context, material and colour, and
 * keeps a view's material and layer stacks in step with them. Colour is settled in stages:
 * selection or a flagged context first, then the draw material, then a default colour. Questions
 * about context walk the view's instance path. Push and pop calls must come in pairs around
 * drawing.
 */
#include "model/entity/drawingelement.h"

#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/imodelview.h"

using tavrel::utils::CColor;

namespace
{

CMaterial* LayerMaterial(CLayer* pLayer)
{
    return pLayer != nullptr ? pLayer->GetMaterial() : nullptr;
}

} // namespace

// ---- what the core's visibility questions ask of a view, when they are given one

CLayer* CDrawingElement::GetViewCurrentLayer(IModelView* pView)
{
    return pView->GetCurrentLayer();
}

CRenderingOptions* CDrawingElement::GetViewRenderingOptions(IModelView* pView)
{
    return pView->GetRenderingOptions();
}

bool CDrawingElement::IsHiddenByViewContext(IModelView* pView)
{
    return pView->IsHiddenByComponentContext(this);
}

// Tests the elements on the view's instance path from the deepest outwards, not this element
// itself; one carrying the bit is enough. An empty path or no view gives false.
bool CDrawingElement::PathHasFlag(IModelView* pView, DWORD bit)
{
    if (pView == nullptr)
        return false;
    const CInstancePath& path = pView->GetInstancePath();
    for (int depth = path.GetDepth() - 1; depth >= 0; --depth)
    {
        CDrawingElement* pElement = path.GetAt(depth);
        if (pElement != nullptr && (pElement->m_flags & bit) != 0)
            return true;
    }
    return false;
}

bool CDrawingElement::IsInHiddenContext(IModelView* pView)
{
    return PathHasFlag(pView, kDEHidden);
}

bool CDrawingElement::IsInLockedContext(IModelView* pView)
{
    return PathHasFlag(pView, kDELocked);
}

bool CDrawingElement::IsInFlaggedContext(IModelView* pView)
{
    return PathHasFlag(pView, kDESelected);
}

CMaterial* CDrawingElement::GetDrawMaterial(IModelView* pView)
{
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr && pOptions->GetDisplayColorByLayer())
    {
        CLayer* pLayer = GetLayer();
        // An element on the default layer takes the view's current layer, if there is one.
        if (CLayer::IsDefault(pLayer))
        {
            if (CLayer* pCurrent = pView->GetCurrentLayer())
                pLayer = pCurrent;
        }
        // In colour-by-layer mode the element's own material is never consulted, so a layer
        // without a material gives null here and GetDrawColor goes on to the default colour.
        return LayerMaterial(pLayer);
    }
    if (m_pMaterial != nullptr)
        return m_pMaterial;
    return pView != nullptr ? pView->GetGLMaterial() : nullptr;
}

CColor CDrawingElement::GetDrawColor(IModelView* pView)
{
    CColor color;
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (UsesContextColor() &&
        (IsSelected() || (CRenderingOptions::UseNewComponentHighlight() && IsInFlaggedContext(pView))))
    {
        // Stands in for the options of a view that has none, so the highlight colours can still be
        // read.
        CRenderingOptions defaults = CRenderingOptions::Unrecorded();
        const CRenderingOptions& options = pOptions != nullptr ? *pOptions : defaults;
        color =
            (IsLocked() || IsInLockedContext(pView)) ? options.GetLockedColor() : options.GetHighlightColor();
    }
    else if (CMaterial* pMaterial = GetDrawMaterial(pView))
    {
        color = pMaterial->GetDisplayColor();
    }
    // A packed value of 0 counts as no colour, so a material whose display colour is 0 also gets
    // the default.
    if (color.GetRGBA() == 0)
    {
        if (pOptions != nullptr)
        {
            color = GetDefaultColor(pView, *pOptions);
        }
        else
        {
            CRenderingOptions defaults = CRenderingOptions::Unrecorded();
            color = GetDefaultColor(pView, defaults);
        }
    }
    return color;
}

// The sink's override wins outright; its default colour is only a fallback handed to GetColor,
// null when unset.
CColor CDrawingElement::GetExportColor(IGeometryExportSink& sink)
{
    const CColor override = sink.GetColorOverride();
    if (override.IsSet())
        return override;
    const CColor fallback = sink.GetDefaultColor();
    return GetColor(fallback.IsSet() ? &fallback : nullptr);
}

void CDrawingElement::ApplyDrawColor(IModelView* pView)
{
    SetViewColor(pView, GetDrawColor(pView));
}

void CDrawingElement::SetViewColor(IModelView* pView, CColor color)
{
    if (pView != nullptr)
        pView->SetColor(color);
}

void CDrawingElement::PushMaterial(IModelView* pView)
{
    if (pView != nullptr && GetMaterial() != nullptr)
        pView->PushMaterial(GetMaterial());
}

// Repeats the test of PushMaterial, so the element's material must not be set or cleared between
// the two calls, or the view's stack goes out of balance.
void CDrawingElement::PopMaterial(IModelView* pView)
{
    if (pView != nullptr && GetMaterial() != nullptr)
        pView->PopMaterial();
}

void CDrawingElement::PushLayer(IModelView* pView)
{
    if (pView != nullptr && !IsOnDefaultLayer())
        pView->PushLayer(GetLayer());
}

// Pops under the same condition as PushLayer; moving the element to or from the default layer in
// between would unbalance the stack.
void CDrawingElement::PopLayer(IModelView* pView)
{
    if (pView != nullptr && !IsOnDefaultLayer())
        pView->PopLayer();
}
