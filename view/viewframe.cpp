/*
 * Scope guards write the frame's state in their constructors and put it back in their destructors,
 * so an early return or an exception restores it too. The pass, stroke and feedback guards save
 * the value they found and can therefore nest, while FacesRoad combines the stated passes with a
 * pass number to tell who draws the faces.
 */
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
    // Goes back to the defaults, not to an earlier statement, so one statement must end before the
    // next begins.
    m_frame.m_passes = Passes();
    m_frame.m_bStated = false;
}

CViewFrame::TransparencyPass::TransparencyPass(CViewFrame& frame, int pass)
    : m_frame(frame), m_previous(frame.m_transparencyPass)
{
    m_frame.m_transparencyPass = pass;
}

CViewFrame::TransparencyPass::~TransparencyPass()
{
    m_frame.m_transparencyPass = m_previous;
}

CViewFrame::ShadowPass::ShadowPass(CViewFrame& frame, int pass)
    : m_frame(frame), m_previous(frame.m_shadowPass)
{
    m_frame.m_shadowPass = pass;
}

CViewFrame::ShadowPass::~ShadowPass()
{
    m_frame.m_shadowPass = m_previous;
}

CViewFrame::FeedbackGuard::FeedbackGuard(CViewFrame& frame)
    : m_frame(frame), m_bPrevious(frame.m_bHeldForFeedback)
{
    m_frame.m_bHeldForFeedback = true;
}

CViewFrame::FeedbackGuard::~FeedbackGuard()
{
    m_frame.m_bHeldForFeedback = m_bPrevious;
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
    // A translucent pass without a road of its own shares the opaque one: with faces Scene and
    // translucentFaces None, FacesRoad(2, 0) gives Scene.
    if (transparencyPass == 2 && m_passes.translucentFaces != EFrameRoad::None)
        return m_passes.translucentFaces;
    return m_passes.faces;
}
