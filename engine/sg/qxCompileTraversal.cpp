/*
 * Walks a scene graph once and records what is needed to draw it again later. Transforms that
 * drive the model-view matrix become entries in two lists kept in step: an attribute in _mvmList
 * and, at the same index of _xformInfoList, a record that names its parent by index. Geometry goes
 * to the sorter with the matching attributes on the stack, and its bounds are merged into _bound.
 * begin has to run before the walk, because it records the root the others hang from; end closes
 * the display list, and reset empties the transform records. Nodes without a rule here keep their
 * common functions.
 */
#include "engine/sg/qxCompileTraversal.h"

#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBoundingBoxesMaker.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCartoonShader.h"
#include "engine/sg/qxCommonTraverse.h"
#include "engine/sg/qxCompiledGraph.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxMultiTextureShader.h"
#include "engine/sg/qxPlanarShadowShader.h"
#include "engine/sg/qxProjectiveShadowShader.h"
#include "engine/sg/qxShader.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxModelViewMatrixAttr;

// One table for the class, which its instances refer to; null until userRegister creates it.
qxTraversalFunctionList* qxCompileTraversal::travProcs = nullptr;

QX_IMPLEMENT_SG_CLASS(qxCompileTraversal, qxCommonTraversal, &qxCompileTraversal::dazRegisterInitialize,
                      &qxCompileTraversal::dazRegisterUser, nullptr)

namespace
{
// Empties a list of plain values or uncounted pointers.
void emptyList(qxDataList* list)
{
    if (list)
        list->remove(0, list->getCount(), list->getElementSize());
}
void reference(qxMetaField* field, qxMetaObject* type, bool created)
{
    Utils::qxRestrictReference(field, type, created);
    field->_persistent = false;
}

template <class T> qxSmartPointer<T> fresh()
{
    qxSmartPointer<T> object;
    // adopt takes over the reference the new object comes with, so it is not counted twice. The
    // object can be null, and callers test for that.
    object.adopt(T::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool()));
    return object;
}

qxCompileTraversal* compiler(qxTraversal* t)
{
    // Unchecked, so the compile functions may only stand in the table of a qxCompileTraversal or a
    // class derived from it.
    return static_cast<qxCompileTraversal*>(t);
}

QX_TRAVERSAL_RETURN passStop(QX_TRAVERSAL_RETURN r)
{
    return r == QX_TRAVERSAL_STOP ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
}

// Appends a template model-view attribute and its record; the record is answered for filling in.
qxCompiledTransform* record(qxCompileTraversal* t, qxModelViewMatrixAttr* attr)
{
    // Both objects are checked before either list is touched, so a failure adds to neither and the
    // indexes stay in step.
    qxSmartPointer<qxCompiledTransform> r = fresh<qxCompiledTransform>();
    if (!r || !attr)
        return nullptr;
    // -1 means no parent; callers that have one overwrite it.
    r->_parentIdx = -1;
    t->_mvmList->append(attr);
    t->_xformInfoList->append(r.get());
    // The list now holds the record, so the plain pointer outlives the local smart pointer.
    return r.get();
}
} // namespace

void qxCompileTraversal::dazRegisterInitialize()
{
    // The list classes are registered first because the references declared below are restricted
    // to them.
    Attrs::qxModelViewMatrixAttrList::getClassTypeSafe();
    qxCompiledTransformList::getClassTypeSafe();
    Utils::qxNonRefCountedMatrixObjectList::getClassTypeSafe();
    qxNonRefCountedTransformList::getClassTypeSafe();
    Attrs::qxBlendMatrixPaletteAttrList::getClassTypeSafe();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCompileTraversal, _mvmList, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _xformInfoList, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _moList, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _containsShader, qxBoolMetaField),
        QX_FIELD(qxCompileTraversal, _bound, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _transformList, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _isSkin, qxBoolMetaField),
        QX_FIELD(qxCompileTraversal, _environmentShader2List, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _bmpaList, qxObjectRefMetaField),
        QX_FIELD(qxCompileTraversal, _jointBaseMvmIndex, qxIntMetaField),
        QX_FIELD(qxCompileTraversal, _currentBoneIndex, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers follow the order of fields[], so a field inserted in the middle shifts those
    // after it: 4 is _bound and 9 is _jointBaseMvmIndex.
    reference(declared.field(0), Attrs::qxModelViewMatrixAttrList::getClassTypeSafe(), true);
    reference(declared.field(1), qxCompiledTransformList::getClassTypeSafe(), true);
    reference(declared.field(2), Utils::qxNonRefCountedMatrixObjectList::getClassTypeSafe(), true);
    declared.field(3)->_persistent = false;
    // Unlike the lists, _bound is not created in advance. It stays null until a geometry with a
    // bound makes the box, so null means that nothing has been measured.
    reference(declared.field(4), Math::qxAABox::getClassTypeSafe(), false);
    reference(declared.field(5), qxNonRefCountedTransformList::getClassTypeSafe(), true);
    declared.field(6)->_persistent = false;
    reference(declared.field(7), qxEnvironmentMapShader2List::getClassTypeSafe(), true);
    reference(declared.field(8), Attrs::qxBlendMatrixPaletteAttrList::getClassTypeSafe(), true);
    declared.field(9)->_persistent = false;
    declared.field(10)->_persistent = false;
    declared.complete();
}

