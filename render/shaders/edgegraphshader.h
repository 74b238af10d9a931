// The shader of edge graphs: decides whether a component's edges are drawn this frame at all.
#pragma once

#include "engine/korvanta/ShaderLibrary.h"

namespace korvanta::graphics
{

class EdgeGraphShader : public Qon::korvanta::EdgeGraphShader
{
public:
    ~EdgeGraphShader() override = default;
    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::EdgeGraph* edge_graph,
                                       Qon::Sg::qxCommonTraversal* traversal) override;
};

} // namespace korvanta::graphics
