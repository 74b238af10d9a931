// Back-to-front order of translucent geometry. Each transparent package keeps its geometry in view
// space (eye at the origin looking along -z, so a larger z is nearer) with a view-space box; the
// packages are sorted by their far faces, then the order is repaired pair by pair with box tests
// and, where boxes cannot decide, with rays cast through sample points of the triangles. How much
// is cast adapts to the number of packages; the samples repeat exactly from frame to frame.
//
// Comparisons answer +1 when the first package is further from the eye (drawn first), -1 when it
// is nearer, 0 when undecided.
#pragma once

#include "engine/korvanta/QuickPrimitives.h"
#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxObjectPool.h"
#include "engine/sg/qxSorter.h"

namespace Qon::Math
{
class qxAABox;
class qxPlane;
} // namespace Qon::Math
namespace Qon::Attrs
{
class qxGeometryAttr;
}
namespace Qon::Utils
{
class qxRandomNumber;
}

namespace Qon::korvanta
{

class TransparentRenderPackage : public Sg::qxRenderPackage
{
    QX_DECLARE_KORVANTA_CLASS(TransparentRenderPackage)
public:
    TransparentRenderPackage() {}

    // Ready for a new frame: empty box, no view-space vertices, not moved.
    void Init();
    // The package's first geometry (the first of a geometry set).
    Attrs::qxGeometryAttr* GetGeometryAttr() const;
    int GetVertexCount() const;
    bool IsBackfacingGeometry() const;
    // Copies the geometry's positions into view space and bounds them.
    void UpdateLocalGeomInfo(const Math::qxMatrix44f& modelView);

    // The pre-sort: back to front by the far face, then the near face.
    static int ComparePacksForQSort(const TransparentRenderPackage* a, const TransparentRenderPackage* b);
    // Over indices into TransparencySorter::g_sort_packages.
    static int CompareForQSort(const void* a, const void* b);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bounds = nullptr;
    static inline Core::qxMetaField* k_component_id = nullptr;
    static inline Core::qxMetaField* k_viewSpaceGeom = nullptr;
    static inline Core::qxMetaField* k_swapped = nullptr;

    Math::qxAABox* _bounds;
    int _component_id;
    Attrs::qxGeometryAttr* _viewSpaceGeom;
    bool _swapped;
};

class TransparentRenderPackagePool : public Sg::qxTObjectPool<TransparentRenderPackage>
{
    QX_DECLARE_KORVANTA_CLASS(TransparentRenderPackagePool)
public:
    TransparentRenderPackagePool() {}
};

// Whether a projection matrix is perspective: its element [3][3] is zero.
bool IsPerspectiveProjection(const Math::qxMatrix44f& m);

class TransparencySorter : public Sg::qxSorter
{
    QX_DECLARE_KORVANTA_CLASS(TransparencySorter)
public:
    // What one package pair may spend on ray casting.
    struct PerformanceProfile
    {
        int first_step_divisor = 0;
        int second_step_divisor = 0;
        int max_samples = 0;
    };

    // Remembers one package of the last compared pair.
    struct PackageKey
    {
        void Clear() { vertex_count = -1; }
        void Set(const TransparentRenderPackage* package);
        bool Match(const TransparentRenderPackage* package) const;

        Math::qxVec3f min, max, first_vertex;
        int vertex_count = -1;
    };

    TransparencySorter() {}

    void reset() override;
    void customSortTransparentPackages(Sg::qxAttrStackManager* manager) override;
    Sg::qxRenderPackage* allocateCustomRenderPackage() override;
    void configureCustomRenderPackage(Sg::qxRenderPackage* package, Sg::qxGeometry* geometry,
                                      Sg::qxAttrStackManager* manager) override;

    void AdjustPerformanceProfiles(int packageCount);
    const PerformanceProfile& GetCurrentProfile(bool sameComponent) const
    {
        return profiles_[sameComponent ? 0 : 1];
    }

    int IsPack1FurtherThanPack2(TransparentRenderPackage* p1, TransparentRenderPackage* p2);
    int CompareDepthPerspective(TransparentRenderPackage* a, TransparentRenderPackage* b);
    int CompareDepthOrthographic(TransparentRenderPackage* a, TransparentRenderPackage* b);
    int CompareOverlappingBBoxesPerspective(const TransparentRenderPackage* a,
                                            const TransparentRenderPackage* b) const;
    int CompareNonOverlappingBBoxesPerspective(const TransparentRenderPackage* a,
                                               const TransparentRenderPackage* b) const;
    int CompareUsingGeometry(const TransparentRenderPackage* a, const TransparentRenderPackage* b);
    int CompareTriangles(const Math::qxVec3f triangleA[3], const Math::qxVec3f triangleB[3],
                         const QuickExtent2D& extent, int samples, float tolerance);
    // Repairs the pre-sorted order; every package is moved at most once.
    void FixSortingProblems();
    // Moves the index at position j to position i and marks its package moved.
    void ReInsertPackJAtI(int i, int j);

    int GetNumRaySamples(const QuickAABox& box) const;
    // The box projected onto the near plane; empty when it reaches in front of the near plane.
    QuickExtent2D GetProjectedExtents(const QuickAABox& box) const;
    QuickExtent2D GetZnearProjectionsOverlap(const QuickAABox& a, const QuickAABox& b) const;
    Math::qxVec3f MakeRandomPointInTriangle(const Math::qxVec3f& a, const Math::qxVec3f& b,
                                            const Math::qxVec3f& c);
    Math::qxVec3f GetCameraLocationForTargetPoint(const Math::qxVec3f& target) const;
    bool IsCameraInPlaneHalfspace(const Math::qxVec3f& normal, float distance) const;
    static bool TestXYRangeOverlap(const QuickAABox& a, const QuickAABox& b);
    // Signed distances of the box's corners to the plane: their minimum, maximum and mean.
    static void BBoxDistanceToPlane(const QuickAABox* box, const Math::qxPlane* plane, float* min, float* max,
                                    float* mean);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_is_perspective = nullptr;
    static inline Core::qxMetaField* k_z_near = nullptr;
    static inline Core::qxMetaField* k_one_over_z_near = nullptr;
    static inline Core::qxMetaField* k_one_over_znear_area = nullptr;
    static inline Core::qxMetaField* k_transparentRenderPackagePool = nullptr;
    static inline Core::qxMetaField* k_random = nullptr;

    bool _is_perspective;
    float _z_near;
    float _one_over_z_near;
    float _one_over_znear_area;
    TransparentRenderPackagePool* _transparentRenderPackagePool;
    Utils::qxRandomNumber* _random;

    // The transparent packages being sorted, which the pre-sort's comparator reads.
    static Sg::qxRenderPackageList* g_sort_packages;

private:
    TransparentRenderPackage* packageAt(int position) const;

    PackageKey first_key_;
    PackageKey second_key_;
    int cached_result_ = 0;
    // Same component first, then different components.
    PerformanceProfile profiles_[2];
};

} // namespace Qon::korvanta
