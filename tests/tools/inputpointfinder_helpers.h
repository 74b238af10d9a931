// Fixtures of the finder tests: the box scene as the active model, on a virtual clock, with a finder
// of a test's own subclass (which opens the protected operations it tests) given to the view; and the
// units set so that lengths snap to whole inches.
#pragma once

#include <gtest/gtest.h>

#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "geometry/point3d.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tools/inference/inputpoint.h"
#include "viewapi/ipickhelper.h"

namespace kvtest
{

template <class Finder> class FinderSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pPrevious = CKorvantaModel::SetActiveModel(m_scene.m_pModel);
        m_scene.view.m_pFinder = &m_finder;
    }
    void TearDown() override
    {
        m_scene.view.m_pFinder = nullptr;
        CKorvantaModel::SetActiveModel(m_pPrevious);
    }

    // The box's vertex at the point, null when there is none.
    CVertex* BoxVertex(const tavrel::geometry::CPoint3d& p)
    {
        for (CEdge* pEdge : m_scene.m_boxEdges)
            for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
                if (pVertex->GetPosition() == p)
                    return pVertex;
        return nullptr;
    }
    CInputPointPtr VertexPoint(const tavrel::geometry::CPoint3d& p)
    {
        return CInputPointVertex::Create(BoxVertex(p), &m_scene.view);
    }
    CInputPointPtr FindAt(POINT p)
    {
        return m_finder.FindInputPoint(p, false, nullptr, nullptr, kPickPoint, 0, false);
    }

    platform::VirtualClockScope m_clock;
    BoxScene m_scene;
    Finder m_finder{&m_scene.view};
    CKorvantaModel* m_pPrevious = nullptr;
};

// Decimal inches shown whole, snapping on with a snap length of one inch, for the life of the scope.
class WholeInchSnap
{
public:
    WholeInchSnap()
    {
        m_options.MakeCurrent();
        CUnitsOptions::SetLengthFormat(tavrel::utils::CUnitsInfo::kDecimal);
        CUnitsOptions::SetLengthUnit(tavrel::utils::CUnitsInfo::kInches);
        CUnitsOptions::SetLengthPrecision(0);
        CUnitsOptions::SetLengthSnapEnabled(true);
        CUnitsOptions::SetLengthSnapLength(1.0);
    }

private:
    CNotificationSuspender m_quiet;
    CUnitsOptions m_options;
};

} // namespace kvtest
