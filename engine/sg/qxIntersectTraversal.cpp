/*
 * Sends a probe, made of an optional volume and a list of rays, through a scene graph and hands
 * the hits to a callback. The group, transform and geometry functions at the end push their node
 * on the path and call intersect; the first two walk the children only if it returns 0. A
 * transform pushes its matrix around that walk, so the top of the matrix stack takes local space
 * to probe space. intersect runs the tests chosen by the mode bits, cheapest first, and report
 * completes each hit and calls the callback. The depth checks count from the single identity
 * matrix that reset leaves on the stack.
 */
#include "engine/sg/qxIntersectTraversal.h"

#include <algorithm>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxIntersect.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxCompiledGraph.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxRay;
using Math::qxVec3f;

// ---- qxProbe

QX_IMPLEMENT_SG_CLASS(qxProbe, ::Qon::Core::qxObject, &qxProbe::dazRegisterInitialize, nullptr, nullptr)

void qxProbe::dazRegisterInitialize()
{
    // The indexes given to field() below follow the order of this array, so a field inserted in
    // the middle shifts the ones after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxProbe, _volume, qxObjectRefMetaField),
        QX_FIELD(qxProbe, _rays, qxObjectRefMetaField),
        QX_FIELD(qxProbe, _intersectFaceType, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Math::qxVolume::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), Math::qxRayList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(2), qxIntList::getClassTypeSafe(), true);
    declared.complete();
}

void qxProbe::setVolume(Math::qxVolume* volume)
{
    Utils::qxSetReference(this, k_volume, volume);
}

int qxProbe::getRayCount() const
{
    return _rays ? _rays->getCount() : 0;
}

// Returns null for an index outside the list. setRay relies on that to tell a new ray from one it
// can overwrite.
qxRay* qxProbe::getRay(int i) const
{
    return i >= 0 && i < getRayCount() ? _rays->get(i) : nullptr;
}

// An index without a stored face type counts as front-facing, so a probe whose face types are
// fewer than its rays can still be tested.
qxRay::ISET_SIDES qxProbe::getSides(int i) const
{
    if (!_intersectFaceType || i < 0 || i >= _intersectFaceType->getCount())
        return qxRay::ISET_FRONT;
    return (qxRay::ISET_SIDES)_intersectFaceType->get(i);
}

// Overwrites the ray at index, or creates it and grows the list when there is none. Does nothing
// when either list is missing or the index is negative. An existing ray is changed in place, so
// whoever else holds that ray object sees the new values.
void qxProbe::setRay(int index, const qxVec3f& origin, const qxVec3f& direction, float length,
                     qxRay::ISET_SIDES sides)
{
    if (index < 0 || !_rays || !_intersectFaceType)
        return;
    qxRay* ray = getRay(index);
    if (!ray)
    {
        qxSmartPointer<qxRay> made;
        made.adopt(qxRay::_instantiateFromPool(getMemoryPool()));
        if (!made)
            return;
        if (_rays->getCount() <= index)
            _rays->setCount(index + 1);
        // The count is read again because growing the list may have failed; writing at index would
        // then be out of range.
        if (_rays->getCount() <= index)
            return;
        // The list has to take the ray before the smart pointer goes out of scope at the end of
        // this block, since the ray is still used after it.
        _rays->set(index, made.get());
        ray = made.get();
    }
    // Pads the face types up to and including index, so that both lists stay matched by position.
    // With one face type stored and index 3, this appends entries 1, 2 and 3, and the last is then
    // overwritten with sides.
    for (int n = _intersectFaceType->getCount(); n <= index; ++n)
        _intersectFaceType->append(0);
    if (_intersectFaceType->getCount() > index)
        _intersectFaceType->get(index) = (int)sides;
    ray->set(origin, direction, length);
}

void qxProbe::appendRay(const qxVec3f& origin, const qxVec3f& direction, float length,
                        qxRay::ISET_SIDES sides)
{
    // The face types may lag behind the rays (a file may say so): the new ray takes the next index.
    setRay(getRayCount(), origin, direction, length, sides);
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxIntersectPathList, ::Qon::Core::qxObjectList, qxNodeList)

// ---- qxIntersectTraversal

qxTraversalFunctionList* qxIntersectTraversal::travProcs = nullptr;

