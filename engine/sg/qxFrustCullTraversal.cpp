/*
 * Culls nodes during a traversal by testing their bounds against the clip volume, or a smaller
 * window of it, and by dropping those too small on screen. The per-class table sends nodes to
 * qxFrustCullNode, which obtains a box, tests its eight transformed corners, and hands survivors
 * to the base class's table for the real work. Once a box is wholly inside, the frustum flag is
 * off while its subtree runs. The window must be set before its pixel sizes, and the outer scale
 * is a global shared by all traversals.
 */
#include "engine/sg/qxFrustCullTraversal.h"

#include <cmath>

#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxBoundingBoxesMaker.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxPlanarShadowShader.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxAABox;
using Math::qxVec3f;

// Reciprocal of the last accepted outer scale, read by VisibilityTest. At 1 the outer test is
// skipped.
float g_FrustCullScale = 1.0f;

qxTraversalFunctionList* qxFrustCullTraversal::travProcs = nullptr;

QX_IMPLEMENT_SG_CLASS(qxFrustCullTraversal, qxCommonTraversal, &qxFrustCullTraversal::dazRegisterInitialize,
                      &qxFrustCullTraversal::dazRegisterUser, nullptr)

qxMetaEnum* qxFrustCullTraversal::getFRUST_CULL_TRAVERSAL_FLAGMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"FRUST_CULL_START_BIT", "FRUST_CULL_BIT", "SMALL_FEATURE_CULL_BIT",
                                        "FRUST_CULL_END_BIT",   "FRUST_CULL",     "SMALL_FEATURE_CULL"};
    // The bit entries are positions and the last two are the masks made from them: 1 << 1 is 2 and
    // 1 << 2 is 4.
    static const int values[] = {1, 1, 2, 2, 2, 4};
    return qxMetaEnum::getOrCreate(&meta, "FRUST_CULL_TRAVERSAL_FLAG", names, values, 6);
}

void qxFrustCullTraversal::dazRegisterInitialize()
{
    Attrs::qxClippingStateAttr::getClassTypeSafe();
    qxAABox::getClassTypeSafe();
    // The indices passed to declared below follow this order, so a field inserted in the middle
    // shifts the restrictions and defaults that come after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxFrustCullTraversal, _cd, qxObjectRefMetaField),
        QX_FIELD(qxFrustCullTraversal, _outerFrustCullScale, qxFloatMetaField),
        QX_FIELD(qxFrustCullTraversal, _outerScissorWindowScale, qxFloatMetaField),
        QX_FIELD(qxFrustCullTraversal, _boundingBox, qxObjectRefMetaField),
        QX_FIELD(qxFrustCullTraversal, _smallFeatureCullPixelSize, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Attrs::qxClippingStateAttr::getClassTypeSafe(), true);
    declared.as<qxFloatMetaField>(1)->setDefault(1.0f);
    declared.as<qxFloatMetaField>(2)->setDefault(2.0f);
    Utils::qxRestrictReference(declared.field(3), qxAABox::getClassTypeSafe(), true);
    declared.as<qxFloatMetaField>(4)->setDefault(5.0f);
    declared.complete();
    getFRUST_CULL_TRAVERSAL_FLAGMetaEnum();
}

void qxFrustCullTraversal::userRegister()
{
    createClassTable(&travProcs, &qxFrustCullTraversal::registerClass,
                     &qxFrustCullTraversal::_classDestructor);
}

void qxFrustCullTraversal::dazRegisterUser()
{
    userRegister();
}

void qxFrustCullTraversal::userUnregister()
{
    releaseClassTable(&travProcs);
}

void qxFrustCullTraversal::_classDestructor()
{
    userUnregister();
}

void qxFrustCullTraversal::registerClass(qxMetaObject* type)
{
    _registerClass(travProcs, type);
}

void qxFrustCullTraversal::_registerClass(qxTraversalFunctionList* table, qxMetaObject* type)
{
    // The base class registers first and the culling entries follow, so that they can take over
    // from its functions for the same type.
    qxCommonTraversal::_registerClass(table, type);
    if (type && qxNode::_Meta && type->isOfType(qxNode::_Meta))
        _setFunction(table, type, &qxFrustCullNode);
    if (type && qxPlanarShadowShader::_Meta && type->isOfType(qxPlanarShadowShader::_Meta))
        _setFunction(table, type, &qxFrustCullPlanarShadowShader);
}

