/*
 * Gives render tests a model, a running engine and, for frame tests, an offscreen surface with a
 * traversal and edge shaders. A frame is made in two steps: Traverse clears the surface and walks
 * the graph, and Draw applies the traversal's output and reads the pixels back. Frame does both,
 * while derived fixtures may put work between them. Project maps model points to window pixels
 * with the same matrices, so tests can look up where a point was drawn. Teardown releases things
 * against the order in which they were made.
 */
#include "tests/render/pipeline_helpers.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "platform/gl/glcontext.h"
#include "render/attributefactory.h"
#include "render/renderengine.h"
#include "render/shaders/edgegraphshader.h"
#include "render/shaders/edgegroupshadersimple.h"

namespace korvanta::graphics
{

void PipelineTest::SetUp()
{
    ModelTest::SetUp();
    // Made once the model is set up and dropped before the model goes, so it lives within the
    // model's life.
    suspend_ = std::make_unique<CUndoSuspend>(true);
    RenderEngine::Initialize();
    options_ = m_pModel->GetRenderingOptions();
}

void PipelineTest::TearDown()
{
    RenderEngine::Shutdown();
    suspend_.reset();
    ModelTest::TearDown();
}

CMaterial* PipelineTest::NewMaterial(tavrel::utils::CColor color)
{
    auto* material = new CMaterial;
    material->SetColor(color);
    // The counter gives each material a name of its own: m1, m2 and so on.
    material->SetName(CString(u"m") + CString(std::to_string(++count_).c_str()));
    m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(material);
    return material;
}

CTexture* PipelineTest::NewTexture(double xScale, double yScale, unsigned char grey)
{
    // Four bytes for each of the 2 x 2 pixels. They are equal, so channel order does not matter,
    // but the fourth channel gets the grey value too.
    std::vector<unsigned char> pixels(2 * 2 * 4, grey);
    auto* dib = new CDib;
    dib->Create(2, 2, 32, pixels.data(), 1.0);
    return new CTexture(CString(u"t.png"), dib, xScale, yScale);
}

void PipelineFrameTest::SetUp()
{
    std::string why;
    // Mesa's llvmpipe reads this; 0 makes it rasterise in the calling thread. The last argument
    // keeps a value already set in the environment.
    setenv("LP_NUM_THREADS", "0", 0);
    // The skip leaves just this function, so derived SetUp methods have to test IsSkipped
    // themselves.
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    PipelineTest::SetUp();
    surface_ = std::make_unique<RenderSurface>();
    RenderSurface::Description description;
    description.width = kSize;
    description.height = kSize;
    ASSERT_TRUE(surface_->Create(description));
    surface_->SetViewport(0, 0, kSize, kSize);
    factory_ = std::make_unique<AttributeFactory>();
    factory_->SetRenderOptions(options_);
    library_.edge_graph_shader_ = new EdgeGraphShader;
    library_.edge_group_shader_ = new EdgeGroupShaderSimple(factory_.get());
    frame_info_.model_ = m_pModel;
    frame_info_.rendering_options_ = options_;
    frame_info_.lod_flags_ = 1;
    traversal_.adopt(Qon::Sg::qxFrustCullTraversal::_instantiateFromPool(nullptr));
    ASSERT_NE(traversal_->setVisualContext(surface_->GetVisualContext()), 0);
    // The traversal gets the addresses of members. Later changes, such as the frame number or
    // shaders that a derived fixture adds, are made in place without registering again.
    Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info_, traversal_.get());
    Qon::korvanta::ShaderLibrary::SetShaderLibrary(&library_, traversal_.get());
    Orthographic();
}

void PipelineFrameTest::TearDown()
{
    if (IsSkipped())
        return;
    // The graph and the traversal go first, while shaders, factory and surface still exist. The
    // engine is shut down last, by the base.
    root_ = static_cast<Qon::Sg::qxAttrSet*>(nullptr);
    traversal_ = static_cast<Qon::Sg::qxFrustCullTraversal*>(nullptr);
    delete library_.edge_group_shader_;
    library_.edge_group_shader_ = nullptr;
    delete library_.edge_graph_shader_;
    library_.edge_graph_shader_ = nullptr;
    factory_.reset();
    surface_.reset();
    PipelineTest::TearDown();
}

