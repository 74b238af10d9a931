// CRenderItemBufferView: the view an item buffer renders through. It has an off-screen GL context of
// its own, copies the source view's model and whole view definition, and draws the frame in the
// item-buffer draw mode, where every item takes its identity colour, then reads the pixels back.
#pragma once

#include "view/sketchview.h"

class CRenderItemBufferView : public CSketchView
{
public:
    CRenderItemBufferView(IModelView* pSourceView, bool bAccelerated);
    ~CRenderItemBufferView() override;

    // Draws width x height identity pixels into pixels (RGBA, rows from the bottom) and makes the
    // source's context current again. Returns 0.
    int Render(int width, int height, unsigned char* pixels);
    void CopyViewDefinition();

    // ---- the view's operations as an item buffer renders them
    void SetModel(CKorvantaModel* pModel) override;
    bool UsesSceneGraph() override { return false; }
    bool IsLevelOfDetailEnabled() override { return false; }
    bool GetOutputFlag() override { return m_bOutputFlag; }
    void SetOutputFlag(bool bFlag) override { m_bOutputFlag = bFlag; }
    void Invalidate(bool) override {}
    void WindowHook1(POINT&) override {}
    void WindowHook2() override {}
    void WindowHook3() override {}
    void SwapBuffers() override {}
    void ScheduleNextFrame() override {}
    void CancelNextFrame() override {}

private:
    IModelView* m_pSourceView;
    bool m_bOutputFlag;
};
