// CComponentInstance: one placement of a component definition inside a component: the definition it
// shows, the transformation from definition to parent coordinates, and a name. CGroup is the placement
// of a group-type definition.
#pragma once

#include "common/geometry/transformation.h"
#include "macwin/CString.h"
#include "model/drawingelement.h"

class CComponentDefinition;
class IModelView;

class CComponentInstance : public CDrawingElement
{
    DECLARE_DYNCREATE(CComponentInstance)

public:
    CComponentInstance();
    CComponentInstance& operator=(const CComponentInstance&) = delete;
    ~CComponentInstance() override;

    CEntity* Clone() const override;
    void Swap(CEntity& other) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    int GetEntityType() const override;
    virtual void NormalizeTransform();

    CComponentDefinition* GetDefinition() const { return m_definition; }
    CString GetName() const { return m_name; }
    void SetName(LPCTSTR lpszName);
    const tavrel::geometry::CTransformation& GetTransform() const { return m_transform; }
    tavrel::geometry::CTransformation& GetTransform() { return m_transform; }
    void SetTransform(const tavrel::geometry::CTransformation& transform);
    // The transformation the instance is drawn with in a view: its own one until definitions with
    // camera-facing behaviour exist.
    tavrel::geometry::CTransformation GetDrawTransform(IModelView* pView) const;

protected:
    // The undo snapshot: not registered with the definition.
    CComponentInstance(const CComponentInstance& other);

    CComponentDefinition* m_definition;
    tavrel::geometry::CTransformation m_transform;
    CString m_name;
};

class CGroup : public CComponentInstance
{
    DECLARE_DYNCREATE(CGroup)

public:
    CGroup() = default;
    CEntity* Clone() const override;
    int GetEntityType() const override;

protected:
    CGroup(const CGroup& other) = default;
};
