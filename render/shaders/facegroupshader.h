// The shader of face groups: picks each side's material (own, layer, inherited or default, faded
// in the component-edit context), draws the back side and then the front side in bulk or, for
// sorted transparency, in clusters, and overlays selected faces with the highlight stipple.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"
#include "engine/math/qxMatrix44.h"

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::Sg
{
class qxNode;
}
namespace Qon::korvanta
{
struct FaceProperty;
struct FacePlanes;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

class AttributeFactory;

class FaceGroupShader : public Qon::korvanta::FaceGroupShader
{
public:
    explicit FaceGroupShader(AttributeFactory* attr_factory);
    ~FaceGroupShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::FaceGroup* face_group,
                                       Qon::Sg::qxCommonTraversal* traversal) override;
    // Draws one side (0 front, 1 back) of a face group or image face, building its geometry on
    // first need.
    static void DrawGeometry(Qon::korvanta::FaceGroup* face_group, int side,
                             Qon::Sg::qxCommonTraversal* traversal);
    // Whether the clustered form is drawn under the frame's flags and options, and whether the finer
    // transparency sort is left to the scene, which then needs the clustered form.
    static bool UseClusteredGeometry(unsigned int lod_flags, int transparency_sort, bool nicer_transparency);
    // The view's "GfxUseSceneGraphForNicerTransparency" for the frame being drawn, which the scene
    // hands to its shader before each traversal.
    void SetNicerTransparency(bool on) { nicer_transparency_ = on; }
    bool GetNicerTransparency() const { return nicer_transparency_; }

    bool ShouldShade(Qon::Sg::qxCommonTraversal* traversal, const Qon::korvanta::FaceProperty& key);
    void DrawFaces(Qon::korvanta::FaceGroup* face_group, Qon::Sg::qxCommonTraversal* traversal);
    void DrawSide(Qon::Sg::qxCommonTraversal* traversal, int side, Qon::korvanta::FaceGroup* face_group);
    // Makes both sides' bulk arrays before either side draws, with texture coordinates where either
    // side's draw textures them: a draw kept for later (sorted transparency) must not lose its
    // array when the other side's draw makes them again.
    void PrepareBulkGeometry(Qon::Sg::qxCommonTraversal* traversal, Qon::korvanta::FaceGroup* face_group);
    void GetSideAttributes(Qon::Sg::qxCommonTraversal* traversal, int side,
                           Qon::korvanta::FaceGroup* face_group, Qon::Attrs::qxNonRefCountedAttrList* list);
    void DrawSelection(Qon::korvanta::FaceGroup* face_group, Qon::Sg::qxCommonTraversal* traversal);

    // The side (0 front, 1 back) whose pass culls every triangle of the planes seen through the
    // model-to-clip matrix (the engine's row-vector form), front faces wound counter-clockwise or
    // clockwise; -1 unless that holds for certain, the planes' tolerance and the pipeline's float
    // rounding included.
    static int SideCullingEverything(const Qon::korvanta::FacePlanes& planes,
                                     const Qon::Math::qxMatrix44f& model_to_clip, bool counter_clockwise);
    // The sides' passes left out because they would have drawn nothing.
    long long GetPassesLeftOut() const { return passes_left_out_; }

private:
    // Whether the side's pass, its state pushed, would cull every triangle of the group.
    bool CullsEverything(Qon::Sg::qxCommonTraversal* traversal, int side,
                         Qon::korvanta::FaceGroup* face_group);

    AttributeFactory* attr_factory_;
    bool nicer_transparency_ = false;
    long long passes_left_out_ = 0;
};

// Marks every face geometry under the node with the drawing's component identifier.
void SetComponentID(Qon::Sg::qxNode* node, int id);

} // namespace korvanta::graphics
