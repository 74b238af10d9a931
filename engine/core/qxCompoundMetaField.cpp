#include "engine/core/qxCompoundMetaField.h"

#include <cstdio>
#include <string>

#include "engine/core/qxObjectList.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_ABSTRACT_CLASS, qxCompoundMetaField, qxMetaField,
                        &qxCompoundMetaField::dazRegisterInitialize)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxDependencyMetaField, qxCompoundMetaField, nullptr)
QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, qxMemoryDescriptorMetaField, qxCompoundMetaField, nullptr)

void qxCompoundMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCompoundMetaField, _fieldList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* list = declared.as<qxObjectRefMetaField>(0);
    list->_metaObject = qxMetaFieldList::getClassTypeSafe();
    list->_construct = true;
    list->_destruct = true;
    declared.complete();
}

template <class F> void qxCompoundMetaField::each(F f) const
{
    for (int i = 0; _fieldList && i < _fieldList->getCount(); ++i)
        if (qxMetaField* sub = _fieldList->get(i))
            f(sub);
}

qxCompoundMetaField* qxCompoundMetaField::generic()
{
    auto* g = static_cast<qxCompoundMetaField*>(getGenericMetaField());
    return g ? g : this;
}

int qxCompoundMetaField::getSubMetaFieldCount() const
{
    return _fieldList ? _fieldList->getCount() : 0;
}

qxMetaField* qxCompoundMetaField::getIndexedSubMetaField(int i) const
{
    return _fieldList->get(i);
}

qxMetaField* qxCompoundMetaField::getSubMetaField(const char* name) const
{
    if (!_fieldList)
        return nullptr;
    return static_cast<qxMetaField*>(
        _fieldList->searchMetas(static_cast<qxStringMetaField*>(qxMetaField::k_fieldName), name));
}

void qxCompoundMetaField::appendSubFields(qxMetaFieldList* list, const SubField* fields, int count)
{
    if (!list)
        return;
    for (int k = 0; k < count; ++k)
    {
        auto* sub = reinterpret_cast<qxMetaField*>(fields[k].factory(nullptr));
        if (!sub)
            continue;
        sub->setFieldName(fields[k].name);
        sub->_offset = fields[k].offset;
        sub->validate();
        list->append(sub);
        sub->release();
    }
}

int qxCompoundMetaField::computeRequiredAlignment()
{
    int largest = 0;
    each(
        [&](qxMetaField* f)
        {
            int a = f->computeRequiredAlignment();
            if (a > largest)
                largest = a;
        });
    return largest;
}

void qxCompoundMetaField::construct(qxObject* obj)
{
    each([&](qxMetaField* f) { f->construct(obj); });
}
void qxCompoundMetaField::destruct(qxObject* obj)
{
    each([&](qxMetaField* f) { f->destruct(obj); });
}
void qxCompoundMetaField::commission(qxObject* obj)
{
    each([&](qxMetaField* f) { f->commission(obj); });
}
void qxCompoundMetaField::decommission(qxObject* obj)
{
    each([&](qxMetaField* f) { f->decommission(obj); });
}
void qxCompoundMetaField::resetByValue(qxObject* obj)
{
    each([&](qxMetaField* f) { f->resetByValue(obj); });
}
void qxCompoundMetaField::resetByReference(qxObject* obj)
{
    each([&](qxMetaField* f) { f->resetByReference(obj); });
}
void qxCompoundMetaField::copyByValue(qxObject* dst, const qxObject* src)
{
    each([&](qxMetaField* f) { f->copyByValue(dst, src); });
}
void qxCompoundMetaField::copyByReference(qxObject* dst, const qxObject* src)
{
    each([&](qxMetaField* f) { f->copyByReference(dst, src); });
}
void qxCompoundMetaField::copyByReset(qxObject* dst, const qxObject* src)
{
    each([&](qxMetaField* f) { f->copyByReset(dst, src); });
}
void qxCompoundMetaField::copyByNoCopy(qxObject* dst, const qxObject* src)
{
    each([&](qxMetaField* f) { f->copyByNoCopy(dst, src); });
}
void qxCompoundMetaField::endianSwap(qxObject* obj)
{
    each([&](qxMetaField* f) { f->endianSwap(obj); });
}
void qxCompoundMetaField::traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data)
{
    each([&](qxMetaField* f) { f->traverse(obj, fn, data); });
}
void qxCompoundMetaField::print(const qxObject* obj, unsigned int depth, const char* indent)
{
    each([&](qxMetaField* f) { f->print(obj, depth, indent); });
}

int qxCompoundMetaField::getIoSize(const qxObject* obj)
{
    int total = 0;
    each([&](qxMetaField* f) { total += f->getIoSize(obj); });
    return total;
}

