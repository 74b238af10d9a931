/*
 * Collects geometry with its attribute state and turns it into one display list in which state is
 * sent only when it changes. addGeometry either writes straight to the list or makes a pooled
 * render package for the opaque list, the transparent list or an open compound package. getOutput
 * then orders index arrays over those lists and flattens the packages through
 * sequentialStateReduce, which tracks the last flushed attribute in the manager's stacks, so the
 * order of its calls matters. The output is built once and returned again until reset, which also
 * makes the packages available for reuse.
 */
#include "engine/sg/qxSorter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxShadeModelAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxDisplayListAttr;
using Attrs::qxNonRefCountedAttrList;

namespace
{
// The counted flag decides whether the field keeps its object alive; an uncounted one only borrows
// an object that something else holds. The cast is valid only for fields declared as
// qxObjectRefMetaField, so the raw _sortingCache field must not be passed.
void reference(qxMetaField* field, qxMetaObject* type, bool created, bool counted)
{
    Utils::qxRestrictReference(field, type, created);
    static_cast<qxObjectRefMetaField*>(field)->_refCounted = counted;
}

void appendAll(qxNonRefCountedAttrList* to, const qxTDataList<qxObject*>* from)
{
    if (to && from)
        to->qxTDataList<qxObject*>::concatenate(from);
}

// The key is the address of the texture bind attribute that was on top when the package was built.
// Equal addresses bring packages with one texture together; the order between different textures
// carries no meaning and may differ from run to run.
uintptr_t textureKey(int index)
{
    return reinterpret_cast<uintptr_t>(g_renderPackages->get(index)->_sortingCache);
}

float distanceOf(int index)
{
    return g_renderPackages->get(index)->_distance;
}
} // namespace

// ---- qxRenderPackage

QX_IMPLEMENT_SG_CLASS(qxRenderPackage, ::Qon::Core::qxObject, &qxRenderPackage::dazRegisterInitialize,
                      nullptr, nullptr)

void qxRenderPackage::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxRenderPackage, _stateAttrs, qxObjectRefMetaField),
        QX_FIELD(qxRenderPackage, _cachedStateAttrs, qxObjectRefMetaField),
        QX_FIELD(qxRenderPackage, _geomAttrs, qxObjectRefMetaField),
        QX_FIELD(qxRenderPackage, _sortingCache, qxRawRefMetaField),
        QX_FIELD(qxRenderPackage, _distance, qxFloatMetaField),
        QX_FIELD(qxRenderPackage, _theMass, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMetaObject* attrs = qxNonRefCountedAttrList::getClassTypeSafe();
    reference(declared.field(0), attrs, true, true);
    // Borrowed: it points at the package's own _stateAttrs or at the list of an earlier package
    // with the same state.
    reference(declared.field(1), attrs, false, false);
    reference(declared.field(2), attrs, true, true);
    reference(declared.field(5), qxRenderPackageList::getClassTypeLazy(), true, true);
    declared.complete();
}

// Takes a snapshot of the manager's current state together with the geometry drawn under it. The
// stacks must already describe that state when this is called.
void qxRenderPackage::build(qxGeometry* geometry, qxAttrStackManager* manager)
{
    _sortingCache = manager->getTop(Attrs::qxTextureBindAttr::getClassTypeSafe());
    manager->flushAttrs(_stateAttrs);
    // A pooled package still lists the geometry of its last use, so the count is cleared before
    // appending.
    _geomAttrs->_count = 0;
    appendGeometry(_geomAttrs, geometry);
}

void qxRenderPackage::draw(Gfx::qxVisualContext* context)
{
    for (int i = 0; i < _stateAttrs->getCount(); ++i)
        _stateAttrs->get(i)->apply(context);
    for (int i = 0; i < _geomAttrs->getCount(); ++i)
        _geomAttrs->get(i)->apply(context);
}

int qxRenderPackage::getVertexCount() const
{
    int n = 0;
    for (int i = 0; i < _geomAttrs->getCount(); ++i)
        if (auto* g = Attrs::qxGeometryAttr::dynamicCast(_geomAttrs->get(i)))
            n += (int)g->getVertexCount();
    return n;
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxRenderPackageList, ::Qon::Core::qxNonRefCountedObjectList, qxRenderPackage)
QX_IMPLEMENT_SG_CLASS(qxRenderPackagePool, qxObjectPool, nullptr, nullptr, nullptr)

// ---- comparators

qxRenderPackageList* g_renderPackages = nullptr;

// Puts the larger distance first: with 4 for a and 169 for b the difference is 165 and the result
// 1, so b goes ahead of a. qsort passes no context, so the indices are resolved through
// g_renderPackages, which must point at the list being sorted.
int CompareDistanceBTF(const void* a, const void* b)
{
    float d = distanceOf(*static_cast<const int*>(b)) - distanceOf(*static_cast<const int*>(a));
    return d > 0 ? 1 : -1;
}

