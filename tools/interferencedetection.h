// Interference detection for tools that move component instances: whether a moved instance runs
// into one that stays put. Each instance is approximated by the bounding box of its definition,
// grown by the length tolerance and placed by the instance's transformation; two instances interfere
// when their boxes overlap in world coordinates and in the local frame of each of them. The helper
// plays sound 209 when interference begins.
//
// The whole mechanism answers only while gInterferenceDetectionEnabled (view/document/preferences.h) is on;
// the preference loader switches it off and nothing in the application switches it on.
#pragma once

#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/transformation.h"

class CComponentInstance;
class CEntitySet;

class CInterferenceDetectionObject
{
public:
    explicit CInterferenceDetectionObject(CComponentInstance* pInstance);
    virtual ~CInterferenceDetectionObject() = default;
    CInterferenceDetectionObject(const CInterferenceDetectionObject&) = default;
    CInterferenceDetectionObject& operator=(const CInterferenceDetectionObject&) = default;

    tavrel::geometry::CBoundingBox3d GetWorldBox() const;
    void Transform(const tavrel::geometry::CTransformation& t);
    // Whether this object and the other, moved by t, could touch.
    bool Interferes(const CInterferenceDetectionObject& other,
                    const tavrel::geometry::CTransformation& t) const;

    CComponentInstance* GetInstance() const { return m_pInstance; }
    const tavrel::geometry::CBoundingBox3d& GetBox() const { return m_box; }
    const tavrel::geometry::CTransformation& GetTransform() const { return m_transform; }

private:
    // Not owned.
    CComponentInstance* m_pInstance;
    // In the definition's coordinates.
    tavrel::geometry::CBoundingBox3d m_box;
    // The instance's transformation with every move applied since.
    tavrel::geometry::CTransformation m_transform;
};

class CInterferenceDetectionSet
{
public:
    CInterferenceDetectionSet();
    virtual ~CInterferenceDetectionSet() = default;

    void Clear();
    void Add(CComponentInstance* pInstance);
    tavrel::geometry::CBoundingBox3d GetWorldBox() const;
    // Prepends t to the set's transformation and to every object's.
    void Transform(const tavrel::geometry::CTransformation& t);
    // Copies of the objects whose world box (moved by t in the second form) meets the box; answers
    // their number.
    int FindIntersecting(const tavrel::geometry::CBoundingBox3d& box,
                         std::vector<CInterferenceDetectionObject>& results) const;
    int FindIntersecting(const tavrel::geometry::CBoundingBox3d& box,
                         const tavrel::geometry::CTransformation& t,
                         std::vector<CInterferenceDetectionObject>& results) const;
    // Whether an object of the moving set, moved by t, interferes with one of the fixed set.
    static bool Interferes(const CInterferenceDetectionSet& fixed, const CInterferenceDetectionSet& moving,
                           const tavrel::geometry::CTransformation& t);
    // A diagnostic walk over the objects; changes nothing.
    void Dump(const char* name) const;

    const std::vector<CInterferenceDetectionObject>& GetObjects() const { return m_objects; }

private:
    // The union of the objects' world boxes as they were added.
    tavrel::geometry::CBoundingBox3d m_box;
    tavrel::geometry::CTransformation m_transform;
    std::vector<CInterferenceDetectionObject> m_objects;
};

class CInterferenceDetectionHelper
{
public:
    CInterferenceDetectionHelper() = default;
    virtual ~CInterferenceDetectionHelper() = default;

    void Clear();
    // The selected instances move; every other instance of the active model's root stays. An overlap
    // present at the start plays no sound.
    void BeginMove(const CEntitySet* pSelection);
    // Tests against every instance of the active model's root.
    void BeginFixedOnly();
    // t: the increment since the last call. Answers whether the moving instances now interfere.
    bool CheckMove(const tavrel::geometry::CTransformation& t);
    // Whether the box, moved by t, meets a fixed instance.
    bool CheckBox(const tavrel::geometry::CBoundingBox3d& box, const tavrel::geometry::CTransformation& t);
    void Dump() const;

    bool IsInterfering() const { return m_interfering; }
    const CInterferenceDetectionSet& GetFixed() const { return FIXED; }
    const CInterferenceDetectionSet& GetMoving() const { return MOVING; }

private:
    // The sound marks only the moment interference begins.
    void SetInterfering(bool bInterfering);

    bool m_interfering = false;
    CInterferenceDetectionSet FIXED;
    CInterferenceDetectionSet MOVING;
};
