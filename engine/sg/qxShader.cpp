/*
 * Implements scene nodes that draw children in passes, pushing the attributes of a pass on the
 * traversal's attribute stack before drawing and popping them afterwards. There are two separate
 * designs. In the first, qxCommonTraverseShader reads lists, matrices and on/off bits straight
 * from a qxShader node. In the second, qxCommonTraverseShader2 takes a qxShader2 through
 * configureRequired, configure if needed, update and shade, in that order; qxSimpleShader forwards
 * these steps to its qxShaderProcessor, which walks a qxShaderData record. Per-pass data sits in
 * parallel lists indexed by pass number, so their lengths have to change together.
 */
#include "engine/sg/qxShader.h"

#include <cstring>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxSorter.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxDataPumpInfo.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxAttrList;
using Attrs::qxAttrListList;
using Attrs::qxModelViewMatrixAttr;

namespace
{
// Grows the mask to cover pass `pass`, every new bit on.
void growPassMask(qxBitMask* mask, int pass)
{
    // The old size is read before the resize because it marks where the new bits begin. With 2
    // bits and pass 4, n is 5 and bits 2, 3 and 4 are set, while bits 0 and 1 keep their values. A
    // mask that already reaches the pass is left alone; it never shrinks here.
    unsigned int old = mask->getBitCount();
    unsigned int n = (unsigned int)pass + 1;
    if (n <= old)
        return;
    mask->setBitCount(n);
    for (unsigned int i = old; i < n; ++i)
        mask->setBit(i);
}
} // namespace

// ---- qxShader

static const qxVoidFunction shaderThen[] = {&Attrs::qxAttrListList::dazRegister,
                                            &Attrs::qxModelViewMatrixAttrList::dazRegister,
                                            &qxBitMask::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxShader, qxGroup, &qxShader::dazRegisterInitialize, nullptr, shaderThen)

qxMetaEnum* qxShader::getCHILD_MODEMetaEnum()
{
    // Names and values are parallel arrays and the last argument is their length, so a new mode
    // needs an entry in both, a higher count, and a branch in qxCommonTraverseShader, which draws
    // nothing for a mode it does not test for.
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"ONE_PER_PASS", "ALL_PER_PASS"};
    static const int values[] = {ONE_PER_PASS, ALL_PER_PASS};
    return qxMetaEnum::getOrCreate(&meta, "CHILD_MODE", names, values, 2);
}

void qxShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxShader, _attrLists, qxObjectRefMetaField),
        QX_FIELD(qxShader, _defaultPass, qxIntMetaField),
        QX_FIELD(qxShader, _passInherit, qxBoolMetaField),
        QX_FIELD(qxShader, _transformList, qxObjectRefMetaField),
        QX_FIELD(qxShader, _mvmList, qxObjectRefMetaField),
        QX_FIELD(qxShader, _passMask, qxObjectRefMetaField),
        QX_FIELD(qxShader, _childMode, qxEnumMetaField),
    };
    // The numbers passed to field() and as() below are positions in the table above. Inserting or
    // reordering a row means renumbering them, or a restriction lands on the wrong field.
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAttrListList::getClassTypeSafe(), true);
    declared.as<qxIntMetaField>(1)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(3), Math::qxMatrix44fList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(4), Attrs::qxModelViewMatrixAttrList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(5), qxBitMask::getClassTypeLazy(), true);
    declared.as<qxEnumMetaField>(6)->_getMetaEnumFunction = &qxShader::getCHILD_MODEMetaEnum;
    declared.complete();
}

void qxShader::userInstantiate(bool fromFile)
{
    // The mask is filled only for nodes made at run time. For a node read from a file, setAll
    // would switch on passes that were stored as off.
    qxGroup::userInstantiate(fromFile);
    if (!fromFile && _passMask)
        _passMask->setAll();
}

void qxShader::reset()
{
    // A missing list table gives a pass count of 0, so the unchecked getPassAttrs is not reached
    // in that case. Null lists and null attributes are skipped.
    int n = getPassCount();
    for (int p = 0; p < n; ++p)
        if (qxAttrList* list = getPassAttrs(p))
            for (int i = 0; i < list->getCount(); ++i)
                if (qxAttr* a = list->get(i))
                    a->reset();
}