int CompareTex(const void* a, const void* b)
{
    uintptr_t ka = textureKey(*static_cast<const int*>(a));
    uintptr_t kb = textureKey(*static_cast<const int*>(b));
    // Compared rather than subtracted, because the difference of two addresses need not fit in an
    // int. Equal keys give 0.
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int CompareTexDistanceFTB(const void* a, const void* b)
{
    int ia = *static_cast<const int*>(a);
    int ib = *static_cast<const int*>(b);
    if (textureKey(ia) == textureKey(ib))
        return 0;
    float d = distanceOf(ia) - distanceOf(ib);
    return d > 0 ? 1 : -1;
}

// ---- qxSorter

QX_IMPLEMENT_SG_CLASS(qxSorter, ::Qon::Core::qxObject, &qxSorter::dazRegisterInitialize, nullptr, nullptr)

qxMetaEnum* qxSorter::getSORTER_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"START_BIT",
                                        "PACKAGE_TRANSPARENT",
                                        "PACKAGE_OPAQUE",
                                        "SORT_TRANSPARENT",
                                        "SORT_TRANSPARENT_DISTANCE",
                                        "SORT_TRANSPARENT_TEXTURE",
                                        "SORT_TRANSPARENT_CUSTOM",
                                        "SORT_OPAQUE_DISTANCE_FTB",
                                        "SORT_OPAQUE_TEXTURE",
                                        "SORT_OPAQUE_TEXTURE_DISTANCE_FTB",
                                        "SORT_OPAQUE",
                                        "REQUIRE_OPAQUE_RENDER_PACKAGE",
                                        "REQUIRE_TRANSPARENT_RENDER_PACKAGE",
                                        "REQUIRE_RENDER_PACKAGE",
                                        "REQUIRE_OPAQUE_DISTANCE",
                                        "REQUIRE_TRANSPARENT_DISTANCE",
                                        "REQUIRE_DISTANCE",
                                        "FORCE_TEXTURE_PAGING",
                                        "END_BIT"};
    // Values pair with the names by position. The combined ones are sums of single bits: 224 is 32
    // + 64 + 128, 226 adds 2 to that, 29 is 1 + 4 + 8 + 16, and 160 is 32 + 128, the two opaque
    // sorts that use a distance. A mask test with one of them is therefore true when any of its
    // bits is set.
    static const int values[] = {0, 1, 2, 1, 4, 8, 16, 32, 64, 128, 224, 226, 29, 255, 160, 4, 164, 256, 256};
    return qxMetaEnum::getOrCreate(&meta, "SORTER_MODE", names, values, 19);
}

qxMetaEnum* qxSorter::getTRANSPARENCY_DRAW_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"TRANSPARENCY_DRAW_DEFAULT", "TRANSPARENCY_DRAW_NO_DEPTH_WRITE",
                                        "TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "TRANSPARENCY_DRAW_MODE", names, values, 3);
}

void qxSorter::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSorter, _dlist, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _mode, qxIntMetaField),
        QX_FIELD(qxSorter, _renderPackagePool, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _tmpAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _transpPackages, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _opaquePackages, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _firstPackages, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _lightAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _firstAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _transpAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _opaqueAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _firstPackageIndices, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _transpPackageIndices, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _opaquePackageIndices, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _depthWriteDisable, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _cullFaceFront, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _cullFaceBack, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _transparencyDrawMode, qxIntMetaField),
        QX_FIELD(qxSorter, _emptyRenderPackage, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _emptyRenderPackageList, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _emptyRenderPackageIndices, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _lastEmptyRenderPackageAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _firstEmptyRenderPackageAttrs, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _emptyGeometry, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _curList, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _prevList, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _isCompoundPackageOpen, qxBoolMetaField),
        QX_FIELD(qxSorter, _isCompoundPackageTransparent, qxBoolMetaField),
        QX_FIELD(qxSorter, _isCompoundPackageFirst, qxBoolMetaField),
        QX_FIELD(qxSorter, _compoundPackage, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _compoundPackageNestCount, qxIntMetaField),
        QX_FIELD(qxSorter, _cachedPackage, qxObjectRefMetaField),
        QX_FIELD(qxSorter, _outputCreated, qxBoolMetaField),
        QX_FIELD(qxSorter, _useZSort, qxBoolMetaField),
        QX_FIELD(qxSorter, _forceNoSeparate, qxBoolMetaField),
        QX_FIELD(qxSorter, _printOutputState, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMetaObject* dlist = qxDisplayListAttr::getClassTypeSafe();
    qxMetaObject* packages = qxRenderPackageList::getClassTypeSafe();
    qxMetaObject* ints = qxIntList::getClassTypeSafe();
    qxMetaObject* package = qxRenderPackage::getClassTypeSafe();
    reference(declared.field(0), dlist, true, true);
    reference(declared.field(2), qxRenderPackagePool::getClassTypeSafe(), true, true);
    reference(declared.field(3), qxNonRefCountedAttrList::getClassTypeSafe(), true, true);
    // Ranges of positions in the table above, so the lists must stay next to each other there: 4
    // to 6 are package lists, 7 to 10 display lists, 11 to 13 index lists.
    for (int i = 4; i <= 6; ++i)
        reference(declared.field(i), packages, true, true);
    for (int i = 7; i <= 10; ++i)
        reference(declared.field(i), dlist, true, true);
    for (int i = 11; i <= 13; ++i)
        reference(declared.field(i), ints, true, true);
    reference(declared.field(14), Attrs::qxDepthWriteStateAttr::getClassTypeSafe(), true, true);
    reference(declared.field(15), Attrs::qxCullFaceAttr::getClassTypeSafe(), true, true);
    reference(declared.field(16), Attrs::qxCullFaceAttr::getClassTypeSafe(), true, true);
    reference(declared.field(18), package, true, true);
    reference(declared.field(19), packages, true, true);
    reference(declared.field(20), ints, true, true);
    reference(declared.field(21), dlist, true, true);
    reference(declared.field(22), dlist, true, true);
    reference(declared.field(23), qxGeometry::getClassTypeSafe(), true, true);
    reference(declared.field(24), ints, true, true);
    reference(declared.field(25), ints, true, true);
    // Counted, so _compoundPackage is changed through qxSetReference. _cachedPackage on the next
    // line is not counted and can be assigned directly.
    reference(declared.field(29), package, false, true);
    reference(declared.field(31), package, false, false);
    declared.field(35)->_persistent = false;
    declared.complete();
}