QX_IMPLEMENT_SG_CLASS(qxIntersectTraversal, qxTraversal, &qxIntersectTraversal::dazRegisterInitialize,
                      &qxIntersectTraversal::dazRegisterUser, nullptr)

qxMetaEnum* qxIntersectTraversal::getISECT_TRAVERSAL_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    // Names and values are paired by position and the count is passed separately, so the two
    // arrays and the 6 have to change together.
    static const char* const names[] = {"START_BIT",    "VOLUME_VOLUME", "RAYS_VOLUME",
                                        "RAYS_POLYGON", "HIT_NORMAL",    "END_BIT"};
    static const int values[] = {0, 1, 2, 4, 16, 16};
    return qxMetaEnum::getOrCreate(&meta, "ISECT_TRAVERSAL_MODE", names, values, 6);
}

void qxIntersectTraversal::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxIntersectTraversal, _matStack, qxObjectRefMetaField),
        QX_FIELD(qxIntersectTraversal, _nodeStack, qxObjectRefMetaField),
        QX_FIELD(qxIntersectTraversal, _probe, qxObjectRefMetaField),
        QX_FIELD(qxIntersectTraversal, _mode, qxIntMetaField),
        QX_FIELD(qxIntersectTraversal, _hitProc, qxRawRefMetaField),
        QX_FIELD(qxIntersectTraversal, _volumes, qxObjectRefMetaField),
        QX_FIELD(qxIntersectTraversal, _ray, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Utils::qxMatrixStack::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(1), qxNodeList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxProbe::getClassTypeLazy(), true);
    // The default mode is 1 | 4 = 5: the probe's volume against bounds, and its rays against
    // triangles, without the ray test against bounds.
    declared.as<qxIntMetaField>(3)->setDefault(VOLUME_VOLUME | RAYS_POLYGON);
    // A function address means nothing in another process.
    declared.field(4)->_persistent = false;
    Utils::qxRestrictReference(declared.field(5), Math::qxVolumeList::getClassTypeSafe(), false);
    // The volumes and the ray are scratch objects that intersect and boundInProbeSpace overwrite
    // while testing, so there is nothing in them worth saving.
    declared.field(5)->_persistent = false;
    Utils::qxRestrictReference(declared.field(6), qxRay::getClassTypeSafe(), true);
    declared.field(6)->_persistent = false;
    declared.complete();
    getISECT_TRAVERSAL_MODEMetaEnum();
}

// Creates the one function table that instances share through travProcs. It lives until
// _classDestructor releases it.
void qxIntersectTraversal::userRegister()
{
    createClassTable(&travProcs, &qxIntersectTraversal::registerClass,
                     &qxIntersectTraversal::_classDestructor);
}

void qxIntersectTraversal::dazRegisterUser()
{
    userRegister();
}

void qxIntersectTraversal::userUnregister()
{
    releaseClassTable(&travProcs);
}

void qxIntersectTraversal::_classDestructor()
{
    userUnregister();
}

void qxIntersectTraversal::registerClass(qxMetaObject* type)
{
    _registerClass(travProcs, type);
}

void qxIntersectTraversal::_registerClass(qxTraversalFunctionList* table, qxMetaObject* type)
{
    qxTraversal::_registerClass(table, type);
    if (!type || !qxNode::_Meta || !type->isOfType(qxNode::_Meta))
        return;
    // Listed from special to general. A transform has to get its own function and not the plain
    // group one, which would walk the children without pushing the matrix.
    static const qxTraversalClassRule rules[] = {
        {&qxGeometry::_Meta, &qxIntersectGeometry},
        {&qxTransform::_Meta, &qxIntersectTransform},
        {&qxGroup::_Meta, &qxIntersectGroup},
        {&qxNode::_Meta, &qxIntersectNode},
    };
    _setFunctionByRules(table, type, rules, sizeof(rules) / sizeof(rules[0]));
}

void qxIntersectTraversal::userInstantiate(bool fromFile)
{
    qxTraversal::userInstantiate(fromFile);
    // Only an object made in code is given the shared table here; one being read from a file is
    // left as it is.
    if (!fromFile)
        Utils::qxSetReference(this, k_travProcs, travProcs);
}

void qxIntersectTraversal::userRelease()
{
    qxTraversal::userRelease();
}

