/*
 * Begin strips a model's live rendering options, shadow flags and selection flags in place, after
 * copying what must come back, and Restore writes the copies back, posts a notification and frees
 * them. A non-null m_pView marks an override as active; while it is null, Restore does nothing.
 * The destructor calls Restore, so leaving the scope ends the override. Both steps suspend undo
 * while they change the model.
 */
#include "model/draw/displayoverride.h"

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/draw/drawnotifications.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "viewapi/imodelview.h"

using tavrel::utils::CColor;

// A null view gives an idle object, on which Begin can be called later.
CDisplayOverride::CDisplayOverride(IModelView* pView, int flags)
    : m_pView(nullptr), m_pSaved(nullptr), m_bShadowsDisplayed(true), m_bNorthDisplayed(false)
{
    if (pView != nullptr)
        Begin(pView, flags);
}

CDisplayOverride::~CDisplayOverride()
{
    Restore();
}

void CDisplayOverride::Begin(IModelView* pView, int flags)
{
    KV_ASSERT(!m_pView);
    if (pView == nullptr)
        return;
    CKorvantaModel* pModel = pView->GetModel();
    CRenderingOptions* pLive = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    // Returning before m_pView is set leaves the object idle, so a later Restore touches nothing.
    if (pLive == nullptr)
        return;
    // A second Begin without Restore keeps the first saved copy, which holds the true live settings.
    const bool bFirst = m_pView == nullptr;
    m_pView = pView;
    // Both guards last until Begin returns and so cover every setter below.
    CUndoSuspend noUndo(true);
    CNotificationSuspender quiet;
    CShadowInfo* pShadows = pModel->GetShadowInfo();
    if (pShadows != nullptr)
    {
        // The flag must be read before it is cleared; a repeated Begin would otherwise save the
        // stripped value.
        if (bFirst)
            m_bNorthDisplayed = pShadows->GetDisplayNorth();
        pShadows->SetDisplayNorth(false);
    }
    if (bFirst)
    {
        m_pSaved = new CRenderingOptions;
        *m_pSaved = *pLive;
    }
    pLive->SetShowViewName(false);
    pLive->SetDisplayInstanceAxes(false);
    if ((flags & kKeepSketchAxes) == 0)
        pLive->SetDisplaySketchAxes(false);
    pLive->SetToolDrawing(false);
    pLive->SetComponentContext(false);
    pModel->GetSelectionSet().SetSelectedFlags(false);
    // Runs after the clearing above, so kShowSketchAxes wins over kKeepSketchAxes when both are
    // given.
    if ((flags & kShowSketchAxes) != 0)
        pLive->SetDisplaySketchAxes(true);
    if ((flags & kPlain) != 0)
    {
        pLive->SetEdgeType(0);
        pLive->SetJitterEdges(false);
        pLive->SetDrawSilhouettes(false);
        pLive->SetExtendLines(false);
        pLive->SetDrawDepthQue(false);
        pLive->SetDrawLineEnds(false);
        pLive->SetDrawProfilesOnly(false);
        pLive->SetDrawHorizon(false);
        pLive->SetDrawGround(false);
        pLive->SetBackgroundColor(CColor::kWhite);
        pLive->SetForegroundColor(CColor::kBlack);
        pLive->SetDisplayWatermarks(false);
    }
    if (pShadows != nullptr)
    {
        if (bFirst)
            m_bShadowsDisplayed = pShadows->AreShadowsDisplayed();
        if ((flags & kNoShadows) != 0)
            pShadows->SetDisplayShadowsSilently(false);
    }
    if ((flags & kNoTextOrDims) != 0)
    {
        pLive->SetDisplayText(false);
        pLive->SetDisplayDims(false);
    }
    // A background that is already white keeps its own foreground colour.
    if ((flags & kWhiteBackground) != 0 && pLive->GetBackgroundColor() != CColor::kWhite)
    {
        pLive->SetBackgroundColor(CColor::kWhite);
        pLive->SetForegroundColor(CColor::kBlack);
    }
    if ((flags & kNoWatermarks) != 0)
        pLive->SetDisplayWatermarks(false);
}

void CDisplayOverride::Restore()
{
    if (m_pView == nullptr)
        return;
    {
        CUndoSuspend noUndo(true);
        CKorvantaModel* pModel = m_pView->GetModel();
        if (pModel != nullptr)
        {
            if (CShadowInfo* pShadows = pModel->GetShadowInfo())
            {
                pShadows->SetDisplayNorth(m_bNorthDisplayed);
                pShadows->SetDisplayShadowsSilently(m_bShadowsDisplayed);
            }
            // Copies the whole options object back, so option changes made by others during the
            // override are lost too.
            if (CRenderingOptions* pLive = pModel->GetRenderingOptions();
                pLive != nullptr && m_pSaved != nullptr)
                *pLive = *m_pSaved;
            pModel->GetSelectionSet().SetSelectedFlags(true);
        }
        // Posted even when the view has no model, and while m_pView still names the view.
        CNotificationCenter::GetInstance()->PostNotification(notification::kDisplayOverrideRestore, m_pView);
    }
    delete m_pSaved;
    // Clearing both pointers makes a second Restore a no-op and the next Begin a first one.
    m_pSaved = nullptr;
    m_pView = nullptr;
}
