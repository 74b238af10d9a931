/*
 * Renders a frame of another view's model into a caller's pixel buffer. Render takes the model and
 * the view definition from the source view on each call, makes its own context current, resizes it
 * on demand, draws, reads the pixels back and ends by making the source's context current. The
 * source view is borrowed: it is not deleted here and is tested for null before each use, so the
 * view can also work on a model set directly through SetModel.
 */
#include "view/renderitembufferview.h"

#include <GL/gl.h>

#include "foundation/cexception.h"
#include "model/draw/iglcontext.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"

namespace
{

constexpr const char* kItemBufferViewSource = "baseapp/renderitembufferview";
constexpr int kContextSize = 1024;

} // namespace

CRenderItemBufferView::CRenderItemBufferView(IModelView* pSourceView, bool bAccelerated)
    : m_pSourceView(pSourceView), m_bOutputFlag(false)
{
    SetUseDisplayLists(false);
    // Depth 32 is asked as at least 24, the deepest buffer these contexts have.
    m_pContext = CreateOffscreenGLContext(0, 0, bAccelerated, kContextSize, kContextSize, 24, 8, 8, 32, 0);
    // GL calls go to whichever context is current, so this has to stand between the creation above
    // and the switch back to the source below.
    InitializeGLState();
    // Creating the context made it current; drawing goes on in the source's.
    if (m_pSourceView != nullptr)
        m_pSourceView->MakeCurrent();
}

CRenderItemBufferView::~CRenderItemBufferView()
{
    ReleaseGLResources();
}

void CRenderItemBufferView::SetModel(CKorvantaModel* pModel)
{
    // The base method has the same test, but the camera step below would still run without this
    // one, and Render calls SetModel on each frame.
    if (pModel == m_pModel)
        return;
    CSketchView::SetModel(pModel);
    if (m_pModel != nullptr)
        AnimateToCamera(m_pModel->GetCamera(), 0.0);
}

void CRenderItemBufferView::CopyViewDefinition()
{
    if (m_pSourceView != nullptr)
        CSketchView::CopyViewDefinition(*m_pSourceView->GetViewDefinition());
}

int CRenderItemBufferView::Render(int width, int height, unsigned char* pixels)
{
    if (m_pContext == nullptr)
        AfxAssertFailedLine(kItemBufferViewSource, __LINE__, "m_pContext");
    if (m_pSourceView != nullptr)
    {
        SetModel(m_pSourceView->GetModel());
        CopyViewDefinition();
    }
    if (m_pModel == nullptr)
        AfxAssertFailedLine(kItemBufferViewSource, __LINE__, "m_pModel");
    // Without a context, a positive size and a buffer nothing is drawn: pixels stays untouched and
    // the source's context is still made current below.
    if (m_pContext != nullptr && width > 0 && height > 0 && pixels != nullptr)
    {
        PushActiveView(this);
        m_pContext->MakeCurrent();
        m_viewDefinition.SetViewportSize(width, height);
        // A new size re-creates the context, which then starts from the view's GL state again.
        int contextWidth = 0, contextHeight = 0;
        m_pContext->GetSize(contextWidth, contextHeight);
        if (contextWidth != width || contextHeight != height)
        {
            m_pContext->SetViewport(width, height);
            InitializeGLState();
        }
        {
            CUndoSuspend suspend(true);
            m_drawMode = kDrawItemBuffer;
            glReadBuffer(GL_FRONT);
            glEnable(GL_DEPTH_TEST);
            const CViewFrame::Stated stated = StateFrame();
            DrawFrame(0, true);
            // The buffer must hold width * height * 4 bytes. A row of 3 pixels takes 12 bytes,
            // which alignment 4 leaves unpadded; an alignment of 8 left by other code would pad it
            // to 16 and shift each later row.
            GLint packAlignment = 4;
            glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        }
        PushActiveView(nullptr);
    }
    if (m_pSourceView != nullptr)
        m_pSourceView->MakeCurrent();
    return 0;
}
