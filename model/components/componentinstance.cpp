/*
 * Places a definition's contents in a parent through a transformation, and answers ray and pick
 * queries by converting them into the definition's coordinates and the hits back. Setters that
 * move or scale the instance end in ApplyTransform, which then tells the elements it is glued to.
 * The link to the definition has two sides, the pointer here and the definition's list of
 * instances, which loading, erasing and the validity check must keep in step. Exploding merges the
 * contents into the parent, as copies or, for the last instance of a group, as the original
 * elements.
 */
#include "model/components/componentinstance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "geometry/line3d.h"
#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "model/algorithms/copier.h"
#include "model/algorithms/faceclassifier.h"
#include "model/algorithms/geomutil.h"
#include "model/algorithms/mergecontroller.h"
#include "model/algorithms/perimeterfinder.h"
#include "model/algorithms/transformcontroller.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/entity/backreferencemanager.h"
#include "model/entity/instancepath.h"
#include "model/entity/relationship.h"
#include "model/materials/material.h"
#include "model/root/activeview.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

// Serialize chooses the fields it reads by this schema number, so a change in what is stored needs
// a higher number and a branch for the older ones.
IMPLEMENT_SERIAL(CComponentInstance, CDrawingElement, VERSIONABLE_SCHEMA | 4)
IMPLEMENT_SERIAL(CGroup, CComponentInstance, VERSIONABLE_SCHEMA | 1)

namespace
{

// A count instead of a flag, so an explode that runs inside another does not end the outer one's
// state.
int s_movingContents = 0;

// The transformation with the given axes at the origin, scaled by the old axis scales.
CTransformation Rebuild(const CVector3d& x, const CVector3d& y, const CVector3d& z, const CPoint3d& origin,
                        const CVector3d& scales)
{
    // The scaling stands on the right and so acts first, along the instance's own axes, before
    // they are turned into place.
    return CTransformation(x, y, z, origin) * CTransformation::Scaling(scales.X(), scales.Y(), scales.Z());
}

CVector3d Unit(const CVector3d& v)
{
    // The result of Normalize is dropped, so the argument must not be a null vector. Where one can
    // occur, as in the validity check, Normalize is called directly and tested.
    CVector3d u = v;
    u.Normalize();
    return u;
}

} // namespace

CComponentInstance::CComponentInstance() : m_definition(nullptr)
{
    m_pMaterial = nullptr;
}

// The copy refers to the same definition but is not entered in its list of instances, so the
// definition's instance count does not change.
CComponentInstance::CComponentInstance(const CComponentInstance& other)
    : CEntityInherit(other), m_definition(other.m_definition), m_transform(other.m_transform),
      m_name(other.m_name)
{
}

CComponentInstance::~CComponentInstance() = default;

// Exchanges only this side of the link; the definitions' lists of instances are not touched.
void CComponentInstance::SwapOwn(CComponentInstance& other)
{
    std::swap(m_definition, other.m_definition);
    std::swap(m_transform, other.m_transform);
    std::swap(m_name, other.m_name);
}

bool CComponentInstance::CanExplode()
{
    return true;
}

