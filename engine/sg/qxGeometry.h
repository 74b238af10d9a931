// The drawable node: an attribute set whose attributes are geometry attributes. It draws them one
// by one or through a render list recorded once in the visual context; the choice and the recorded
// list live in a geometry-set attribute attached to the node as a run-time field.
#pragma once

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/sg/qxAttrSet.h"

namespace Qon::Gfx
{
class qxVisualContext;
}

namespace Qon::Sg
{

class qxGeometry : public qxAttrSet
{
    QX_DECLARE_SG_CLASS(qxGeometry)
public:
    qxGeometry() {}

    void postFileRead() override;
    // Folds the matrix into every geometry attribute that is not skinned; children are not visited.
    void transform(const Math::qxMatrix44f& m) override;
    // The node flags, then the render-list state follows them.
    void setFlags(int flags, bool on) override;
    void setFlags(int flags) override;
    void reset() override;
    bool isChildrenOrdered() const override;
    virtual int getTotalTriangles() const;

    int getGeometryAttrCount() const { return getAttrCount(); }
    Attrs::qxAttr* getGeometryAttr(int i) const { return getAttr(i); }
    void addGeometryAttr(Attrs::qxAttr* attr) { appendAttr(attr); }
    void removeGeometryAttr(int i);
    bool hasSkinnedAttr() const;
    // ORs the mask into (on) or clears it from (off) the access flags of every geometry
    // attribute's vertex array.
    void updateUsageFlags(unsigned int mask, bool on);
    Attrs::qxGeometrySetAttr* getGeometrySet() const;

    // Records the geometry attributes into a render list of the context; false for skinned nodes
    // and when the context cannot record.
    bool createRenderList(Gfx::qxVisualContext* context);
    bool deleteRenderList(Gfx::qxVisualContext* context);
    int getRenderListHandle() const;

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static inline Core::qxMetaField* k_renderList = nullptr;
    static inline Core::qxMetaField* k_trigger = nullptr;
    static inline Core::qxMetaField* k_geoSet = nullptr;

    Attrs::qxRenderListAttr* _renderList;

private:
    void updateRenderListState();
};

QX_DECLARE_SG_OBJECT_LIST(qxGeometryList, Core::qxTObjectList, qxGeometry)

// Whether a geometry attribute is skinned (its vertices carry blend weights).
bool qxIsSkinnedGeometryAttr(const Attrs::qxAttr* attr);

// Appends to list what must be drawn for the geometry node: its geometry set when it draws from a
// render list, else its geometry attributes.
void appendGeometry(Attrs::qxNonRefCountedAttrList* list, qxGeometry* geometry);

} // namespace Qon::Sg
