/*
 * Blends two sets of display settings into a third, as a scene transition needs. The transition
 * object holds its own copies of both ends, so later edits to the originals do not alter it. Each
 * blend reads these copies and writes to the output only colours, fog distances and ground
 * transparency.
 */
#include "model/options/renderingoptionstransition.h"

#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"

using tavrel::utils::CColor;

CRenderingOptionsTransition::CRenderingOptionsTransition(const CRenderingOptions& from,
                                                         const CRenderingOptions& to)
{
    // Stays in scope to the closing brace, so the allocations and both assignments run with undo
    // suspended.
    CUndoSuspend suspend(true);
    m_pFrom = new CRenderingOptions;
    m_pTo = new CRenderingOptions;
    *m_pFrom = from;
    *m_pTo = to;
}

CRenderingOptionsTransition::~CRenderingOptionsTransition()
{
    // Must precede the deletes, so that they too run under the suspension.
    CUndoSuspend suspend(true);
    delete m_pFrom;
    delete m_pTo;
}

namespace
{

CColor BlendColor(const CColor& to, const CColor& from, double w)
{
    CColor result;
    result.Blend(to, from, w);
    return result;
}

double BlendValue(double from, double to, double w)
{
    // Weight 0 gives from and 1 gives to; from 20 to 60 at 0.25 gives 15 + 15 = 30. The weight is
    // not clamped.
    return (1.0 - w) * from + w * to;
}

} // namespace

void BlendRenderingOptions(const CRenderingOptionsTransition& t, double w, CRenderingOptions* out)
{
    const CRenderingOptions* from = t.m_pFrom;
    const CRenderingOptions* to = t.m_pTo;
    if (from == nullptr || to == nullptr || out == nullptr)
        return;
    // The getter turns an unset background into white, so the blend has a real colour at both
    // ends.
    out->SetBackgroundColor(BlendColor(to->GetBackgroundColor(), from->GetBackgroundColor(), w));
    out->SetFaceFrontColor(BlendColor(to->GetFaceFrontColor(), from->GetFaceFrontColor(), w));
    out->SetFaceBackColor(BlendColor(to->GetFaceBackColor(), from->GetFaceBackColor(), w));
    out->SetForegroundColor(BlendColor(to->GetForegroundColor(), from->GetForegroundColor(), w));
    out->SetSectionActiveColor(BlendColor(to->GetSectionActiveColor(), from->GetSectionActiveColor(), w));
    out->SetSectionDefaultCutColor(
        BlendColor(to->GetSectionDefaultCutColor(), from->GetSectionDefaultCutColor(), w));
    out->SetSectionInactiveColor(
        BlendColor(to->GetSectionInactiveColor(), from->GetSectionInactiveColor(), w));
    out->SetSectionFillColor(BlendColor(to->GetSectionFillColor(), from->GetSectionFillColor(), w));
    out->SetConstructionColor(BlendColor(to->GetConstructionColor(), from->GetConstructionColor(), w));
    // Switched features blend only when both sides show them; the switch itself is the caller's.
    if (from->GetDrawHorizon() && to->GetDrawHorizon())
    {
        out->SetSkyColor(BlendColor(to->GetSkyColor(), from->GetSkyColor(), w));
        // With neither horizon colour set, the output's own is left alone; otherwise an unset side
        // contributes the colour derived from its sky.
        if (from->GetHorizonColor().IsSet() || to->GetHorizonColor().IsSet())
            out->SetHorizonColor(BlendColor(to->GetDisplayHorizonColor(), from->GetDisplayHorizonColor(), w));
    }
    if (from->GetDrawGround() && to->GetDrawGround())
    {
        out->SetGroundColor(BlendColor(to->GetGroundColor(), from->GetGroundColor(), w));
        // The cast drops the fraction: 0 to 25 percent at 0.5 gives 12.
        out->SetGroundTransparency(
            static_cast<int>(BlendValue(from->GetGroundTransparency(), to->GetGroundTransparency(), w)));
    }
    if (from->GetDisplayFog() && to->GetDisplayFog())
    {
        out->SetFogStartDist(BlendValue(from->GetFogStartDist(), to->GetFogStartDist(), w));
        out->SetFogEndDist(BlendValue(from->GetFogEndDist(), to->GetFogEndDist(), w));
        out->SetFogColor(BlendColor(to->GetDisplayFogColor(), from->GetDisplayFogColor(), w));
    }
}
