// A walk over the edges of a tessellated primitive: the closing edge of every triangle, or of the
// one polygon, included, so that a primitive of n vertices has n edges.
#pragma once

#include "render/tesselator.h"

namespace korvanta::graphics
{

class PrimitiveEdgeIterator
{
public:
    explicit PrimitiveEdgeIterator(const Primitive* owner);

    bool Done() const { return position_ < 0; }
    void Next();
    // The vertices the current edge joins.
    int First() const { return position_; }
    int Second() const;

private:
    int type() const { return owner_->type(); }

    const Primitive* owner_;
    int position_;
};

} // namespace korvanta::graphics