void qxCompileTraversal::userRegister()
{
    // registerClass is handed over as the callback, so node classes enter the table through the
    // rules in _registerClass.
    createClassTable(&travProcs, &qxCompileTraversal::registerClass, &qxCompileTraversal::_classDestructor);
}

void qxCompileTraversal::dazRegisterUser()
{
    userRegister();
}

void qxCompileTraversal::userUnregister()
{
    releaseClassTable(&travProcs);
}

void qxCompileTraversal::_classDestructor()
{
    userUnregister();
}

void qxCompileTraversal::registerClass(qxMetaObject* type)
{
    _registerClass(travProcs, type);
}

void qxCompileTraversal::_registerClass(qxTraversalFunctionList* table, qxMetaObject* type)
{
    // The common functions go in first and the rules then replace some of them; the other order
    // would undo the rules.
    qxCommonTraversal::_registerClass(table, type);
    // Classes that are not nodes get no compile function.
    if (!type || !qxNode::_Meta || !type->isOfType(qxNode::_Meta))
        return;
    // The first class in this order that type is or derives from decides; other node classes keep
    // their common functions.
    static const qxTraversalClassRule rules[] = {
        {&qxProjectiveShadowShader::_Meta, &qxCompileTraverseProjectiveShadowShader},
        {&qxDOFShader::_Meta, &qxCompileTraverseDOFShader},
        {&qxEnvironmentMapShader2::_Meta, &qxCompileTraverseEnvironmentMapShader2},
        {&qxMultiTextureShader::_Meta, &qxCompileTraverseMultiTextureShader},
        {&qxCartoonShader::_Meta, &qxCompileTraverseCartoonShader},
        {&qxBumpMapShader::_Meta, &qxCompileTraverseBumpMapShader},
        {&qxPlanarShadowShader::_Meta, &qxCompileTraversePlanarShadowShader},
        {&qxShader::_Meta, &qxCompileTraverseShader},
        {&qxGeometry::_Meta, &qxCompileTraverseGeometry},
        {&qxActor::_Meta, &qxCompileTraverseActor},
        {&qxJoint::_Meta, &qxCompileTraverseJoint},
        {&qxTransform::_Meta, &qxCompileTraverseTransform},
        {&qxModelViewMatrixBoneSelect::_Meta, &qxCompileTraverseModelViewMatrixBoneSelect},
        {&qxBlendMatrixSelect::_Meta, &qxCompileTraverseBlendMatrixSelect},
        {&qxCompiledGraph::_Meta, &qxCompileTraverseCompiledGraph},
    };
    // Because the first match decides, the general qxShader stands below the special shaders, and
    // a new class derived from a listed one has to go above it. The rules hold the addresses of
    // the _Meta pointers, so the pointers are read when a rule is applied and not when the table
    // is built.
    _setFunctionByRules(table, type, rules, sizeof(rules) / sizeof(rules[0]));
}

void qxCompileTraversal::userInstantiate(bool fromFile)
{
    qxCommonTraversal::userInstantiate(fromFile);
    if (fromFile)
        return;
    Utils::qxSetReference(this, k_travProcs, travProcs);
}

void qxCompileTraversal::userRelease()
{
    // Comes before the base class releases its part, while the lists and their elements are still
    // in place.
    reset();
    qxCommonTraversal::userRelease();
}

