// User clip planes in the graph: qxClipPlane records held by a qxClipPlaneSet group; a rendering
// traversal builds the clip-plane attributes from them.
#pragma once

#include "engine/attrs/qxAttrList.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"

namespace Qon::Sg
{

class qxClipPlane : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxClipPlane)
public:
    qxClipPlane() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_unitID = nullptr;
    static inline Core::qxMetaField* k_plane = nullptr;

    short _unitID;
    Math::qxVec4f _plane;
};

QX_DECLARE_SG_OBJECT_LIST(qxClipPlaneList, Core::qxTObjectList, qxClipPlane)

class qxClipPlaneSet : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxClipPlaneSet)
public:
    qxClipPlaneSet() {}

    void addClipPlane(qxClipPlane* plane);
    // A new record in the current memory pool with the unit and plane.
    void addClipPlane(int unit, const Math::qxVec4f& plane);
    int getClipPlaneCount() const { return _clipPlaneList ? _clipPlaneList->getCount() : 0; }
    qxClipPlane* getClipPlane(int i) const { return _clipPlaneList->get(i); }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_clipPlaneList = nullptr;
    static inline Core::qxMetaField* k_clipPlaneAttrList = nullptr;

    qxClipPlaneList* _clipPlaneList;
    Attrs::qxAttrList* _clipPlaneAttrList; // built by a rendering traversal; not stored
};

} // namespace Qon::Sg