bool qxShader::isChildrenOrdered() const
{
    // Child order carries meaning here: in ONE_PER_PASS mode the index of a child decides which
    // passes draw it.
    return true;
}

int qxShader::getPassCount() const
{
    // The attribute list table defines the number of passes; the matrices, model-view attributes
    // and mask bits follow it.
    return _attrLists ? _attrLists->getCount() : 0;
}

void qxShader::setPassCount(int n)
{
    // All four containers must exist before any is touched, so a refused call leaves their lengths
    // as they were.
    if (!_attrLists || !_transformList || !_mvmList || !_passMask || n < 0)
        return;
    int old = _attrLists->getCount();
    _attrLists->setCount(n);
    // Only indices from the old count up get a fresh list, so passes that survive the resize keep
    // their attributes. Going from 2 to 4 creates lists 2 and 3; going from 4 to 2 creates none.
    for (int i = old; i < n; ++i)
    {
        qxSmartPointer<qxAttrList> list;
        list.adopt(qxAttrList::_instantiateFromPool(getMemoryPool()));
        _attrLists->set(i, list.get());
    }
    _transformList->resizeAndSetCount(n, (int)sizeof(Math::qxMatrix44f));
    _mvmList->setCount(n);
    _passMask->setBitCount((unsigned int)n);
    // Zero is not an identity matrix, but it is never applied: the model-view entries are cleared
    // just below, and the traversal ignores the matrix of a pass without such an entry until
    // setMatrix creates one.
    if (n > 0)
        std::memset(_transformList->getData(), 0, sizeof(Math::qxMatrix44f) * (size_t)n);
    for (int i = 0; i < n; ++i)
        _mvmList->set(i, nullptr);
    _passMask->setAll();
}

qxAttrList* qxShader::getPassAttrs(int pass) const
{
    // Neither the table nor the index is checked here, so the table must exist and the pass must
    // lie below getPassCount().
    return _attrLists->get(pass);
}

qxAttr* qxShader::getAttr(int pass, int i) const
{
    return getPassAttrs(pass)->get(i);
}

void qxShader::appendAttr(int pass, qxAttr* attr)
{
    if (qxAttrList* list = getPassAttrs(pass))
        list->append(attr);
}

bool qxShader::getPassState(int pass) const
{
    // The bit index is not checked against the mask's size; qxCommonTraverseShader does that
    // itself before calling.
    return _passMask->isBitSet((unsigned int)pass);
}

void qxShader::setPassState(int pass, bool on)
{
    _passMask->setBit((unsigned int)pass, on);
}

Math::qxMatrix44f* qxShader::getMatrix(int pass) const
{
    // This points into the list's own storage, so do not hold it across a change of the pass
    // count. Writing through it does not create the model-view attribute, so a pass that never
    // went through setMatrix still draws without its matrix.
    return &_transformList->get(pass);
}

void qxShader::setMatrix(int pass, const Math::qxMatrix44f* m)
{
    _transformList->get(pass) = *m;
    // The presence of this attribute is what makes the traversal apply the pass matrix. It is
    // created once and reused; its content is overwritten on each traversal with the combined
    // matrix, so the pass matrix itself has to be read from the transform list.
    if (!_mvmList->get(pass))
    {
        qxSmartPointer<qxModelViewMatrixAttr> attr;
        attr.adopt(qxModelViewMatrixAttr::_instantiateFromPool(getMemoryPool()));
        _mvmList->set(pass, attr.get());
    }
}

qxModelViewMatrixAttr* qxShader::getModelViewMatrix(int pass) const
{
    return _mvmList->get(pass);
}

void qxShader::removeAllPasses()
{
    if (_attrLists)
        _attrLists->removeAll();
    if (_transformList)
        _transformList->resizeAndSetCount(0, (int)sizeof(Math::qxMatrix44f));
}

