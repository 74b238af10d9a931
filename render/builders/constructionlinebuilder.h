// Guide lines of one component as engine nodes: stippled lines in the construction colour grouped by
// material, pattern and selection; infinite and half-infinite lines become rays that the engine cuts
// to the view, finite ones two-vertex segments.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "render/builders/nodebuilder.h"

class CConstructionLine;

namespace tavrel::geometry
{
class CPoint3d;
class CUnitVector3d;
} // namespace tavrel::geometry
namespace Qon::Attrs
{
class qxColorAttr;
}

namespace korvanta::graphics
{

struct ConstructionLineKey
{
    const CMaterial* material = nullptr;
    uint16_t stipple = 0;
    int32_t selected = 0;

    // Materials in entity order, so that groups draw alike in every run.
    bool operator<(const ConstructionLineKey& other) const;
};

// The colour of guides of a material and selection: highlight, the material's own, else the
// construction colour.
Qon::Attrs::qxColorAttr* GetConstructionKeyColor(const BuildContext* build_context, const CMaterial* material,
                                                 bool selected);

class ConstructionLineBuilder : public ConstructionGeometryBuilder
{
public:
    // Patterns of lines without one of their own.
    static constexpr uint16_t kStipple = 0x0F0F;
    static constexpr uint16_t kHiddenStipple = 0x3333;
    static constexpr uint16_t kSolid = 0xFFFF;

    explicit ConstructionLineBuilder(const BuildContext* build_context);
    ~ConstructionLineBuilder() override;

    void Add(const CConstructionLine* line);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Build();
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> BuildGroup(const ConstructionLineKey& key,
                                                       const std::vector<const CConstructionLine*>& lines);
    void AddLineGeometry(const std::vector<const CConstructionLine*>& lines, Qon::Sg::qxGeometry* node);
    static void AddSegment(const tavrel::geometry::CPoint3d& start, const tavrel::geometry::CPoint3d& end,
                           Qon::Sg::qxGeometry* node);
    static void AddRay(const tavrel::geometry::CPoint3d& start,
                       const tavrel::geometry::CUnitVector3d& direction, Qon::Sg::qxGeometry* node);

    int32_t count = 0;

private:
    std::map<ConstructionLineKey, std::vector<const CConstructionLine*>> groups_;
};

} // namespace korvanta::graphics