// Sets only the pointer here. An instance must let go of one definition before it takes another,
// so replacing one directly asserts; passing null is the way to detach it.
void CComponentInstance::SetDefinition(CComponentDefinition* pDefinition)
{
    if (m_definition != nullptr && pDefinition != nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_definition == NULL || definition == NULL");
    RecordChange(true);
    m_definition = pDefinition;
}

void CComponentInstance::SetName(LPCTSTR lpszName)
{
    CString name(lpszName);
    name.TrimLeft();
    name.TrimRight();
    // The comparison comes after trimming and heeds case: setting " Door " over "Door" records no
    // change, while "door" does.
    if (name.Compare(m_name) == 0)
        return;
    RecordChange(true);
    m_name = name;
}

void CComponentInstance::NormalizeTransform()
{
    m_transform.Normalize();
}

// The change is recorded before the old placement is overwritten, and the glued elements are told
// last, when the new one is normalized and in place.
void CComponentInstance::ApplyTransform(const CTransformation& transform)
{
    RecordChange(true);
    m_transform = transform;
    NormalizeTransform();
    NotifyDrivingElements();
}

void CComponentInstance::SetTransform(const CTransformation& transform)
{
    ApplyTransform(transform);
}

void CComponentInstance::Transform(const CTransformation& transform)
{
    // The new transformation stands on the left, so it acts in the parent's coordinates: a move by
    // 5 along x follows the parent's x axis however the instance is turned.
    ApplyTransform(transform * m_transform);
}

// Sets absolute scales instead of multiplying the current ones. With a current x scale of 2 and 3
// asked for, the undo gives 0.5, the new scaling 3, and 2 * 0.5 * 3 is 3. A current scale of 0
// cannot be undone this way.
void CComponentInstance::SetScale(const CVector3d& scales)
{
    const CVector3d current = m_transform.GetScales();
    const CTransformation undo = CTransformation::Scaling(current.X(), current.Y(), current.Z()).GetInverse();
    ApplyTransform(m_transform * undo * CTransformation::Scaling(scales.X(), scales.Y(), scales.Z()));
}

void CComponentInstance::SetScale(double scale)
{
    SetScale(CVector3d(scale, scale, scale));
}

// Removes skew: x keeps its direction, z becomes perpendicular to x and y, and y is made anew from
// those two. With x (1, 0, 0) and y (0.6, 0.8, 0), z is (0, 0, 1) and y becomes (0, 1, 0). The
// scales are put back by Rebuild.
void CComponentInstance::OrthogonalizeAxes()
{
    const CVector3d x = m_transform.GetXAxis();
    const CVector3d y = m_transform.GetYAxis();
    CVector3d z;
    CVector3d yNew;
    if (!m_transform.IsMirrored())
    {
        z = Unit(x.Cross(y));
        yNew = Unit(z.Cross(x));
    }
    else
    {
        // The axes of a mirrored instance are left-handed, so both products are taken in the
        // opposite order; otherwise straightening the axes would also undo the mirroring.
        z = Unit(y.Cross(x));
        yNew = Unit(x.Cross(z));
    }
    ApplyTransform(Rebuild(x, yNew, z, m_transform.GetOrigin(), m_transform.GetScales()));
}

void CComponentInstance::RemoveScaling()
{
    CVector3d x = m_transform.GetXAxis();
    // Reversing one axis of a left-handed set makes it right-handed, so mirroring goes together
    // with the scales.
    if (m_transform.IsMirrored())
        x.Reverse();
    ApplyTransform(
        CTransformation(x, m_transform.GetYAxis(), m_transform.GetZAxis(), m_transform.GetOrigin()));
}

void CComponentInstance::ProjectOntoPlane(const CUnitVector3d& dir, const CPlane& reference,
                                          const CPlane& target)
{
    const CPoint3d origin = m_transform.GetOrigin();
    CPoint3d p;
    // A direction that does not reach the target plane leaves the instance as it was.
    if (!target.Intersect(origin, dir, p))
        return;
    const CVector3d x = m_transform.GetXAxis();
    const CVector3d y = m_transform.GetYAxis();
    CPoint3d px;
    CPoint3d py;
    // The tips of the x and y axes are projected along the same direction as the origin; the
    // differences from the projected origin give the new axis directions within the plane.
    if (!target.Intersect(origin + x, dir, px) || !target.Intersect(origin + y, dir, py))
    {
        KV_ASSERT(0);
        return;
    }
    const CVector3d xNew = Unit(px - p);
    const CVector3d yNew = Unit(py - p);
    CVector3d z = target.GetNormal();
    // Keeps z on the side of the plane it was on before: an instance whose z ran against the
    // reference normal runs against the target normal afterwards.
    if (CVector3d(m_transform.GetZAxis()).Dot(reference.GetNormal()) < 0.0)
        z.Reverse();
    CVector3d xAxis;
    CVector3d yAxis;
    // A slanting projection can spoil the right angle between x and y, so only the axis that
    // turned less is kept and the other is derived from it. With products of 0.7 for x and 1.0 for
    // y, y stays.
    if (x.Dot(xNew) < y.Dot(yNew))
    {
        yAxis = yNew;
        xAxis = Unit(yNew.Cross(z));
    }
    else
    {
        xAxis = xNew;
        yAxis = Unit(z.Cross(xNew));
    }
    ApplyTransform(Rebuild(xAxis, yAxis, z, p, m_transform.GetScales()));
}

bool CComponentInstance::IsSoleInstance()
{
    if (m_definition == nullptr || m_definition->GetInstanceCount() != 1)
        return false;
    if (m_definition->GetInstance(0) != this)
        AfxAssertFailedLine(__FILE__, __LINE__, "GetDefinition()->GetInstance(0) == this");
    return true;
}

bool CComponentInstance::IsGlued() const
{
    // Glued means that at least one relationship drives this instance.
    std::vector<CRelationship*> driven;
    return GetDrivenRelationships(driven) > 0;
}

// The plane comes from the instance's own origin and z axis, not from the face it is glued to,
// which is why the validity check can compare the two. Unglued instances give the plane z = 0, a
// null entity and false. With several relationships the first one counts.
bool CComponentInstance::GetGluePlane(CPlane& plane, CEntity*& pDriving) const
{
    std::vector<CRelationship*> driven;
    if (GetDrivenRelationships(driven) == 0)
    {
        plane = CPlane(0.0, 0.0, 1.0, 0.0);
        pDriving = nullptr;
        return false;
    }
    pDriving = driven.front()->GetDriving();
    if (pDriving == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "pDriving");
    plane = CPlane(m_transform.GetOrigin(), m_transform.GetZAxis());
    return true;
}

void CComponentInstance::FollowGluedFace(const CUnitVector3d& direction, const CPlane& oldPlane,
                                         const CPlane& newPlane)
{
    const CPoint3d origin = m_transform.GetOrigin();
    CPoint3d target;
    // Without a direction, or when the ray misses the new plane, the origin goes to the nearest
    // point of that plane. Otherwise it slides along the direction: from (2, 1, 0) along z to a
    // face raised to z = 3, it lands at (2, 1, 3).
    if (!direction.IsNonZero() || !CRay3d(origin, direction).Intersect(newPlane, target))
        target = newPlane.ProjectPoint(origin);
    CTransformation move = CTransformation::Translation(target - origin);
    const CUnitVector3d oldNormal = oldPlane.GetNormal();
    const CUnitVector3d newNormal = newPlane.GetNormal();
    const CUnitVector3d axis(CrossProduct(oldNormal, newNormal));
    // The turn is about the new origin, so it comes after the translation and leaves the origin on
    // the plane. Parallel normals need no turn, and exactly opposed ones have no axis from the
    // cross product, so a reversed face does not flip the instance.
    if (axis.IsNonZero() && !oldNormal.IsParallelTo(newNormal))
        move = CTransformation::Rotation(target, axis, oldNormal.AngleBetween(newNormal)) * move;
    // A face that stayed in place causes no recorded change and no notification.
    if (!move.IsIdentity())
        ApplyTransform(move * m_transform);
}

void CComponentInstance::NotifyDrivingElements()
{
    std::vector<CRelationship*> driven;
    GetDrivenRelationships(driven);
    for (CRelationship* pRelationship : driven)
    {
        CEntity* pDriving = pRelationship->GetDriving();
        if (pDriving != nullptr && pDriving->IsDrawingElement())
            static_cast<CDrawingElement*>(pDriving)->OnDrivenElementChanged(this);
    }
}

// Returns the turned placement and leaves the instance itself unchanged.
CTransformation CComponentInstance::TurnToFaceDirection(const CUnitVector3d& direction,
                                                        const CTransformation& view) const
{
    const CTransformation& R = m_transform;
    const CUnitVector3d z = R.GetZAxis();
    // When the z axis runs within about 0.8 degrees of the direction, no turn about z can face it,
    // so the placement is returned as it is.
    if (std::fabs(z.Dot(direction)) > 0.9999)
        return R;
    CVector3d y = R.GetYAxis();
    view.Transform(y);
    y.Normalize();
    double angle = AngleAboutAxis(z, y, direction);
    if (std::fabs(angle) < g_lengthTolerance)
        return R;
    // A mirroring view reverses the sense of rotation.
    if (view.IsMirrored())
        angle = -angle;
    return CTransformation::Rotation(R.GetOrigin(), z, angle) * R;
}

CColor CComponentInstance::GetColor(const CColor* pContextDefault)
{
    const CColor color = GetMaterialColor();
    // An RGBA value of 0 counts as having no colour of its own, and the context's default takes
    // its place when there is one.
    if (color.GetRGBA() != 0 || pContextDefault == nullptr)
        return color;
    return *pContextDefault;
}

CBoundingBox3d CComponentInstance::GetTurningBounds() const
{
    CBoundingBox3d bounds;
    if (m_definition == nullptr)
        return bounds;
    bounds = m_definition->GetBounds();
    // A camera-facing instance can stand at any angle about its z axis, so its box must hold the
    // whole turn. Contents from (-1, -2) to (3, 1) reach at most 3 in x and 2 in y; the radius is
    // the root of 13, about 3.61, and the box grows to that on all four sides. Heights do not
    // change.
    if (bounds.IsEmpty() || !FacesCamera())
        return bounds;
    const double a = std::max(std::fabs(bounds.GetMin(0)), bounds.GetMax(0));
    const double b = std::max(std::fabs(bounds.GetMin(1)), bounds.GetMax(1));
    const double r = std::sqrt(a * a + b * b);
    bounds.Add(CPoint3d(-r, -r, bounds.GetMin(2)));
    bounds.Add(CPoint3d(r, r, bounds.GetMax(2)));
    return bounds;
}

CTransformation CComponentInstance::GetFaceCameraTransform(const CVector3d& viewDirection,
                                                           const CTransformation& parent) const
{
    constexpr double kAlongZ = 0.9999;
    // The view direction is brought into the parent's coordinates, where the instance's
    // transformation and its axes are given.
    CVector3d view = parent.GetInverse() * viewDirection;
    if (!view.Normalize())
        return m_transform;
    const CUnitVector3d zAxis = m_transform.GetZAxis();
    const CVector3d z(zAxis.X(), zAxis.Y(), zAxis.Z());
    if (std::fabs(view.Dot(z)) > kAlongZ)
        return m_transform;
    CVector3d target = view - z * view.Dot(z);
    const CUnitVector3d yAxis = m_transform.GetYAxis();
    CVector3d y(yAxis.X(), yAxis.Y(), yAxis.Z());
    y = y - z * y.Dot(z);
    if (!target.Normalize() || !y.Normalize())
        return m_transform;
    // Both vectors now lie in the plane perpendicular to z, and the angle from y to the view is
    // signed about z. With z up, y (0, 1, 0) and a target of (1, 0, 0), the cross product gives -1
    // and the dot product 0, so the turn is -90 degrees.
    const double angle = std::atan2(y.Cross(target).Dot(z), y.Dot(target));
    if (std::fabs(angle) < g_lengthTolerance)
        return m_transform;
    return CTransformation::Rotation(m_transform.GetOrigin(), zAxis, angle) * m_transform;
}

bool CComponentInstance::FacesCamera() const
{
    return m_definition != nullptr && m_definition->GetBehavior() != nullptr &&
           m_definition->GetBehavior()->GetAlwaysFaceCamera();
}

void CComponentInstance::AddBounds(CBoundingBox3d& box)
{
    const CBoundingBox3d bounds = GetTurningBounds();
    // An empty box has no corners to transform and must not widen the caller's box.
    if (!bounds.IsEmpty())
        box += m_transform * bounds;
}

void CComponentInstance::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    if (m_definition != nullptr)
        m_definition->AddTransformedBounds(transform * m_transform, box);
}

