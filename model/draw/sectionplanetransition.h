// Section planes during an animated move between scenes: for each component whose active plane differs
// between the scene left and the scene entered, the real plane entity glides and turns from one
// position to the other; an arriving plane sweeps in from outside the component, a leaving one sweeps
// out of it. Every step changes the model's plane with undo recording suspended, so that drawing and
// the cached cut follow.
#pragma once

#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

class CComponent;
class CSectionPlane;
class IModelView;

class CSectionPlaneTransition
{
public:
    // Either plane may be null, not both; a given plane has a parent component.
    CSectionPlaneTransition(CSectionPlane* pFrom, CSectionPlane* pTo, IModelView* pView,
                            bool bCutsShownAtTarget);

    // The moving plane at t in [0, 1].
    void Step(double t);
    // The final state: an arriving or moving plane at its target, a leaving plane back at its own
    // position and no longer active.
    void Finish();

    CSectionPlane* m_pPlane1;
    CSectionPlane* m_pPlane2;
    tavrel::geometry::CPlane m_startPlane;
    tavrel::geometry::CPlane m_endPlane;
    tavrel::geometry::CPoint3d m_startPoint;
    tavrel::geometry::CPoint3d m_endPoint;
    // Axis of the half turn between opposite normals; zero otherwise.
    tavrel::geometry::CUnitVector3d m_flipAxis{0.0, 0.0, 1.0};
    bool m_bActivationPending = true;
    bool m_bCutsShownAtTarget;
};

// Pairs the planes of the scene left with those of the scene entered by component; both lists end empty.
void BuildSectionPlaneTransitions(std::vector<CSectionPlaneTransition*>& transitions,
                                  std::vector<CSectionPlane*>& planesLeft,
                                  std::vector<CSectionPlane*>& planesEntered, IModelView* pView,
                                  bool bCutsShownAtTarget);
// Removes and returns the first plane of the component, keeping the order of the rest.
CSectionPlane* TakeSectionPlaneOfComponent(CComponent* pComponent, std::vector<CSectionPlane*>& planes);
// Null when both planes are null or the same, or (reported) when a plane has no parent.
CSectionPlaneTransition* CreateSectionPlaneTransition(CSectionPlane* pFrom, CSectionPlane* pTo,
                                                      IModelView* pView, bool bCutsShownAtTarget);
// The unit vector of a + t (b - a); zero when that vanishes.
tavrel::geometry::CUnitVector3d InterpolateDirection(const tavrel::geometry::CUnitVector3d& a,
                                                     const tavrel::geometry::CUnitVector3d& b, double t);
