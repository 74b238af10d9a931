// Guide points of one component as engine nodes: a small cross that faces the viewer at a constant
// size in pixels, and optionally a stippled line from the point's anchor to it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/sg/qxAttrSet.h"
#include "render/builders/nodebuilder.h"

class CConstructionPoint;

namespace korvanta::graphics
{

struct ConstructionPointKey
{
    const CMaterial* material = nullptr;
    int32_t selected = 0;

    bool operator<(const ConstructionPointKey& other) const;
};

class ConstructionPointBuilder : public ConstructionGeometryBuilder
{
public:
    // The cross's half-length in pixels.
    static constexpr float kCrossSize = 3.0f;

    explicit ConstructionPointBuilder(const BuildContext* build_context);
    ~ConstructionPointBuilder() override;

    void Add(const CConstructionPoint* point);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Build();
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildGroup(const ConstructionPointKey& key,
                                                       const std::vector<const CConstructionPoint*>& points);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> BuildPoint(const CConstructionPoint* point);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildAnchorLine(const CConstructionPoint* point);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildCross(const CConstructionPoint* point);

    int32_t count = 0;

private:
    std::map<ConstructionPointKey, std::vector<const CConstructionPoint*>> groups_;
};

} // namespace korvanta::graphics
