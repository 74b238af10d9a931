// The end of a render traversal. Every visible geometry arrives with the current render state; the
// sorter either writes the state changes and the geometry straight into its output display list,
// or files them as render packages (a snapshot of the state that differs from the defaults, the
// geometry, and two sort keys). Once per frame getOutput orders the packages, writes only the real
// state changes between them and hands back one display list.
#pragma once

#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/sg/qxObjectPool.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}
namespace Qon::Gfx
{
class qxVisualContext;
}
namespace Qon::Attrs
{
class qxCullFaceAttr;
class qxDepthWriteStateAttr;
class qxDisplayListAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

class qxAttrStackManager;
class qxGeometry;
class qxLightSet;
class qxRenderPackageList;

class qxRenderPackage : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxRenderPackage)
public:
    qxRenderPackage() {}

    // Snapshots the state that differs from the defaults and takes the node's geometry.
    void build(qxGeometry* geometry, qxAttrStackManager* manager);
    // The state, then the geometry.
    void draw(Gfx::qxVisualContext* context);
    int getVertexCount() const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_stateAttrs = nullptr;
    static inline Core::qxMetaField* k_cachedStateAttrs = nullptr;
    static inline Core::qxMetaField* k_geomAttrs = nullptr;
    static inline Core::qxMetaField* k_sortingCache = nullptr;
    static inline Core::qxMetaField* k_distance = nullptr;
    static inline Core::qxMetaField* k_theMass = nullptr;

    Attrs::qxNonRefCountedAttrList* _stateAttrs;
    // The state list this package is reduced under: its own, or the one it shares.
    Attrs::qxNonRefCountedAttrList* _cachedStateAttrs;
    Attrs::qxNonRefCountedAttrList* _geomAttrs;
    void* _sortingCache;           // the texture-bind attribute on top when built; compared by address
    float _distance;               // squared eye distance
    qxRenderPackageList* _theMass; // members of a compound package
};

QX_DECLARE_SG_OBJECT_LIST(qxRenderPackageList, Core::qxTNonRefCountedObjectList, qxRenderPackage)

class qxRenderPackagePool : public qxTObjectPool<qxRenderPackage>
{
    QX_DECLARE_SG_CLASS(qxRenderPackagePool)
public:
    qxRenderPackagePool() {}
};

// The list being sorted; the comparators read packages through it.
extern qxRenderPackageList* g_renderPackages;
// qsort comparators over int indices into g_renderPackages.
int CompareDistanceBTF(const void* a, const void* b);
int CompareTex(const void* a, const void* b);
int CompareTexDistanceFTB(const void* a, const void* b);