void qxSorter::userInstantiate(bool fromFile)
{
    qxObject::userInstantiate(fromFile);
    // A sorter read from a file gets none of the setup below.
    if (fromFile)
        return;
    initDisplayList();
    _depthWriteDisable->setState(false);
    _cullFaceFront->setMode(Gfx::QX_GFX_CULL_FACE_MODE_FRONT);
    _cullFaceFront->setState(true);
    _cullFaceBack->setMode(Gfx::QX_GFX_CULL_FACE_MODE_BACK);
    _cullFaceBack->setState(true);
    // The empty package owns a state list with nothing in it. Passing it through
    // sequentialStateReduce sends the attributes left by the package before it back to their
    // defaults, which is how getOutput ends a section.
    _emptyRenderPackage->_cachedStateAttrs = _emptyRenderPackage->_stateAttrs;
    _emptyRenderPackageList->qxTDataList<qxObject*>::append(_emptyRenderPackage);
    _emptyRenderPackageIndices->_count = 0;
    // The list holds exactly one package, so its order is the single index 0 and never needs
    // sorting.
    _emptyRenderPackageIndices->append(0);
}

qxRenderPackage* qxSorter::allocateRenderPackage()
{
    qxRenderPackage* p = _renderPackagePool->allocate();
    // A reused package may still point at the state list of another package from its last use, so
    // it is pointed back at its own.
    if (p)
        p->_cachedStateAttrs = p->_stateAttrs;
    return p;
}

qxRenderPackage* qxSorter::allocateCustomRenderPackage()
{
    return allocateRenderPackage();
}

// The custom steps do nothing here. With SORT_TRANSPARENT_CUSTOM as the only transparent sort,
// packages therefore keep the order in which they were added.
void qxSorter::configureCustomRenderPackage(qxRenderPackage*, qxGeometry*, qxAttrStackManager*) {}
void qxSorter::customSortTransparentPackages(qxAttrStackManager*) {}

// Both lists are appended while empty and filled later, the lights by addLightSet and the first
// packages at the end of getOutput. Their position here is what puts them ahead of everything
// else, so this must run before anything is added to _dlist.
void qxSorter::initDisplayList()
{
    _dlist->append(_lightAttrs);
    _dlist->append(_firstAttrs);
}

void qxSorter::closeDisplayList(qxAttrStackManager* manager)
{
    manager->flushUpdateAttrsNoReset(_dlist->getContents());
}