int qxCompoundMetaField::addToDirectory(qxObject* obj, qxDirectory* dir)
{
    int total = 0;
    each([&](qxMetaField* f) { total += f->addToDirectory(obj, dir); });
    return total;
}

int qxCompoundMetaField::compare(const qxObject* a, const qxObject* b)
{
    int result = 0;
    each(
        [&](qxMetaField* f)
        {
            if (result == 0 && f->compare(a, b) != 0)
                result = -1;
        });
    return result;
}

bool qxCompoundMetaField::isAlikeCompareExactly(const qxObject* a, const qxObject* b)
{
    bool alike = true;
    each([&](qxMetaField* f) { alike = alike && f->isAlikeCompareExactly(a, b); });
    return alike;
}
bool qxCompoundMetaField::isAlikeCompareDeep(const qxObject* a, const qxObject* b)
{
    bool alike = true;
    each([&](qxMetaField* f) { alike = alike && f->isAlikeCompareDeep(a, b); });
    return alike;
}
bool qxCompoundMetaField::isAlikeCompareShallow(const qxObject* a, const qxObject* b)
{
    bool alike = true;
    each([&](qxMetaField* f) { alike = alike && f->isAlikeCompareShallow(a, b); });
    return alike;
}
bool qxCompoundMetaField::isAlikeCompareNoCompare(const qxObject* a, const qxObject* b)
{
    bool alike = true;
    each([&](qxMetaField* f) { alike = alike && f->isAlikeCompareNoCompare(a, b); });
    return alike;
}

int qxCompoundMetaField::writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap)
{
    int total = 0;
    each(
        [&](qxMetaField* f)
        {
            int at = f->_offset - _offset;
            total += f->writeRawFieldMemory(static_cast<const char*>(src) + at, static_cast<char*>(dst) + at,
                                            dir, swap);
        });
    return total;
}

int qxCompoundMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap)
{
    int total = 0;
    each(
        [&](qxMetaField* f)
        {
            int at = f->_offset - _offset;
            total += f->readRawFieldMemory(static_cast<char*>(dst) + at, static_cast<const char*>(src) + at,
                                           dir, swap);
        });
    return total;
}

void qxCompoundMetaField::endianSwapMemory(void* mem, int count)
{
    qxCompoundMetaField* kind = generic();
    char* value = static_cast<char*>(mem);
    for (int i = 0; i < count; ++i, value += _size)
        kind->each([&](qxMetaField* f) { f->endianSwapMemory(value + f->_offset, 1); });
}

qxStringRef qxCompoundMetaField::getStringFromMemory(const void* mem, const qxDirectory* dir)
{
    std::string text = " {  ";
    generic()->each(
        [&](qxMetaField* f)
        {
            qxStringRef part = f->getStringFromMemory(static_cast<const char*>(mem) + f->_offset, dir);
            if (part.c_str())
                text += part.c_str();
            text += " ";
        });
    text += " } ";
    return qxStringRef(text.c_str());
}

// An optional opening brace, each sub-field in turn from where the previous one stopped, an
// optional closing brace: the characters used, so that what getStringFromMemory writes reads back.
int qxCompoundMetaField::setMemoryByString(void* mem, const char* text, const qxDirectory* dir)
{
    if (!text)
        return 0;
    const char* p = text;
    auto skipBlanks = [&]
    {
        while (*p == ' ' || *p == '\t')
            ++p;
    };
    skipBlanks();
    if (*p == '{')
        ++p;
    generic()->each(
        [&](qxMetaField* f)
        {
            skipBlanks();
            p += f->setMemoryByString(static_cast<char*>(mem) + f->_offset, p, dir);
        });
    skipBlanks();
    if (*p == '}')
        ++p;
    return (int)(p - text);
}

void qxDependencyMetaField::userConstruct()
{
    dazRegisterCompoundFields(_fieldList);
}

void qxDependencyMetaField::dazRegisterCompoundFields(qxMetaFieldList* list)
{
    static const SubField fields[] = {
        {"_before", 0, &qxFieldFactory<qxRawRefMetaField>},
        {"_after", (int)sizeof(void*), &qxFieldFactory<qxRawRefMetaField>},
    };
    appendSubFields(list, fields, 2);
}

void qxMemoryDescriptorMetaField::userConstruct()
{
    dazRegisterCompoundFields(_fieldList);
}

void qxMemoryDescriptorMetaField::dazRegisterCompoundFields(qxMetaFieldList* list)
{
    static const SubField fields[] = {{"_sizeAndStatus", 0, &qxFieldFactory<qxUnsignedIntMetaField>}};
    appendSubFields(list, fields, 1);
}

} // namespace Qon::Core
