// The GL side of stroked edges: the drawing state and the stroke textures of the edge-stroke settings.
#include "model/draw/npredgesettings.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "viewapi/imodelview.h"
#include "model/draw/activesectionplanestack.h"
#include "model/materials/dib.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/scenes/viewdefinition.h"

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

// A set whose images are not complete (a package may hold fewer) gets no textures: a stroke index
// must always find its texture.
int NPREdge::TextureCount() const
{
    if (m_numProtos < 1 || m_lengths.empty())
        return 0;
    const size_t count = static_cast<size_t>(m_numProtos) * m_lengths.size();
    if (count != m_images.size())
        return 0;
    for (CDib* pImage : m_images)
        if (pImage == nullptr || !pImage->HasImage() || pImage->GetBitsPerPixel() != 32)
            return 0;
    return static_cast<int>(count);
}

void NPREdge::CreateTextures()
{
    if (m_pTextures != nullptr)
        return;
    const int count = TextureCount();
    if (count == 0)
        return;
    m_pTextures = new GLuint[static_cast<size_t>(count)]();
    m_textureCount = count;
    glEnable(GL_TEXTURE_2D);
    glGenTextures(count, m_pTextures);
    for (int i = 0; i < count; ++i)
    {
        const CDib* pImage = m_images[static_cast<size_t>(i)];
        glBindTexture(GL_TEXTURE_2D, m_pTextures[i]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pImage->GetWidth(), pImage->GetHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pImage->GetPixelData());
    }
}

GLuint NPREdge::GetStrokeTexture(double screenLength, unsigned index) const
{
    if (m_pTextures == nullptr || m_numProtos < 1)
        return 0;
    size_t best = 0;
    long bestDistance = 0;
    bool found = false;
    for (size_t j = 0; j < m_lengths.size(); ++j)
    {
        // Truncated toward zero before the absolute value; a later length wins only when nearer.
        const double difference = screenLength - m_lengths[j];
        if (!(std::fabs(difference) < 1e15))
            continue;
        const long distance = std::labs(static_cast<long>(difference));
        if (!found || distance < bestDistance)
        {
            found = true;
            best = j;
            bestDistance = distance;
        }
    }
    const size_t protos = static_cast<size_t>(m_numProtos);
    const size_t i = index % protos + protos * best;
    // Lengths or prototypes changed after the textures were made.
    return i < static_cast<size_t>(m_textureCount) ? m_pTextures[i] : 0;
}

void NPREdge::ReleaseTextures()
{
    if (m_pTextures == nullptr)
        return;
    glDeleteTextures(m_textureCount, m_pTextures);
    delete[] m_pTextures;
    m_pTextures = nullptr;
    m_textureCount = 0;
}

} // namespace tavrel
