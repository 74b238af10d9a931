#include "view/viewframe.h"

#include "model/root/korvantamodel.h"

CViewFrame::ActiveModel::ActiveModel(CKorvantaModel* pModel)
    : m_pPrevious(CKorvantaModel::SetActiveModel(pModel))
{
}

CViewFrame::ActiveModel::~ActiveModel()
{
    if (m_pPrevious != nullptr)
        CKorvantaModel::SetActiveModel(m_pPrevious);
}

CViewFrame::Stated::Stated(CViewFrame& frame, const Passes& passes) : m_frame(frame)
{
    m_frame.m_passes = passes;
    m_frame.m_bStated = true;
}

CViewFrame::Stated::~Stated()
{
    m_frame.m_passes = Passes();
    m_frame.m_bStated = false;
}

CViewFrame::Pass::Pass(CViewFrame& frame, CRenderingOptions* pOptions, CRenderingOptions::EPass which,
                       int pass)
    : m_pass(which == CRenderingOptions::EPass::Shadow ? frame.m_shadowPass : frame.m_transparencyPass),
      m_previous(m_pass), m_options(pOptions, which, pass)
{
    m_pass = pass;
}

CViewFrame::Pass::~Pass()
{
    m_pass = m_previous;
}

bool CViewFrame::FeedbackGuard::s_bSet = false;

CViewFrame::FeedbackGuard::FeedbackGuard() : m_bPrevious(s_bSet)
{
    s_bSet = true;
}

CViewFrame::FeedbackGuard::~FeedbackGuard()
{
    s_bSet = m_bPrevious;
}

CViewFrame::StrokePass::StrokePass(CViewFrame& frame) : m_frame(frame), m_bPrevious(frame.m_bStrokeEdgesOnly)
{
    m_frame.m_bStrokeEdgesOnly = true;
}

CViewFrame::StrokePass::~StrokePass()
{
    m_frame.m_bStrokeEdgesOnly = m_bPrevious;
}

EFrameRoad CViewFrame::FacesRoad(int transparencyPass, int shadowPass) const
{
    if (shadowPass != 0)
        return EFrameRoad::Model;
    if (transparencyPass == 2 && m_passes.translucentFaces != EFrameRoad::None)
        return m_passes.translucentFaces;
    return m_passes.faces;
}