void qxCompileTraversal::begin(qxNode*)
{
    if (_vc)
        if (Attrs::qxAttr* clear = _attrStack->getDefaultAttr(Attrs::qxClearAttr::getClassTypeSafe(), 0))
            clear->synchronizeDefault(_vc);
    qxSmartPointer<qxModelViewMatrixAttr> root = fresh<qxModelViewMatrixAttr>();
    Math::qxMatrix44f identity;
    // With an identity view, the recorded matrices are relative to the graph itself and not to a
    // camera.
    setViewMatrix(&identity);
    if (root)
    {
        root->setMatrix(_viewMat);
        // On empty lists the root gets index 0. It keeps parent -1 and takes bone 0, so the
        // numbering goes on from 1 below.
        if (qxCompiledTransform* r = record(this, root.get()))
            r->_boneIndex = 0;
        _attrStack->fastPushAttr(root.get());
    }
    _currentBoneIndex = 1;
    // end tests the same flag before its popTime, so _userTimeState must not change between the
    // two.
    if (_userTimeState)
        pushTime(_timeLong);
}

void qxCompileTraversal::end(qxNode*)
{
    // Takes off the root matrix that begin pushed, before the display list is closed.
    popMatrix();
    _sorter->closeDisplayList(_attrStack);
    if (_userTimeState)
        popTime();
}

void qxCompileTraversal::reset()
{
    if (_mvmList)
        _mvmList->removeAll();
    if (_xformInfoList)
        _xformInfoList->removeAll();
    // This list holds uncounted pointers, so its entries are simply removed; the others go through
    // removeAll.
    if (_transformList)
        emptyList(_transformList);
    if (_bmpaList)
        _bmpaList->removeAll();
    _containsShader = false;
    _isSkin = false;
}

QX_TRAVERSAL_RETURN qxCompileTraverseTransform(qxTraversal* traversal, qxObject* node)
{
    qxCompileTraversal* t = compiler(traversal);
    auto* x = static_cast<qxTransform*>(node);
    // Texture and blend matrices take the common path, which pushes them already combined. Only
    // model-view transforms get a record.
    if (x->_target != qxTransform::MODEL_VIEW_MATRIX)
        return finishTransformTraversal(combineTransformMatrix(x, t), x, t);

    x->update(t->getTimeAsLong());
    qxAttrStackManager* m = t->_attrStack;
    Attrs::qxAttr* parent = m->getTop(qxModelViewMatrixAttr::getClassTypeSafe());
    qxSmartPointer<qxModelViewMatrixAttr> attr = fresh<qxModelViewMatrixAttr>();
    // Nothing is recorded or pushed then, so transforms below name the enclosing transform as
    // their parent.
    if (!attr)
        return passStop(qxTraverseGroup(traversal, node));
    // The list does not count references, so the graph has to keep x alive for as long as the
    // entry is used.
    t->_transformList->append(x);
    // A static transform is baked; an animated one is evaluated each time the graph is drawn. The
    // template holds the local matrix only.
    if (!x->_transformInput)
        attr->setMatrix(x->_m);
    // The parent is found by looking up the attribute on top of the stack in _mvmList. The top is
    // read before this node's own push, otherwise the node would find itself.
    const int parentIdx = parent ? t->_mvmList->find(static_cast<qxObject*>(parent)) : -1;
    if (qxCompiledTransform* r = record(t, attr.get()))
    {
        const char* name = x->getName();
        if (name && *name)
        {
            qxSmartPointer<qxStringObj> s;
            s.adopt(qxStringObj::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool()));
            if (s)
            {
                s->set(name);
                Utils::qxSetReference(r, qxCompiledTransform::k_name, s.get());
            }
        }
        // Null for a static transform, so a record with a source is one whose matrix still has to
        // be evaluated.
        Utils::qxSetReference(r, qxCompiledTransform::k_source, x->_transformInput);
        r->_parentIdx = parentIdx;
        // Bones are numbered in the order transforms are met and drift from the list indexes once
        // geometry adds records. Root, A, a skinned geometry in A, then B in A get indexes 0, 1,
        // 2, 3 and bones 0, 1, -1, 2; B's parent index is 1.
        r->_boneIndex = t->_currentBoneIndex++;
    }
    // The local matrix goes on the stack, not the product with the parent as in the common path.
    // The chain is kept in the parent indexes instead.
    m->fastPushAttr(attr.get());
    Utils::qxSetReference(x, qxTransform::k_mvm, attr.get());
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(traversal, node);
    m->fastPopAttr(qxModelViewMatrixAttr::getClassTypeSafe());
    return passStop(r);
}