void qxSorter::addGeometry(qxGeometry* g, qxAttrStackManager* m)
{
    // Null geometry is the signal to write the pending state into the list without drawing.
    if (!g)
    {
        closeDisplayList(m);
        return;
    }
    bool transparent = false;
    // Blending is looked up only when the mode asks for transparent packages; otherwise geometry
    // counts as opaque unless _forceNoSeparate puts all of it on the transparent side.
    if (_mode & REQUIRE_TRANSPARENT_RENDER_PACKAGE)
    {
        auto* blend = static_cast<Attrs::qxBlendStateAttr*>(
            m->getTopOrDefault(Attrs::qxBlendStateAttr::getClassTypeSafe()));
        transparent = blend && blend->_enabled;
    }
    transparent = transparent || _forceNoSeparate;

    const bool packageOpaque = (_mode & REQUIRE_OPAQUE_RENDER_PACKAGE) || _sortOpaqueByState;
    // Geometry that needs no reordering goes straight into the list in traversal order. It is
    // drawn before the packaged geometry, whose lists are appended only in getOutput.
    if (!packageOpaque && !_isCompoundPackageOpen && !transparent)
    {
        m->flushUpdateAttrsNoReset(_dlist->getContents());
        appendGeometry(_dlist->getContents(), g);
        return;
    }

    bool needDistance =
        (_mode & REQUIRE_OPAQUE_DISTANCE) || ((_mode & SORT_TRANSPARENT_DISTANCE) && transparent);
    bool custom = transparent && (_mode & SORT_TRANSPARENT_CUSTOM);
    // Geometry that needs its own distance or custom data cannot be merged into the cached
    // package, since a package has one sorting key for all it draws.
    bool ownKey = needDistance || custom;

    qxRenderPackage* p;
    if (m->_stackChanged || !_cachedPackage)
    {
        p = custom ? allocateCustomRenderPackage() : allocateRenderPackage();
        if (!p)
            return;
        p->build(g, m);
    }
    else if (!ownKey)
    {
        // The state is unchanged and no separate key is needed, so the geometry joins the last
        // package and costs no further state check.
        appendGeometry(_cachedPackage->_geomAttrs, g);
        return;
    }
    else
    {
        p = custom ? allocateCustomRenderPackage() : allocateRenderPackage();
        if (!p)
            return;
        p->_geomAttrs->_count = 0;
        appendGeometry(p->_geomAttrs, g);
        // The new package shares the state list by pointer instead of flushing the state again.
        // sequentialStateReduce compares these pointers, so neighbours made this way are drawn
        // without looking at their state. The texture key is taken over for the same reason: its
        // own was never built.
        p->_cachedStateAttrs = _cachedPackage->_cachedStateAttrs;
        p->_sortingCache = _cachedPackage->_sortingCache;
    }
    _cachedPackage = p;

    if (needDistance)
    {
        Math::qxVec3f c(0, 0, 0);
        // Geometry without a bound is measured from its local origin.
        if (g->_bound)
            g->_bound->getCenter(c);
        if (auto* mv = static_cast<Attrs::qxModelViewMatrixAttr*>(
                m->getTop(Attrs::qxModelViewMatrixAttr::getClassTypeSafe())))
            mv->_m.transformPoints(&c, &c, 1);
        // Squares order the same way as the distances themselves, so no root is taken. For a
        // transformed centre of (3, 4, 12) the value is 9 + 16 + 144 = 169, or 144 when only z
        // counts.
        p->_distance = _useZSort ? c.z * c.z : c.x * c.x + c.y * c.y + c.z * c.z;
    }
    if (custom)
        configureCustomRenderPackage(p, g, m);

    // An open compound package comes before the transparency test, so its members stay together in
    // the order they were added.
    qxRenderPackageList* to = _isCompoundPackageOpen && _compoundPackage ? _compoundPackage->_theMass
                              : transparent                              ? _transpPackages
                                                                         : _opaquePackages;
    to->qxTDataList<qxObject*>::append(p);
}

void qxSorter::addLightSet(qxLightSet* lights, qxAttrStackManager* m)
{
    // The matrix goes in ahead of the lights so that it is in force when they are applied. It is
    // added even when there is no light set.
    _lightAttrs->append(m->getTop(Attrs::qxModelViewMatrixAttr::getClassTypeSafe()));
    for (int i = 0; lights && i < lights->getLightCount(); ++i)
        _lightAttrs->append(lights->getLight(i));
}

void qxSorter::appendAttrs(const qxAttr* const* attrs, int count)
{
    for (int i = 0; i < count; ++i)
        _dlist->append(const_cast<qxAttr*>(attrs[i]));
}

void qxSorter::appendAttrs(const Attrs::qxAttrList* attrs)
{
    if (attrs)
        appendAll(_dlist->getContents(), attrs);
}

void qxSorter::appendAttrs(const qxNonRefCountedAttrList* attrs)
{
    if (attrs)
        appendAll(_dlist->getContents(), attrs);
}

// Sends one attribute through the normal geometry path by lending it to the shared empty geometry,
// so it takes its place in the package order. The geometry is emptied afterwards; otherwise the
// next flush would send the attribute again.
void qxSorter::flushAttr(qxAttr* attr, qxAttrStackManager* m)
{
    _emptyGeometry->appendAttr(attr);
    addGeometry(_emptyGeometry, m);
    _emptyGeometry->_attributes->removeAll();
}

void qxSorter::flushRenderPackage(qxAttrStackManager* m)
{
    // Geometry without attributes still makes a package when the state has changed, which carries
    // that state into the output although nothing is drawn.
    addGeometry(_emptyGeometry, m);
}

void qxSorter::resetAttrForRenderPackage(qxAttrStackManager* m, qxMetaObject* attrClass)
{
    qxAttrStack* stack = m->getStack(attrClass, 0);
    if (!stack)
        return;
    qxAttr* d = stack->_default;
    // The default is on the stack only while the package is made, so the package records it and
    // the caller's attribute is back on top after the pop.
    m->fastPushAttr(d, attrClass->_id);
    flushRenderPackage(m);
    m->fastPopAttr(attrClass->_id);
}