void PipelineFrameTest::Orthographic()
{
    view_.makeLookAt(Qon::Math::qxVec3f(0, 0, 100), Qon::Math::qxVec3f(0, 0, 0), Qon::Math::qxVec3f(0, 1, 0));
    // The view is kSize units across, so one model unit covers one pixel and the origin falls in
    // the middle of the window. With the eye at z = 100, depths from 99 down to -100 are visible.
    const float half = kSize / 2.0f;
    projection_.makeOrthographicProjection(-half, half, -half, half, 1, 200);
}

void PipelineFrameTest::Perspective(const Qon::Math::qxVec3f& eye, float fovY)
{
    // The up vector is y, so the eye must not lie on the y axis, where the view direction would be
    // parallel to it.
    view_.makeLookAt(eye, Qon::Math::qxVec3f(0, 0, 0), Qon::Math::qxVec3f(0, 1, 0));
    projection_.makePerspectiveProjection(0.0f, fovY, 1.0f, 1.0f, 1000.0f);
}

std::vector<unsigned char> PipelineFrameTest::Frame(Qon::Sg::qxNode* graph)
{
    Traverse(graph);
    return Draw();
}

void PipelineFrameTest::Traverse(Qon::Sg::qxNode* graph)
{
    Qon::Gfx::qxVisualContext* context = surface_->GetVisualContext();
    surface_->MakeCurrent();
    surface_->SetClearColor(0, 0, 0, 1);
    // Depth is cleared too, or surfaces of the frame before could hide those of this one.
    context->clearRenderDestination(Qon::Gfx::QX_GFX_CLEAR_COLOR | Qon::Gfx::QX_GFX_CLEAR_DEPTH);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root;
    root.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Attrs::qxProjectionMatrixAttr> camera;
    camera.adopt(Qon::Attrs::qxProjectionMatrixAttr::_instantiateFromPool(nullptr));
    camera->setMatrix(projection_);
    root->appendAttr(camera.get());
    root->appendChild(graph);
    context->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_PROJECTION, projection_);
    traversal_->setViewMatrix(&view_);
    traversal_->reset();
    // Each traversal is a frame of its own, as the scene numbers them.
    frame_info_.frame_number_ += 1;
    traversal_->apply(root.get());
    // The root is kept beyond this call because Draw applies the traversal's output later; Draw
    // lets it go afterwards.
    root_ = root;
}

std::vector<unsigned char> PipelineFrameTest::Draw()
{
    Qon::Gfx::qxVisualContext* context = surface_->GetVisualContext();
    traversal_->getOutput()->apply(context);
    root_ = static_cast<Qon::Sg::qxAttrSet*>(nullptr);
    Qon::qxSmartPointer<Qon::Gfx::qxImage> image;
    image.adopt(Qon::Gfx::qxImage::_instantiateFromPool(nullptr));
    std::vector<unsigned char> pixels;
    // A failed read gives an empty image, which At answers with zeros instead of reading past its
    // end.
    if (context->copyRenderDestinationToMemory(-1, image, 0, 0, kSize, kSize) != Qon::kSuccess)
        return pixels;
    pixels.assign(image->getPixels(), image->getPixels() + (size_t)kSize * kSize * 4);
    return pixels;
}

CVertex* PipelineFrameTest::V(const tavrel::geometry::CPoint3d& p)
{
    // Corners at exactly equal positions share one vertex, which is how separately made edges and
    // faces connect.
    for (CVertex* v : vertices_)
        if (v->GetPosition() == p)
            return v;
    vertices_.push_back(new CVertex(p));
    return vertices_.back();
}

CEdge* PipelineFrameTest::E(const tavrel::geometry::CPoint3d& a, const tavrel::geometry::CPoint3d& b,
                            CComponent* component)
{
    // Each call makes a new edge, even between the same two points; just the vertices are shared.
    auto* edge = new CEdge(V(a), V(b), false);
    (component ? component : m_pModel->GetRootComponent())->AddElement(edge);
    edges_.push_back(edge);
    return edge;
}

