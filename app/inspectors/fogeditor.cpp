/*
 * Turns fog distances into slider fractions and back, and writes the fog settings into the active
 * model's options. Both conversions work on the step 1 / (1 - p) and meet at the fractions 0.2 and
 * 0.8, so for a positive near distance they are inverse to each other up to the cap. Each setter
 * opens an edit, looks up the options, writes and then redraws; without options it writes and
 * redraws nothing. Model and view are looked up anew at each call, and only the two undo combiners
 * last between calls.
 */
#include "app/inspectors/fogeditor.h"

#include <algorithm>

#include "app/common/paneledit.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "view/commands/command.h"
#include "view/document/basedoc.h"
#include "view/document/shellservices.h"
#include "viewapi/isketchview.h"

namespace
{

struct FogNearFar
{
    double n = 0.0;
    double f = 1000.0;
};

// A view without a definition counts like no view: the defaults stay. The fraction of a stored
// distance therefore shifts when another view becomes active.
FogNearFar ActiveFogNearFar()
{
    FogNearFar range;
    if (ISketchView* pView = GetActiveView())
    {
        if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        {
            range.n = pDefinition->GetNear();
            range.f = pDefinition->GetFar();
        }
    }
    return range;
}

// Needs p below 1, which is why callers cap the fraction first. FogStep(0.2) is 1.25 and
// FogStep(0.8) is 5.
double FogStep(double p)
{
    return 1.0 / (1.0 - p);
}

CRenderingOptions* ActiveFogOptions()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
}

// The step's commit marks the document changed.
void FogChanged()
{
    InvalidateActiveView();
}

// The hint is a template parameter so that each menu item gets its own function without arguments.
template <int Hint> void SetFogHintOf()
{
    PanelEdit edit(kFogEdit);
    if (CRenderingOptions* pOptions = ActiveFogOptions())
    {
        pOptions->SetFogHint(Hint);
        FogChanged();
    }
}

} // namespace

double FogFractionFromDistance(double d)
{
    // Nothing lies before the eye; it also keeps a view with near 0 from dividing 0 by 0.
    if (!(d > 0.0))
        return 0.0;
    const auto [n, f] = ActiveFogNearFar();
    const double a = kFogNearFraction;
    const double b = kFogFarFraction;
    const double kN = n * (1.0 / a - 1.0);
    const double kF = f * (1.0 / b - 1.0);
    // Here n is at least d and so above 0, which keeps kN from being 0. At d = n the result is 1 -
    // 1 / 1.25 = 0.2.
    if (d <= n)
        return 1.0 - 1.0 / (1.0 + d / kN);
    if (d >= f)
        return kF > 0.0 ? 1.0 - 1.0 / (1.0 + d / kF) : kFogMaxFraction;
    // Near 0 and far 1000 put 200 at the step 1.25 + 3.75 * 0.2 = 2, so at the fraction 0.5.
    return 1.0 - 1.0 / (FogStep(a) + (FogStep(b) - FogStep(a)) * (d - n) / (f - n));
}

double FogDistanceFromFraction(double p)
{
    if (!(p >= 0.0))
        return 0.0;
    const auto [n, f] = ActiveFogNearFar();
    const double a = kFogNearFraction;
    const double b = kFogFarFraction;
    // The cap keeps 1 - q above 0 in the divisions below.
    const double q = std::min(p, kFogMaxFraction);
    // With near 0 this whole stretch answers 0.
    if (q <= a)
        return n * (1.0 / a - 1.0) * q / (1.0 - q);
    if (q >= b)
        return f * (1.0 / b - 1.0) * q / (1.0 - q);
    return n + (FogStep(q) - FogStep(a)) * (f - n) / (FogStep(b) - FogStep(a));
}

CFogEditor::CFogEditor() : m_distanceEdits(kFogEdit), m_colorEdits(kFogEdit) {}

CRenderingOptions* CFogEditor::GetRenderingOptions() const
{
    return ActiveFogOptions();
}

void CFogEditor::SetDisplayFog(bool bOn)
{
    PanelEdit edit(kFogEdit);
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    pOptions->SetDisplayFog(bOn);
    // Both must be -1; a single distance already set leaves the two as they are.
    if (bOn && pOptions->GetFogStartDist() == -1.0 && pOptions->GetFogEndDist() == -1.0)
    {
        const FogNearFar range = ActiveFogNearFar();
        pOptions->SetFogStartDist(range.n);
        pOptions->SetFogEndDist(range.f);
    }
    FogChanged();
}

void CFogEditor::SetFogColor(tavrel::utils::CColor color)
{
    PanelEdit edit(m_colorEdits);
    if (CRenderingOptions* pOptions = GetRenderingOptions())
    {
        pOptions->SetFogColor(color);
        FogChanged();
    }
}

void CFogEditor::SetFogUseBkColor(bool bOn)
{
    PanelEdit edit(kFogEdit);
    if (CRenderingOptions* pOptions = GetRenderingOptions())
    {
        pOptions->SetFogUseBkColor(bOn);
        FogChanged();
    }
}

// Start and end go through the same combiner, as a drag of one slider can push the other.
void CFogEditor::SetFogStartFraction(double fraction)
{
    PanelEdit edit(m_distanceEdits);
    if (CRenderingOptions* pOptions = GetRenderingOptions())
    {
        pOptions->SetFogStartDist(FogDistanceFromFraction(fraction));
        FogChanged();
    }
}

void CFogEditor::SetFogEndFraction(double fraction)
{
    PanelEdit edit(m_distanceEdits);
    if (CRenderingOptions* pOptions = GetRenderingOptions())
    {
        pOptions->SetFogEndDist(FogDistanceFromFraction(fraction));
        FogChanged();
    }
}

bool CFogEditor::IsModelHiddenByFog() const
{
    const CRenderingOptions* pOptions = GetRenderingOptions();
    // An end of -1 is no end yet: the fog then ends beyond everything and hides nothing.
    return pOptions != nullptr && pOptions->GetFogEndDist() >= 0.0 &&
           ActiveFogNearFar().n > pOptions->GetFogEndDist();
}

CKorvantaMenu* CFogEditor::GetFogHintMenu() const
{
    const CRenderingOptions* pOptions = GetRenderingOptions();
    if (!IsDebugMenuDisplayed() || pOptions == nullptr)
        return nullptr;
    CKorvantaMenu* pMenu = CreateMenu(0);
    if (pMenu == nullptr)
        return nullptr;
    // A hint other than 1 or 2 leaves both items unchecked.
    pMenu->AddFunctionItem(u"Faster", &SetFogHintOf<1>, pOptions->GetFogHint() == 1 ? kMenuItemChecked : 0,
                           0);
    pMenu->AddFunctionItem(u"Nicer", &SetFogHintOf<2>, pOptions->GetFogHint() == 2 ? kMenuItemChecked : 0, 0);
    return pMenu;
}