// Gives this traversal its own list of scratch volumes, which boundInProbeSpace looks up by class
// id, and then brings the stacks to their starting state.
void qxIntersectTraversal::userResetFields(bool atCreation)
{
    qxTraversal::userResetFields(atCreation);
    qxSmartPointer<Math::qxVolumeList> volumes;
    volumes.adopt(Math::qxVolume::getRegisteredVolumesCopy(qxMemoryPool::getCurrentMemoryPool()));
    Utils::qxSetReference(this, k_volumes, volumes.get());
    reset();
}

// Neither of these touches the stacks; reset is what empties them.
void qxIntersectTraversal::begin(qxNode*) {}
void qxIntersectTraversal::end(qxNode*) {}

// The new matrix is combined with the current top, so the top alone carries the whole chain of
// transforms down to the current node.
void qxIntersectTraversal::pushMatrix(const qxMatrix44f& m)
{
    if (_matStack)
        _matStack->pushPreMultiply(m);
}

void qxIntersectTraversal::popMatrix()
{
    if (_matStack && _matStack->getDepth() > 0)
        _matStack->pop();
}

const qxMatrix44f& qxIntersectTraversal::getTopMatrix() const
{
    if (!_matStack || _matStack->getDepth() == 0)
        return qxMatrix44f::identityMatrix;
    return _matStack->top();
}

void qxIntersectTraversal::pushNode(qxNode* node)
{
    if (_nodeStack)
        _nodeStack->append(node);
}

void qxIntersectTraversal::popNode()
{
    if (_nodeStack && _nodeStack->getCount() > 0)
        _nodeStack->remove(_nodeStack->getCount() - 1);
}

// Leaves exactly one identity matrix on the stack. Depth 1 therefore means that no transform
// applies, and one transform gives depth 2; the shortcuts in boundInProbeSpace and intersect test
// for depth above 1. Changing what is pushed here means changing those tests too.
void qxIntersectTraversal::reset()
{
    if (_matStack)
    {
        while (_matStack->getDepth() > 0)
            _matStack->pop();
        _matStack->push(qxMatrix44f::identityMatrix);
    }
    if (_nodeStack)
        _nodeStack->removeAll();
}

void qxIntersectTraversal::setProbe(qxProbe* probe)
{
    Utils::qxSetReference(this, k_probe, probe);
}

// Fills in what all kinds of hit share and returns the callback's answer, or 0 when there is no
// callback. The path and matrix are pointers to the live stacks, which change as soon as the walk
// moves on, so a callback that wants to keep them has to copy them during the call.
int qxIntersectTraversal::report(qxNode* node, qxHit& hit)
{
    if (!_hitProc)
        return 0;
    hit.probe = _probe;
    hit.path = _nodeStack;
    hit.matrix = &getTopMatrix();
    return _hitProc(this, node, &hit);
}

// Returns the node's bound as the probe sees it. With no transform in effect that is the node's
// own bound; otherwise it is a transformed copy in a scratch volume, which the next call for a
// bound of the same class overwrites. The caller must have checked that the node has a bound.
const Math::qxVolume* qxIntersectTraversal::boundInProbeSpace(qxNode* node)
{
    Math::qxVolume* bound = node->_bound;
    if (!_matStack || _matStack->getDepth() <= 1)
        return bound;
    int id = bound->getMeta()->_id;
    Math::qxVolume* scratch = _volumes && id >= 0 && id < _volumes->getCount() ? _volumes->get(id) : nullptr;
    // The slot found by class id must hold exactly the bound's class, or the copy below would mix
    // two kinds of volume. The null result makes intersect return 0, so the node is not culled and
    // its children are still visited.
    if (!scratch || !scratch->isOfExactType(bound->getMeta()))
        return nullptr;
    // The copy is what gets transformed; transforming the node's own bound would move it a little
    // further on each traversal.
    scratch->copy(bound, qxObject::kCopyDeep);
    scratch->transform(getTopMatrix());
    return scratch;
}

