// Attributes that group drawing: a display list (a recorded sequence of attributes applied in
// order; the sorter writes one per frame), a render list replayed by its context handle, and a
// geometry set that draws its geometry one by one or records it once into a render list.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Attrs
{

class qxGeometryAttrList;

// Holds no references: whoever records attributes into it keeps them alive until it is reset.
class qxDisplayListAttr : public qxAttr
{
    QX_DECLARE_ATTRS_CLASS(qxDisplayListAttr)
public:
    qxDisplayListAttr() {}

    using qxAttr::apply;
    // Applies every recorded attribute in order.
    void apply(Gfx::qxVisualContext* context) override;
    // Forgets the recorded attributes; they are neither released nor reset.
    void reset() override;

    // Answers the index of the new entry.
    int append(qxAttr* attr);
    void append(qxAttr* const* attrs, int n);
    void concatenate(const qxNonRefCountedAttrList* other);
    qxAttr* get(int i) const;
    void set(int i, qxAttr* attr);
    int getCount() const;
    // Sets the count directly, growing the list when needed; new entries are null.
    void setCount(int n);
    qxNonRefCountedAttrList* getContents() const { return _contents; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_contents = nullptr;

    qxNonRefCountedAttrList* _contents; // made with the attribute
};

class qxRenderListAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxRenderListAttr)
public:
    qxRenderListAttr() {}

    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    // Deletes the render list in its context and forgets the handle.
    void reset() override;
    virtual void setVisualContext(Gfx::qxVisualContext* context);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_handle = nullptr;
    static inline Core::qxMetaField* k_vc = nullptr;

    int _handle;               // -1: none
    Gfx::qxVisualContext* _vc; // counted; the context that holds the list
};

class qxGeometrySetAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxGeometrySetAttr)
public:
    enum ATTR_FLAGS
    {
        IMMEDIATE = 0,
        USE_RENDER_LIST = 1,
        USE_RENDER_LIST_DELETE_ORIGINAL = 2
    };

    qxGeometrySetAttr() {}

    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    // Resets every geometry attribute and deletes the recorded list; the drawing mode stays.
    void reset() override;
    virtual void setVisualContext(Gfx::qxVisualContext* context);

    void setGeometryAttrList(qxGeometryAttrList* list);
    qxGeometryAttrList* getGeometryAttrList() const { return _geometryAttrList; }
    void setRenderListState(ATTR_FLAGS state) { _renderListState = state; }
    ATTR_FLAGS getRenderListState() const { return (ATTR_FLAGS)_renderListState; }
    int getRenderListHandle() const { return _renderListHandle; }

    static Core::qxMetaEnum* getATTR_FLAGSMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vc = nullptr;
    static inline Core::qxMetaField* k_renderListHandle = nullptr;
    static inline Core::qxMetaField* k_geometryAttrList = nullptr;
    static inline Core::qxMetaField* k_renderListState = nullptr;

    Gfx::qxVisualContext* _vc; // counted; the context that holds the recorded list
    int _renderListHandle;     // -1: nothing recorded
    qxGeometryAttrList* _geometryAttrList;
    int _renderListState; // ATTR_FLAGS

private:
    // Records the geometry into a new render list; false when the set fell back to immediate drawing.
    bool record(Gfx::qxVisualContext* context);
};

} // namespace Qon::Attrs