Qon::Math::qxVec3f PipelineFrameTest::Project(const Qon::Math::qxVec3f& point) const
{
    Qon::Math::qxMatrix44f toClip;
    // Points are row vectors, so the view, as the first factor, applies first.
    toClip.multiply(view_, projection_);
    Qon::Math::qxVec4f clip;
    clip.transformPoint(Qon::Math::qxVec4f(point, 1), toClip);
    // The division by w gives -1 to 1, which is mapped to 0 to kSize: 0 lands on kSize / 2 and 0.5
    // on three quarters of kSize. Y is not flipped, so row 0 is the bottom. Depth goes to 0 to 1.
    return Qon::Math::qxVec3f((clip.x / clip.w + 1) * 0.5f * kSize, (clip.y / clip.w + 1) * 0.5f * kSize,
                              (clip.z / clip.w + 1) * 0.5f);
}

PipelineFrameTest::Pixel PipelineFrameTest::At(const std::vector<unsigned char>& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= kSize || y >= kSize || image.size() < (size_t)kSize * kSize * 4)
        return {0, 0, 0, 0};
    // Pixels lie row by row, four bytes each.
    const unsigned char* p = &image[((size_t)y * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool PipelineFrameTest::Lit(const std::vector<unsigned char>& image, int x, int y)
{
    Pixel p = At(image, x, y);
    // One channel above 40 is enough, so faint traces on the black background do not count.
    return p[0] > 40 || p[1] > 40 || p[2] > 40;
}

bool PipelineFrameTest::ColourNear(const std::vector<unsigned char>& image, float x, float y,
                                   tavrel::utils::CColor colour, int radius)
{
    const int want[3] = {colour.GetRed(), colour.GetGreen(), colour.GetBlue()};
    // Coordinates are cut to whole pixels; radius 0 tests one pixel and radius 1 a block of 3 x 3.
    // One match is enough, with each channel within 3, so 128 accepts 125 to 131.
    for (int j = (int)y - radius; j <= (int)y + radius; ++j)
        for (int i = (int)x - radius; i <= (int)x + radius; ++i)
        {
            Pixel p = At(image, i, j);
            if (std::abs(p[0] - want[0]) <= 3 && std::abs(p[1] - want[1]) <= 3 &&
                std::abs(p[2] - want[2]) <= 3)
                return true;
        }
    return false;
}

bool PipelineFrameTest::FollowsPattern(const std::vector<unsigned char>& image, int row, int from, int to,
                                       uint16_t pattern)
{
    // Where the pattern starts on the row is not known, so the 16 shifts are tried in turn. At
    // shift 0, pixel 18 is compared with bit 18 & 15 = 2, and it must be lit exactly when that bit
    // is set.
    for (int phase = 0; phase < 16; ++phase)
    {
        bool all = true;
        for (int x = from; x < to && all; ++x)
            all = Lit(image, x, row) == (((pattern >> ((x + phase) & 15)) & 1) != 0);
        if (all)
            return true;
    }
    return false;
}

int PipelineFrameTest::LitInRange(const std::vector<unsigned char>& image, int row, int from, int to)
{
    int lit = 0;
    // The end pixel is not counted.
    for (int x = from; x < to; ++x)
        lit += Lit(image, x, row);
    return lit;
}

void BuilderFrameTest::SetUp()
{
    PipelineFrameTest::SetUp();
    // The base may have returned early, with options_ not yet set.
    if (IsSkipped() || HasFatalFailure())
        return;
    render_context_ = std::make_unique<RenderContext>();
    render_context_->render_options_ = options_;
    build_context_.rendering_options_ = options_;
    // A plain pointer: render_context_ keeps ownership, so builders may use the context until
    // TearDown.
    build_context_.render_context_ = render_context_.get();
}

void BuilderFrameTest::TearDown()
{
    // The context's attributes go before the engine does.
    render_context_.reset();
    PipelineFrameTest::TearDown();
}

} // namespace korvanta::graphics
