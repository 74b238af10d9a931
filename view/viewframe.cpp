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
    m_frame.m_bStated = false;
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
