// Shared pieces of the render pipeline tests: a fresh model with undo recording off and the render
// engine started, its rendering options, and materials added to the model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "foundation/color.h"
#include "model/undo/undomanager.h"
#include "render/attributefactory.h"
#include "render/builders/nodebuilder.h"
#include "render/rendercontext.h"
#include "render/renderengine.h"
#include "tests/support/model_helpers.h"

class CComponent;
class CEdge;
class CMaterial;
class CRenderingOptions;
class CTexture;
class CVertex;

namespace korvanta::graphics
{

class PipelineTest : public ModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A material of the model's root, with a name of its own.
    CMaterial* NewMaterial(tavrel::utils::CColor color);
    // A texture of width x height model units over a small picture of one grey level.
    static CTexture* NewTexture(double xScale, double yScale, unsigned char grey = 200);

    CRenderingOptions* options_ = nullptr;

private:
    std::unique_ptr<CUndoSuspend> suspend_;
    int count_ = 0;
};

// Frames drawn on a kSize x kSize pbuffer through a render surface and a frustum-culling traversal
// that carries the frame information (this model, its options, level-of-detail flags 1) and a shader
// library with the two edge shaders in slots 3 and 4 over the fixture's attribute factory. Skips
// without an EGL display.
class PipelineFrameTest : public PipelineTest
{
protected:
    static constexpr int kSize = 128;
    using Pixel = std::array<int, 4>;

    void SetUp() override;
    void TearDown() override;
    // Looks down -z at the plane z = 0 with one model unit per pixel: window x = x + kSize / 2.
    void Orthographic();
    void Perspective(const Qon::Math::qxVec3f& eye, float fovY = 45);
    // Clears to black, draws one frame of the graph under the camera and reads it back (rows from
    // the bottom).
    std::vector<unsigned char> Frame(Qon::Sg::qxNode* graph);
    // The two halves of a frame: the traversal gathers the draws, then they are drawn and read back.
    void Traverse(Qon::Sg::qxNode* graph);
    std::vector<unsigned char> Draw();
    // The vertex at a point, made on first use, so that edges meeting there share it.
    CVertex* V(const tavrel::geometry::CPoint3d& p);
    // A new edge between the points in the component (the root by default).
    CEdge* E(const tavrel::geometry::CPoint3d& a, const tavrel::geometry::CPoint3d& b,
             CComponent* component = nullptr);
    // Where a model point lands in window coordinates (pixel centres at .5).
    Qon::Math::qxVec3f Project(const Qon::Math::qxVec3f& point) const;
    static Pixel At(const std::vector<unsigned char>& image, int x, int y);
    static bool Lit(const std::vector<unsigned char>& image, int x, int y);
    // Whether a pixel within the radius of the window point has the colour (within 3 per channel).
    static bool ColourNear(const std::vector<unsigned char>& image, float x, float y,
                           tavrel::utils::CColor colour, int radius = 1);
    // Whether the lit pixels of a row between two columns follow the stipple pattern (lowest bit
    // first) from some start.
    static bool FollowsPattern(const std::vector<unsigned char>& image, int row, int from, int to,
                               uint16_t pattern);
    static int LitInRange(const std::vector<unsigned char>& image, int row, int from, int to);

    std::unique_ptr<RenderSurface> surface_;
    std::unique_ptr<AttributeFactory> factory_;
    Qon::korvanta::ShaderLibrary library_;
    Qon::korvanta::FrameInfo frame_info_;
    Qon::qxSmartPointer<Qon::Sg::qxFrustCullTraversal> traversal_;
    Qon::Math::qxMatrix44f view_;
    Qon::Math::qxMatrix44f projection_;
    std::vector<CVertex*> vertices_;
    // Every edge E made, in order.
    std::vector<CEdge*> edges_;

private:
    // The camera root of the frame being drawn, held until it is drawn.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root_;
};

// Frames of node builders' output: a render context over the model's options and a build context
// that hands it to the builders.
class BuilderFrameTest : public PipelineFrameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<RenderContext> render_context_;
    BuildContext build_context_;
};

} // namespace korvanta::graphics
