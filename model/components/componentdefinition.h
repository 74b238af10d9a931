// CComponentDefinition: the reusable contents behind every component instance, group and image: a
// component with an identity (GUID, name, description, path), a type, a behaviour, a thumbnail, a
// reference point and the list of its placements. It alone keeps the link with its instances in both
// directions and announces every change of it with "Component Notification".
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/ctime.h"
#include "foundation/guid.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CComponentBehavior;
class CComponentInstance;
class CDefinitionList;
class CPerimeterFinder;
class CThumbnail;

// The payload of "Component Notification".
struct ComponentNotificationData
{
    int kind;
    class CComponentDefinition* pDefinition;
    CComponentInstance* pInstance;
};

// Kinds of "Component Notification".
enum
{
    kComponentAdded = 0,
    kComponentRemoved = 1,
    kComponentRenamed = 2,
    kComponentTypeSwapped = 3,
    kComponentInstanceAdded = 4,
    kComponentInstanceRemoved = 5
};

class CComponentDefinition : public CEntityInherit<CComponent, CComponentDefinition, KVR_ComponentDefinition>
{
    DECLARE_SERIAL(CComponentDefinition)
    friend CEntityInherit;

public:
    enum
    {
        kComponent = 0,
        kGroupComponent = 1,
        kImageComponent = 2
    };

    CComponentDefinition();
    // A definition holding a component's contents (taken over) and a copy of its attributes.
    explicit CComponentDefinition(const CComponent& component);
    CComponentDefinition& operator=(const CComponentDefinition&) = delete;
    ~CComponentDefinition() override;

    // A new definition with a new GUID, the current time and a thumbnail; the caller adds it to the list.
    static CComponentDefinition* Create(const CString* pName, int type);

    void Serialize(CArchive& ar) override;
    void Erase() override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void NotifyDrivingElements() override;
    bool CanContain(CComponent* pComponent) override;
    void InvalidateBounds() override;
    void AddPointToBounds(const tavrel::geometry::CPoint3d& point) override;
    void AddElementBounds(CDrawingElement* pElement) override;

    // ---- identity and settings (each setter records the change)
    const CGuid& GetGuid() const { return m_guid; }
    void SetGuid(const CGuid& guid);
    void GenerateGuid();
    const CString& GetName() const { return m_name; }
    void SetName(LPCTSTR lpszName);
    // Assigned directly, without notification (the validity repair).
    void SetNameSilently(const CString& name) { m_name = name; }
    const CString& GetDescription() const { return m_description; }
    void SetDescription(LPCTSTR lpszDescription);
    CString GetPath() const { return m_path; }
    // Paths compare ignoring case.
    void SetPath(LPCTSTR lpszPath);
    CTime GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(CTime time);
    void UpdateTimeStamp();
    bool IsEdited() const { return m_bEdited; }
    void SetEdited(bool bEdited);
    int GetType() const { return m_type; }
    void SetType(int type);
    const tavrel::geometry::CPoint3d& GetReferencePoint() const { return m_referencePoint; }
    void SetReferencePoint(const tavrel::geometry::CPoint3d& point, bool bKeepOnBase);
    void ResetReferencePoint();
    void CenterReferencePoint();
    CComponentBehavior* GetBehavior() const { return m_pBehavior; }
    CThumbnail* GetThumbnail() const { return m_pThumbnail; }
    void SetThumbnail(CThumbnail* pThumbnail);
    void InvalidateThumbnail();
    // The outline the contents cut in the gluing plane, computed on first use and kept.
    CPerimeterFinder* GetPerimeterFinder();
    // Drops the kept outline, so glued instances recompute their openings.
    void ClearPerimeterFinder();
    int GetChangeStamp() const { return m_changeStamp; }
    void SetChangeStamp(int stamp) { m_changeStamp = stamp; }
    // The display list of the contents in the current GL context, which the drawing layer keeps for
    // the definition; 0 when there is none. Setting one replaces (and deletes) the list kept before.
    KV_DRAW_LAYER unsigned GetDisplayList() const;
    KV_DRAW_LAYER void SetDisplayList(unsigned name);
    // The list of every context: deleted in the current one, in the others when they are current again.
    KV_DRAW_LAYER void ReleaseDisplayList();
    bool IsHiddenInBrowser() const;
    bool UsesGeoReferencing() const;
    CDefinitionList* GetDefinitionList() const;

    // ---- instances
    int GetInstanceCount() const { return static_cast<int>(m_instances.size()); }
    CComponentInstance* GetInstance(int index) const;
    const std::vector<CComponentInstance*>& GetInstances() const { return m_instances; }
    bool HasInstance(CComponentInstance* pInstance) const;
    void AddInstance(CComponentInstance* pInstance);
    void RemoveInstance(CComponentInstance* pInstance);
    // An instance, group or image by the type, registered here; null for another type.
    CComponentInstance* CreateInstance();
    void MoveInstancesTo(CComponentDefinition* pDefinition);
    void DetachAllInstances();
    int CountInstancesIn(CComponent* pComponent) const;
    // Placements in the whole model, through nested definitions.
    int CountAllInstances() const;
    void GetParentComponents(CEntitySet& set, bool bRecursive) const;
    bool IsUsedIn(CComponent* pComponent, bool bRecursive) const;
    // Placing an instance of pOther inside this definition makes no cycle.
    bool CanContain(CComponentDefinition* pOther);
    bool IsOnlyInsidePathDefinitions() const;

    static void Notify(int kind, CComponentDefinition* pDefinition, CComponentInstance* pInstance);

protected:
    // The undo snapshot.
    CComponentDefinition(const CComponentDefinition& other);

private:
    void SwapOwn(CComponentDefinition& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void InvalidateParentBounds();
    bool IsUsedIn(CComponent* pComponent, bool bRecursive, CEntitySet& visited) const;
    int CountAllInstances(CEntitySet& visited) const;
    void GetParentComponents(CEntitySet& set, bool bRecursive, CEntitySet& visited) const;

    CGuid m_guid;
    CString m_name;
    CString m_description;
    CString m_path;
    CTime m_timeStamp;
    bool m_bEdited;
    tavrel::geometry::CPoint3d m_referencePoint;
    std::vector<CComponentInstance*> m_instances;
    CComponentBehavior* m_pBehavior;
    int m_type;
    CThumbnail* m_pThumbnail;
    CPerimeterFinder* m_pPerimeterFinder;
    int m_changeStamp;
};
