// Turns the 3D polylines of one component into engine nodes: one attribute set per distinct key,
// carrying the colour and stipple itself, around one geometry of line strips.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "render/builders/nodebuilder.h"

class CPolyline3d;

namespace Qon::Sg
{
class qxAttrSet;
class qxGroup;
} // namespace Qon::Sg
namespace Qon::korvanta
{
class GeometryShader;
}

namespace korvanta::graphics
{

struct PolylineProperty
{
    CMaterial* material = nullptr;
    uint16_t stipple = 0xFFFF;
    int highlighted = 0;
};

// Materials by entity id (null first), then stipple and highlight as unsigned numbers.
struct PolylineKeyLess
{
    bool operator()(const PolylineProperty& a, const PolylineProperty& b) const;
};

class PolylineBuilder : public NodeBuilder
{
public:
    explicit PolylineBuilder(const BuildContext* build_context);
    ~PolylineBuilder() override;

    void AddPolyline(CPolyline3d* polyline);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> BuildPolylineGraph();
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildPolylineGroup(const PolylineProperty& key,
                                                               const std::vector<CPolyline3d*>& polylines);
    void AddPolylineGeometry(const std::vector<CPolyline3d*>& polylines,
                             Qon::korvanta::GeometryShader* shader);

    uint32_t GetPolylineCount() const { return polyline_count_; }

private:
    uint32_t polyline_count_ = 0;
    std::map<PolylineProperty, std::vector<CPolyline3d*>, PolylineKeyLess> groups_;
};

} // namespace korvanta::graphics
