/*
 * Walks a triangle list or a polygon edge by edge with one vertex index as its state: the edge
 * starts at that vertex, Second works out where it ends, and -1 means the walk is over.
 */
#include "render/primitive.h"

#include "foundation/cexception.h"

namespace korvanta::graphics
{

PrimitiveEdgeIterator::PrimitiveEdgeIterator(const Primitive* owner) : owner_(owner), position_(-1)
{
    if (!owner_)
        return;
    KV_ASSERT((type() == PRIMITIVE_TYPE_TRIANGLES) || (type() == PRIMITIVE_TYPE_POLYGON));
    // An empty or null primitive is done from the start.
    position_ = owner_->size() > 0 ? 0 : -1;
}

int PrimitiveEdgeIterator::Second() const
{
    const int n = (int)owner_->size();
    const int i = position_;
    if (type() == PRIMITIVE_TYPE_TRIANGLES)
    {
        // For the triangle at 3, 4, 5 the edges are 3-4, 4-5 and 5-3, since (5 + 1) % 3 is 0 and 5
        // - 2 is 3.
        KV_ASSERT(owner_->size() % 3 == 0);
        // The third edge of a triangle closes it back to its first corner.
        return (i + 1) % 3 == 0 ? i - 2 : i + 1;
    }
    if (type() == PRIMITIVE_TYPE_POLYGON)
        return i + 1 == n ? 0 : i + 1;
    return i + 1;
}

void PrimitiveEdgeIterator::Next()
{
    if (position_ < 0)
        return;
    KV_ASSERT((type() == PRIMITIVE_TYPE_TRIANGLES) || (type() == PRIMITIVE_TYPE_POLYGON));
    position_ = position_ + 1 == (int)owner_->size() ? -1 : position_ + 1;
}

} // namespace korvanta::graphics