void qxFrustCullTraversal::userInstantiate(bool fromFile)
{
    qxCommonTraversal::userInstantiate(fromFile);
    // An object read from a file stops here, so the table reference, the cull flag and the
    // clipping state are not set by this method.
    if (fromFile)
        return;
    Utils::qxSetReference(this, k_travProcs, travProcs);
    _modeMask |= FRUST_CULL;
    if (_cd)
        _cd->setState(false);
}

bool qxFrustCullTraversal::setOuterFrustCullScale(float s)
{
    // Keeps 1 <= outer scale < scissor scale. With the default scissor scale of 2, a value of 3 is
    // refused until setOuterScissorWindowScale has raised that limit. The negated form also
    // refuses NaN.
    if (!(s >= 1.0f && s < _outerScissorWindowScale))
        return false;
    _outerFrustCullScale = s;
    g_FrustCullScale = 1.0f / s;
    return true;
}

bool qxFrustCullTraversal::setOuterScissorWindowScale(float s)
{
    // The other half of the same rule: the scissor scale must stay strictly above the outer scale.
    if (!(s >= 1.0f && s > _outerFrustCullScale))
        return false;
    _outerScissorWindowScale = s;
    return true;
}

bool qxFrustCullTraversal::setCullWindow(float left, float right, float bottom, float top)
{
    // Refuses empty, reversed, NaN or infinite extents and leaves the former window in place. The
    // half sizes are later divisors, so they must not be zero.
    if (!(right > left) || !(top > bottom) || !std::isfinite(right - left) || !std::isfinite(top - bottom))
        return false;
    _cullCentre[0] = 0.5f * (left + right);
    _cullCentre[1] = 0.5f * (bottom + top);
    _cullHalf[0] = 0.5f * (right - left);
    _cullHalf[1] = 0.5f * (top - bottom);
    _hasCullWindow = true;
    // A new window voids the old pixel sizes and reach, so setCullWindowPixels has to be called
    // after this method, not before.
    _cullPixel[0] = _cullPixel[1] = _cullReach = 0.0f;
    return true;
}

bool qxFrustCullTraversal::setCullWindowPixels(float width, float height, float reach)
{
    // Cleared before the checks, so refused values leave a reach of zero, which turns off the
    // narrowing in missesSegment.
    _cullPixel[0] = _cullPixel[1] = _cullReach = 0.0f;
    if (!(width > 0.0f) || !(height > 0.0f) || !(reach >= 0.0f) || !std::isfinite(width) ||
        !std::isfinite(height) || !std::isfinite(reach))
        return false;
    _cullPixel[0] = width;
    _cullPixel[1] = height;
    _cullReach = reach;
    return true;
}

void qxFrustCullTraversal::toCullWindow(float corners[8][4]) const
{
    // Without a window the corners stay as they are and the full clip volume is tested. With x
    // from 0.5 to 1, the centre is 0.75 and the half size 0.25, so a corner at x 0.5, w 1 becomes
    // -1, the left plane. Depth and w are never changed.
    if (!_hasCullWindow)
        return;
    // x' = (x / w - centre) / half, kept homogeneous: the window's sides become the clip planes.
    for (int k = 0; k < 8; ++k)
        for (int axis = 0; axis < 2; ++axis)
            corners[k][axis] = (corners[k][axis] - _cullCentre[axis] * corners[k][3]) / _cullHalf[axis];
}

// Tests against the full clip volume with the caller's matrix; the cull window is not applied
// here, unlike in UpdateAndTestVisibility.
int qxFrustCullTraversal::testBox(qxVec3f& min, qxVec3f& max, Math::qxMatrix44f& m)
{
    float corners[8][4];
    TransformBox(corners, min, max - min, m);
    return VisibilityTest(corners);
}