bool CComponentInstance::PassesBoundsTest(const IGeomFilter& filter)
{
    // Passing means that the box cannot rule the instance out. Construction lines are not judged
    // by the box, so a definition holding them passes without a test.
    if (m_definition == nullptr)
        return true;
    if (m_definition->ContainsConstructionLines())
        return true;
    CBoundingBox3d bounds = m_definition->GetBounds();
    if (m_definition->ContainsSectionPlanes())
        bounds.Expand(bounds.GetDiagonal() / 10.0);
    if (FacesCamera())
        bounds = GetTurningBounds();
    return filter.TestBoundingBox(m_transform * bounds);
}

int CComponentInstance::Intersect(const CRay3d& ray, CPoint3d& hit)
{
    // Without a definition the result is 0 and the hit point is left untouched.
    if (m_definition == nullptr)
        return 0;
    CRay3d local = ray;
    local.Transform(m_transform.GetInverse());
    const int code = m_definition->Intersect(local, hit);
    hit = m_transform * hit;
    return code;
}

bool CComponentInstance::IntersectPickRay(const CLine3d& line, double scale, CPoint3d& hit,
                                          CInstancePath& path, bool bSkipHidden)
{
    if ((bSkipHidden && IsHiddenFlag()) || m_definition == nullptr)
        return false;
    CLine3d local = line;
    // Local length per unit of the line's parameter: bounded ends move with it, and the scale that
    // turns local parameters into the caller's model lengths divides by it.
    const double factor = m_transform.GetInverse().Transform(local);
    // Written as a negation so that a factor that is not a number is refused along with 0 and
    // negative ones, before the division below.
    if (!(factor > 0.0))
        return false;
    // For an instance scaled by 2 the factor is 0.5: a start at 10 becomes 5 in local lengths, and
    // a scale of 1 becomes 2, so a local parameter of 5 counts as 10 again.
    if (local.HasStart())
        local.m_tmin *= factor;
    if (local.HasEnd())
        local.m_tmax *= factor;
    CInstancePath localPath;
    CPoint3d localHit;
    if (!m_definition->IntersectPickRay(local, scale / factor, localHit, localPath, bSkipHidden))
        return false;
    hit = m_transform * localHit;
    // The instance goes in before the path found inside it, so a path reads from the outermost
    // instance down to the element. On a miss neither hit nor path is changed.
    path.Push(this);
    path.Append(localPath);
    return true;
}