// Calls may nest, but only the outermost one opens a package and decides its flags; the arguments
// of inner calls are ignored.
void qxSorter::beginCompoundRenderPackage(bool transparent, bool first)
{
    // Counted before any early return, so that each begin is matched by one end even when no
    // package could be allocated.
    ++_compoundPackageNestCount;
    if (_isCompoundPackageOpen)
        return;
    qxRenderPackage* p = allocateRenderPackage();
    if (!p)
        return;
    _isCompoundPackageFirst = first;
    _isCompoundPackageOpen = true;
    _isCompoundPackageTransparent = transparent;
    Utils::qxSetReference(this, k_compoundPackage, p);
    // Drops members left from the pooled package's last use.
    _compoundPackage->_theMass->_count = 0;
}

void qxSorter::endCompoundRenderPackage()
{
    // An end without a begin is ignored, and an inner end only lowers the count. After begin,
    // begin, end, end, the last call alone files the package.
    if (_compoundPackageNestCount == 0)
        return;
    if (--_compoundPackageNestCount > 0)
        return;
    _isCompoundPackageOpen = false;
    qxRenderPackage* p = _compoundPackage;
    if (!p)
        return;
    if (p->_theMass->getCount() > 0)
    {
        p->_geomAttrs->_count = 0;
        p->_stateAttrs->_count = 0;
        // The group sorts as one unit by the texture and distance of its first member. Its own
        // state and geometry lists are emptied because sequentialStateReduce visits the members
        // instead.
        p->_sortingCache = p->_theMass->get(0)->_sortingCache;
        p->_distance = p->_theMass->get(0)->_distance;
        // Transparent wins over first when both flags were given. A compound package without
        // members is filed nowhere.
        qxRenderPackageList* to = _isCompoundPackageTransparent ? _transpPackages
                                  : _isCompoundPackageFirst     ? _firstPackages
                                                                : _opaquePackages;
        to->qxTDataList<qxObject*>::append(p);
    }
    Utils::qxSetReference(this, k_compoundPackage, nullptr);
}

void qxSorter::appendOpaqueRenderPackage(qxRenderPackage* package)
{
    _opaquePackages->qxTDataList<qxObject*>::append(package);
}

void qxSorter::appendTransparentPackages(qxRenderPackage* package)
{
    _transpPackages->qxTDataList<qxObject*>::append(package);
}

// Resets the order to 0, 1, 2 and so on. The loop runs to the count the list reports after the
// resize, so it stays inside what was really provided.
void qxSorter::fillIndices(qxIntList* indices, int count)
{
    indices->resizeAndSetCount(count, (int)sizeof(int));
    for (int i = 0; i < indices->getCount(); ++i)
        indices->getArray()[i] = i;
}

// Writes the packages in the given order, sending only the attributes that differ from what was
// flushed last. If one package uses A and T1 and the next A and T2, the output is A, T1, first
// geometry, T2, second geometry. _prevList carries over between calls, so the first package of a
// call also cleans up after the previous list.
void qxSorter::sequentialStateReduce(qxRenderPackageList* list, qxIntList* order, qxDisplayListAttr* out,
                                     qxAttrStackManager* m)
{
    const qxNonRefCountedAttrList* previous = nullptr;
    bool first = true;
    auto visit = [&](qxRenderPackage* p)
    {
        qxNonRefCountedAttrList* s = p->_cachedStateAttrs;
        // State lists are compared by address, which is what makes sharing them in addGeometry pay
        // off. The first package is always examined, since previous holds nothing yet.
        if (first || s != previous)
        {
            first = false;
            previous = s;
            int n = s ? s->getCount() : 0;
            _curList->_count = 0;
            for (int i = 0; i < n; ++i)
            {
                qxAttr* a = s->get(i);
                int h = m->getAttrHandleSafe(a);
                qxAttrStack* stack = m->getStack(h);
                if (!stack)
                    continue;
                _curList->append(h);
                // Marks the stack as used by this package, so that the loop below can tell which
                // stacks of the previous state are no longer in use.
                stack->_cachedRenderPackage = p;
                if (a != stack->_lastIncrementalFlushedAttr)
                {
                    stack->_lastIncrementalFlushedAttr = a;
                    out->append(a);
                }
            }
            // A stack used before but not by this package goes back to its default; without this,
            // a texture or blend setting would leak into geometry that never asked for it. Stacks
            // already at the default are left out.
            for (int i = 0; i < _prevList->getCount(); ++i)
            {
                qxAttrStack* stack = m->getStack(_prevList->get(i));
                if (stack && stack->_cachedRenderPackage != p &&
                    stack->_default != stack->_lastIncrementalFlushedAttr)
                {
                    stack->_lastIncrementalFlushedAttr = stack->_default;
                    out->append(stack->_default);
                }
            }
            // Swapping the pointers makes the current stacks the previous ones without copying.
            // The list that is now current is cleared for the next change of state.
            qxIntList* swap = _prevList;
            _prevList = _curList;
            _curList = swap;
            _curList->_count = 0;
        }
        appendAll(out->getContents(), p->_geomAttrs);
    };
    for (int k = 0; k < order->getCount() && k < list->getCount(); ++k)
    {
        // Indices outside the list are skipped, so an order kept from an earlier use cannot reach
        // past the packages present now.
        int index = order->get(k);
        if (index < 0 || index >= list->getCount())
            continue;
        qxRenderPackage* q = list->get(index);
        // A compound package is expanded in place: its members are written one after another in
        // their own order and the package itself adds nothing.
        if (q->_theMass && q->_theMass->getCount() > 0)
        {
            for (int j = 0; j < q->_theMass->getCount(); ++j)
                visit(q->_theMass->get(j));
        }
        else
            visit(q);
    }
}