namespace
{
// Six bits, one per clip plane the point lies inside of, from the signs of the differences.
unsigned int insideCode(float x, float y, float z, float w)
{
    // A set sign bit means a negative difference, hence strictly inside. The point (2, 0, 0, 1)
    // gives x - w = 1, so bit 2 stays clear and the code is 61. A point with x = w = 1 gives zero
    // and counts as outside too.
    unsigned int code = 0;
    code |= std::signbit(-w - x) ? 1u : 0u;
    code |= std::signbit(x - w) ? 2u : 0u;
    code |= std::signbit(-w - y) ? 4u : 0u;
    code |= std::signbit(y - w) ? 8u : 0u;
    code |= std::signbit(-w - z) ? 16u : 0u;
    code |= std::signbit(z - w) ? 32u : 0u;
    return code;
}
constexpr unsigned int kAllPlanes = 63u;
} // namespace

int VisibilityTest(float corners[8][4])
{
    // Corners with negative w can still set plane bits: with w = -1, x = 3 passes the first test
    // and x = -3 the second. A box wholly behind could so fill the union below, and is rejected
    // first.
    bool allBehind = true;
    for (int k = 0; k < 8; ++k)
        allBehind = allBehind && std::signbit(corners[k][3]);
    if (allBehind)
        return qxFrustCullTraversal::kOutside;
    unsigned int any = 0, all = kAllPlanes;
    for (int k = 0; k < 8; ++k)
    {
        const unsigned int code = insideCode(corners[k][0], corners[k][1], corners[k][2], corners[k][3]);
        any |= code;
        all &= code;
    }
    // A bit missing from the union means all eight corners lie beyond that one plane. A box that
    // misses the volume without this, such as one passing a corner diagonally, is still kept as
    // partly inside.
    if (any != kAllPlanes)
        return qxFrustCullTraversal::kOutside;
    if (all == kAllPlanes)
        return qxFrustCullTraversal::kInside;
    // Scaling x, y and z but not w widens the volume. For an outer scale of 1.5, k is about 0.67,
    // so a corner at x 1.2, w 1 becomes 0.8 and passes. Depth is widened as well.
    const float k = g_FrustCullScale;
    if (k == 1.0f)
        return qxFrustCullTraversal::kPartlyInside;
    for (int c = 0; c < 8; ++c)
        if (insideCode(k * corners[c][0], k * corners[c][1], k * corners[c][2], corners[c][3]) != kAllPlanes)
            return qxFrustCullTraversal::kPartlyInside;
    return qxFrustCullTraversal::kInsideOuter;
}

