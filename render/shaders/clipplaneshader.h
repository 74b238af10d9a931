// The shader of clip planes: turns a component's active section plane into an engine clip plane,
// so that what lies below the node is cut away on the plane's negative side. Nested planes take
// the next free clip-plane unit and add to the clipping of those above them.
#pragma once

#include <cstdint>

#include "engine/korvanta/ShaderLibrary.h"

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
}

namespace korvanta::graphics
{

class AttributeFactory;

class ClipPlaneShader : public Qon::korvanta::ClipPlaneShader
{
public:
    explicit ClipPlaneShader(AttributeFactory* attr_factory);
    ~ClipPlaneShader() override = default;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::ClipPlane* clip_plane,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    // The unit after the one in force, -1 when the context has none left.
    static int NextClipPlaneUnit(Qon::Sg::qxCommonTraversal* traversal);
    void GetAttributes(Qon::Sg::qxCommonTraversal* traversal, Qon::Attrs::qxNonRefCountedAttrList* list,
                       Qon::korvanta::ClipPlane* clip_plane);

    // How far the eye-space plane moves into the kept half-space.
    static constexpr float kClipPlaneOffset = 0.001f;

private:
    AttributeFactory* attr_factory_;
};

} // namespace korvanta::graphics
