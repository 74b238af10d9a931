// Small steps shared by the sources of the vertex-array helper: fresh arrays and attributes, and
// the checks that keep every operation inside the data it was given.
#pragma once

#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"

namespace Qon::Sg::VertexArrayHelper
{

inline qxSmartPointer<Gfx::qxVertexArray> newVertexArray(unsigned int format, unsigned int count,
                                                         unsigned int flags)
{
    qxSmartPointer<Gfx::qxVertexArray> array;
    array.adopt(Gfx::qxVertexArray::_instantiateFromPool(nullptr));
    if (array && !array->configure(format, count, flags, nullptr))
        array = nullptr;
    return array;
}

inline qxSmartPointer<Gfx::qxIndexArray> newIndexArray(unsigned int count, unsigned int flags, int width)
{
    qxSmartPointer<Gfx::qxIndexArray> array;
    array.adopt(Gfx::qxIndexArray::_instantiateFromPool(nullptr));
    if (array && !array->configure(count, flags, width, nullptr))
        array = nullptr;
    return array;
}

inline qxSmartPointer<Attrs::qxGeometryAttr> newGeometryAttr()
{
    qxSmartPointer<Attrs::qxGeometryAttr> attr;
    attr.adopt(Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    return attr;
}

// A geometry attribute without index array: its vertices follow one another from _offset.
inline bool isPlain(const Attrs::qxGeometryAttr* attr)
{
    return attr && !attr->_indexArray;
}

inline unsigned int vertexCountOf(const Attrs::qxGeometryAttr* attr)
{
    return attr && attr->_vertexArray ? attr->_vertexArray->getVertexCount() : 0;
}

inline unsigned int formatOf(const Attrs::qxGeometryAttr* attr)
{
    return attr && attr->_vertexArray ? (unsigned int)attr->_vertexArray->getVertexFormat() : 0u;
}

inline unsigned int flagsOf(const Attrs::qxGeometryAttr* attr)
{
    return attr && attr->_vertexArray ? attr->_vertexArray->getFlags() : 0u;
}

// Vertices of one primitive of a list type: points 1, lines 2, triangles 3; 0 for other types.
inline unsigned int verticesPerPrimitive(int type)
{
    return type == 0 ? 1u : type == 1 ? 2u : type == 3 ? 3u : 0u;
}

// A null list, or one strictly ascending with every entry below limit.
inline bool ascendingBelow(const Core::qxUnsignedIntList* list, unsigned long long limit)
{
    if (!list)
        return true;
    for (int i = 0; i < list->getCount(); ++i)
        if (list->get(i) >= limit || (i > 0 && list->get(i) <= list->get(i - 1)))
            return false;
    return true;
}

// The first vertex of each strip of a plain strip attribute (one more entry: where the last ends);
// false when a strip reaches beyond the vertex array.
bool stripStarts(const Attrs::qxGeometryAttr* attr, std::vector<unsigned long long>& starts);

} // namespace Qon::Sg::VertexArrayHelper