void qxSorter::quickSortCompareCachedValue()
{
    int n = _opaquePackageIndices->getCount();
    if (n < 2)
        return;
    int* idx = _opaquePackageIndices->getArray();
    if (n == 2)
    {
        if (textureKey(idx[1]) < textureKey(idx[0]))
            std::swap(idx[0], idx[1]);
        return;
    }
    internalQuickSortCompareCachedValue(0, n - 1);
}

// Sorts the inclusive range by texture key. It recurses into the left part and loops on the right
// one. Equal keys may change places, so the sort is not stable.
void qxSorter::internalQuickSortCompareCachedValue(int first, int last)
{
    int* idx = _opaquePackageIndices->getArray();
    auto orderPair = [&](int a, int b)
    {
        if (textureKey(idx[b]) < textureKey(idx[a]))
            std::swap(idx[a], idx[b]);
    };
    while (last - first + 1 > 2)
    {
        int mid = (first + last) / 2;
        // Three exchanges order the first, middle and last entries, leaving their median in the
        // middle as the pivot. Keys 5, 1, 3 become 1, 3, 5 with pivot 3. This avoids the worst
        // split on input that is already sorted.
        orderPair(first, mid);
        orderPair(mid, last);
        orderPair(first, mid);
        uintptr_t pivot = textureKey(idx[mid]);
        int i = first;
        int j = last;
        while (i <= j)
        {
            // Neither scan tests the range bounds: the three ordered entries guarantee a stop at
            // first, and each exchange leaves a stopping entry for the next pass.
            while (textureKey(idx[i]) < pivot)
                ++i;
            while (textureKey(idx[j]) > pivot)
                --j;
            if (i <= j)
            {
                std::swap(idx[i], idx[j]);
                ++i;
                --j;
            }
        }
        // Left part [first, j], right part [i, last].
        if (j - first + 1 > 2)
            internalQuickSortCompareCachedValue(first, j);
        else if (j - first + 1 == 2)
            orderPair(first, j);
        // Continues with the right part in the same call, which saves one recursion per split.
        first = i;
    }
    if (last - first + 1 == 2)
        orderPair(first, last);
}

// Meant for an order that is already nearly right, such as the one kept from the last output: a
// sorted array costs a single pass without exchanges.
void qxSorter::bubbleSortCompareCachedValue()
{
    int n = _opaquePackageIndices->getCount();
    int* idx = _opaquePackageIndices->getArray();
    int start = 1;
    for (;;)
    {
        int firstExchange = -1;
        for (int i = start; i < n; ++i)
            if (textureKey(idx[i - 1]) > textureKey(idx[i]))
            {
                std::swap(idx[i - 1], idx[i]);
                if (firstExchange < 0)
                    firstExchange = i;
            }
        if (firstExchange < 0)
            return;
        // Entries before the first exchange were in order, but the smaller key moved down may
        // still belong one place lower, so the next pass starts one step earlier. For keys 1, 2,
        // 4, 3 the exchange is at 3, the next pass starts at 2, finds nothing and ends.
        start = firstExchange - 1 > 1 ? firstExchange - 1 : 1;
    }
}

namespace
{
// Render state whose order of use cannot change the picture of depth-tested, depth-writing opaque
// geometry: besides these, only attributes without any drawing effect may stand in a package that
// moves. The placement matrix differs for every draw and is no part of the grouping key.
bool IsOrderFreeState(const qxAttr* attr)
{
    static const qxMetaObject* const kFree[] = {
        Attrs::qxMaterialAttr::getClassTypeSafe(),
        Attrs::qxColorAttr::getClassTypeSafe(),
        Attrs::qxCullFaceAttr::getClassTypeSafe(),
        Attrs::qxFrontFaceWindingOrderAttr::getClassTypeSafe(),
        Attrs::qxLightingStateAttr::getClassTypeSafe(),
        Attrs::qxPolygonOffsetAttr::getClassTypeSafe(),
        Attrs::qxPolygonOffsetStateAttr::getClassTypeSafe(),
        Attrs::qxTextureStateAttr::getClassTypeSafe(),
        Attrs::qxTextureBindAttr::getClassTypeSafe(),
        Attrs::qxTextureMatrixStateAttr::getClassTypeSafe(),
        Attrs::qxTextureMatrixAttr::getClassTypeSafe(),
        Attrs::qxLineWidthAttr::getClassTypeSafe(),
        Attrs::qxShadeModelAttr::getClassTypeSafe(),
        Attrs::qxTimeAttr::getClassTypeSafe(),
    };
    // Only exact types match, so a class derived from one of these does not count as free and its
    // package keeps its place.
    for (const qxMetaObject* type : kFree)
        if (attr->isOfExactType(type))
            return true;
    return false;
}
} // namespace