void CComponentInstance::Erase()
{
    // The definition lets go of the instance before the base class erases it, so its list does not
    // keep an erased instance.
    if (m_definition != nullptr)
        m_definition->RemoveInstance(this);
    CDrawingElement::Erase();
}

// ---- persistence

void CComponentInstance::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_definition);
        ar << m_transform;
        const int version = CVersionInfo::GetFileVersion();
        // The name is written only for these file versions, while reading goes by the class
        // schema; the two must agree for each version, or everything after the instance is read
        // from the wrong position.
        if (version == KORVANTA5_0 || version == KORVANTA6_0 || version == KORVANTA7_0)
            ar << m_name;
        return;
    }
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CComponentInstance));
    CComponentDefinition* pDefinition = nullptr;
    ar >> pDefinition;
    // Cleared first, so that AddInstance makes both sides of the link from an unlinked instance.
    m_definition = nullptr;
    if (pDefinition != nullptr)
    {
        pDefinition->AddInstance(this);
        // A read that fails after this point frees the instance: its definition must not keep it,
        // or the definition would never count as unused and would outlive the model.
        ar.AddReadRollback(
            [this, pDefinition]
            {
                // The link may have been dissolved or changed since it was read; only an instance
                // still tied to this definition is removed.
                if (m_definition == pDefinition)
                    pDefinition->RemoveInstance(this);
            });
    }
    else
        AfxAssertFailedLine(__FILE__, __LINE__, "pDef");
    ar >> m_transform;
    // Older fields must still be read, even when unused, to keep the archive at the right
    // position. Schema 1 holds this number and then the material flag, schema 2 the flag alone,
    // schema 3 neither, and the name follows from schema 4 on.
    if (nSchema < 2)
    {
        LONG ignored = 0;
        ar >> ignored;
    }
    if (nSchema == 1 || nSchema == 2)
    {
        LONG bHasMaterial = 0;
        ar >> bHasMaterial;
        if (bHasMaterial != 0)
        {
            CMaterial* pMaterial = nullptr;
            ar >> pMaterial;
            m_pMaterial = pMaterial;
        }
    }
    if (nSchema > 3)
        ar >> m_name;
}

