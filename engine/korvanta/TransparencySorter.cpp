/*
 * Orders transparent packages back to front in view space, where the camera looks down negative z
 * and a smaller z is farther away. Configuring a package copies its geometry into view space and
 * bounds it. The sort then orders an index list by box depth, compares overlapping pairs more
 * closely, down to rays through triangles, and moves a farther package ahead of a nearer one.
 * These pair comparisons answer 1 when the first package is farther, -1 when it is nearer and 0
 * when undecided. They read projection values and sampling limits that the sort sets beforehand.
 */
#include "engine/korvanta/TransparencySorter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/KorvantaFields.h"
#include "engine/math/qxPlane.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/utils/qxRandomNumber.h"

namespace Qon::korvanta
{

using namespace Qon::Core;
using Math::qxVec2f;
using Math::qxVec3f;

// ---- TransparentRenderPackage

namespace
{
// The reference fields below name these classes, so they are registered first; the null ends the
// list.
const qxVoidFunction packageFirst[] = {&Math::qxAABox::dazRegister, &Attrs::qxGeometryAttr::dazRegister,
                                       nullptr};
}

QX_IMPLEMENT_KORVANTA_CLASS(TransparentRenderPackage, Sg::qxRenderPackage,
                            &TransparentRenderPackage::dazRegisterInitialize, nullptr, packageFirst)

void TransparentRenderPackage::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(TransparentRenderPackage, _bounds, qxObjectRefMetaField),
        QX_FIELD(TransparentRenderPackage, _component_id, qxIntMetaField),
        QX_FIELD(TransparentRenderPackage, _viewSpaceGeom, qxObjectRefMetaField),
        QX_FIELD(TransparentRenderPackage, _swapped, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(0), Math::qxAABox::getClassTypeSafe(), true);
    declareReference(declared.field(2), Attrs::qxGeometryAttr::getClassTypeSafe(), true);
    declared.field(3)->_resetMethod = qxMetaField::kResetByValue;
    declared.complete();
}

void TransparentRenderPackage::Init()
{
    // Pool packages are used again, and UpdateLocalGeomInfo only extends the box, so the box has
    // to start empty. Clearing _swapped lets the package be moved again in the next sort.
    if (_bounds)
        _bounds->empty();
    if (_viewSpaceGeom)
        _viewSpaceGeom->reset();
    _swapped = false;
}

Attrs::qxGeometryAttr* TransparentRenderPackage::GetGeometryAttr() const
{
    if (!_geomAttrs || _geomAttrs->getCount() == 0)
        return nullptr;
    // The first attribute alone counts: a geometry set stands for its first geometry, and an
    // attribute of another kind gives null.
    Attrs::qxAttr* first = _geomAttrs->get(0);
    if (auto* set = Attrs::qxGeometrySetAttr::dynamicCast(first))
    {
        Attrs::qxGeometryAttrList* list = set->getGeometryAttrList();
        return list && list->getCount() > 0 ? list->get(0) : nullptr;
    }
    return Attrs::qxGeometryAttr::dynamicCast(first);
}

int TransparentRenderPackage::GetVertexCount() const
{
    Attrs::qxGeometryAttr* g = GetGeometryAttr();
    return g ? (int)g->getVertexCount() : 0;
}

bool TransparentRenderPackage::IsBackfacingGeometry() const
{
    auto* face = FaceGeometryAttr::dynamicCast(GetGeometryAttr());
    return face && face->_is_back_face;
}

