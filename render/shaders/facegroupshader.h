// The shader of face groups: picks each side's material (own, layer, inherited or default, faded
// in the component-edit context), draws the back side and then the front side in bulk or, for
// sorted transparency, in clusters, and overlays selected faces with the highlight stipple.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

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
}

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
    // Whether the clustered form is drawn under the frame's flags and options.
    static bool UseClusteredGeometry(unsigned int lod_flags, int transparency_sort);
    // The process-wide "GfxUseSceneGraphForNicerTransparency": whether the finer transparency sort
    // is left to the scene, which then needs the clustered form. The view hands it over.
    static void SetUseSceneGraphForNicerTransparency(bool on);
    static bool UsesSceneGraphForNicerTransparency();

    bool ShouldShade(Qon::Sg::qxCommonTraversal* traversal, const Qon::korvanta::FaceProperty& key);
    void DrawFaces(Qon::korvanta::FaceGroup* face_group, Qon::Sg::qxCommonTraversal* traversal);
    void DrawSide(Qon::Sg::qxCommonTraversal* traversal, int side, Qon::korvanta::FaceGroup* face_group);
    void GetSideAttributes(Qon::Sg::qxCommonTraversal* traversal, int side,
                           Qon::korvanta::FaceGroup* face_group, Qon::Attrs::qxNonRefCountedAttrList* list);
    void DrawSelection(Qon::korvanta::FaceGroup* face_group, Qon::Sg::qxCommonTraversal* traversal);

private:
    AttributeFactory* attr_factory_;
};

// Marks every face geometry under the node with the drawing's component identifier.
void SetComponentID(Qon::Sg::qxNode* node, int id);

} // namespace korvanta::graphics
