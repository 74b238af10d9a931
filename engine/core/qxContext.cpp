#include "engine/core/qxContext.h"

#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

static const qxVoidFunction qxContext_regDependents[] = {&qxContextExtInfoList::dazRegister,
                                                         &qxContextExtList::dazRegister, nullptr};
QX_IMPLEMENT_ABSTRACT_CLASS(qxContext, qxObject, &qxContext::dazRegisterInitialize, nullptr,
                            qxContext_regDependents)
QX_IMPLEMENT_ABSTRACT_CLASS(qxContextExt, qxContext, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ELEMENT_LIST(qxContextExtList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxContextExtInfoList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxContextList, qxNonRefCountedObjectList)

void qxContext::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxContext, _pExtList, qxObjectRefMetaField),
        QX_FIELD(qxContext, _iNumExts, qxIntMetaField),
        QX_FIELD(qxContext, _pExtInstances, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* list = declared.as<qxObjectRefMetaField>(0);
    list->_metaObject = qxContextExtInfoList::getClassTypeSafe();
    list->_destruct = true;
    qxObjectRefMetaField* instances = declared.as<qxObjectRefMetaField>(2);
    instances->_metaObject = qxContextExtList::getClassTypeSafe();
    instances->_construct = true;
    instances->_destruct = true;
    declared.complete();
}

void qxContext::generateExtList()
{
    if (_pExtList)
        return;
    qxContextExtInfoList* list = qxContextExtInfoList::_instantiateFromPool(getMemoryPool());
    if (!list)
        return;
    static_cast<qxObjectRefMetaField*>(k_pExtList)->set(this, list);
    list->release();
    qxMetaObject* base = DazCore ? DazCore->getObjectMeta("qxContextExt") : nullptr;
    _iNumExts = base ? base->getDerivedTypeCount() - 1 : 0;
    for (int i = 0; i < _iNumExts; ++i)
    {
        qxMetaObject* meta = base->getDerivedType(i + 1);
        qxContextExtInfo* info = qxContextExtInfo::_instantiateFromPool(getMemoryPool());
        if (!info)
            continue;
        info->_pMeta = meta;
        info->_pName = meta->getName();
        list->append(info);
        info->release();
    }
}

qxContextExtInfoList* qxContext::getExtList()
{
    generateExtList();
    return _iNumExts > 0 ? _pExtList : nullptr;
}

qxMetaObject* qxContext::getExtMeta(const char* name)
{
    generateExtList();
    for (int i = 0; name && _pExtList && i < _pExtList->getCount(); ++i)
    {
        qxContextExtInfo* info = _pExtList->get(i);
        if (info && info->_pName.c_str() && std::strcmp(info->_pName.c_str(), name) == 0)
            return info->_pMeta;
    }
    return nullptr;
}

qxObject* qxContext::findExtInstance(const qxMetaObject* meta) const
{
    for (int i = 0; meta && _pExtInstances && i < _pExtInstances->getCount(); ++i)
    {
        qxContextExt* ext = _pExtInstances->get(i);
        if (ext && ext->getMeta()->isOfType(meta))
            return ext;
    }
    return nullptr;
}

qxObject* qxContext::getExt(const char* name)
{
    qxMetaObject* meta = getExtMeta(name);
    if (!meta)
        return nullptr;
    if (qxObject* existing = findExtInstance(meta))
        return existing;
    auto* ext = static_cast<qxContextExt*>(meta->createInstance(getMemoryPool()));
    if (!ext)
        return nullptr;
    if (!ext->isSupported(this) || !_pExtInstances)
    {
        ext->release();
        return nullptr;
    }
    _pExtInstances->append(ext);
    ext->release();
    ext->initialize(this);
    return ext;
}

QX_IMPLEMENT_CLASS(qxContextExtInfo, qxObject, &qxContextExtInfo::dazRegisterInitialize, nullptr, nullptr)

void qxContextExtInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxContextExtInfo, _pMeta, qxObjectRefMetaField),
        QX_FIELD(qxContextExtInfo, _pName, qxStringMetaField),
        QX_FIELD(qxContextExtInfo, _pVendorName, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* meta = declared.as<qxObjectRefMetaField>(0);
    meta->_metaObject = qxMetaObject::_Meta;
    meta->_refCounted = false;
    qxMemoryRefMetaField* vendor = declared.as<qxMemoryRefMetaField>(2);
    vendor->_memType = qxCharMetaField::_MetaField;
    vendor->_destruct = true;
    declared.complete();
}

} // namespace Qon::Core
