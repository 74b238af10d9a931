// The application's active view: the view of the current document's first window, which model code
// asks when it must convert between camera and model terms outside a drawing walk. The application
// shell sets it as windows come and go; null while no window shows a model. The core only keeps and
// tests the pointer: what is asked of the view behind it is asked by the drawing layer.
#pragma once

#include <vector>

#include "model/root/modelhost.h"

class ISketchView;

inline ISketchView*& ActiveViewSlot()
{
    static ISketchView* s_pView = nullptr;
    return s_pView;
}

inline ISketchView* GetActiveView()
{
    return ActiveViewSlot();
}

inline void SetActiveView(ISketchView* pView)
{
    ActiveViewSlot() = pView;
}

// ---- off-screen renders: a view that renders away from the window is the active view meanwhile.
// A view pushes itself; null brings back the view active before the matching push. With a window in
// front the application keeps the pushes on that window's stack of views (and feeds the slot from
// it): the model's host takes them (modelhost.h). Otherwise the core keeps them itself.
inline std::vector<ISketchView*>& ActiveViewPushes()
{
    static std::vector<ISketchView*> s_previous;
    return s_previous;
}

inline void PushActiveView(ISketchView* pView)
{
    if (GetModelHost().PushActiveView(pView))
        return;
    std::vector<ISketchView*>& previous = ActiveViewPushes();
    if (pView != nullptr)
    {
        previous.push_back(GetActiveView());
        SetActiveView(pView);
    }
    else if (!previous.empty())
    {
        SetActiveView(previous.back());
        previous.pop_back();
    }
}