// ---- qxShader2

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxShader2, qxGroup, &qxShader2::dazRegisterInitialize, nullptr, nullptr)

void qxShader2::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxShader2, _isTransparent, qxBoolMetaField),
        QX_FIELD(qxShader2, _configured, qxBoolMetaField),
        QX_FIELD(qxShader2, _useRenderPackage, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Both of these flags describe run-time state, so they stay out of stored scenes;
    // _isTransparent remains persistent.
    declared.field(1)->_persistent = false;
    declared.field(2)->_persistent = false;
    declared.complete();
}

void qxShader2::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    reset();
}

void qxShader2::reset()
{
    // Clearing the flag makes configureRequired() return true, so the next traversal configures
    // the shader again before drawing it.
    _configured = false;
}

bool qxShader2::configureRequired()
{
    return !_configured;
}

void qxShader2::update(qxCommonTraversal*) {}

bool qxShader2::isTransparent() const
{
    return _isTransparent;
}

void qxShader2::setRenderPackageState(bool on)
{
    _useRenderPackage = on;
}

bool qxShader2::getRenderPackageState() const
{
    return _useRenderPackage;
}

// ---- qxShaderData

static const qxVoidFunction shaderDataThen[] = {&Attrs::qxAttrListList::dazRegister,
                                                &qxNodeListList::dazRegister,
                                                &Utils::qxDataPumpInfo::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxShaderData, qxObject, &qxShaderData::dazRegisterInitialize, nullptr, shaderDataThen)

namespace
{
// The data record's fields, shared by the stored and the transient record (which declares them
// again, none persistent).
void declareShaderDataFields(qxMetaObject* meta, const qxFieldDeclaration (&fields)[4], bool persistent)
{
    // The table order is fixed for both callers: push lists, pop lists, data pumps, child lists.
    // The array reference of size 4 makes the compiler reject a table of another length.
    qxFieldDeclarations declared(meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAttrListList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(1), qxAttrListList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(2), Utils::qxDataPumpInfo::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(3), qxNodeListList::getClassTypeLazy(), true);
    if (!persistent)
        for (int i = 0; i < 4; ++i)
            declared.field(i)->_persistent = false;
    declared.complete();
}
} // namespace

void qxShaderData::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxShaderData, _attrPushLists, qxObjectRefMetaField),
        QX_FIELD(qxShaderData, _attrPopLists, qxObjectRefMetaField),
        QX_FIELD(qxShaderData, _dataPumps, qxObjectRefMetaField),
        QX_FIELD(qxShaderData, _childLists, qxObjectRefMetaField),
    };
    declareShaderDataFields(_Meta, fields, true);
}

void qxShaderData::postFileRead()
{
    qxObject::postFileRead();
    // The push lists give the pass count. If the child table disagrees with it, all its entries
    // are cleared, not just the added ones, and a null entry makes the pass draw the shader's own
    // children. A table of the right length is kept as read.
    int n = getPassCount();
    if (_childLists && _childLists->getCount() != n)
    {
        _childLists->setCount(n);
        for (int i = 0; i < n; ++i)
            _childLists->set(i, nullptr);
    }
}

int qxShaderData::getPassCount() const
{
    return _attrPushLists ? _attrPushLists->getCount() : 0;
}

void qxShaderData::setPassCount(int n)
{
    if (!_attrPushLists || !_attrPopLists || !_childLists || n < 0)
        return;
    // The old length comes from the child table because that is the one whose new entries are set
    // to null below; passes that already existed keep their child lists.
    int old = _childLists->getCount();
    _attrPushLists->setCount(n);
    _attrPopLists->setCount(n);
    _childLists->setCount(n);
    for (int i = old; i < n; ++i)
        _childLists->set(i, nullptr);
}

void qxShaderData::appendPass(qxAttrList* push, qxAttrList* pop, qxNodeList* children)
{
    // All three tables are required, since appending to only some of them would shift later passes
    // to different indices in each.
    if (!_attrPushLists || !_attrPopLists || !_childLists)
        return;
    _attrPushLists->append(push);
    _attrPopLists->append(pop);
    _childLists->append(children);
}