// Returns 0 to let the walk go on into the node, 1 when the node is ruled out, or the callback's
// own value when that is not 0. A node without a bound yields 0: nothing is tested, but a group's
// children are still walked.
int qxIntersectTraversal::intersect(qxNode* node)
{
    if (!node || !node->_bound || !_probe)
        return 0;
    const Math::qxVolume* bound = boundInProbeSpace(node);
    if (!bound)
        return 0;
    // A probe without a volume probes with its rays only.
    if ((_mode & VOLUME_VOLUME) && _probe->_volume)
    {
        // A miss rules out the whole subtree, because the group and transform functions skip the
        // children on any value but 0.
        if (!_probe->_volume->intersect(bound))
            return 1;
        qxHit hit;
        hit.kind = qxHit::kVolume;
        if (int r = report(node, hit))
            return r;
    }
    const bool geometry = qxGeometry::_Meta && node->isOfType(qxGeometry::_Meta);
    const int rays = _probe->getRayCount();
    // Only geometry and compiled graphs take this test, so plain groups are not ruled out by rays
    // that miss their bound.
    if ((_mode & RAYS_VOLUME) &&
        (geometry || (qxCompiledGraph::_Meta && node->isOfType(qxCompiledGraph::_Meta))))
    {
        bool met = false;
        for (int i = 0; i < rays; ++i)
        {
            qxRay* ray = _probe->getRay(i);
            if (!ray || !bound->intersect(ray))
                continue;
            met = true;
            qxHit hit;
            hit.kind = qxHit::kRayBound;
            hit.ray = ray;
            if (int r = report(node, hit))
                return r;
        }
        // If no ray met the bound, no triangle inside can be hit and the polygon test is skipped.
        // A single ray that met it is enough to go on, and then all the rays are tested against
        // the triangles.
        if (!met)
            return 1;
    }
    if ((_mode & RAYS_POLYGON) && geometry)
    {
        auto* g = static_cast<qxGeometry*>(node);
        const qxMatrix44f m = getTopMatrix();
        const bool moved = _matStack && _matStack->getDepth() > 1;
        qxMatrix44f inverse;
        // Rays are moved into local space instead of moving each triangle out, so one inverse
        // serves all rays and attributes. A matrix that cannot be inverted ends the test of this
        // node without a polygon hit.
        if (moved && inverse.invert(m) != kSuccess)
            return 0;
        for (int i = 0; i < rays; ++i)
        {
            qxRay* ray = _probe->getRay(i);
            if (!ray)
                continue;
            const qxRay* tested = ray;
            if (moved && _ray)
            {
                // The probe's ray stays untouched and the scratch ray is moved. Under a
                // translation by (10, 0, 0), a ray starting at (12, 0, 0) is tested from (2, 0,
                // 0).
                _ray->copy(ray, qxObject::kCopyDeep);
                _ray->transform(inverse);
                tested = _ray;
            }
            const qxRay::ISET_SIDES sides = _probe->getSides(i);
            for (int j = 0; j < g->getAttrCount(); ++j)
            {
                Attrs::qxAttr* attr = g->getAttr(j);
                int prim = -1;
                int offset = -1;
                qxVec3f local;
                qxVec3f normal;
                // prim and offset act as a cursor: they start at -1 for each attribute, and each
                // call continues after the triangle they name. Every triangle hit is thus reported
                // in storage order, not by distance, until the callback returns something other
                // than 0.
                while (intersectRay(attr, tested, local, normal, prim, offset, sides, true))
                {
                    qxHit hit;
                    hit.kind = qxHit::kRayTriangle;
                    hit.ray = ray;
                    m.transformPoints(&local, &hit.point, 1);
                    // Measured in probe space, from the untransformed ray to the transformed
                    // point, so a scale in the matrix does not distort it. A local hit at (2, 0,
                    // 5) under the translation above becomes (12, 0, 5), at distance 5 from (12,
                    // 0, 0).
                    hit.distance = (ray->_origin - hit.point).length();
                    hit.localPoint = local;
                    hit.localNormal = normal;
                    hit.attrIndex = j;
                    hit.primIndex = prim;
                    hit.vertexOffset = offset;
                    if (int r = report(node, hit))
                        return r;
                }
            }
        }
    }
    return 0;
}

namespace
{
// What a ray test reads of one geometry attribute, every access checked against the arrays.
struct TriangleSource
{
    Gfx::qxVertexArray* vertices = nullptr;
    Gfx::qxIndexArray* indices = nullptr;
    Gfx::qxPrimLengthArray* lengths = nullptr;
    int type = -1;
    unsigned int numPrims = 0;
    unsigned int offset = 0;