void TransparentRenderPackage::UpdateLocalGeomInfo(const Math::qxMatrix44f& modelView)
{
    Attrs::qxGeometryAttr* g = GetGeometryAttr();
    if (!g || !_viewSpaceGeom || !_bounds)
        return;
    // Triangles drawn through indices are copied corner by corner, so that the copy's vertices are its
    // triangles' corners in order, as they are for a list.
    Gfx::qxIndexArray* indices = g->_primType == Gfx::QX_GFX_DRAW_TRIANGLES ? g->getIndexArray() : nullptr;
    // With indices, the smaller of what the primitives ask for and what the array holds past the
    // offset: 10 triangles, 36 indices and an offset of 12 give min(30, 24) = 24, so 8 triangles.
    // The 64-bit factor keeps the product from wrapping, and an offset past the end gives 0.
    const unsigned int n = indices
                               ? (unsigned int)std::min<unsigned long long>(
                                     3ull * g->_numPrims,
                                     indices->getCount() > g->_offset ? indices->getCount() - g->_offset : 0)
                               : g->getVertexCount();
    if (_viewSpaceGeom->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), n, 0,
                                             nullptr) <= 0)
        return;
    Gfx::qxVertexArray* source = g->getVertexArray();
    Gfx::qxVertexArray* copy = _viewSpaceGeom->getVertexArray();
    for (unsigned int i = 0; i < n; ++i)
    {
        qxVec3f p;
        source->getPosition(indices ? indices->getIndex(g->_offset + i) : i, p);
        copy->setPosition(i, p);
    }
    // Every vertex is carried over, so the copy draws (and is transformed) from its first.
    _viewSpaceGeom->configurePrimitive((Gfx::QX_GFX_DRAW)g->_primType, indices ? n / 3 : g->_numPrims, 0,
                                       indices ? 0 : g->_primOffset);
    // Comes before the box is built, so that the box is fitted to the view-space vertices
    // themselves.
    _viewSpaceGeom->transform(modelView);
    for (unsigned int i = 0; i < n; ++i)
    {
        qxVec3f p;
        copy->getPosition(i, p);
        _bounds->extendBy(p);
    }
    if (auto* face = FaceGeometryAttr::dynamicCast(g))
        _component_id = face->_component_id;
}

int TransparentRenderPackage::ComparePacksForQSort(const TransparentRenderPackage* a,
                                                   const TransparentRenderPackage* b)
{
    const Math::qxAABox& x = *a->_bounds;
    const Math::qxAABox& y = *b->_bounds;
    if (x._min == y._min && x._max == y._max)
        return 0;
    // The lower minimum z sorts first: -10 against -4 gives -6 and answers -1, so here the
    // negative answer means farther. Minima within 1e-6 of each other are decided by the maxima,
    // and a 0 leaves the two in their present order.
    float d = x._min.z - y._min.z;
    if (d <= 1e-6f && d >= -1e-6f)
    {
        d = x._max.z - y._max.z;
        if (d <= 1e-6f && d >= -1e-6f)
            return 0;
    }
    return d < 0 ? -1 : 1;
}

int TransparentRenderPackage::CompareForQSort(const void* a, const void* b)
{
    // The arguments point at entries of the index list, and the comparator has no parameter for
    // the packages. They come through the static, which must be set before sorting and serves one
    // sort at a time.
    Sg::qxRenderPackageList* packages = TransparencySorter::g_sort_packages;
    auto* x = static_cast<TransparentRenderPackage*>(packages->get(*static_cast<const int*>(a)));
    auto* y = static_cast<TransparentRenderPackage*>(packages->get(*static_cast<const int*>(b)));
    return ComparePacksForQSort(x, y);
}

Sg::qxRenderPackageList* TransparencySorter::g_sort_packages = nullptr;