void qxShaderData::removeAll()
{
    if (_attrPushLists)
        _attrPushLists->removeAll();
    if (_attrPopLists)
        _attrPopLists->removeAll();
    if (_childLists)
        _childLists->removeAll();
    // The data pumps belong to the record as a whole, not to a pass, so emptying the record drops
    // them as well.
    setDataPumps(nullptr);
}

qxAttrList* qxShaderData::getPushList(int pass) const
{
    return _attrPushLists->get(pass);
}

qxAttrList* qxShaderData::getPopList(int pass) const
{
    return _attrPopLists->get(pass);
}

qxNodeList* qxShaderData::getChildList(int pass) const
{
    return _childLists->get(pass);
}

void qxShaderData::setPushList(int pass, qxAttrList* list)
{
    _attrPushLists->set(pass, list);
}

void qxShaderData::setPopList(int pass, qxAttrList* list)
{
    _attrPopLists->set(pass, list);
}

void qxShaderData::setChildList(int pass, qxNodeList* list)
{
    _childLists->set(pass, list);
}

void qxShaderData::setDataPumps(Utils::qxDataPumpInfo* pumps)
{
    Utils::qxSetReference(this, k_dataPumps, pumps);
}

// ---- qxTransientShaderData

QX_IMPLEMENT_SG_CLASS(qxTransientShaderData, qxShaderData, &qxTransientShaderData::dazRegisterInitialize,
                      nullptr, nullptr)

void qxTransientShaderData::dazRegisterInitialize()
{
    // These local handles receive the new field descriptions. Reusing the k_ members of
    // qxShaderData would redirect the base class's own handles to the non-persistent versions.
    static qxMetaField* pushLists = nullptr;
    static qxMetaField* popLists = nullptr;
    static qxMetaField* dataPumps = nullptr;
    static qxMetaField* childLists = nullptr;
    static const qxFieldDeclaration fields[] = {
        {"_attrPushLists", &pushLists, (int)offsetof(qxShaderData, _attrPushLists),
         &qxFieldFactory<qxObjectRefMetaField>},
        {"_attrPopLists", &popLists, (int)offsetof(qxShaderData, _attrPopLists),
         &qxFieldFactory<qxObjectRefMetaField>},
        {"_dataPumps", &dataPumps, (int)offsetof(qxShaderData, _dataPumps),
         &qxFieldFactory<qxObjectRefMetaField>},
        {"_childLists", &childLists, (int)offsetof(qxShaderData, _childLists),
         &qxFieldFactory<qxObjectRefMetaField>},
    };
    // The count is taken before declaring, so it is also the index of the first added description.
    // With 6 inherited fields, the new ones land at 6 to 9.
    int first = _Meta->getMetaFieldCount();
    declareShaderDataFields(_Meta, fields, false);
    // The new descriptions take the places of the inherited ones, so each field exists once and a
    // scene file writer sees only the non-persistent form.
    for (int k = 0; k < 4; ++k)
    {
        qxMetaField* field = _Meta->getIndexedMetaField(first + k);
        for (int i = 0; i < first; ++i)
            if (_Meta->getIndexedMetaField(i)->_fieldName == field->_fieldName)
            {
                // The new description moves into the slot of the inherited field with the same
                // name, so the field keeps its position in the class.
                _Meta->validateAndSetMetaField(i, field);
                break;
            }
    }
    // Cutting the list back removes the four appended duplicates. This has to come after the loop,
    // which still reads them from the tail.
    _Meta->_metaFields->setCount(first);
}

// ---- qxSimpleShader

static const qxVoidFunction simpleShaderThen[] = {&qxShaderData::dazRegister, &qxShaderProcessor::dazRegister,
                                                  &qxBitMask::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxSimpleShader, qxShader2, &qxSimpleShader::dazRegisterInitialize, nullptr,
                      simpleShaderThen)

void qxSimpleShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSimpleShader, _shaderData, qxObjectRefMetaField),
        QX_FIELD(qxSimpleShader, _processor, qxObjectRefMetaField),
        QX_FIELD(qxSimpleShader, _passMask, qxObjectRefMetaField),
        QX_FIELD(qxSimpleShader, _dataPumpManager, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxShaderData::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(1), qxShaderProcessor::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxBitMask::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(3), Utils::qxDataPumpManager::getClassTypeSafe(), false);
    declared.field(3)->_persistent = false;
    declared.complete();
}

bool qxSimpleShader::configureRequired()
{
    // Configuring is needed if it has not succeeded yet, if there is no processor, or if the
    // processor asks for it again. A shader without a processor therefore tries and fails on each
    // traversal, and is drawn as a plain group.
    return !(_configured && _processor && !_processor->configureRequired(this));
}

bool qxSimpleShader::configure(Gfx::qxCapabilityManager* capabilities)
{
    // The old pump manager goes first, so neither a failed configure nor a record without pumps
    // leaves update() driving stale ones.
    Utils::qxSetReference(this, k_dataPumpManager, nullptr);
    // The processor may replace itself while configuring; it keeps itself alive meanwhile.
    qxSmartPointer<qxShaderProcessor> processor(_processor);
    _configured = processor && processor->configure(this, capabilities);
    if (!_configured)
        return false;
    int passes = _shaderData ? _shaderData->getPassCount() : 0;
    // Setting the last pass grows the mask in one step. With 3 passes and a 1-bit mask, bits 1 and
    // 2 are added as on and bit 0 keeps its value. A mask that is long enough is not touched, so
    // passes switched off earlier stay off.
    if (_passMask && passes > 0 && (int)_passMask->getBitCount() < passes)
        setPassState(passes - 1, true);
    Utils::qxDataPumpInfo* pumps = _shaderData ? _shaderData->_dataPumps : nullptr;
    if (pumps && pumps->getList() && pumps->getList()->getCount() > 0)
    {
        qxSmartPointer<Utils::qxDataPumpManager> manager;
        // A manager is made only when there is at least one pump; otherwise the field stays null
        // and update() skips this step.
        manager.adopt(Utils::qxDataPumpManager::_instantiateFromPool(getMemoryPool()));
        manager->append(pumps);
        Utils::qxSetReference(this, k_dataPumpManager, manager.get());
    }
    return _configured;
}

void qxSimpleShader::update(qxCommonTraversal* traversal)
{
    // The pumps run before the processor, so the processor's update works with whatever they have
    // just written.
    if (_dataPumpManager)
        _dataPumpManager->update(traversal->getTimeAsLong());
    if (_processor)
        _processor->update(this, traversal);
}

QX_TRAVERSAL_RETURN qxSimpleShader::shade(qxCommonTraversal* traversal)
{
    return _processor ? _processor->shade(this, traversal) : qxTraverseGroup(traversal, this);
}

void qxSimpleShader::setShaderData(qxShaderData* data)
{
    Utils::qxSetReference(this, k_shaderData, data);
}

void qxSimpleShader::setShaderProcessor(qxShaderProcessor* processor)
{
    Utils::qxSetReference(this, k_processor, processor);
}

bool qxSimpleShader::getPassState(int pass) const
{
    // Without a mask, or outside its range, a pass counts as on. A qxShader traversal does the
    // opposite and skips passes that its mask does not cover.
    if (!_passMask || pass < 0 || (unsigned int)pass >= _passMask->getBitCount())
        return true;
    return _passMask->isBitSet((unsigned int)pass);
}

void qxSimpleShader::setPassState(int pass, bool on)
{
    if (!_passMask || pass < 0)
        return;
    // Growing comes before writing, so the bit exists when it is set. Switching off pass 3 on an
    // empty mask leaves passes 0 to 2 on and only pass 3 off.
    growPassMask(_passMask, pass);
    _passMask->setBit((unsigned int)pass, on);
}

// ---- qxShaderProcessor

QX_IMPLEMENT_SG_CLASS(qxShaderProcessor, qxObject, nullptr, nullptr, nullptr)

