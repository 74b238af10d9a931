// The shader of face graphs: decides whether a component's faces are drawn this frame and sets the
// state all its faces share (lighting, and a polygon offset that keeps faces behind their edges).
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}

namespace korvanta::graphics
{

class AttributeFactory;

class FaceGraphShader : public Qon::korvanta::FaceGraphShader
{
public:
    explicit FaceGraphShader(AttributeFactory* attr_factory);
    ~FaceGraphShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::FaceGraph* face_graph,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    bool ShouldShade(Qon::korvanta::FaceGraph* face_graph, Qon::Sg::qxCommonTraversal* traversal);
    void AddLighting(Qon::Attrs::qxNonRefCountedAttrList* list);
    void AddPolygonOffset(Qon::Attrs::qxNonRefCountedAttrList* list);

private:
    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
