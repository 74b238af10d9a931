// Turns the edges of one component into engine nodes: one edge group per distinct edge key, each
// holding its edges as one list of line segments, under one edge graph for the component.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "render/builders/nodebuilder.h"

class CComponent;
class CEdge;

namespace korvanta::graphics
{

// Edge keys in field order, materials and layers by entity id (null first), flags false first.
struct EdgeKeyLess
{
    bool operator()(const Qon::korvanta::EdgeProperty& a, const Qon::korvanta::EdgeProperty& b) const;
};

class EdgeBuilder : public NodeBuilder
{
public:
    EdgeBuilder(const BuildContext* build_context, CComponent* parent_component);
    ~EdgeBuilder() override;

    void AddEdge(CEdge* edge);
    // Files the edges under the key, in their order, after those filed under it before.
    void AddEdges(const Qon::korvanta::EdgeProperty& key, std::vector<CEdge*>&& edges);
    // Whether AddEdge files the edge, and its key where it does.
    static bool FiledKey(CEdge* edge, Qon::korvanta::EdgeProperty* key);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> BuildEdgeGraph();
    Qon::qxSmartPointer<Qon::korvanta::EdgeGroup> BuildEdgeGroup(const Qon::korvanta::EdgeProperty& key,
                                                                 Qon::korvanta::EdgeList* edge_list);
    // Writes the group's line list the first time a draw needs it (true when it did): a frame of the
    // edge effects draws lines of its own from the edges, and a large model's list would be a second
    // copy of them all.
    static bool WriteSegments(Qon::korvanta::EdgeGroup* group);

    uint32_t GetEdgeCount() const { return edge_count_; }
    size_t GetGroupCount() const { return groups_.size(); }

private:
    CComponent* parent_component_;
    std::map<Qon::korvanta::EdgeProperty, std::vector<CEdge*>, EdgeKeyLess> groups_;
    uint32_t edge_count_ = 0;
};

} // namespace korvanta::graphics
