// The shader of image faces: draws the textured face of an image entity from the side that faces
// the viewer, lifted over the face it is glued to (or kept behind it when seen from behind).
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}
namespace Qon::Sg
{
class qxAttrStackManager;
}

namespace korvanta::graphics
{

class AttributeFactory;

class ImageFaceShader : public Qon::korvanta::ImageFaceShader
{
public:
    explicit ImageFaceShader(AttributeFactory* attr_factory);
    ~ImageFaceShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::ImageFace* image_face,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    // The polygon-offset index of the image in the instance on top of the stacks: towards the
    // viewer for a glued image seen from the front or a free one seen from behind.
    static int GetPolygonOffsetIndex(Qon::Sg::qxAttrStackManager* stack_mgr, int side);
    void GetPolygonOffsetAttributes(Qon::Sg::qxAttrStackManager* stack_mgr,
                                    Qon::Attrs::qxNonRefCountedAttrList* list, int side);
    void GetMaterialAttributes(int side, Qon::korvanta::ImageFace* image_face,
                               Qon::Attrs::qxNonRefCountedAttrList* list);

private:
    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