bool qxFrustCullTraversal::missesSegment(const qxVec3f& a, const qxVec3f& b, const Math::qxMatrix44f& m,
                                         float reach) const
{
    float half[2] = {_cullHalf[0], _cullHalf[1]};
    // A segment with a smaller reach than the window's is tested against a tighter window. With
    // half size 0.5, pixel size 0.01, window reach 8 and reach 3, the half becomes 0.5 - 5 * 0.01
    // = 0.45. A negative or NaN reach, or a result not above zero, keeps the full size.
    if (_hasCullWindow && reach >= 0.0f && reach < _cullReach)
        for (int axis = 0; axis < 2; ++axis)
        {
            const float narrowed = _cullHalf[axis] - (_cullReach - reach) * _cullPixel[axis];
            if (narrowed > 0.0f)
                half[axis] = narrowed;
        }
    float ends[2][4];
    for (int k = 0; k < 2; ++k)
    {
        const qxVec3f& p = k == 0 ? a : b;
        // The point is a row vector with an implied w of 1, so the translation sits in row 3 of
        // the matrix.
        for (int c = 0; c < 4; ++c)
            ends[k][c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
        if (_hasCullWindow)
            for (int axis = 0; axis < 2; ++axis)
                ends[k][axis] = (ends[k][axis] - _cullCentre[axis] * ends[k][3]) / half[axis];
    }
    if (std::signbit(ends[0][3]) && std::signbit(ends[1][3]))
        return true;
    // Each plane's test is linear in the homogeneous point, so a plane both ends lie beyond holds the
    // whole segment beyond it.
    const unsigned int any = insideCode(ends[0][0], ends[0][1], ends[0][2], ends[0][3]) |
                             insideCode(ends[1][0], ends[1][1], ends[1][2], ends[1][3]);
    // True is certain, false is not: a segment that passes outside near a corner of the volume,
    // with its ends beyond different planes, is reported as not missing.
    return any != kAllPlanes;
}

int UpdateAndTestVisibility(qxFrustCullTraversal* traversal, qxAABox* box)
{
    float corners[8][4];
    TransformBox(corners, box->_min, box->_max - box->_min, traversal->getCompositeMatrix());
    traversal->toCullWindow(corners);
    return VisibilityTest(corners);
}

// Expects FRUST_CULL to be set on entry, as qxFrustCullNode ensures, because the inside case sets
// it again unconditionally. Results other than stop become continue, and a culled node also
// returns continue, so its siblings are still visited.
QX_TRAVERSAL_RETURN EvaluateVisibilityTestResult(qxTraversal* traversal, qxObject* node, int result)
{
    auto* t = static_cast<qxFrustCullTraversal*>(traversal);
    QX_TRAVERSAL_RETURN r;
    switch (result)
    {
    case qxFrustCullTraversal::kInside:
    case qxFrustCullTraversal::kInsideOuter:
        // Wholly inside: the subtree below is not tested against the frustum again.
        t->_modeMask &= ~qxFrustCullTraversal::FRUST_CULL;
        // Goes through the base class's table, since this class's table would lead back to
        // qxFrustCullNode for the same node.
        r = qxTraversal::_dispatch(qxCommonTraversal::travProcs, traversal, node);
        // Restored even when the result is stop; otherwise later siblings would go untested. The
        // small-feature flag is untouched, so nodes inside are still culled by size.
        t->_modeMask |= qxFrustCullTraversal::FRUST_CULL;
        return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
    case qxFrustCullTraversal::kPartlyInside:
        r = qxTraversal::_dispatch(qxCommonTraversal::travProcs, traversal, node);
        return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
    default:
        return QX_TRAVERSAL_CONTINUE;
    }
}

QX_TRAVERSAL_RETURN qxFrustCullNode(qxTraversal* traversal, qxObject* object)
{
    auto* t = static_cast<qxFrustCullTraversal*>(traversal);
    auto* node = static_cast<qxNode*>(object);
    const bool frustum = (t->_modeMask & qxFrustCullTraversal::FRUST_CULL) != 0;
    const bool small = (t->_modeMask & qxFrustCullTraversal::SMALL_FEATURE_CULL) != 0;
    qxAABox* box = nullptr;
    if ((frustum || small) && node->_bound)
    {
        // An exact type match, so a class derived from the box takes the conversion path below.
        if (node->_bound->getMeta() == qxAABox::_Meta)
            box = static_cast<qxAABox*>(node->_bound);
        else if (t->_boundingBox)
        {
            // One scratch box serves all nodes and is overwritten at the next conversion, so it
            // must be emptied first and not be relied on after the dispatch. A node left without a
            // box is never culled.
            t->_boundingBox->empty();
            t->_boundingBox->extendBy(node->_bound);
            box = t->_boundingBox;
        }
    }
    int result = 0;
    if (frustum && box)
    {
        result = UpdateAndTestVisibility(t, box);
        if (result == qxFrustCullTraversal::kOutside)
            return QX_TRAVERSAL_CONTINUE;
    }
    if (small && box)
    {
        const qxVec3f centre = box->_min * 0.5f + box->_max * 0.5f;
        const float s = t->computeModelSpaceDiameter(centre, t->_smallFeatureCullPixelSize);
        const qxVec3f d = box->_max - box->_min;
        // Compares squares to avoid a root. If the pixel size spans 2 units at the centre, a 1 x 1
        // x 1 box is dropped, since 4 > 3; an equal size is kept.
        if (s * s > d.x * d.x + d.y * d.y + d.z * d.z)
            return QX_TRAVERSAL_CONTINUE;
    }
    // The frustum result is acted on only after the size test, so a small node is dropped even
    // when it is wholly inside.
    if (frustum && box)
        return EvaluateVisibilityTestResult(traversal, object, result);
    return qxTraversal::_dispatch(qxCommonTraversal::travProcs, traversal, object);
}

} // namespace Qon::Sg
