// The render state of one rendering traversal: one stack of attributes per attribute class and
// unit. Nodes push the attributes they carry on the way down and pop them on the way back; the
// manager remembers which stacks changed and hands out, on request, the attributes whose effective
// value changed since the last incremental flush, or the whole state that differs from the
// defaults (the root flush). It never touches a visual context and never owns pushed attributes.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/sg/qxSgLibrary.h"
#include "engine/utils/qxDataStack.h"

namespace Qon::Attrs
{
class qxAttrDefaultManager;
class qxLightAttr;
class qxLightStateAttr;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxCapabilityManager;
}

namespace Qon::Sg
{

class qxLightStateAttrPool;

// Called with the top entry and the manager's pop data before that entry is popped.
typedef void (*qxAttrPopFunction)(Attrs::qxAttr* attr, void* data);

class qxAttrStack : public Utils::qxTNonRefCountedObjectStack<Attrs::qxAttr>
{
    QX_DECLARE_SG_CLASS(qxAttrStack)
public:
    qxAttrStack() {}

    // Pushes an entry that stays in force against everything pushed inside it; only the outermost
    // override is remembered.
    void pushOverride(const Attrs::qxAttr* attr);
    // The outermost override, else the top, else the default.
    Attrs::qxAttr* getTopOrDefault() const;
    // Empty, no override, nothing changed, the default as the attribute last handed out.
    void customReset();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_default = nullptr;
    static inline Core::qxMetaField* k_cachedOverride = nullptr;
    static inline Core::qxMetaField* k_popProc = nullptr;
    static inline Core::qxMetaField* k_hasChangedFromLastIncrementalFlush = nullptr;
    static inline Core::qxMetaField* k_lastIncrementalFlushedAttr = nullptr;
    static inline Core::qxMetaField* k_hasChangedFromRoot = nullptr;
    static inline Core::qxMetaField* k_lastFlushedAttr = nullptr;
    static inline Core::qxMetaField* k_cachedRenderPackage = nullptr;

    Attrs::qxAttr* _default; // counted
    int _cachedOverride;
    qxAttrPopFunction _popProc;
    bool _hasChangedFromLastIncrementalFlush;
    Attrs::qxAttr* _lastIncrementalFlushedAttr;
    bool _hasChangedFromRoot;
    Attrs::qxAttr* _lastFlushedAttr;
    Core::qxObject* _cachedRenderPackage; // the render package that last set this stack
};

QX_DECLARE_SG_OBJECT_LIST(qxAttrStackList, Core::qxTObjectList, qxAttrStack)

class qxAttrStackManager;
QX_DECLARE_SG_OBJECT_LIST(qxNonRefCountedAttrStackManagerList, Core::qxTNonRefCountedObjectList,
                          qxAttrStackManager)

// Callbacks of attribute classes, one function pointer per element.
class qxAttrStackManagerPopFunctionList : public Core::qxTDataList<qxAttrPopFunction>
{
    QX_DECLARE_SG_CLASS(qxAttrStackManagerPopFunctionList)
public:
    qxAttrStackManagerPopFunctionList() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

class qxAttrStackManager : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAttrStackManager)
public:
    qxAttrStackManager() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    // Every stack back to its default and empty; light slots given up.
    virtual void reset();

    // Stores the managers and builds the stacks of every known attribute class.
    void setup(Core::qxMetaObject* attrBase, Attrs::qxAttrDefaultManager* defaults,
               Gfx::qxCapabilityManager* capabilities);
    void registerKnownAttributes();
    void registerAttribute(Core::qxMetaObject* type, int index);
    static void registerClass(Core::qxMetaObject* type);
    void removeAttributes();
    void shiftAttributeLists(int at, int count);

    void fastPushAttr(const Attrs::qxAttr* attr, int index);
    void fastPushAttr(const Attrs::qxAttr* attr) { fastPushAttr(attr, getAttrHandle(attr)); }
    void pushAttr(const Attrs::qxAttr* attr) { fastPushAttr(attr, getAttrHandle(attr)); }
    void pushAttr(const Attrs::qxAttr* attr, int index) { fastPushAttr(attr, index); }
    void fastPopAttr(int index);
    void fastPopAttr(const Attrs::qxAttr* attr) { fastPopAttr(getAttrHandle(attr)); }
    void popAttr(const Attrs::qxAttr* attr) { fastPopAttr(getAttrHandle(attr)); }
    void fastPopAttr(const Core::qxMetaObject* type) { fastPopAttr(classIndex(type)); }
    void popAttr(Core::qxMetaObject* type) { fastPopAttr(classIndex(type)); }
    void fastPopAttr(const Core::qxMetaObject* type, int unit) { fastPopAttr(classIndex(type) + unit); }
    void popAttr(Core::qxMetaObject* type, int unit) { fastPopAttr(classIndex(type) + unit); }
    void popAttr(const Attrs::qxAttr*, int index) { fastPopAttr(index); }
    void fastPushOverride(const Attrs::qxAttr* attr, int index);
    void fastPushOverride(const Attrs::qxAttr* attr) { fastPushOverride(attr, getAttrHandle(attr)); }
    void pushOverride(const Attrs::qxAttr* attr) { fastPushOverride(attr, getAttrHandle(attr)); }
    void fastPopOverride(const Attrs::qxAttr* attr, int index);
    void fastPopOverride(const Attrs::qxAttr* attr) { fastPopOverride(attr, getAttrHandle(attr)); }
    void popOverride(const Attrs::qxAttr* attr) { fastPopOverride(attr, getAttrHandle(attr)); }
    // Light states push at the slot their light was given; see the source.
    void pushLightState(Attrs::qxLightStateAttr* state, bool override);
    void popLightState(Attrs::qxLightStateAttr* state, bool override);