class qxSorter : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxSorter)
public:
    enum SORTER_MODE
    {
        START_BIT = 0,
        PACKAGE_TRANSPARENT = 1,
        PACKAGE_OPAQUE = 2,
        SORT_TRANSPARENT = 1,
        SORT_TRANSPARENT_DISTANCE = 4,
        SORT_TRANSPARENT_TEXTURE = 8,
        SORT_TRANSPARENT_CUSTOM = 16,
        SORT_OPAQUE_DISTANCE_FTB = 32,
        SORT_OPAQUE_TEXTURE = 64,
        SORT_OPAQUE_TEXTURE_DISTANCE_FTB = 128,
        SORT_OPAQUE = 224,
        REQUIRE_OPAQUE_RENDER_PACKAGE = 226,
        REQUIRE_TRANSPARENT_RENDER_PACKAGE = 29,
        REQUIRE_RENDER_PACKAGE = 255,
        REQUIRE_OPAQUE_DISTANCE = 160,
        REQUIRE_TRANSPARENT_DISTANCE = 4,
        REQUIRE_DISTANCE = 164,
        FORCE_TEXTURE_PAGING = 256,
        END_BIT = 256
    };
    enum TRANSPARENCY_DRAW_MODE
    {
        TRANSPARENCY_DRAW_DEFAULT = 0,
        TRANSPARENCY_DRAW_NO_DEPTH_WRITE = 1,
        TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK = 2
    };

    qxSorter() {}

    void userInstantiate(bool fromFile) override;

    virtual Attrs::qxDisplayListAttr* getOutput(qxAttrStackManager* manager);
    virtual void reset();
    // Orders _transpPackageIndices (0, 1, 2, ... on entry) into a permutation of itself.
    virtual void customSortTransparentPackages(qxAttrStackManager* manager);
    virtual qxRenderPackage* allocateCustomRenderPackage();
    virtual void configureCustomRenderPackage(qxRenderPackage* package, qxGeometry* geometry,
                                              qxAttrStackManager* manager);

    // A null node only closes the display list.
    void addGeometry(qxGeometry* geometry, qxAttrStackManager* manager);
    void addLightSet(qxLightSet* lights, qxAttrStackManager* manager);
    void appendAttrs(const Attrs::qxAttr* const* attrs, int count);
    void appendAttrs(const Attrs::qxAttrList* attrs);
    void appendAttrs(const Attrs::qxNonRefCountedAttrList* attrs);
    // Writes the state changed since the last incremental flush into the direct stream.
    void closeDisplayList(qxAttrStackManager* manager);
    void initDisplayList();
    // Files one attribute as if it were geometry under the current state.
    void flushAttr(Attrs::qxAttr* attr, qxAttrStackManager* manager);
    void flushRenderPackage(qxAttrStackManager* manager);
    void resetAttrForRenderPackage(qxAttrStackManager* manager, Core::qxMetaObject* attrClass);
    void beginCompoundRenderPackage(bool transparent, bool first);
    void endCompoundRenderPackage();
    qxRenderPackage* allocateRenderPackage();

    qxRenderPackageList* getOpaqueRenderPackages() const { return _opaquePackages; }
    qxRenderPackageList* getTransparentRenderPackages() const { return _transpPackages; }
    void appendOpaqueRenderPackage(qxRenderPackage* package);
    void appendTransparentPackages(qxRenderPackage* package);

    void sequentialStateReduce(qxRenderPackageList* list, Core::qxIntList* order,
                               Attrs::qxDisplayListAttr* out, qxAttrStackManager* manager);
    void quickSortCompareCachedValue();
    void internalQuickSortCompareCachedValue(int first, int last);
    void bubbleSortCompareCachedValue();
    void sortOpaqueByState();

    void setMode(int mode) { _mode = mode; }
    int getMode() const { return _mode; }
    void setTransparencyDrawMode(int mode) { _transparencyDrawMode = mode; }
    void setForceNoSeparate(bool on) { _forceNoSeparate = on; }
    void setUseZSort(bool on) { _useZSort = on; }
    // Opaque geometry drawn under the same render state is drawn together, in the order of the
    // state's first use, so that state changes happen once per state rather than once per draw.
    // Only packages whose state cannot make the picture depend on drawing order move, and never
    // across one whose state can (depth, stencil, blending, masks, stipples, programs...).
    void setSortOpaqueByState(bool on) { _sortOpaqueByState = on; }
    bool getSortOpaqueByState() const { return _sortOpaqueByState; }

    static Core::qxMetaEnum* getSORTER_MODEMetaEnum();
    static Core::qxMetaEnum* getTRANSPARENCY_DRAW_MODEMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_dlist = nullptr;
    static inline Core::qxMetaField* k_mode = nullptr;
    static inline Core::qxMetaField* k_renderPackagePool = nullptr;
    static inline Core::qxMetaField* k_tmpAttrs = nullptr;
    static inline Core::qxMetaField* k_transpPackages = nullptr;
    static inline Core::qxMetaField* k_opaquePackages = nullptr;
    static inline Core::qxMetaField* k_firstPackages = nullptr;
    static inline Core::qxMetaField* k_lightAttrs = nullptr;
    static inline Core::qxMetaField* k_firstAttrs = nullptr;
    static inline Core::qxMetaField* k_transpAttrs = nullptr;
    static inline Core::qxMetaField* k_opaqueAttrs = nullptr;
    static inline Core::qxMetaField* k_firstPackageIndices = nullptr;
    static inline Core::qxMetaField* k_transpPackageIndices = nullptr;
    static inline Core::qxMetaField* k_opaquePackageIndices = nullptr;
    static inline Core::qxMetaField* k_depthWriteDisable = nullptr;
    static inline Core::qxMetaField* k_cullFaceFront = nullptr;
    static inline Core::qxMetaField* k_cullFaceBack = nullptr;
    static inline Core::qxMetaField* k_transparencyDrawMode = nullptr;
    static inline Core::qxMetaField* k_emptyRenderPackage = nullptr;
    static inline Core::qxMetaField* k_emptyRenderPackageList = nullptr;
    static inline Core::qxMetaField* k_emptyRenderPackageIndices = nullptr;
    static inline Core::qxMetaField* k_lastEmptyRenderPackageAttrs = nullptr;
    static inline Core::qxMetaField* k_firstEmptyRenderPackageAttrs = nullptr;
    static inline Core::qxMetaField* k_emptyGeometry = nullptr;
    static inline Core::qxMetaField* k_curList = nullptr;
    static inline Core::qxMetaField* k_prevList = nullptr;
    static inline Core::qxMetaField* k_isCompoundPackageOpen = nullptr;
    static inline Core::qxMetaField* k_isCompoundPackageTransparent = nullptr;
    static inline Core::qxMetaField* k_isCompoundPackageFirst = nullptr;
    static inline Core::qxMetaField* k_compoundPackage = nullptr;
    static inline Core::qxMetaField* k_compoundPackageNestCount = nullptr;
    static inline Core::qxMetaField* k_cachedPackage = nullptr;
    static inline Core::qxMetaField* k_outputCreated = nullptr;
    static inline Core::qxMetaField* k_useZSort = nullptr;
    static inline Core::qxMetaField* k_forceNoSeparate = nullptr;
    static inline Core::qxMetaField* k_printOutputState = nullptr;

    Attrs::qxDisplayListAttr* _dlist;
    int _mode;
    qxRenderPackagePool* _renderPackagePool;
    Attrs::qxNonRefCountedAttrList* _tmpAttrs;
    qxRenderPackageList* _transpPackages;
    qxRenderPackageList* _opaquePackages;
    qxRenderPackageList* _firstPackages;
    Attrs::qxDisplayListAttr* _lightAttrs;
    Attrs::qxDisplayListAttr* _firstAttrs;
    Attrs::qxDisplayListAttr* _transpAttrs;
    Attrs::qxDisplayListAttr* _opaqueAttrs;
    Core::qxIntList* _firstPackageIndices;
    Core::qxIntList* _transpPackageIndices;
    Core::qxIntList* _opaquePackageIndices;
    Attrs::qxDepthWriteStateAttr* _depthWriteDisable;
    Attrs::qxCullFaceAttr* _cullFaceFront;
    Attrs::qxCullFaceAttr* _cullFaceBack;
    int _transparencyDrawMode;
    qxRenderPackage* _emptyRenderPackage;
    qxRenderPackageList* _emptyRenderPackageList;
    Core::qxIntList* _emptyRenderPackageIndices;
    Attrs::qxDisplayListAttr* _lastEmptyRenderPackageAttrs;
    Attrs::qxDisplayListAttr* _firstEmptyRenderPackageAttrs;
    qxGeometry* _emptyGeometry;
    Core::qxIntList* _curList;
    Core::qxIntList* _prevList;
    bool _isCompoundPackageOpen;
    bool _isCompoundPackageTransparent;
    bool _isCompoundPackageFirst;
    qxRenderPackage* _compoundPackage;
    int _compoundPackageNestCount;
    qxRenderPackage* _cachedPackage;
    bool _outputCreated;
    bool _useZSort;
    bool _forceNoSeparate;
    bool _printOutputState;
    bool _sortOpaqueByState = false;

private:
    void splitFrontAndBack(qxAttrStackManager* manager);
    static void fillIndices(Core::qxIntList* indices, int count);
};

} // namespace Qon::Sg