    // The number of corner positions a primitive walk may address from offset on.
    unsigned long long available() const
    {
        unsigned long long total =
            indices ? indices->getCount() : (vertices ? vertices->getVertexCount() : 0);
        // Guards the unsigned subtraction: an offset past the end gives 0 instead of wrapping to a
        // huge count.
        return total > offset ? total - offset : 0;
    }
    // Reads the position of corner a, counted from offset, going through the index array when
    // there is one. A false result makes the caller skip that triangle.
    bool corner(unsigned long long a, qxVec3f& p) const
    {
        unsigned long long at = a + offset;
        unsigned int v = (unsigned int)at;
        if (indices)
        {
            if (at >= indices->getCount())
                return false;
            v = indices->getIndex((unsigned int)at);
        }
        return vertices->getPosition(v, p);
    }
};

// Collects the arrays and counts of either attribute class into one form. Returns false for other
// classes, for refused vertex formats and for vertices without positions, so intersectRay finds no
// hit in them.
bool sourceOf(Attrs::qxAttr* attr, TriangleSource& s)
{
    if (auto* g = Attrs::qxGeometryAttr1_5::_Meta && attr && attr->isOfType(Attrs::qxGeometryAttr1_5::_Meta)
                      ? static_cast<Attrs::qxGeometryAttr1_5*>(attr)
                      : nullptr)
    {
        if ((unsigned int)g->getVertexFormat() & 0xFF0u)
            return false;
        s.vertices = g->_vertexArray;
        s.indices = g->_indexArray;
        s.lengths = g->_stripLengths;
        s.type = g->_primType;
        s.numPrims = g->_numPrims;
        s.offset = g->_offset;
    }
    else if (auto* g2 = Attrs::qxGeometryAttr2::_Meta && attr && attr->isOfType(Attrs::qxGeometryAttr2::_Meta)
                            ? static_cast<Attrs::qxGeometryAttr2*>(attr)
                            : nullptr)
    {
        // Skinned vertices (blend weights or indices) are not where they are drawn.
        if (g2->_vertexArray &&
            (g2->_vertexArray->findVertexData(5, 0) || g2->_vertexArray->findVertexData(6, 0)))
            return false;
        s.vertices = g2->_vertexArray;
        s.indices = g2->_indexArray;
        s.lengths = g2->_stripLengths;
        s.type = g2->_primType;
        s.numPrims = g2->_numPrims;
        s.offset = g2->_offset;
    }
    else
        return false;
    return s.vertices && s.vertices->getVertexFormat().hasPositions();
}
} // namespace

// Finds the next triangle of the attribute that the ray hits, in the ray's own space. On a hit,
// primIndex and vertexOffset name the triangle; passing them back with resume set continues after
// it. vertexOffset counts corners from the start of the walk and leaves out the attribute's own
// offset.
bool qxIntersectTraversal::intersectRay(Attrs::qxAttr* attr, const qxRay* ray, qxVec3f& point,
                                        qxVec3f& normal, int& primIndex, int& vertexOffset,
                                        qxRay::ISET_SIDES sides, bool resume)
{
    TriangleSource s;
    if (!ray || !sourceOf(attr, s))
        return false;
    if (!resume || primIndex == -1 || vertexOffset == -1)
        primIndex = vertexOffset = -1;
    // The distance between the first corners of neighbouring triangles: 3 when each has its own
    // corners, 1 when each shares two with the one before. Other primitive types are not tested.
    unsigned int step;
    if (s.type == 3)
        step = 3;
    else if (s.type == 4)
        step = 1;
    else
        return false;
    // The walk ends where the arrays do, whatever the primitive count claims.
    const unsigned long long available = s.available();
    unsigned long long a = 0;
    for (unsigned int i = 0; i < s.numPrims; ++i)
    {
        unsigned long long triangles = 1;
        if (s.lengths)
        {
            if (i >= s.lengths->getCount())
                return false;
            unsigned int length = s.lengths->getPrimitiveLength(i);
            triangles = length > 2 ? length - 2 : 0;
        }
        for (unsigned long long k = 0; k < triangles; ++k, a += step)
        {
            // Corners a, a + 1 and a + 2 must all exist. With 10 indices and an offset of 4, 6 are
            // available, so a = 3 is the last start allowed.
            if (a + 2 >= available)
                return false;
            // Skips what an earlier call has already covered. With the cursor at primitive 0 and
            // offset 2, the next candidate is a later start in primitive 0 or any triangle of
            // primitive 1. At -1 every triangle qualifies.
            const bool after =
                (int)i > primIndex || ((int)i == primIndex && (long long)a > (long long)vertexOffset);
            if (!after)
                continue;
            qxVec3f p0, p1, p2;
            if (!s.corner(a, p0) || !s.corner(a + 1, p1) || !s.corner(a + 2, p2))
                continue;
            // A negative result means a miss; 0 is a hit right at the ray's origin.
            if (Math::qxIntersect::intersectRay(ray, p0, p1, p2, point, normal, sides) >= 0.0f)
            {
                primIndex = (int)i;
                vertexOffset = (int)a;
                return true;
            }
        }
        // A strip has two corners more than triangles, so this moves on to the next strip. For
        // strips of 4 and 3 corners, the first has triangles at 0 and 1, a is then 2, and adding 2
        // puts the second strip at 4.
        if (s.lengths)
            a += 2;
    }
    return false;
}

