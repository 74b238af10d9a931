/*
 * Prints a scene graph as an indented text tree on standard output. qxSgPrint creates two parallel
 * lists, nodes met and repeat counters, and lends them to the recursive qxSgPrintSubtree, which
 * writes a node's line, then its attributes, then its children one level deeper. A node reached
 * again gets a numbered line without its contents, so shared subtrees are expanded once.
 */
#include "engine/sg/qxSgPrint.h"

#include <cstdint>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxOutput.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"

namespace Qon::Sg
{

using namespace Qon::Core;

namespace
{
const char* const kIndent = "     ";
const char* const kLastIndent = "   ";
const char* const kArrow = "|--->";

// Text without arguments is printed as it is: a '%' in it is no conversion.
template <class... A> void write(const char* format, A... args)
{
    if constexpr (sizeof...(A) == 0)
        qxOutput::toStandardOut("%s", format);
    else
        qxOutput::toStandardOut(format, args...);
    qxOutput::flushStandardOut();
}

unsigned long address(const void* p)
{
    return (unsigned long)(uintptr_t)p;
}

// The object must not be null; one without a meta object gives an empty name.
const char* className(const qxObject* object)
{
    return object->getMeta() ? object->getMeta()->getName() : "";
}

void printAttribute(Attrs::qxAttr* attr, int depth)
{
    printRepeat(depth, kIndent);
    write("  -(%s) %lX ", className(attr), address(attr));
    if (Attrs::qxGeometryAttr* g = Attrs::qxGeometryAttr::dynamicCast(attr))
    {
        if (g->_vertexArray)
        {
            // Indexed by _primType, and used as the format itself, so each entry must hold exactly
            // one %d. Type 4 with 12 primitives prints "12 tri strips".
            static const char* const counts[] = {"%d points", "%d lines",      "%d line strips",
                                                 "%d tris",   "%d tri strips", "%d fans"};
            if (g->_primType >= 0 && g->_primType < 6)
                write(counts[g->_primType], (int)g->_numPrims);
            else
                write("-");
            write(", %d verts", (int)g->getVertexCount());
        }
        else
            write("This geometry has no vertex data.");
    }
    else if (Attrs::qxVertexBlendMatrixListAttr* list = Attrs::qxVertexBlendMatrixListAttr::dynamicCast(attr))
        write(" %d mats", list->getMatrixCount());
    else if (Attrs::qxVertexBlendStateAttr* state = Attrs::qxVertexBlendStateAttr::dynamicCast(attr))
        write(state->_enabled ? "enable" : "disable");
    write("\n");
}
} // namespace

void printRepeat(int count, const char* text)
{
    for (int i = 0; i < count; ++i)
        write("%s", text);
}

void qxSgPrint(qxNode* node, int depth)
{
    if (!node)
        return;
    qxPointerList* visited = qxPointerList::_instantiateFromPool(nullptr);
    qxPointerList* counters = qxPointerList::_instantiateFromPool(nullptr);
    if (visited && counters)
        qxSgPrintSubtree(node, depth, visited, counters);
    if (counters)
    {
        // The list stores bare pointers, so the integers allocated in qxSgPrintSubtree are deleted
        // here, before the list that leads to them is released.
        for (int i = 0; i < counters->getCount(); ++i)
            delete static_cast<int*>(counters->get(i));
        counters->release();
    }
    if (visited)
        visited->release();
}

void qxSgPrintSubtree(qxNode* node, int depth, qxPointerList* visited, qxPointerList* counters)
{
    if (!node || !visited || !counters)
        return;
    int* repeat = nullptr;
    // Entry i of counters belongs to entry i of visited, so both lists must grow together. The
    // counter starts at 0 on the first visit, which makes the second visit print "Instance number
    // 1".
    const int found = visited->find(static_cast<void*>(node));
    if (found >= 0 && found < counters->getCount())
    {
        repeat = static_cast<int*>(counters->get(found));
        ++*repeat;
    }
    else
    {
        visited->append(static_cast<void*>(node));
        counters->append(static_cast<void*>(new int(0)));
    }

    // Depth 0 gets no arrow. From depth 2 on, the arrow follows (depth - 2) * 5 + 3 spaces: 3 at
    // depth 2, 8 at depth 3.
    if (depth == 1)
        write("%s", kArrow);
    else if (depth >= 2)
    {
        printRepeat(depth - 2, kIndent);
        write("%s%s", kLastIndent, kArrow);
    }
    if (repeat)
        write(" * Instance number %d of ", *repeat);
    const char* name = node->getName();
    if (name && *name)
        write("%s named \"%s\"", className(node), name);
    else
        write("%s", className(node));
    if (qxTransform* transform = qxTransform::dynamicCast(node))
        if (transform->_transformInput)
        {
            write(" : %s[%lX]", className(transform->_transformInput), address(transform->_transformInput));
            if (auto* sequence = qxTransformSequence::dynamicCast(transform->_transformInput))
                write(" %d keys", sequence->getKeyFrameCount());
        }
    write("\n");
    // Stopping here also ends the recursion when a node is reachable from itself.
    if (repeat)
        return;

    if (qxAttrSet* set = qxAttrSet::dynamicCast(node))
        for (int i = 0; i < set->getAttrCount(); ++i)
            printAttribute(set->getAttr(i), depth);
    if (qxGroup* group = qxGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i)
            qxSgPrintSubtree(group->getChild(i), depth + 1, visited, counters);
}

} // namespace Qon::Sg
