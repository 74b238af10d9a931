// Scopes of the run's walks over the component tree. Each undoes what it pushed when it ends, also
// when a stage abandons the run, so that the real view and the run's clip-plane list are left as the
// walk found them.
#pragma once

#include "geometry/transformation.h"

class CComponent;
class CComponentInstance;
class CHlr;
class CHlrClipPlane;
class ISketchView;

// The view's stacks while a walk is inside a component instance: its place on the instance path, its
// material and layer, and its drawing transformation, popped in the reverse order.

class CHlrInstanceScope
{
public:
    // A null view pushes nothing.
    CHlrInstanceScope(ISketchView* pView, CComponentInstance* pInstance,
                      const tavrel::geometry::CTransformation& placement);
    ~CHlrInstanceScope();
    CHlrInstanceScope(const CHlrInstanceScope&) = delete;
    CHlrInstanceScope& operator=(const CHlrInstanceScope&) = delete;

private:
    ISketchView* m_pView;
    CComponentInstance* m_pInstance;
};

// One component level's clip-plane record, active when the component's active section plane cuts
// (the plane carried into print space by the level's transformation).
class CHlrClipPlaneScope
{
public:
    CHlrClipPlaneScope(CHlr& run, CComponent* pComponent, const tavrel::geometry::CTransformation& M);
    ~CHlrClipPlaneScope();
    CHlrClipPlaneScope(const CHlrClipPlaneScope&) = delete;
    CHlrClipPlaneScope& operator=(const CHlrClipPlaneScope&) = delete;

    CHlrClipPlane* Plane() const { return m_pPlane; }

private:
    CHlr& m_run;
    CHlrClipPlane* m_pPlane;
};

// Gives a value of the run back when the scope ends.
template <class T> class CHlrRestore
{
public:
    explicit CHlrRestore(T& value) : m_value(value), m_saved(value) {}
    ~CHlrRestore() { m_value = m_saved; }
    CHlrRestore(const CHlrRestore&) = delete;
    CHlrRestore& operator=(const CHlrRestore&) = delete;

private:
    T& m_value;
    T m_saved;
};