QX_TRAVERSAL_RETURN qxCompileTraverseGeometry(qxTraversal* traversal, qxObject* node)
{
    qxCompileTraversal* t = compiler(traversal);
    auto* g = static_cast<qxGeometry*>(node);
    if (!g->_trigger)
        return QX_TRAVERSAL_CONTINUE;
    // The limits start inverted so that the first bound replaces them: x from -1 to 2 gives min.x
    // -1 and max.x 2. With no geometry attribute min.x stays above max.x, and the test below skips
    // the merge.
    Math::qxVec3f min(1e20f, 1e20f, 1e20f), max(-1e20f, -1e20f, -1e20f);
    for (int i = 0; i < g->getAttrCount(); ++i)
        if (Attrs::qxGeometryAttr* a = Attrs::qxGeometryAttr::dynamicCast(g->getAttr(i)))
        {
            Math::qxVec3f lo, hi;
            a->computeBound(&lo, &hi);
            UPDATE_BOUND(lo, hi, min, max);
        }
    if (min.x <= max.x)
    {
        if (!t->_bound)
        {
            qxSmartPointer<Math::qxAABox> box = fresh<Math::qxAABox>();
            Utils::qxSetReference(t, qxCompileTraversal::k_bound, box.get());
        }
        // Tested again because the box may not have been created.
        if (t->_bound)
        {
            Math::qxAABox part(min, max);
            t->_bound->extendBy(&part);
        }
    }
    // Comes after the measuring, so invisible geometry adds to _bound although it is not drawn.
    if (g->getFlags() & qxNode::IS_INVISIBLE)
        return QX_TRAVERSAL_CONTINUE;

    qxAttrStackManager* m = t->_attrStack;
    Attrs::qxAttr* list = m->getTop(Attrs::qxVertexBlendMatrixListAttr::getClassTypeSafe());
    auto* blend = static_cast<Attrs::qxVertexBlendStateAttr*>(
        m->getTopOrDefault(Attrs::qxVertexBlendStateAttr::getClassTypeSafe()));
    if (list)
    {
        // Skinned by a matrix list: drawn under the identity, its matrices filled in per frame.
        qxModelViewMatrixAttr* identity = qxModelViewMatrixAttr::getIdentityAttr();
        // Neither value is a usable index: -1 marks the lack of a bone number, and -2 keeps the
        // record apart from the root, whose parent is -1.
        if (qxCompiledTransform* r = record(t, identity))
        {
            r->_parentIdx = -2;
            r->_boneIndex = -1;
        }
        m->fastPushAttr(identity);
        m->fastPushAttr(list);
        t->_sorter->addGeometry(g, m);
        m->fastPopAttr(list);
        m->fastPopAttr(qxModelViewMatrixAttr::getClassTypeSafe());
    }
    else if (blend && blend->_enabled && t->getCurrentBoneMatrixPalette())
    {
        // This geometry gets an attribute of its own, where the branch above uses the shared
        // identity. Its record hangs from the root at index 0 and uses up no bone number.
        qxSmartPointer<qxModelViewMatrixAttr> attr = fresh<qxModelViewMatrixAttr>();
        if (qxCompiledTransform* r = record(t, attr.get()))
        {
            r->_parentIdx = 0;
            r->_boneIndex = -1;
        }
        // Without an attribute this geometry is left out of the display list.
        if (attr)
        {
            m->fastPushAttr(attr.get());
            t->_sorter->addGeometry(g, m);
            m->fastPopAttr(qxModelViewMatrixAttr::getClassTypeSafe());
        }
    }
    else
        t->_sorter->addGeometry(g, m);
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseCompiledGraph(qxTraversal* traversal, qxObject* node)
{
    auto* c = static_cast<qxCompiledGraph*>(node);
    // A nested compiled graph is flattened into the outer one.
    if (c->compiled())
        c->reset();
    // The children are walked by the outer traversal, so their transforms and geometry land in its
    // lists, with parent indexes that continue the outer chain.
    return passStop(qxTraverseGroup(traversal, node));
}

} // namespace Qon::Sg