    void setPopFunction(Core::qxMetaObject* type, qxAttrPopFunction fn, int unit);
    void setPopFunction(Core::qxMetaObject* type, qxAttrPopFunction fn) { setPopFunction(type, fn, 0); }
    void setPopFunctionData(void* data) { _popProcData = data; }

    // The class's first stack index plus the attribute's unit (or the given unit).
    static int getAttrHandle(const Attrs::qxAttr* attr);
    static int getAttrHandle(const Attrs::qxAttr* attr, int unit);
    int getAttrHandleSafe(Attrs::qxAttr* attr) const;
    // The light must have a slot.
    int getLightAttrHandle(Attrs::qxLightStateAttr* state) const;

    qxAttrStack* getStack(int index) const;
    qxAttrStack* getStack(const Core::qxMetaObject* type, int unit) const
    {
        return getStack(classIndex(type) + unit);
    }
    qxAttrStack** getStacksArray() const;
    Attrs::qxAttr* getTop(int index) const;
    Attrs::qxAttr* getTop(const Core::qxMetaObject* type) const { return getTop(classIndex(type)); }
    Attrs::qxAttr* getTop(const Core::qxMetaObject* type, int unit) const
    {
        return getTop(classIndex(type) + unit);
    }
    Attrs::qxAttr* getTopOrDefault(int index) const;
    Attrs::qxAttr* getTopOrDefault(const Core::qxMetaObject* type) const
    {
        return getTopOrDefault(classIndex(type));
    }
    Attrs::qxAttr* getDefaultAttr(const Core::qxMetaObject* type, int unit) const;
    void getTopAttrs(Attrs::qxAttrList* list) const;
    // Whether the light is switched on in the current state.
    bool getLightState(Attrs::qxLightAttr* light) const;
    int getNumAttrs() const { return _numAttrs; }

    // The incremental flush: the attributes whose effective value changed since the last one.
    void flushUpdateAttrs(Attrs::qxNonRefCountedAttrList* list);
    void flushUpdateAttrsNoReset(Attrs::qxNonRefCountedAttrList* list);
    // The root flush: every attribute that differs from its default.
    void flushAttrs(Attrs::qxNonRefCountedAttrList* list);
    void clearLightHandles();

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void userUnregister();
    static void _classDestructor();
    static inline Core::qxMetaField* k_numAttrs = nullptr;
    static inline Core::qxMetaField* k_attrStacks = nullptr;
    static inline Core::qxMetaField* k_attrDefaults = nullptr;
    static inline Core::qxMetaField* k_attrIncrementalUpdateList = nullptr;
    static inline Core::qxMetaField* k_attrRootUpdateList = nullptr;
    static inline Core::qxMetaField* k_nextAttrUpdateList = nullptr;
    static inline Core::qxMetaField* k_lightAttrAddrs = nullptr;
    static inline Core::qxMetaField* k_lightAttrStackAddrs = nullptr;
    static inline Core::qxMetaField* k_updateLightAttrs = nullptr;
    static inline Core::qxMetaField* k_popProcData = nullptr;
    static inline Core::qxMetaField* k_capabilityManager = nullptr;
    static inline Core::qxMetaField* k_defaultManager = nullptr;
    static inline Core::qxMetaField* k_simpleLightMgr = nullptr;
    static inline Core::qxMetaField* k_lightDisableAttrPool = nullptr;
    static inline Core::qxMetaField* k_stackChanged = nullptr;

    int _numAttrs;
    qxAttrStackList* _attrStacks;
    Attrs::qxAttrList* _attrDefaults;
    Core::qxIntList* _attrIncrementalUpdateList;
    Core::qxIntList* _attrRootUpdateList;
    Core::qxIntList* _nextAttrUpdateList;
    Attrs::qxNonRefCountedAttrList* _lightAttrAddrs;
    Core::qxIntList* _lightAttrStackAddrs;
    Attrs::qxNonRefCountedAttrList* _updateLightAttrs;
    void* _popProcData;
    Gfx::qxCapabilityManager* _capabilityManager;
    Attrs::qxAttrDefaultManager* _defaultManager;
    bool _simpleLightMgr;
    qxLightStateAttrPool* _lightDisableAttrPool;
    bool _stackChanged;

private:
    static int classIndex(const Core::qxMetaObject* type) { return type ? type->_id : -1; }
    // Gives every live manager stacks for the listed classes it has none for.
    static void placeListedClasses();
    void noteChange(qxAttrStack* stack, int index);
    // The slot of a light, or -1.
    int findLightSlot(const Attrs::qxLightAttr* light) const;
};

// The attribute classes in the order they became known, and the live managers; process-wide.
extern Core::qxMetaObjectList* _gAttrMetaObjectList;
extern qxNonRefCountedAttrStackManagerList* _gAttrStackManagerList;

} // namespace Qon::Sg
