// What the render pipeline's benchmarks share: a headless pbuffer with an attribute factory, the
// edge-graph shader and a frustum-culling traversal that carries a model's frame information, the
// frame drawn through the pipeline, and the bare OpenGL baseline that draws line segments from one
// vertex buffer on the same context.
#pragma once

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/heap.h"
#include "render/attributefactory.h"
#include "render/renderengine.h"
#include "render/shaders/edgegraphshader.h"

namespace pipeline_bench
{

template <class C> Qon::qxSmartPointer<C> Make()
{
    Qon::qxSmartPointer<C> object;
    object.adopt(C::_instantiateFromPool(nullptr));
    return object;
}

struct PipelineFrame
{
    // Starts the engine; the model and the context come later, with Open. The heap is kept as the
    // program's view keeps it, so no frame on either side faults its buffers in anew. The engine starts
    // once a process, as the program starts it: a benchmark may hold several frames.
    PipelineFrame()
    {
        KeepFreedHeapResident();
        setenv("LP_NUM_THREADS", "0", 0);
        if (!korvanta::graphics::RenderEngine::IsInitialized())
            korvanta::graphics::RenderEngine::Initialize();
    }

    // A pbuffer of size x size and the traversal over the model's options; false without a context.
    bool Open(CKorvantaModel* model, int size)
    {
        surface = std::make_unique<korvanta::graphics::RenderSurface>();
        korvanta::graphics::RenderSurface::Description description;
        description.width = size;
        description.height = size;
        if (!surface->Create(description))
            return false;
        surface->SetViewport(0, 0, size, size);
        surface->MakeCurrent();
        CUndoSuspend suspend(true);
        options = model->GetRenderingOptions();
        options->SetForegroundColor(tavrel::utils::CColor(255, 255, 255, 255));
        options->SetEdgeDisplayMode(1);
        factory = std::make_unique<korvanta::graphics::AttributeFactory>();
        factory->SetRenderOptions(options);
        library.edge_graph_shader_ = new korvanta::graphics::EdgeGraphShader;
        frame_info.model_ = model;
        frame_info.rendering_options_ = options;
        frame_info.lod_flags_ = 1;
        traversal = Make<Qon::Sg::qxFrustCullTraversal>();
        traversal->setVisualContext(surface->GetVisualContext());
        Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info, traversal.get());
        Qon::korvanta::ShaderLibrary::SetShaderLibrary(&library, traversal.get());
        return true;
    }

    // The graph under the projection, as the view hands it to the traversal.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> Root(Qon::Sg::qxNode* graph) const
    {
        auto root = Make<Qon::Sg::qxAttrSet>();
        auto camera = Make<Qon::Attrs::qxProjectionMatrixAttr>();
        camera->setMatrix(projection);
        root->appendAttr(camera.get());
        root->appendChild(graph);
        return root;
    }

    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // One frame's gathering of the draws.
    void Traverse(Qon::Sg::qxNode* root)
    {
        surface->GetVisualContext()->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_PROJECTION, projection);
        traversal->setViewMatrix(&view);
        factory->ReleaseRetiredAttributes();
        // Numbered as the scene numbers each frame it draws: what a group's frames keep from one to the
        // next tells the frames apart by it.
        frame_info.frame_number_ += 1;
        traversal->reset();
        traversal->apply(root);
    }

    // A whole frame through the pipeline.
    void Frame(Qon::Sg::qxNode* root)
    {
        Clear();
        Traverse(root);
        traversal->getOutput()->apply(surface->GetVisualContext());
        glFinish();
    }

    CRenderingOptions* options = nullptr;
    std::unique_ptr<korvanta::graphics::RenderSurface> surface;
    std::unique_ptr<korvanta::graphics::AttributeFactory> factory;
    Qon::korvanta::ShaderLibrary library;
    Qon::korvanta::FrameInfo frame_info;
    Qon::qxSmartPointer<Qon::Sg::qxFrustCullTraversal> traversal;
    Qon::Math::qxMatrix44f view;
    Qon::Math::qxMatrix44f projection;
};

// Segments (pairs of points, x y z each) in one vertex buffer, drawn in runs of one line width.
class BareLines
{
public:
    struct Run
    {
        float width;
        GLint first;
        GLsizei count;
    };

    explicit BareLines(const std::vector<float>& positions)
    {
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(positions.size() * sizeof(float)), positions.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~BareLines() { glDeleteBuffers(1, &buffer_); }
    BareLines(const BareLines&) = delete;
    BareLines& operator=(const BareLines&) = delete;

    void Frame(PipelineFrame& frame, const std::vector<Run>& runs)
    {
        frame.Clear();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&frame.projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&frame.view[0]);
        glColor4f(1, 1, 1, 1);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        for (const Run& run : runs)
        {
            glLineWidth(run.width);
            glDrawArrays(GL_LINES, run.first, run.count);
        }
        glLineWidth(1);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    GLuint buffer_ = 0;
};

} // namespace pipeline_bench
