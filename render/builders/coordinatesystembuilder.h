// Axes as engine nodes: the triad of component definitions (three short lines in red, green and blue
// of constant length in pixels) and the drawing-axes figure of six coloured rays.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxAttrSet.h"
#include "foundation/color.h"
#include "render/builders/nodebuilder.h"

class CSketchCS;

namespace korvanta::graphics
{

class CoordinateSystemBuilder : public NodeBuilder
{
public:
    // The triad's axes are this many pixels long.
    static constexpr float kAxisLength = 25.0f;
    static const tavrel::utils::CColor kXAxisColor;
    static const tavrel::utils::CColor kYAxisColor;
    static const tavrel::utils::CColor kZAxisColor;

    explicit CoordinateSystemBuilder(const BuildContext* build_context);
    ~CoordinateSystemBuilder() override;

    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> Build();
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildSketchAxes(const CSketchCS& axes);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildAxisSegment(const Qon::Math::qxVec3f& from,
                                                             const Qon::Math::qxVec3f& to,
                                                             const tavrel::utils::CColor& color);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildAxisRay(const Qon::Math::qxVec3f& start,
                                                         const Qon::Math::qxVec3f& direction,
                                                         const tavrel::utils::CColor& color);
};

} // namespace korvanta::graphics
