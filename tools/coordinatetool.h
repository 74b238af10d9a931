// Two small tools over input-point inference and picking. CCoordinateTool follows the pointer and
// shows the model coordinates of the inferred point in the status bar, with the point's marker and
// tool tip. CShowFaceEdgesTool, a diagnostic, selects a clicked face with all its edges and reports
// the face's id and how many loops and edges it has.
#pragma once

#include "tools/inference/inputpoint.h"
#include "view/tool.h"

class CCoordinateTool : public CTool
{
public:
    CCoordinateTool();
    ~CCoordinateTool() override;

    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
    void OnDeactivate() override;
    void Draw(ISketchView* pView) override;
    bool SupportsFastFeedback() override { return false; }

    const CInputPointPtr& GetInputPoint() const { return m_inputPoint; }
    bool IsMarkerDrawn() const { return m_bMarkerDrawn; }

private:
    void ShowCoordinates();

    CInputPointPtr m_inputPoint;
    bool m_bMarkerDrawn;
};

class CShowFaceEdgesTool : public CTool
{
public:
    CShowFaceEdgesTool() = default;
    ~CShowFaceEdgesTool() override = default;

    void OnLButtonDown(UINT flags, int x, int y, ISketchView* pView) override;
};
