// A half-line from a start point along a direction without end, drawn clipped to the view; a line
// infinite at both ends is two opposite rays. Each draw projects the ray into clip space, cuts it
// at the sides of the view, and presses what runs beyond the near or far plane onto that plane.
#pragma once

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/math/qxVec.h"

namespace Qon::korvanta
{

class Polytope;

class Ray : public Attrs::qxGeometryAttr1_5
{
    QX_DECLARE_KORVANTA_CLASS(Ray)
public:
    // The normalised depths the drawn line is pressed onto.
    static constexpr float Z_NEAR_PLANE = -0.999f;
    static constexpr float Z_FAR_PLANE = 0.999f;

    Ray() {}

    // Stores the ray and gives it its vertex array on first use; false without one.
    bool Init(const Math::qxVec3f& start, const Math::qxVec3f& direction);
    // Four vertices of positions only.
    bool ConfigureVertexArray();
    // Writes 2 to 4 points as one line strip; fewer than 2 change nothing and answer false.
    bool UpdateVertexArray(const Math::qxVec4f* points, int count);

    using Attrs::qxGeometryAttr1_5::apply;
    void apply(Gfx::qxVisualContext* context) override;
    // From the start to the start plus the largest float times the direction (not sorted per axis).
    void computeBound(Math::qxVec3f* min, Math::qxVec3f* max) override;

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void userRegister();
    static void userUnregister();
    static inline Core::qxMetaField* k_start = nullptr;
    static inline Core::qxMetaField* k_direction = nullptr;

    Math::qxVec4f start_;     // w = 1
    Math::qxVec4f direction_; // w = 0

    // The clip-space sides (x >= -w, x <= w, y >= -w, y <= w) and the depth limits; they exist from
    // the class's registration to the engine's exit.
    static Polytope* side_planes_;
    static Polytope* near_far_planes_;
};

} // namespace Qon::korvanta
