// The GL side of stroked edges: the drawing state they are drawn in.
#include "model/draw/npredgesettings.h"

#include <GL/gl.h>

#include "model/draw/activesectionplanestack.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "viewapi/imodelview.h"

namespace tavrel
{

namespace
{

// One record for the process: only the drawing thread draws, one view at a time.
struct StrokeDrawingState
{
    IModelView* view = nullptr;
    NPREdge* edge = nullptr;
    bool begun = false;
    bool savedBlend = false;
    bool savedDepthTest = true;
    bool savedLighting = true;
    bool savedSoftwareClipping = false;
};

StrokeDrawingState s_state;

NPREdge* EdgeOfView(IModelView* pView)
{
    CKvrStyle* pStyle = pView->GetStyle();
    return pStyle != nullptr ? GetStyleNPREdge(&pStyle->GetStyle()) : nullptr;
}

} // namespace

NPREdgeSettings::NPREdgeSettings(IModelView* pView)
{
    s_state.view = pView;
    s_state.edge = nullptr;
    s_state.begun = false;
    s_state.savedDepthTest = true;
    s_state.savedLighting = true;
    s_state.savedBlend = false;
}

NPREdgeSettings::~NPREdgeSettings()
{
    if (s_state.view != nullptr)
        EndDraw();
    s_state.view = nullptr;
    s_state.edge = nullptr;
}

bool NPREdgeSettings::IsBegun()
{
    return s_state.begun;
}

NPREdge* NPREdgeSettings::GetEdge()
{
    return s_state.begun ? s_state.edge : nullptr;
}

void NPREdgeSettings::BeginDraw()
{
    IModelView* pView = s_state.view;
    if (s_state.begun || pView == nullptr)
        return;
    s_state.savedBlend = glIsEnabled(GL_BLEND) == GL_TRUE;
    s_state.savedLighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    s_state.savedDepthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    pView->SetLighting(false);

    // Strokes are flat pixels: section planes cut them in software, and the stack leaves its GL
    // planes as they are while that is on.
    s_state.savedSoftwareClipping = IsSoftwareSectionClipping();
    SetSoftwareSectionClipping(true);
    if (CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack())
        pStack->DisableClipPlanes(-1);

    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    int viewport[4] = {0, 0, 0, 0};
    if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        pDefinition->GetViewport(viewport);
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    s_state.edge = EdgeOfView(pView);
    if (s_state.edge != nullptr)
        s_state.edge->CreateTextures();
    s_state.begun = true;
}

void NPREdgeSettings::EndDraw()
{
    IModelView* pView = s_state.view;
    if (!s_state.begun || pView == nullptr)
        return;
    SetSoftwareSectionClipping(s_state.savedSoftwareClipping);
    if (CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack())
        pStack->EnableClipPlanes(-1);
    if (!s_state.savedBlend)
        glDisable(GL_BLEND);
    if (s_state.savedDepthTest)
        glEnable(GL_DEPTH_TEST);
    if (s_state.savedLighting)
        glEnable(GL_LIGHTING);
    // The view's switch goes back to what it was, not on: a stroke pass between unlit passes must
    // leave them unlit.
    pView->SetLighting(s_state.savedLighting);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    s_state.begun = false;
}

} // namespace tavrel