bool qxShaderProcessor::configureRequired(qxSimpleShader*)
{
    return false;
}

bool qxShaderProcessor::configure(qxSimpleShader* shader, Gfx::qxCapabilityManager*)
{
    // The base processor needs a data record with at least one pass; otherwise configuring fails
    // and the traversal falls back to drawing the children without passes.
    return shader && shader->_shaderData && shader->_shaderData->getPassCount() > 0;
}

void qxShaderProcessor::update(qxSimpleShader*, qxCommonTraversal*) {}

QX_TRAVERSAL_RETURN qxShaderProcessor::shade(qxSimpleShader* shader, qxCommonTraversal* traversal)
{
    qxAttrStackManager* S = traversal->getAttrStackManager();
    qxShaderData* D = shader->_shaderData;
    bool stopped = false;
    int passes = D ? D->getPassCount() : 0;
    for (int i = 0; i < passes; ++i)
    {
        // A stop is acted on here, one iteration late, so that the pass that was stopped has
        // already run its pop list. Returning straight from the drawing code would leave its
        // overrides on the stack.
        if (stopped)
            return QX_TRAVERSAL_STOP;
        qxAttrList* push = D->getPushList(i);
        // Overrides are pushed even for a pass that is off, because its pop list below also runs
        // regardless of the pass state. Skipping just one of the two would unbalance the stack.
        if (push)
            for (int k = 0; k < push->getCount(); ++k)
                if (qxAttr* a = push->get(k))
                    S->fastPushOverride(a);
        stopped = false;
        if (shader->getPassState(i))
        {
            // A null child list means the shader's own children are drawn, while a list that
            // exists but is empty draws nothing for this pass.
            if (qxNodeList* children = D->getChildList(i))
            {
                for (int k = 0; k < children->getCount(); ++k)
                    if (qxNode* n = children->get(k))
                        if (traversal->dispatch(n) == QX_TRAVERSAL_STOP)
                        {
                            stopped = true;
                            break;
                        }
            }
            else
                stopped = qxTraverseGroup(traversal, shader) == QX_TRAVERSAL_STOP;
        }
        // Popping follows the separate pop list, in reverse order. Whoever fills the record must
        // keep it matched to the push list, or an override outlives its pass.
        qxAttrList* pop = D->getPopList(i);
        if (pop)
            for (int k = pop->getCount() - 1; k >= 0; --k)
                if (qxAttr* a = pop->get(k))
                    S->fastPopOverride(a);
    }
    return stopped ? QX_TRAVERSAL_STOP : QX_TRAVERSAL_CONTINUE;
}

// ---- traversal functions

namespace
{
void pushPassList(qxAttrStackManager* S, qxAttrList* list)
{
    // Null entries are skipped here and in popPassList alike, so both handle the same attributes
    // as long as the list does not change in between.
    if (list)
        for (int k = 0; k < list->getCount(); ++k)
            if (qxAttr* a = list->get(k))
                S->fastPushAttr(a);
}

void popPassList(qxAttrStackManager* S, qxAttrList* list)
{
    // Walking backwards undoes the pushes in last-in, first-out order.
    if (list)
        for (int k = list->getCount() - 1; k >= 0; --k)
            if (qxAttr* a = list->get(k))
                S->fastPopAttr(a);
}
} // namespace