// ---- validity

int CComponentInstance::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // The result is 0 when nothing is wrong or everything found was repaired, 1 for a fault left
    // in place, 2 for an invalid transformation and 3 for a missing or wrong definition.
    // ReportValidityFix decides from the mode whether a repair is made.
    int status = 0;
    const CLazyEntityDescription description(this);
    // Comes first because the checks that follow use the definition. Mode 2 asks for no more than
    // this.
    if (m_definition == nullptr || !m_definition->IsKindOf(RUNTIME_CLASS(CComponentDefinition)))
    {
        AppendToMessageLog(21739u, static_cast<LPCTSTR>(description));
        StoreStatus(m_definition, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (mode == 2)
        return 0;
    if (!m_definition->HasInstance(this))
    {
        AppendToMessageLog(20836u, static_cast<LPCTSTR>(description),
                           static_cast<LPCTSTR>(GetEntityDescription(m_definition)));
        if (ReportValidityFix(this, mode))
        {
            CComponentDefinition* pDefinition = m_definition;
            m_definition = nullptr;
            pDefinition->AddInstance(this);
        }
        else
        {
            status = 1;
        }
    }
    // Not repaired, and returned at once: the glue check below would work with meaningless axes.
    if (!m_transform.IsValid())
    {
        AppendToMessageLog(21740u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 2, pStatuses);
    }
    CKorvantaModel* pModel = GetModel();
    const bool bEditing = pModel != nullptr && pModel->GetEditingPath().GetDepth() > 0;
    CPlane glue;
    CEntity* pDriving = nullptr;
    if (!bEditing && GetGluePlane(glue, pDriving))
    {
        if (auto* pFace = dynamic_cast<CFace*>(pDriving))
        {
            const CPlane& facePlane = pFace->GetPlane();
            const CUnitVector3d normal = facePlane.GetNormal();
            const CUnitVector3d oldZ = m_transform.GetZAxis();
            const CPoint3d origin = m_transform.GetOrigin();
            // The z axis may run with or against the face normal; only a tilt, or an origin off
            // the plane, counts as a fault.
            if (!oldZ.IsParallelTo(normal) || !origin.IsOn(facePlane))
            {
                AppendToMessageLog(21920u, static_cast<LPCTSTR>(description));
                if (ReportValidityFix(this, mode))
                {
                    const CVector3d scales = m_transform.GetScales();
                    CVector3d z = normal;
                    // Takes the direction of the normal nearer to the old z, so the repair does
                    // not turn the instance over. For a normal of (0, 0, 1) and an old z of (0,
                    // 0.6, -0.8) the product is -0.8 and z becomes (0, 0, -1).
                    if (z.Dot(oldZ) <= 0.0)
                        z.Reverse();
                    const CVector3d oldX = m_transform.GetXAxis();
                    CVector3d y = z.Cross(oldX);
                    CVector3d x;
                    // Keeps x as near to its old direction as the plane allows: with z (0, 0, 1)
                    // and an old x of (0.8, 0, 0.6), y becomes (0, 1, 0) and x (1, 0, 0). If the
                    // old x lies along z the product is null, and the old y axis serves instead.
                    if (y.Normalize())
                    {
                        x = Unit(y.Cross(z));
                    }
                    else
                    {
                        x = CVector3d(m_transform.GetYAxis()).Cross(z);
                        if (!x.Normalize())
                            AfxAssertFailedLine(__FILE__, __LINE__, "X.IsValid()");
                        y = Unit(z.Cross(x));
                    }
                    ApplyTransform(Rebuild(x, y, z, origin.ProjectTo(facePlane), scales));
                }
                else
                {
                    status = 1;
                }
            }
        }
    }
    std::vector<CRelationship*> driven;
    GetDrivenRelationships(driven);
    // One relationship may drive an instance. The first is kept, the same one GetGluePlane uses,
    // and the others are removed.
    for (size_t i = 1; i < driven.size(); ++i)
    {
        AppendToMessageLog(21921u, static_cast<LPCTSTR>(GetEntityDescription(driven[i])),
                           static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            auto* pParent = dynamic_cast<CComponent*>(GetParent());
            CRelationshipMap* pMap = pParent != nullptr ? pParent->GetRelationships() : nullptr;
            if (pMap != nullptr && pMap->RemoveRelationship(driven[i]))
                driven[i]->Erase();
        }
        else
        {
            status = 1;
        }
    }
    return status != 0 ? SetValidityStatus(this, 1, pStatuses) : 0;
}

// ---- explode

void CComponentInstance::Explode(CEntitySet* pOut)
{
    // Works on copies even for the last instance, so the definition keeps its contents.
    ExplodeContents(pOut, false);
}

bool CComponentInstance::IsMovingContents()
{
    return s_movingContents > 0;
}

// Takes the contents from the definition, as copies or, when moving, as the elements themselves,
// places them in the parent's coordinates, hands on material and layer, and merges them into the
// parent. When moving, the definition loses the elements, so no other instance may still need
// them. Without a parent or a definition nothing happens and pOut is left alone.
void CComponentInstance::ExplodeContents(CEntitySet* pOut, bool bMove)
{
    auto* pParent = dynamic_cast<CComponent*>(GetParent());
    if (pParent == nullptr || m_definition == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
        return;
    }
    RecordChange(true);
    CMaterial* pMaterial = GetMaterial();
    // Null stands for the default layer, in which case the elements keep the layers they have.
    CLayer* pLayer = IsOnDefaultLayer() ? nullptr : GetLayer();
    CComponentDefinition* pDefinition = m_definition;

    std::vector<CDrawingElement*> elements;
    pDefinition->CollectElements(elements);
    std::vector<CEntity*> entities(elements.begin(), elements.end());
    // Kept for the whole explode: its map leads from the definition's entities to their copies.
    std::unique_ptr<CCopier> pCopier;
    if (!bMove)
    {
        pCopier = std::make_unique<CCopier>(GetModel());
        pCopier->Copy(entities);
    }
    CTransformController controller(entities);
    controller.Prepare();
    // The controller's set also holds what the elements depend on, such as vertices and loops, so
    // the list is filled again from it.
    CEntitySet exploded = controller.GetRelatedEntities();
    entities.clear();
    exploded.GetEntities(entities);

    // The opening the instance cut in its face becomes real: the outline's edges bound a hole there.
    std::vector<CFace*> openingFaces;
    CFace* pHost = GetOpeningHost();
    if (pHost != nullptr)
    {
        // The outline must lie in the host face's coordinates before it can be classified against
        // it, so the transformation is applied early here. The later call is made only without a
        // host; the contents must be transformed exactly once. The opening also has to be cut
        // before the elements leave the definition, whose outline it uses.
        controller.Transform(m_transform);
        CutOpening(pHost, pCopier.get(), exploded, pParent, openingFaces);
    }

    if (bMove)
    {
        pDefinition->PrepareSmoothing();
        ++s_movingContents;
        // The destructor lowers the count at the end of this block, also when a removal throws.
        struct Done
        {
            ~Done() { --s_movingContents; }
        } done;
        for (CEntity* pEntity : entities)
        {
            if (pEntity->IsDrawingElement())
                pDefinition->RemoveEntity(pEntity);
            else if (pEntity->GetEntityType() == KVR_Relationship &&
                     pDefinition->GetRelationships() != nullptr)
                pDefinition->GetRelationships()->RemoveRelationship(static_cast<CRelationship*>(pEntity));
        }
    }
    // Moved elements keep their identity, so there is no map to pass; with copies, the map leads
    // from the old elements to the new.
    TellReferrers(exploded, pCopier != nullptr ? &pCopier->GetCopyMap() : nullptr);

    for (CEntity* pEntity : entities)
    {
        if (!pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        // The instance's material fills only the sides that have none: in a red instance, a face
        // with a blue front and a bare back stays blue in front and becomes red behind.
        if (pMaterial != nullptr)
        {
            if (pElement->GetMaterial() == nullptr)
                pElement->SetMaterial(pMaterial);
            if (pElement->GetEntityType() == KVR_Face &&
                static_cast<CFace*>(pElement)->GetBackMaterial() == nullptr)
                static_cast<CFace*>(pElement)->SetBackMaterial(pMaterial);
        }
        if (pLayer != nullptr && pElement->IsOnDefaultLayer())
            pElement->SetLayer(pLayer);
    }
    if (pHost == nullptr)
        controller.Transform(m_transform);

    if (dynamic_cast<CComponentDefinition*>(pParent) == nullptr)
    {
        if (ISketchView* pView = GetActiveView())
        {
            for (CEntity* pEntity : entities)
                if (auto* pText = dynamic_cast<CText*>(pEntity); pText != nullptr && pText->IsToScreenText())
                    pText->BecomeScreenTextInView(pView);
        }
    }

    // Only the top-level parts join the parent: what they own (vertices, loops, uses) comes with them.
    // The faces of outlines are there already.
    std::vector<CEntity*> parts;
    for (CEntity* pEntity : entities)
        if (pEntity->IsDrawingElement() || pEntity->GetEntityType() == KVR_Relationship)
            if (pEntity->GetEntityType() != KVR_Vertex && pEntity->GetEntityType() != KVR_EdgeUse &&
                pEntity->GetEntityType() != KVR_Loop)
                parts.push_back(pEntity);
    pParent->AddEntities(parts);
    CComponentBehavior* pBehavior = pDefinition->GetBehavior();
    {
        // The merge needs the parts already in the parent, and it works on the set that is handed
        // out at the end.
        CMergeController merger(pParent, &exploded);
        merger.Merge(pBehavior != nullptr && pBehavior->GetAlign(), false,
                     CMergeController::s_bIntersectEdges, this);
    }
    // The faces made only to carry an outline through the merge go again: the outline stays, cut. The
    // merge may have erased one already; the parent's list tells without touching it.
    const std::vector<CDrawingElement*>& kept = pParent->GetElements();
    for (CFace* pFace : openingFaces)
    {
        if (std::find(kept.begin(), kept.end(), static_cast<CDrawingElement*>(pFace)) == kept.end())
            continue;
        // A face the merge has already taken out of the set is left alone. The others also leave
        // the set, so pOut holds none that are erased here.
        if (exploded.Remove(pFace))
            pFace->EraseFrom(pParent);
    }
    if (pOut != nullptr)
        *pOut = exploded;
}

// The face to cut is the one driving the instance, and only if the definition's behaviour asks for
// an opening. An unglued instance, or one driven by something other than a face, has no host.
CFace* CComponentInstance::GetOpeningHost() const
{
    CComponentBehavior* pBehavior = m_definition != nullptr ? m_definition->GetBehavior() : nullptr;
    if (pBehavior == nullptr || !pBehavior->GetCutOpening())
        return nullptr;
    std::vector<CRelationship*> driven;
    const int n = GetDrivenRelationships(driven);
    if (n == 0)
        return nullptr;
    if (n != 1)
        AfxAssertFailedLine(__FILE__, __LINE__, "n == 1");
    return driven[0] != nullptr ? dynamic_cast<CFace*>(driven[0]->GetDriving()) : nullptr;
}

// Builds each outline from the exploded edges, not from the finder's own. An outline that lies
// inside the host becomes a hole at once; any other is given a temporary face, listed in created,
// which the caller removes after the merge.
void CComponentInstance::CutOpening(CFace* pHost, CCopier* pCopier, CEntitySet& exploded, CComponent* pParent,
                                    std::vector<CFace*>& created)
{
    CPerimeterFinder* pFinder = m_definition->GetPerimeterFinder();
    if (pFinder == nullptr)
        return;
    CFaceClassifier classifier(pHost);
    for (int i = 0; i < pFinder->CountFaces(); ++i)
    {
        CFace* pOutline = pFinder->GetFace(i);
        CLoop* pOuter = pOutline != nullptr ? pOutline->GetOuterLoop() : nullptr;
        if (pOuter == nullptr)
            continue;
        std::vector<CEdge*> edges;
        bool bMapped = true;
        std::unique_ptr<CEnumEdge> pEdges(pOuter->EnumEdges());
        CEdge* pEdge = nullptr;
        while (bMapped && pEdges->Next(pEdge))
        {
            CEdge* pSource = pFinder->GetSourceEdge(pEdge);
            CEdge* pTarget = nullptr;
            // The finder knows the definition's edges. When copying, their copies are wanted; when
            // moving, the edges themselves are.
            if (pSource != nullptr && pCopier != nullptr)
                pTarget = dynamic_cast<CEdge*>(
                    static_cast<CObject*>(pCopier->GetCopyOf(static_cast<CObject*>(pSource))));
            else if (pSource != nullptr && exploded.Contains(pSource))
                pTarget = pSource;
            bMapped = pTarget != nullptr && exploded.Contains(pTarget);
            edges.push_back(pTarget);
        }
        if (edges.empty())
            AfxAssertFailedLine(__FILE__, __LINE__, "nEdges > 0");
        // One edge without a counterpart would leave the loop open, so the whole outline is
        // skipped.
        if (!bMapped || edges.empty())
            continue;
        const int nEdges = static_cast<int>(edges.size());
        auto* pLoop = new CLoop(nEdges, edges.data(), CVector3d(pHost->GetNormal()));
        if (classifier.ClassifyLoop(pLoop, nullptr) == FC_LOOP_INSIDE)
        {
            pHost->AddLoop(pLoop);
            continue;
        }
        pLoop->Erase();
        std::vector<CFace*> common;
        FindCommonFaces(nEdges, edges.data(), common);
        // If a face with exactly these edges exists already, as where a four-sided opening is
        // filled by one four-sided face, it carries the outline and no further face is needed.
        const auto bounded =
            std::find_if(common.begin(), common.end(),
                         [&](CFace* pFace) { return pFace != pHost && pFace->CountEdges() == nEdges; });
        if (bounded != common.end())
            continue;
        // Outside the face or across its edge: a face of the outline carries the cut through the merge.
        auto* pFace = new CFace(nEdges, edges.data(), pHost->GetPlane());
        if (pFace->GetNormal().Dot(CVector3d(pHost->GetNormal())) < 0.0)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "0");
            pFace->Reverse();
        }
        // The caller took its list of entities before this call, so the new face gets neither the
        // instance's material nor its layer, and is not added to the parent a second time.
        exploded.Add(pFace);
        pParent->AddEntity(pFace);
        created.push_back(pFace);
    }
}