void qxSorter::sortOpaqueByState()
{
    const int count = _opaquePackages->getCount();
    // The order must start as 0, 1, 2 and so on, because the runs below are found by position in
    // keys and then applied to the same positions in the order array.
    fillIndices(_opaquePackageIndices, count);
    // Each package's key: the number of the distinct state it draws under, in order of first use;
    // -1 for a package that keeps its place.
    std::vector<int> keys((size_t)count, -1);
    // The map key is the sequence of attribute addresses. The same attributes in another sequence,
    // or equal values in other objects, count as a different state.
    std::map<std::vector<const qxAttr*>, int> states;
    std::vector<const qxAttr*> state;
    for (int i = 0; i < count; ++i)
    {
        qxRenderPackage* p = _opaquePackages->get(i);
        const qxNonRefCountedAttrList* attrs = p->_cachedStateAttrs;
        // Compound packages stay put because their members may draw under several states.
        if (!attrs || (p->_theMass && p->_theMass->getCount() > 0))
            continue;
        state.clear();
        bool free = true;
        for (int k = 0; k < attrs->getCount() && free; ++k)
        {
            const qxAttr* a = attrs->get(k);
            if (!a || a->isOfExactType(Attrs::qxModelViewMatrixAttr::getClassTypeSafe()))
                continue;
            if (!a->isOfType(Attrs::qxVisualAttribute::getClassTypeSafe()))
                continue; // no drawing effect
            free = IsOrderFreeState(a);
            state.push_back(a);
        }
        // The map's size before the insertion becomes the number of a new state, while a known
        // state returns the number it has. States S, T, S give keys 0, 1, 0 and so the order 0, 2,
        // 1.
        if (free)
            keys[(size_t)i] = states.emplace(state, (int)states.size()).first->second;
    }
    // Runs between packages that keep their place are sorted on their own, stably.
    int* order = _opaquePackageIndices->getArray();
    for (int start = 0; start < count;)
    {
        // A fixed package ends the run, so nothing moves across it. With keys 0, 1, 0, -1, 1, 0
        // the result is 0, 2, 1, 3, 5, 4.
        if (keys[(size_t)start] < 0)
        {
            ++start;
            continue;
        }
        int end = start;
        while (end < count && keys[(size_t)end] >= 0)
            ++end;
        std::stable_sort(order + start, order + end,
                         [&](int a, int b) { return keys[(size_t)a] < keys[(size_t)b]; });
        start = end;
    }
}

void qxSorter::splitFrontAndBack(qxAttrStackManager* m)
{
    _tmpAttrs->_count = 0;
    // The reduced list leaves out state that is already at its default, so until a cull attribute
    // appears the default decides whether culling is on.
    auto* c =
        static_cast<Attrs::qxCullFaceAttr*>(m->getDefaultAttr(Attrs::qxCullFaceAttr::getClassTypeSafe(), 0));
    qxNonRefCountedAttrList* in = _transpAttrs->getContents();
    for (int i = 0; i < in->getCount(); ++i)
    {
        qxAttr* a = in->get(i);
        if (a && a->isOfExactType(Attrs::qxCullFaceAttr::_Meta))
            c = static_cast<Attrs::qxCullFaceAttr*>(a);
        else if (a &&
                 (Attrs::qxGeometryAttr::dynamicCast(a) || a->isOfType(Attrs::qxGeometrySetAttr::_Meta)) &&
                 c && !c->_enabled)
        {
            // With culling off, both sides are visible and the geometry is drawn twice: front
            // faces culled first, so the back ones are laid down, then the front ones over them.
            // The attribute in force before is put back last, because the rest of the list was
            // reduced on the assumption that it still holds.
            qxAttr* five[] = {_cullFaceFront, a, _cullFaceBack, a, c};
            for (qxAttr* e : five)
                _tmpAttrs->qxTDataList<qxObject*>::append(e);
            continue;
        }
        _tmpAttrs->qxTDataList<qxObject*>::append(a);
    }
    // Rebuilt in a separate list and copied back, since inserting while iterating would disturb
    // the positions.
    in->_count = 0;
    appendAll(in, _tmpAttrs);
}