QX_TRAVERSAL_RETURN qxCommonTraverseShader(qxTraversal* traversal, qxObject* node)
{
    auto* T = static_cast<qxCommonTraversal*>(traversal);
    auto* shader = static_cast<qxShader*>(node);
    int childCount = shader->getChildCount();
    // Leaving early avoids pushing state for nothing and also protects the modulo by childCount
    // below from a division by zero.
    if (childCount == 0)
        return QX_TRAVERSAL_CONTINUE;
    qxAttrStackManager* S = T->getAttrStackManager();
    // A copy: pushing a pass matrix changes what the top of the stack is.
    const Math::qxMatrix44f top = T->getTopMatrix();
    int passes = shader->getPassCount();
    auto passOn = [&](int i)
    {
        // This is evaluated again in the final pop loop when passes inherit, so the mask must not
        // change while the children are being traversed; otherwise pushes and pops no longer pair
        // up.
        return shader->_passMask && (unsigned int)i < shader->_passMask->getBitCount() &&
               shader->getPassState(i);
    };
    auto passMatrixAttr = [&](int i) -> qxModelViewMatrixAttr*
    { return shader->_mvmList && i < shader->_mvmList->getCount() ? shader->_mvmList->get(i) : nullptr; };
    for (int i = 0; i < passes; ++i)
    {
        if (!passOn(i))
            continue;
        qxModelViewMatrixAttr* A = passMatrixAttr(i);
        if (A)
        {
            Math::qxMatrix44f m;
            // Each pass matrix is combined with the matrix that was on top when the shader was
            // entered. Even when passes inherit attributes, their matrices do not accumulate from
            // pass to pass.
            if (shader->_transformList && i < shader->_transformList->getCount())
                m.multiply(shader->_transformList->get(i), top);
            else
                m = top;
            A->setMatrix(m);
            S->fastPushAttr(A);
        }
        pushPassList(S, shader->getPassAttrs(i));
        // In ONE_PER_PASS mode children repeat when there are more passes than children: 3 passes
        // over 2 children draw children 0, 1 and 0. The index is the pass number, not a count of
        // active passes, so with pass 1 off, child 0 is drawn twice and child 1 not at all.
        if (shader->_childMode == qxShader::ONE_PER_PASS)
            traversal->dispatch(shader->getChild(i % childCount));
        else if (shader->_childMode == qxShader::ALL_PER_PASS)
            for (int c = 0; c < shader->getChildCount(); ++c)
                traversal->dispatch(shader->getChild(c));
        // Without inheritance the pass is undone at once, attributes first and the matrix last,
        // the reverse of the push order.
        if (!shader->_passInherit)
        {
            popPassList(S, shader->getPassAttrs(i));
            if (A)
                S->fastPopAttr(A);
        }
    }
    // With inheritance the state of earlier passes stays on the stack, so pass 2 also sees the
    // attributes of passes 0 and 1. It is unwound here from the last pass back: with pass 1 off,
    // the pushes were 0, 2 and the pops are 2, 0.
    if (shader->_passInherit)
        for (int i = passes - 1; i >= 0; --i)
        {
            if (!passOn(i))
                continue;
            popPassList(S, shader->getPassAttrs(i));
            if (qxModelViewMatrixAttr* A = passMatrixAttr(i))
                S->fastPopAttr(A);
        }
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCommonTraverseShader2(qxTraversal* traversal, qxObject* node)
{
    auto* T = static_cast<qxCommonTraversal*>(traversal);
    auto* shader = static_cast<qxShader2*>(node);
    // If configuring fails, the children are still drawn as an ordinary group, without update or
    // shade.
    if (shader->configureRequired() && !shader->configure(T->_capabilityManager))
        return qxTraverseGroup(traversal, node);
    shader->update(T);
    qxSorter* sorter = T->getSorter();
    // The decision is made after update(), which may change the shader's state, and is kept in a
    // local so that begin and end are called as a pair even if shade() alters the flag.
    bool package = shader->getRenderPackageState() && sorter;
    if (package)
        sorter->beginCompoundRenderPackage(shader->isTransparent(), false);
    QX_TRAVERSAL_RETURN r = shader->shade(T);
    // The package is closed before the result is returned, so a traversal stopped inside shade()
    // does not leave it open.
    if (package)
        sorter->endCompoundRenderPackage();
    return r;
}

QX_TRAVERSAL_RETURN qxCompileTraverseShader(qxTraversal* traversal, qxObject*)
{
    // The flag tells the owner of a compile traversal why it ended. Another kind of traversal has
    // no such flag, but it is stopped just the same.
    if (auto* compile = qxCompileTraversal::dynamicCast(traversal))
        compile->_containsShader = true;
    return QX_TRAVERSAL_STOP;
}

} // namespace Qon::Sg
