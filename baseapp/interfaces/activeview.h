// The application's active view: the view of the current document's first window, which model code
// asks when it must convert between camera and model terms outside a drawing walk. The application
// shell sets it as windows come and go; null while no window shows a model.
#pragma once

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