namespace
{
const qxVoidFunction poolFirst[] = {&TransparentRenderPackage::dazRegister, nullptr};
const qxVoidFunction sorterFirst[] = {&TransparentRenderPackagePool::dazRegister,
                                      &Utils::qxRandomNumber::dazRegister, nullptr};

// A merge sort that keeps equal elements in their order and stays within the array whatever the
// comparator answers (its tolerances make it no strict order).
void stableSort(int* first, int count, int (*compare)(const void*, const void*))
{
    std::vector<int> buffer((size_t)count);
    int* from = first;
    int* to = buffer.data();
    // Runs of 1, 2, 4 and more elements are merged from one array into the other, and the two then
    // change roles. Five elements take three passes, so the result ends in the buffer and has to
    // be copied back.
    for (int width = 1; width < count; width *= 2)
    {
        for (int lo = 0; lo < count; lo += 2 * width)
        {
            int mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
            int i = lo, j = mid, k = lo;
            // The right element goes first only when it is strictly smaller; a tie takes the left
            // one, which keeps equal elements in order.
            while (i < mid && j < hi)
                to[k++] = compare(&from[j], &from[i]) < 0 ? from[j++] : from[i++];
            while (i < mid)
                to[k++] = from[i++];
            while (j < hi)
                to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != first)
        std::memcpy(first, from, (size_t)count * sizeof(int));
}

QuickAABox quickBox(const Math::qxAABox* box)
{
    return box ? QuickAABox(*box) : QuickAABox();
}

QuickAABox triangleBox(const qxVec3f t[3])
{
    QuickAABox box;
    box.Expand(t, 3);
    return box;
}

// The barycentric weights of the first ten samples of a triangle.
const float kSampleWeights[10][3] = {
    {0.333f, 0.333f, 0.334f}, {0.95f, 0.025f, 0.025f}, {0.025f, 0.95f, 0.025f}, {0.025f, 0.025f, 0.95f},
    {0.05f, 0.3f, 0.65f},     {0.3f, 0.65f, 0.05f},    {0.65f, 0.05f, 0.3f},    {0.05f, 0.65f, 0.3f},
    {0.65f, 0.3f, 0.05f},     {0.3f, 0.05f, 0.65f}};
} // namespace

QX_IMPLEMENT_KORVANTA_CLASS(TransparentRenderPackagePool, Sg::qxObjectPool, nullptr, nullptr, poolFirst)

bool IsPerspectiveProjection(const Math::qxMatrix44f& m)
{
    // The last element is 0 in a perspective projection and 1 in an orthographic one.
    return m(3, 3) <= 1e-6f && m(3, 3) >= -1e-6f;
}

// ---- TransparencySorter

QX_IMPLEMENT_KORVANTA_CLASS(TransparencySorter, Sg::qxSorter, &TransparencySorter::dazRegisterInitialize,
                            nullptr, sorterFirst)

void TransparencySorter::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(TransparencySorter, _is_perspective, qxBoolMetaField),
        QX_FIELD(TransparencySorter, _z_near, qxFloatMetaField),
        QX_FIELD(TransparencySorter, _one_over_z_near, qxFloatMetaField),
        QX_FIELD(TransparencySorter, _one_over_znear_area, qxFloatMetaField),
        QX_FIELD(TransparencySorter, _transparentRenderPackagePool, qxObjectRefMetaField),
        QX_FIELD(TransparencySorter, _random, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(1)->setDefault(-100.0f);
    declared.as<qxFloatMetaField>(2)->setDefault(-1.0f);
    declared.as<qxFloatMetaField>(3)->setDefault(1.0f);
    declareReference(declared.field(4), TransparentRenderPackagePool::getClassTypeSafe(), true);
    declareReference(declared.field(5), Utils::qxRandomNumber::getClassTypeSafe(), true);
    declared.complete();
}

TransparentRenderPackage* TransparencySorter::packageAt(int position) const
{
    // A position counts along the sorted order, and the index list leads from it to the package.
    // The cast is unchecked, so the list must hold this package type.
    return static_cast<TransparentRenderPackage*>(_transpPackages->get(_transpPackageIndices->get(position)));
}

void TransparencySorter::reset()
{
    Sg::qxSorter::reset();
    // The pool hands its packages out again after this, so pointers from before a reset must not
    // be kept.
    if (_transparentRenderPackagePool)
        _transparentRenderPackagePool->rewind();
}

Sg::qxRenderPackage* TransparencySorter::allocateCustomRenderPackage()
{
    TransparentRenderPackage* package =
        _transparentRenderPackagePool ? _transparentRenderPackagePool->allocate() : nullptr;
    if (!package)
        return nullptr;
    package->Init();
    package->_cachedStateAttrs = package->_stateAttrs;
    return package;
}

void TransparencySorter::configureCustomRenderPackage(Sg::qxRenderPackage* package, Sg::qxGeometry*,
                                                      Sg::qxAttrStackManager* manager)
{
    auto* mine = TransparentRenderPackage::dynamicCast(package);
    auto* modelView = static_cast<Attrs::qxModelViewMatrixAttr*>(
        manager->getTopOrDefault(Attrs::qxModelViewMatrixAttr::getClassTypeSafe()));
    if (mine && modelView)
        mine->UpdateLocalGeomInfo(modelView->_m);
}

void TransparencySorter::customSortTransparentPackages(Sg::qxAttrStackManager* manager)
{
    // The same seed at each sort gives unchanged input the same random samples, and so the same
    // drawing order from frame to frame.
    if (_random)
        _random->seed(3187);
    _is_perspective = false;
    auto* projection = static_cast<Attrs::qxProjectionMatrixAttr*>(
        manager->getTopOrDefault(Attrs::qxProjectionMatrixAttr::getClassTypeSafe()));
    float left, right, bottom, top, nearZ, farZ;
    if (projection)
    {
        _is_perspective = IsPerspectiveProjection(projection->_m);
        // A projection that is none of the engine's kinds keeps the depths of the last frame.
        if (projection->_m.getFrustumParameters(left, right, bottom, top, nearZ, farZ) && nearZ != 0.0f &&
            right != left && top != bottom)
        {
            // The near distance becomes a view-space z: 0.5 gives -0.5, with -2 as its reciprocal.
            // The area is that of the view window on the near plane, the measure for
            // GetNumRaySamples.
            _z_near = -nearZ;
            _one_over_z_near = 1.0f / _z_near;
            _one_over_znear_area = 1.0f / ((right - left) * (top - bottom));
        }
    }
    g_sort_packages = _transpPackages;
    int n = std::min(_transpPackages->getCount(), _transpPackageIndices->getCount());
    AdjustPerformanceProfiles(n);
    stableSort(_transpPackageIndices->getArray(), n, &TransparentRenderPackage::CompareForQSort);
    // Cached answers depend on the projection as well as on the two packages, so they must not
    // outlive a sort.
    first_key_.Clear();
    second_key_.Clear();
    FixSortingProblems();
}

void TransparencySorter::AdjustPerformanceProfiles(int packageCount)
{
    int m = std::max(packageCount, 1);
    // More packages mean less work per pair. 1000 packages give r = 16: the first profile gets
    // divisors 46 and 60 (67 before the cap) and 14 samples, the second gets 60 (65 before the
    // cap), 9 and 2. A larger divisor means that more triangles are visited.
    float r = 16000.0f / (float)m;
    auto capped = [](double value, int cap) { return (int)std::min(std::trunc(value), (double)cap); };
    PerformanceProfile& same = profiles_[0];
    same.first_step_divisor = capped((double)r + 30, 65);
    same.second_step_divisor = capped(std::pow((double)r, 1.2) + 40, 60);
    same.max_samples = std::max(16 - m / 500, 1);
    PerformanceProfile& other = profiles_[1];
    other.first_step_divisor = capped(std::pow((double)r, 1.5) + 1, 60);
    other.second_step_divisor = capped(0.5 * r + 1, 60);
    other.max_samples = std::max(4 - m / 400, 1);
}

void TransparencySorter::PackageKey::Set(const TransparentRenderPackage* package)
{
    // The key holds contents and not the address, since a pool package can return with other
    // geometry.
    min = package->_bounds->_min;
    max = package->_bounds->_max;
    first_vertex = qxVec3f();
    Attrs::qxGeometryAttr* g = package->GetGeometryAttr();
    if (g && g->getVertexArray())
        g->getVertexArray()->getPosition(0, first_vertex);
    vertex_count = package->GetVertexCount();
}

bool TransparencySorter::PackageKey::Match(const TransparentRenderPackage* package) const
{
    // -1 is no real vertex count; it marks a key that matches nothing.
    if (vertex_count == -1)
        return false;
    qxVec3f first;
    Attrs::qxGeometryAttr* g = package->GetGeometryAttr();
    if (g && g->getVertexArray())
        g->getVertexArray()->getPosition(0, first);
    return min == package->_bounds->_min && max == package->_bounds->_max && first == first_vertex &&
           vertex_count == package->GetVertexCount();
}

int TransparencySorter::IsPack1FurtherThanPack2(TransparentRenderPackage* p1, TransparentRenderPackage* p2)
{
    // Packages that do not overlap on the near plane can be drawn in either order, so they skip
    // the costly tests and leave the cached pair alone.
    if (GetZnearProjectionsOverlap(quickBox(p1->_bounds), quickBox(p2->_bounds)).IsEmpty())
        return 0;
    // One pair is remembered, in this argument order; the same two packages swapped are compared
    // anew.
    if (first_key_.Match(p1) && second_key_.Match(p2))
        return cached_result_;
    int result = _is_perspective ? CompareDepthPerspective(p1, p2) : CompareDepthOrthographic(p1, p2);
    first_key_.Set(p1);
    second_key_.Set(p2);
    cached_result_ = result;
    return result;
}

int TransparencySorter::CompareDepthOrthographic(TransparentRenderPackage* a, TransparentRenderPackage* b)
{
    // Depth ranges that do not meet settle the order: when the farthest point of a is nearer than
    // the nearest point of b, a is the nearer one.
    if (a->_bounds->_min.z > b->_bounds->_max.z)
        return -1;
    if (b->_bounds->_min.z > a->_bounds->_max.z)
        return 1;
    return CompareUsingGeometry(a, b);
}

int TransparencySorter::CompareDepthPerspective(TransparentRenderPackage* a, TransparentRenderPackage* b)
{
    const Math::qxAABox* x = a->_bounds;
    const Math::qxAABox* y = b->_bounds;
    if (x->_min == y->_min && x->_max == y->_max)
    {
        // Of two coincident sheets the back faces are drawn first.
        bool backA = a->IsBackfacingGeometry(), backB = b->IsBackfacingGeometry();
        if (backA && !backB)
            return 1;
        if (!backA && backB)
            return -1;
    }
    int c;
    // Intersecting boxes are judged by how small their common depth is, others by whether their
    // depth ranges are apart. What stays undecided goes on to the triangles.
    if (Math::qxAABoxIntersectAABox(x, y))
    {
        c = CompareOverlappingBBoxesPerspective(a, b);
        if (c == 0)
            c = -CompareOverlappingBBoxesPerspective(b, a);
    }
    else
        c = CompareNonOverlappingBBoxesPerspective(a, b);
    if (c == 0)
        c = CompareUsingGeometry(a, b);
    return c;
}

int TransparencySorter::CompareOverlappingBBoxesPerspective(const TransparentRenderPackage* a,
                                                            const TransparentRenderPackage* b) const
{
    float a0 = a->_bounds->_min.z, a1 = a->_bounds->_max.z;
    float b0 = b->_bounds->_min.z, b1 = b->_bounds->_max.z;
    // The common depth must be under 30 percent of both ranges. With a from -10 to 0 and b from
    // -20 to -8, -8 is below -7 and -10 is above -11.6, so a is nearer.
    if (b1 < 0.7f * a0 + 0.3f * a1 && a0 > 0.7f * b1 + 0.3f * b0)
        return -1;
    if (b0 > 0.3f * a0 + 0.7f * a1 && a1 < 0.3f * b1 + 0.7f * b0)
        return 1;
    return 0;
}

int TransparencySorter::CompareNonOverlappingBBoxesPerspective(const TransparentRenderPackage* a,
                                                               const TransparentRenderPackage* b) const
{
    float a0 = a->_bounds->_min.z, a1 = a->_bounds->_max.z;
    float b0 = b->_bounds->_min.z, b1 = b->_bounds->_max.z;
    // Ranges that merely touch count as apart. Boxes separated in x or y alone may still share
    // depth; they give 0.
    if (b0 >= a1)
        return 1;
    if (a0 >= b1)
        return -1;
    return 0;
}

int TransparencySorter::CompareUsingGeometry(const TransparentRenderPackage* a,
                                             const TransparentRenderPackage* b)
{
    TriangleContainer trianglesA(a->_viewSpaceGeom);
    TriangleContainer trianglesB(b->_viewSpaceGeom);
    QuickAABox boxA = quickBox(a->_bounds), boxB = quickBox(b->_bounds);
    QuickExtent2D overlap = GetZnearProjectionsOverlap(boxA, boxB);
    // Grows with the depth: a box centred at z = -50 gets 0.00005.
    float tolerance = 1e-6f * std::fabs(boxA.GetCenter().z);
    const PerformanceProfile& profile = GetCurrentProfile(a->_component_id == b->_component_id);
    // The step thins out the triangles: 200 with a divisor of 46 give a step of 4, so 50 are
    // visited, and fewer than the divisor give 1. The lower limits of 1 prevent a division by zero
    // and a step that stays in place.
    int stepA = std::max(trianglesA.size() / std::max(profile.first_step_divisor, 1), 1);
    int stepB = std::max(trianglesB.size() / std::max(profile.second_step_divisor, 1), 1);
    auto reachesNearPlane = [this](const qxVec3f t[3])
    { return t[0].z > _z_near || t[1].z > _z_near || t[2].z > _z_near; };
    // The loop ends on equality with end(), so the += must arrive there once it passes the last
    // triangle.
    for (auto i = trianglesA.begin(); i != trianglesA.end(); i += stepA)
    {
        qxVec3f ta[3];
        i.get(ta[0], ta[1], ta[2]);
        // A triangle that reaches past the near plane has no usable projection and is left out,
        // here and for the second package.
        if (reachesNearPlane(ta))
            continue;
        QuickAABox triangleBoxA = triangleBox(ta);
        QuickExtent2D extentA = GetProjectedExtents(triangleBoxA);
        if (extentA.Intersect(overlap).IsEmpty())
            continue;
        int samples = std::min(GetNumRaySamples(triangleBoxA), profile.max_samples);
        for (auto j = trianglesB.begin(); j != trianglesB.end(); j += stepB)
        {
            qxVec3f tb[3];
            j.get(tb[0], tb[1], tb[2]);
            if (reachesNearPlane(tb))
                continue;
            QuickExtent2D both = extentA.Intersect(GetProjectedExtents(triangleBox(tb)));
            if (both.IsEmpty())
                continue;
            // The first triangle pair with a clear answer decides for the two packages.
            if (int c = CompareTriangles(ta, tb, both, samples, tolerance))
                return c;
        }
    }
    return 0;
}

int TransparencySorter::CompareTriangles(const qxVec3f triangleA[3], const qxVec3f triangleB[3],
                                         const QuickExtent2D& extent, int samples, float tolerance)
{
    for (int k = 0; k < samples; ++k)
    {
        qxVec3f s;
        // The first ten samples use the fixed weights, starting close to the centroid; further
        // ones are drawn at random.
        if (k <= 9)
            s = triangleA[0] * kSampleWeights[k][0] + triangleA[1] * kSampleWeights[k][1] +
                triangleA[2] * kSampleWeights[k][2];
        else
            s = MakeRandomPointInTriangle(triangleA[0], triangleA[1], triangleA[2]);
        QuickExtent2D e = extent;
        // The extent lies on the near plane, and the ratio of depths brings it to the sample: with
        // _z_near = -1 and a sample at z = -10 the factor is 10. Orthographic extents do not
        // change with depth.
        if (_is_perspective)
            e.Scale(s.z * _one_over_z_near);
        if (!e.IsEmpty() && !e.IsPointInExtent(qxVec2f(s.x, s.y)))
            continue;
        QuickRay ray(GetCameraLocationForTargetPoint(s), s);
        float onA = ray.target_parameter_;
        float t = -1.0f;
        if (ray.IntersectTriangle(triangleB[0], triangleB[1], triangleB[2], t))
        {
            // Both parameters run along the same ray from the camera. If the sample is at 10 and
            // the ray meets the other triangle at 8, that triangle is in front and the first is
            // farther, hence 1. A difference within the tolerance decides nothing, and the next
            // sample is tried.
            if (t < onA - tolerance)
                return 1;
            if (t > onA + tolerance)
                return -1;
        }
    }
    return 0;
}

// Goes through the positions from the back and looks for a later package that is farther than the
// one at i. If there is one, it moves to i and is then examined itself; otherwise i advances.
void TransparencySorter::FixSortingProblems()
{
    int n = std::min(_transpPackages->getCount(), _transpPackageIndices->getCount());
    int i = 0;
    bool restart = true;
    while (i < n - 1)
    {
        TransparentRenderPackage* p = packageAt(i);
        bool moved = false;
        // After a move, i + 1 holds the package just compared, so the scan starts one later: if C
        // moves ahead of A in A, B, C, giving C, A, B, then C is next compared with B.
        for (int j = restart ? i + 1 : i + 2; j < n; ++j)
        {
            TransparentRenderPackage* q = packageAt(j);
            // A package wholly in front ends the scan: so is everything sorted after it.
            if (!q->_swapped && q->_bounds->_min.z > p->_bounds->_max.z)
                break;
            // A package that has moved is not moved again. This bounds the number of moves, so
            // packages that cover one another in a circle cannot keep the loop going.
            if (IsPack1FurtherThanPack2(p, q) != -1 || q->_swapped)
                continue;
            ReInsertPackJAtI(i, j);
            restart = false;
            moved = true;
            break;
        }
        if (moved)
            continue;
        ++i;
        restart = true;
    }
}

void TransparencySorter::ReInsertPackJAtI(int i, int j)
{
    int* order = _transpPackageIndices->getArray();
    int moving = order[j];
    // Shifts the entries from i to j - 1 up by one and keeps their order: in A, B, C, D with i = 0
    // and j = 2 the result is C, A, B, D. The ranges overlap, which calls for memmove.
    std::memmove(order + i + 1, order + i, (size_t)(j - i) * sizeof(int));
    order[i] = moving;
    packageAt(i)->_swapped = true;
}

int TransparencySorter::GetNumRaySamples(const QuickAABox& box) const
{
    qxVec3f diagonal = box.max_ - box.min_;
    float d2 = diagonal.dot(diagonal);
    // Shrinks the size to its projection on the near plane. A squared diagonal of 1 at depth -10,
    // with _z_near = -1 and a window area of 4, gives f = 0.1 and an area near 0.002, hence 10
    // samples.
    float f = _is_perspective ? _z_near / box.GetCenter().z : 1.0f;
    float area = d2 * 0.785375f * f * f * _one_over_znear_area;
    if (area <= 1e-5f)
        return 1;
    if (area <= 1e-4f)
        return 4;
    if (area < 0.005f)
        return 10;
    return 13;
}

QuickExtent2D TransparencySorter::GetProjectedExtents(const QuickAABox& box) const
{
    // A box that reaches past the near plane gets an empty extent, so pairs with it stay as the
    // depth sort left them.
    if (box.max_.z > _z_near)
        return QuickExtent2D();
    if (!_is_perspective)
        return QuickExtent2D(qxVec2f(box.min_.x, box.min_.y), qxVec2f(box.max_.x, box.max_.y));
    // Conservatively: each side at the depth where it projects widest.
    float kFar = _z_near / box.min_.z;
    float kNear = _z_near / box.max_.z;
    // With _z_near = -1 and z from -10 to -2 the factors are 0.1 and 0.5, so x from 4 to 6 becomes
    // 0.4 to 3. A negative side takes the other factor, as it spreads the other way.
    auto low = [&](float v) { return v >= 0 ? v * kFar : v * kNear; };
    auto high = [&](float v) { return v >= 0 ? v * kNear : v * kFar; };
    return QuickExtent2D(qxVec2f(low(box.min_.x), low(box.min_.y)),
                         qxVec2f(high(box.max_.x), high(box.max_.y)));
}

QuickExtent2D TransparencySorter::GetZnearProjectionsOverlap(const QuickAABox& a, const QuickAABox& b) const
{
    return GetProjectedExtents(a).Intersect(GetProjectedExtents(b));
}

qxVec3f TransparencySorter::MakeRandomPointInTriangle(const qxVec3f& a, const qxVec3f& b, const qxVec3f& c)
{
    auto unit = [this]
    {
        unsigned int n = _random ? _random->getNumber() : 0;
        // Maps the 32-bit number to the range from 0 up to, but not including, 1.
        return ((double)(n >> 16) * 65536.0 + (double)(n & 0xFFFFu)) * (1.0 / 4294967296.0);
    };
    float r1 = (float)unit();
    float r2 = (float)unit();
    // The weights sum to 1 and keep the point off the edges: the first two are at least 0.035 and
    // the third about 0.02 or more. With r1 = r2 = 0.5 they are 0.49, 0.2625 and 0.2475.
    float wA = 0.91f * r1 + 0.035f;
    float wB = (0.945f - wA) * r2 + 0.035f;
    float wC = 1.0f - wA - wB;
    return a * wA + b * wB + c * wC;
}

qxVec3f TransparencySorter::GetCameraLocationForTargetPoint(const qxVec3f& target) const
{
    // Perspective rays share the eye at the origin; orthographic ones start straight in front of
    // or behind the target at z = 0 and so run parallel to the z axis.
    return _is_perspective ? qxVec3f(0, 0, 0) : qxVec3f(target.x, target.y, 0);
}

bool TransparencySorter::IsCameraInPlaneHalfspace(const qxVec3f& normal, float distance) const
{
    qxVec3f camera =
        _is_perspective ? qxVec3f(0, 0, 0) : qxVec3f(distance * normal.x, distance * normal.y, 0);
    // True on the side the normal points away from; a camera on the plane itself gives false.
    return normal.dot(camera) - distance < 0;
}

bool TransparencySorter::TestXYRangeOverlap(const QuickAABox& a, const QuickAABox& b)
{
    // Touching edges do not count as overlap here, unlike in QuickExtent2D, where an extent of
    // zero width is not empty. Depth is ignored.
    return !(a.min_.x >= b.max_.x || b.min_.x >= a.max_.x || a.min_.y >= b.max_.y || b.min_.y >= a.max_.y);
}

void TransparencySorter::BBoxDistanceToPlane(const QuickAABox* box, const Math::qxPlane* plane, float* min,
                                             float* max, float* mean)
{
    // Without a box or a plane these values go out unchanged, with the minimum above the maximum
    // and a mean of 0.
    float low = 3.4028235e38f, high = -3.4028235e38f, average = 0.0f;
    if (box && plane)
    {
        float sum = 0.0f;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of the corner number choose the maximum in x, y and z: corner 5 is
            // maximum x, minimum y, maximum z.
            qxVec3f p((corner & 1) ? box->max_.x : box->min_.x, (corner & 2) ? box->max_.y : box->min_.y,
                      (corner & 4) ? box->max_.z : box->min_.z);
            float d = plane->getDistance(p);
            low = std::min(low, d);
            high = std::max(high, d);
            sum += d;
        }
        average = sum * 0.125f;
        // Rounding noise around zero is flattened, so that a box touching the plane reports
        // exactly 0 and no false side. The mean is left as computed.
        if (low <= 5e-7f && low >= -5e-7f)
            low = 0.0f;
        if (high <= 5e-7f && high >= -5e-7f)
            high = 0.0f;
    }
    if (min)
        *min = low;
    if (max)
        *max = high;
    if (mean)
        *mean = average;
}

} // namespace Qon::korvanta