qxDisplayListAttr* qxSorter::getOutput(qxAttrStackManager* m)
{
    // Later calls return the finished list; building again would append each section a second
    // time.
    if (_outputCreated)
        return _dlist;
    _outputCreated = true;
    closeDisplayList(m);

    int opaque = _opaquePackages->getCount();
    if ((_mode & SORT_OPAQUE) || opaque > 0)
    {
        // When the number of packages matches the last output, the old order is still a valid
        // arrangement of the indices and a good start for the bubble sort. Otherwise the indices
        // are refilled and sorted from scratch.
        bool kept = _opaquePackageIndices->getCount() == opaque;
        if (!kept)
            fillIndices(_opaquePackageIndices, opaque);
        // Must be set before any sort below, since the keys are read through this global.
        g_renderPackages = _opaquePackages;
        if (_mode & SORT_OPAQUE_TEXTURE)
        {
            if (kept)
                bubbleSortCompareCachedValue();
            else
                quickSortCompareCachedValue();
        }
        else if (_mode & SORT_OPAQUE_DISTANCE_FTB)
            qsort(_opaquePackageIndices->getArray(), opaque, sizeof(int), &CompareDistanceBTF);
        else if (_mode & SORT_OPAQUE_TEXTURE_DISTANCE_FTB)
            qsort(_opaquePackageIndices->getArray(), opaque, sizeof(int), &CompareTexDistanceFTB);
        else if (_sortOpaqueByState)
            sortOpaqueByState();
        sequentialStateReduce(_opaquePackages, _opaquePackageIndices, _opaqueAttrs, m);
        _dlist->append(_opaqueAttrs);
    }

    int transparent = _transpPackages->getCount();
    if ((_mode & 21) || transparent > 0)
    {
        fillIndices(_transpPackageIndices, transparent);
        g_renderPackages = _transpPackages;
        // A frame without translucent packages has no index array to sort.
        const bool sortable = transparent > 0;
        // The first matching mode wins: distance before texture before custom.
        if ((_mode & SORT_TRANSPARENT_DISTANCE) && sortable)
            qsort(_transpPackageIndices->getArray(), transparent, sizeof(int), &CompareDistanceBTF);
        else if ((_mode & SORT_TRANSPARENT_TEXTURE) && sortable)
            qsort(_transpPackageIndices->getArray(), transparent, sizeof(int), &CompareTex);
        else if (_mode & SORT_TRANSPARENT_CUSTOM)
            customSortTransparentPackages(m);
        switch (_transparencyDrawMode)
        {
        case TRANSPARENCY_DRAW_DEFAULT:
            sequentialStateReduce(_transpPackages, _transpPackageIndices, _transpAttrs, m);
            break;
        case TRANSPARENCY_DRAW_NO_DEPTH_WRITE:
            // This attribute goes around the stacks' bookkeeping, so sequentialStateReduce would
            // not undo it; the default is appended by hand after the packages.
            _transpAttrs->append(_depthWriteDisable);
            sequentialStateReduce(_transpPackages, _transpPackageIndices, _transpAttrs, m);
            _transpAttrs->append(m->getDefaultAttr(Attrs::qxDepthWriteStateAttr::getClassTypeSafe(), 0));
            break;
        case TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK:
            sequentialStateReduce(_transpPackages, _transpPackageIndices, _transpAttrs, m);
            // Works on the finished list, because only after the reduction is it known which cull
            // state is in force at each geometry.
            splitFrontAndBack(m);
            break;
        default:
            break;
        }
        _dlist->append(_transpAttrs);
    }

    // Returns to the defaults whatever the last drawn package had changed. The first packages are
    // reduced after this, so they start from default state, as their place at the head of the list
    // requires.
    sequentialStateReduce(_emptyRenderPackageList, _emptyRenderPackageIndices, _lastEmptyRenderPackageAttrs,
                          m);
    _dlist->append(_lastEmptyRenderPackageAttrs);
    _dlist->append(m->getDefaultAttr(Attrs::qxClearAttr::getClassTypeSafe(), 0));

    fillIndices(_firstPackageIndices, _firstPackages->getCount());
    // Built last but drawn early: _firstAttrs has been in the display list since initDisplayList.
    // The empty package after it restores the defaults again before the other sections are drawn.
    sequentialStateReduce(_firstPackages, _firstPackageIndices, _firstAttrs, m);
    sequentialStateReduce(_emptyRenderPackageList, _emptyRenderPackageIndices, _firstEmptyRenderPackageAttrs,
                          m);
    _firstAttrs->append(_firstEmptyRenderPackageAttrs);
    return _dlist;
}

// Prepares for the next round of geometry. _opaquePackageIndices is deliberately absent from what
// is cleared, since getOutput starts from it when the package count stays the same.
void qxSorter::reset()
{
    _isCompoundPackageOpen = false;
    _outputCreated = false;
    _firstPackages->_count = 0;
    _transpPackages->_count = 0;
    _opaquePackages->_count = 0;
    // Member lists are emptied on every pooled package, since a leftover member would make a plain
    // package look like a compound one and its own geometry would not be drawn.
    for (int i = 0; i < _renderPackagePool->getCount(); ++i)
        if (auto* p = static_cast<qxRenderPackage*>(_renderPackagePool->get(i)))
            p->_theMass->_count = 0;
    _renderPackagePool->rewind();
    qxDisplayListAttr* lists[] = {
        _firstAttrs, _transpAttrs, _opaqueAttrs, _lastEmptyRenderPackageAttrs, _firstEmptyRenderPackageAttrs,
        _lightAttrs, _dlist};
    // _dlist is among the lists emptied, so the light and first sections must be appended to it
    // again afterwards.
    for (qxDisplayListAttr* list : lists)
        list->reset();
    initDisplayList();
    _curList->_count = 0;
    _prevList->_count = 0;
    // The packages are about to be handed out again, so no new geometry may be merged into the
    // last one.
    _cachedPackage = nullptr;
}

} // namespace Qon::Sg