// ---- node functions

namespace
{
qxIntersectTraversal* isect(qxTraversal* t)
{
    return static_cast<qxIntersectTraversal*>(t);
}

// Passes on only a stop. The 1 that intersect returns for a node ruled out becomes continue, so
// its siblings are still visited.
QX_TRAVERSAL_RETURN passStop(int r)
{
    return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
}
} // namespace

// An empty group is left before it is pushed or tested, so it is never reported. Otherwise the
// group is pushed before intersect, so that the path in a hit includes it, and popped whatever the
// result.
QX_TRAVERSAL_RETURN qxIntersectGroup(qxTraversal* traversal, qxObject* node)
{
    auto* g = static_cast<qxGroup*>(node);
    if (g->getChildCount() == 0)
        return QX_TRAVERSAL_CONTINUE;
    qxIntersectTraversal* t = isect(traversal);
    t->pushNode(g);
    int r = t->intersect(g);
    if (r == 0)
        r = qxTraverseGroup(traversal, node);
    t->popNode();
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxIntersectTransform(qxTraversal* traversal, qxObject* node)
{
    auto* x = static_cast<qxTransform*>(node);
    qxIntersectTraversal* t = isect(traversal);
    // Brings the transform up to the traversal's time before its matrix is used below.
    x->update(t->qxTraversal::getTimeAsLong());
    t->pushNode(x);
    // The transform's bound is tested before its own matrix is pushed, so that bound is taken to
    // be in the parent's space. Only the children see the new matrix.
    int r = t->intersect(x);
    if (r == 0)
    {
        t->pushMatrix(x->_m);
        r = qxTraverseGroup(traversal, node);
        t->popMatrix();
    }
    t->popNode();
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxIntersectGeometry(qxTraversal* traversal, qxObject* node)
{
    auto* g = static_cast<qxGeometry*>(node);
    qxIntersectTraversal* t = isect(traversal);
    // Builds a box in local space when the node has no bound, since intersect tests nothing
    // without one. The box is stored on the node and an existing bound is never recomputed here,
    // even if the vertices have changed.
    if (!g->_bound)
    {
        // The box starts inside out, so the first attribute replaces both ends: a low x of -2
        // beats 1e20 and a high x of 3 beats -1e20.
        qxVec3f min(1e20f, 1e20f, 1e20f);
        qxVec3f max(-1e20f, -1e20f, -1e20f);
        bool contributed = false;
        for (int i = 0; i < g->getAttrCount(); ++i)
        {
            auto* a = Attrs::qxGeometryAttr::dynamicCast(g->getAttr(i));
            if (!a || ((unsigned int)a->getVertexFormat() & 0xFF0u))
                continue;
            qxVec3f lo, hi;
            a->computeBound(&lo, &hi);
            for (int k = 0; k < 3; ++k)
            {
                min[k] = std::min(min[k], lo[k]);
                max[k] = std::max(max[k], hi[k]);
            }
            contributed = true;
        }
        // Without a contributing attribute the box would still be inside out, so the node stays
        // without a bound.
        if (contributed)
        {
            qxSmartPointer<Math::qxAABox> box;
            box.adopt(Math::qxAABox::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool()));
            if (box)
            {
                box->set(min, max);
                Utils::qxSetReference(g, qxNode::k_bound, box.get());
            }
        }
    }
    t->pushNode(g);
    int r = t->intersect(g);
    t->popNode();
    return passStop(r);
}

// Fallback for nodes that are neither groups nor geometry: nothing is tested or reported, and the
// walk goes on.
QX_TRAVERSAL_RETURN qxIntersectNode(qxTraversal*, qxObject*)
{
    return QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::Sg