void CComponentInstance::TellReferrers(const CEntitySet& exploded, const CMapPtrToPtr* pCopies)
{
    CKorvantaModel* pModel = GetModel();
    CBackReferenceManager* pReferences = pModel != nullptr ? pModel->GetBackReferenceManager() : nullptr;
    if (pReferences == nullptr)
        return;
    // Telling a referrer changes the list being walked: take it first.
    std::vector<CEntity*> referrers;
    std::unique_ptr<IEntityIterator> pWalk(pReferences->GetReferenceIterator(this));
    CEntity* pReferrer = nullptr;
    // Entities that are part of the exploded contents are not told, and one that refers to the
    // instance several times is told once.
    while (pWalk != nullptr && pWalk->Next(pReferrer))
        if (pReferrer != nullptr && !exploded.Contains(pReferrer) &&
            std::find(referrers.begin(), referrers.end(), pReferrer) == referrers.end())
            referrers.push_back(pReferrer);
    for (CEntity* pEntity : referrers)
    {
        if (auto* pText = dynamic_cast<CText*>(pEntity))
            pText->OnInstanceExploded(this, pCopies);
        else if (auto* pDimension = dynamic_cast<CDimension*>(pEntity))
            pDimension->OnInstanceExploded(this, pCopies);
    }
}

// ---- groups

void CGroup::Explode(CEntitySet* pOut)
{
    // Only the last placement may take the elements out of the definition. With two groups sharing
    // it, exploding one makes copies; with one left, the original elements move and keep their
    // identity.
    const bool bLast = m_definition != nullptr && m_definition->GetInstanceCount() == 1;
    ExplodeContents(pOut, bLast);
}
