/*
 * Builds a shader from the sections of a registry file. An interpreted shader begins with a
 * qxInterpretedShaderProcessor, whose configure passes the shader to the factory held in its data;
 * the factory installs the described processor, which is then configured in turn. In
 * qxIniShaderFactory, doConfigure goes from the configuration section to the implementation and
 * its passes, while generateObject, readFieldValue and fillDataList make the objects named there
 * by calling each other. _data and _mp are set just for the length of configureShader and
 * sectionsBeingMade is shared, so one configuration must finish before another starts.
 */
#include "engine/sg/qxInterpretedShader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qxCompoundMetaField.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxDriverDatabase.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObjectStringMap.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringRefList.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxShaderFactory.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxDataPumpInfo.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

using namespace Qon::Core;

namespace
{
// Objects nest this deep at most; descriptions come from outside.
constexpr size_t kMaxSectionNesting = 16;
// Sections being made right now: one that names itself, directly or through others, fails.
std::vector<std::string> sectionsBeingMade;

bool isFieldKind(const qxMetaField* field, qxMetaObject* kind)
{
    return field && kind && field->isOfType(kind);
}

// Only what a scene file may hold is set from a description: no raw or memory references, no
// run-time or non-persistent fields.
bool descriptionMaySet(const qxMetaField* field)
{
    return field && field->_persistent && !field->_isRunTime &&
           !isFieldKind(field, qxRawRefMetaField::_Meta) &&
           !isFieldKind(field, qxMemoryRefMetaField::_Meta) &&
           !isFieldKind(field, qxObjectRefArrayMetaField::_Meta) &&
           !isFieldKind(field, qxStringArrayMetaField::_Meta);
}

// Classes a description may not create: the object model's own machinery.
bool descriptionMayCreate(qxMetaObject* meta)
{
    if (!meta)
        return false;
    // isOfType also matches derived classes, so a subclass of one of these is refused too.
    qxMetaObject* forbidden[] = {qxMetaObject::_Meta, qxMetaField::_Meta, qxMemoryPool::_Meta,
                                 qxResource::_Meta,   qxDirectory::_Meta, qxFile::_Meta,
                                 qxFolder::_Meta};
    for (qxMetaObject* f : forbidden)
        if (f && meta->isOfType(f))
            return false;
    return true;
}

std::string sectionKey(const char* field, const char* suffix)
{
    return std::string(field) + suffix;
}

const char* sectionValue(qxRegistry* r, int section, const std::string& key)
{
    // Null means the key is absent. The text belongs to the registry, so where it is still needed
    // while other objects are made, the callers copy it first.
    qxRegistryValue* v = r->findValue(section, key.c_str(), false);
    return v ? v->getValue() : nullptr;
}

qxObjectRefMetaField* asObjectField(qxMetaField* field)
{
    return isFieldKind(field, qxObjectRefMetaField::_Meta) ? static_cast<qxObjectRefMetaField*>(field)
                                                           : nullptr;
}

// Splits at commas and trims blanks and tabs, keeping empty entries: "a, b,,c" gives a, b, an
// empty entry and c. Null or empty text gives one empty entry, so the result is never an empty
// list.
void splitEntries(const char* text, std::vector<std::string>& out)
{
    out.clear();
    std::string s = text ? text : "";
    size_t start = 0;
    while (true)
    {
        size_t comma = s.find(',', start);
        std::string entry = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = entry.find_first_not_of(" \t"), b = entry.find_last_not_of(" \t");
        out.push_back(a == std::string::npos ? std::string() : entry.substr(a, b - a + 1));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}
} // namespace

// Runs the hook a field may have for keeping its object consistent. readFieldValue writes strings
// and enums straight through fieldAddress, so it calls this once the value is in place.
void ensureInvariance(qxMetaField* field, qxObject* object)
{
    if (field && field->_invarianceFunction)
        field->_invarianceFunction(object, object);
}

// ---- qxInterpretedShaderData

static const qxVoidFunction interpretedDataThen[] = {&qxShaderFactory::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxInterpretedShaderData, qxTransientShaderData,
                      &qxInterpretedShaderData::dazRegisterInitialize, nullptr, interpretedDataThen)

void qxInterpretedShaderData::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxInterpretedShaderData, _factory, qxObjectRefMetaField),
        QX_FIELD(qxInterpretedShaderData, _objectMappings, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxShaderFactory::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxObjectStringMap::getClassTypeSafe(), true);
    declared.complete();
}

void qxInterpretedShaderData::setFactory(qxShaderFactory* factory)
{
    Utils::qxSetReference(this, k_factory, factory);
}

void qxInterpretedShaderData::mapObject(const char* name, qxObject* object)
{
    if (!_objectMappings || !name)
        return;
    // Taking out the earlier object first makes a second call with the same name a replacement.
    _objectMappings->removeByName(name);
    _objectMappings->addObject(name, object);
}

// ---- qxInterpretedShaderProcessor

QX_IMPLEMENT_SG_CLASS(qxInterpretedShaderProcessor, qxShaderProcessor, nullptr, nullptr, nullptr)

bool qxInterpretedShaderProcessor::configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities)
{
    // Configuration replaces the shader's processor, and with it the shader's reference to this one.
    qxSmartPointer<qxInterpretedShaderProcessor> self(this);
    auto* data = shader ? qxInterpretedShaderData::dynamicCast(shader->_shaderData) : nullptr;
    if (!data || !data->_factory)
        return false;
    qxSmartPointer<qxShaderFactory> factory(data->_factory);
    bool ok = factory->configureShader(shader, data, capabilities);
    if (ok)
    {
        qxSmartPointer<qxShaderProcessor> processor(shader->_processor);
        // The factory must have put another processor in place: with this one still installed,
        // configure would call itself without end.
        ok = processor && processor.get() != this && processor->configure(shader, capabilities);
    }
    return ok;
}

// ---- qxInterpretedShader

static const qxVoidFunction interpretedShaderThen[] = {&qxShaderProcessor::dazRegister,
                                                       &qxInterpretedShaderData::dazRegister,
                                                       &qxInterpretedShaderProcessor::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxInterpretedShader, qxSimpleShader, &qxInterpretedShader::dazRegisterInitialize,
                      nullptr, interpretedShaderThen)

void qxInterpretedShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        {"_processor", &k_processor, (int)offsetof(qxSimpleShader, _processor),
         &qxFieldFactory<qxObjectRefMetaField>},
    };
    // The new description is appended at this index. With 12 inherited fields it lands at 12,
    // takes the slot of the inherited _processor, and setCount(12) then cuts off the spare entry,
    // so the field count stays that of the base class.
    int first = _Meta->getMetaFieldCount();
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxShaderProcessor::getClassTypeLazy(), false);
    declared.field(0)->_persistent = false;
    declared.complete();
    // The processor is made by reset and never stored: this description takes the inherited one's place.
    qxMetaField* field = _Meta->getIndexedMetaField(first);
    for (int i = 0; i < first; ++i)
        if (_Meta->getIndexedMetaField(i)->_fieldName == field->_fieldName)
        {
            _Meta->validateAndSetMetaField(i, field);
            break;
        }
    _Meta->_metaFields->setCount(first);
}

void qxInterpretedShader::reset()
{
    qxSimpleShader::reset();
    // doConfigure calls reset as well, which replaces the processor that is running at that
    // moment; that is why configure holds a reference to itself.
    qxSmartPointer<qxInterpretedShaderProcessor> processor;
    processor.adopt(qxInterpretedShaderProcessor::_instantiateFromPool(getMemoryPool()));
    setShaderProcessor(processor.get());
    // The flag and the pass mask describe the previous passes, so both are cleared.
    _configured = false;
    if (_passMask)
        _passMask->setBitCount(0);
}

qxInterpretedShaderData* qxInterpretedShader::getInterpretedData() const
{
    return qxInterpretedShaderData::dynamicCast(_shaderData);
}

// ---- qxIniShaderFactory: configuration

bool qxIniShaderFactory::configureShader(qxSimpleShader* shader, qxInterpretedShaderData* data,
                                         Gfx::qxCapabilityManager* capabilities)
{
    if (!shader)
        return false;
    if (!loadImplementationFile(true))
    {
        // The base class still configures the shader as a fallback, but false is returned so that
        // qxInterpretedShaderProcessor::configure does not go on to a described processor.
        qxShaderFactory::configureShader(shader, data, capabilities);
        return false;
    }
    qxSmartPointer<qxIniShaderFactory> self(this);
    // Borrowed pointers that the helpers read; they are cleared below so that neither outlives
    // this call.
    _data = data;
    _mp = shader->getMemoryPool();
    // A leftover name would make its section look like a cycle.
    sectionsBeingMade.clear();
    bool ok = doConfigure(shader, capabilities);
    _data = nullptr;
    _mp = nullptr;
    if (!ok)
        qxShaderFactory::configureShader(shader, data, capabilities);
    return ok;
}

bool qxIniShaderFactory::doConfigure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities)
{
    qxShaderData* D = shader->_shaderData;
    if (!D || !_implementation)
        return false;
    D->removeAll();
    shader->reset();
    int C = _implementation->findSection("configuration", false);
    if (C < 0)
        return false;
    qxObjectStringMap* mappings = _data ? _data->_objectMappings : nullptr;
    // Driver settings are applied to this same section, so this must come before "implementation"
    // is looked up: a setting can thereby choose another implementation.
    if (const char* config = getConfigurationFileName())
    {
        std::string name = config;
        applyConfigurationSettings(name.c_str(), _implementation, C, capabilities, mappings);
    }
    // Puts the shader's own children within reach of a description, for example as
    // childNodes.userValue = shader_childList.
    if (mappings)
        addChildMappings(mappings, "shader_childList", shader);
    const char* implementation = sectionValue(_implementation, C, "implementation");
    int I = implementation ? _implementation->findSection(implementation, false) : -1;
    if (I < 0)
        return false;
    qxSmartPointer<qxStringRefList> passes;
    passes.adopt(qxStringRefList::_instantiateFromPool(_mp));
    if (!passes || !_implementation->getValue(I, "passes", passes.get(), false))
        return false;

    // valueNames and fieldNames run in parallel: entry k names a section and the processor field
    // it was given for. names is refilled by each readObjectValue call with the names behind the
    // object just read.
    qxSmartPointer<qxStringRefList> valueNames, fieldNames, names;
    valueNames.adopt(qxStringRefList::_instantiateFromPool(_mp));
    fieldNames.adopt(qxStringRefList::_instantiateFromPool(_mp));
    names.adopt(qxStringRefList::_instantiateFromPool(_mp));
    if (!valueNames || !fieldNames || !names)
        return false;
    qxSmartPointer<qxShaderProcessor> P;
    if (const char* processorName = sectionValue(_implementation, I, "processor"))
    {
        std::string held = processorName;
        // Made unshared, since mapProcessorFields sets its fields for this one shader; a cached
        // processor would change for its other users too.
        qxSmartPointer<qxObject> made = generateObject(held.c_str(), true);
        if (qxShaderProcessor* p = qxShaderProcessor::dynamicCast(made.get()))
        {
            P = p;
            // Records where the processor's fields got their values, so that mapProcessorFields
            // can find the same sections among the pass lists. Fields with just .userValue or
            // .file have no section to match and are passed over.
            int S = _implementation->findSection(held.c_str(), false);
            qxSmartPointer<qxStringRefList> fields;
            fields.adopt(qxStringRefList::_instantiateFromPool(_mp));
            if (S >= 0 && fields && _implementation->getValue(S, "fields", fields.get(), false))
                for (int i = 0; i < fields->getCount(); ++i)
                {
                    const char* f = fields->get(i).c_str();
                    if (!f)
                        continue;
                    const char* v = sectionValue(_implementation, S, sectionKey(f, ".value"));
                    if (!v)
                        v = sectionValue(_implementation, S, sectionKey(f, ".function"));
                    if (!v)
                        continue;
                    valueNames->append(qxStringRef(v));
                    fieldNames->append(qxStringRef(f));
                }
        }
    }
    // A missing, failed or unsuitable processor section is no error: a plain qxShaderProcessor
    // serves instead.
    if (!P)
        P.adopt(qxShaderProcessor::_instantiateFromPool(_mp));
    if (!P)
        return false;
    bool packageState = false;
    if (_implementation->findValue(I, "useRenderPackage", false))
    {
        _implementation->getValue(I, "useRenderPackage", packageState, false, false);
        shader->setRenderPackageState(packageState);
    }
    shader->setShaderProcessor(P.get());
    int passCount = passes->getCount();
    D->setPassCount(passCount);
    for (int i = 0; i < passCount; ++i)
    {
        shader->setPassState(i, true);
        int S = _implementation->findSection(passes->get(i).c_str(), false);
        if (S < 0)
            return false;
        qxMetaObject* listClass = Attrs::qxAttrList::getClassTypeSafe();
        // A pass gives either pushAttrs together with popAttrs, or a single attrs list used for
        // both. Once pushAttrs has been read, a missing popAttrs fails the configuration; an
        // unreadable pushAttrs counts as absent and attrs is tried.
        qxSmartPointer<qxObject> push = readObjectValue(S, "pushAttrs", listClass, names.get());
        qxSmartPointer<qxObject> pop;
        if (push)
        {
            // Must run before the next readObjectValue, which overwrites names; otherwise the push
            // objects would be compared with the names of the pop list.
            mapProcessorFields(P.get(), qxObjectList::dynamicCast(push.get()), names.get(), valueNames.get(),
                               fieldNames.get());
            pop = readObjectValue(S, "popAttrs", listClass, names.get());
            if (!pop)
                return false;
        }
        else
        {
            push = readObjectValue(S, "attrs", listClass, names.get());
            if (!push)
                return false;
            pop = push;
        }
        mapProcessorFields(P.get(), qxObjectList::dynamicCast(pop.get()), names.get(), valueNames.get(),
                           fieldNames.get());
        qxSmartPointer<qxObject> children =
            readObjectValue(S, "childNodes", qxNodeList::getClassTypeSafe(), names.get());
        if (children)
            mapProcessorFields(P.get(), qxObjectList::dynamicCast(children.get()), names.get(),
                               valueNames.get(), fieldNames.get());
        D->setPushList(i, static_cast<Attrs::qxAttrList*>(push.get()));
        D->setPopList(i, static_cast<Attrs::qxAttrList*>(pop.get()));
        D->setChildList(i, static_cast<qxNodeList*>(children.get()));
    }
    return true;
}

void qxIniShaderFactory::applyConfigurationSettings(const char* fileName, qxRegistry* registry, int section,
                                                    Gfx::qxCapabilityManager* capabilities,
                                                    qxObjectStringMap* userObjects)
{
    qxSmartPointer<qxDriverDatabase> D = loadDriverFile(fileName);
    if (!D)
        return;
    if (capabilities)
        capabilities->setShaderDriverRules(D.get());
    // The user's values go in before the settings are applied, so that the driver file's rules can
    // take them into account.
    addUserParameters(D.get(), userObjects);
    D->applySettings(registry, section, true);
}

void qxIniShaderFactory::addUserParameters(qxDriverDatabase* database, qxObjectStringMap* userObjects)
{
    if (!database || !userObjects)
        return;
    for (int i = 0; i < userObjects->getCount(); ++i)
    {
        qxObject* o = userObjects->getObject(i);
        const char* name = userObjects->getObjectName(i);
        if (!o || !name)
            continue;
        // Large enough for the longest case: the largest float has 39 digits before the point, and
        // with sign, point, six decimals and terminator that makes 48.
        char text[64];
        qxDriverDatabase::DRIVER_PROPERTY_TYPE type;
        if (auto* v = Utils::qxIntObject::dynamicCast(o))
        {
            std::snprintf(text, sizeof text, "%d", v->_value);
            type = qxDriverDatabase::USER_INT;
        }
        else if (auto* f = Utils::qxFloatObject::dynamicCast(o))
        {
            std::snprintf(text, sizeof text, "%f", (double)f->_value);
            type = qxDriverDatabase::USER_FLOAT;
        }
        else if (auto* b = Utils::qxBoolObject::dynamicCast(o))
        {
            std::snprintf(text, sizeof text, "%s", b->_value ? "true" : "false");
            type = qxDriverDatabase::USER_BOOL;
        }
        else
            continue;
        // The value is entered as text: a qxFloatObject of 0.25 as 0.250000, a qxBoolObject as
        // true or false. Objects of other classes are skipped above.
        database->setSubProperty(type, name, text);
    }
}

void qxIniShaderFactory::addChildMappings(qxObjectStringMap* map, const char* name, qxGroup* group)
{
    if (!map || !name)
        return;
    // A loop, so that no older entry under this name is left to be found first.
    while (map->find(name) >= 0)
        map->removeByName(name);
    map->addObject(name, group ? group->_childList : nullptr);
}

// Makes the object a section describes, or returns null on failure. noShare keeps the result out
// of the cache, so the caller gets an object of its own.
qxSmartPointer<qxObject> qxIniShaderFactory::generateObject(const char* sectionName, bool noShare)
{
    if (!sectionName || !_implementation)
        return nullptr;
    int S = _implementation->findSection(sectionName, false);
    // Up to 16 sections can be open at a time; the seventeenth level fails before anything is
    // created.
    if (S < 0 || sectionsBeingMade.size() >= kMaxSectionNesting)
        return nullptr;
    // The registry's own spelling serves as key, so names that reach the same section share one
    // cache entry.
    std::string key = _implementation->getSectionName(S);
    // A section still being made may not be asked for again: if a field of "a" names "b" and a
    // field of "b" names "a", the second "a" fails here instead of recursing.
    for (const std::string& g : sectionsBeingMade)
        if (strcasecmp(g.c_str(), key.c_str()) == 0)
            return nullptr;
    const char* typeName = sectionValue(_implementation, S, "type");
    qxMetaObject* meta = typeName ? qxMetaObject::findType(typeName) : nullptr;
    if (!descriptionMayCreate(meta))
        return nullptr;
    qxSmartPointer<qxObject> O = meta->createInstanceRef(_mp);
    if (!O)
        return nullptr;
    sectionsBeingMade.push_back(key);
    // The destructor takes the name off the stack on every way out, including the early returns
    // below; without it a failed section would look like a cycle on its next use.
    struct Leave
    {
        ~Leave() { sectionsBeingMade.pop_back(); }
    } leave;
    bool usesUserValue = false;
    qxSmartPointer<qxStringRefList> fields;
    fields.adopt(qxStringRefList::_instantiateFromPool(_mp));
    if (fields && _implementation->getValue(S, "fields", fields.get(), false))
        for (int i = 0; i < fields->getCount(); ++i)
        {
            std::string f = fields->get(i).c_str() ? fields->get(i).c_str() : "";
            qxMetaField* field = meta->getMetaField(f.c_str());
            // One refused or unreadable field discards the whole object, so a half-filled one
            // never reaches the cache.
            if (!descriptionMaySet(field) || !readFieldValue(S, f.c_str(), O.get(), field, usesUserValue))
                return nullptr;
        }
    // Sharing is the default. A user value rules it out, because it comes from one shader's
    // mappings.
    bool isConst = true;
    _implementation->getValue(S, "const", isConst, true, false);
    if (noShare || usesUserValue)
        isConst = false;
    if (!isConst || !_cachedObjects)
        return O;
    // The new object is compared with the cached one, as the section's settings may differ by now.
    // If they are alike, the cached object is returned and the new one dropped; if not, the new
    // one is used and the cache stays as it is.
    if (qxObject* cached = _cachedObjects->findObject(key.c_str()))
        return cached->isAlikeShallow(O.get()) ? qxSmartPointer<qxObject>(cached) : O;
    _cachedObjects->addObject(key.c_str(), O.get());
    return O;
}

// The list is refilled with one element per entry, each written inside its own slot of a buffer
// sized for the entries. Raw and memory references, and objects a list would not keep alive, are
// never made from text.
bool qxIniShaderFactory::fillDataList(qxDataList* list, const char* text, qxStringRefList* names)
{
    qxMetaField* dataField = list ? list->getMeta()->getMetaField("_data") : nullptr;
    if (!isFieldKind(dataField, qxMemoryRefMetaField::_Meta))
        return false;
    auto* data = static_cast<qxMemoryRefMetaField*>(dataField);
    qxMetaField* element = data->_memType;
    qxMemoryRefMetaField::ElementKind kind = data->elementKind();
    // Three kinds pass: plain elements, strings, and objects if the list counts references.
    bool objects = kind == qxMemoryRefMetaField::kObjectElements;
    bool strings = isFieldKind(element, qxStringMetaField::_Meta);
    if (!element || (objects && !data->_refCounted) ||
        (kind != qxMemoryRefMetaField::kPlainElements && !objects && !strings))
        return false;
    int size = data->elementSize();
    if (list->getElementSize() > 0 && list->getElementSize() != size)
        return false;
    auto* compound = isFieldKind(element, qxCompoundMetaField::_Meta)
                         ? static_cast<qxCompoundMetaField*>(element)
                         : nullptr;
    qxMetaEnum* enumNames = nullptr;
    if (isFieldKind(element, qxEnumMetaField::_Meta))
    {
        auto* e = static_cast<qxEnumMetaField*>(element);
        enumNames = e->_getMetaEnumFunction ? e->_getMetaEnumFunction() : nullptr;
    }
    qxMetaObject* elementClass = nullptr;
    if (qxObjectList* l = qxObjectList::dynamicCast(list))
        elementClass = l->getElementType();

    std::vector<std::string> entries;
    splitEntries(text, entries);
    // Order matters: the objects are released while the memory still lists them, then the memory
    // is freed, then pointer and counts are cleared, so a failed allocation leaves an empty list
    // and no dangling pointer.
    data->releaseObjects(list);
    qxMemory::qxFree(data->get(list));
    data->setPointer(list, nullptr);
    list->_count = 0;
    list->_capacity = 0;
    int n = (int)entries.size();
    if (data->allocateFieldMemory(list, (unsigned)n, _mp ? _mp : list->getMemoryPool()) != kSuccess)
        return false;
    // Zeroing keeps the list usable when a later entry fails: the count already covers all n
    // slots, and those not reached hold null.
    std::memset(data->get(list), 0, (size_t)n * (size_t)size);
    list->_count = n;
    list->_capacity = n;
    char* slots = reinterpret_cast<char*>(data->get(list));
    for (int i = 0; i < n; ++i)
    {
        const char* entry = entries[i].c_str();
        char* slot = slots + (size_t)i * (size_t)size;
        if (objects)
        {
            qxSmartPointer<qxObject> o = generateObject(entry, false);
            if (!o || (elementClass && !o->isOfType(elementClass)))
                return false;
            // The slot is raw memory, so its reference is counted by hand; the smart pointer gives
            // back only its own.
            qxObject* held = o.get();
            held->ref();
            std::memcpy(slot, &held, sizeof held);
        }
        else if (compound)
        {
            int S = _implementation->findSection(entry, false);
            if (S < 0)
                return false;
            char* at = slot;
            for (int k = 0; k < compound->getSubMetaFieldCount(); ++k)
            {
                qxMetaField* sub = compound->getIndexedSubMetaField(k);
                if (!sub)
                    continue;
                // Stops a sub-field from being written past its slot: in a 12-byte slot, a 4-byte
                // field at 8 ends at 12 and fits, one at 12 does not.
                if (at + sub->_size > slot + size)
                    return false;
                if (const char* value = sectionValue(_implementation, S, sub->getFieldName()))
                {
                    // Strings are reference fields too and are let through; other references
                    // cannot be made from text.
                    if (isFieldKind(sub, qxRefMetaField::_Meta) &&
                        !isFieldKind(sub, qxStringMetaField::_Meta))
                        return false;
                    std::string part = value;
                    sub->setMemoryByString(at, part.c_str(), nullptr);
                }
                at = static_cast<char*>(sub->align(at + sub->_size));
            }
        }
        else if (strings)
            ::new (static_cast<void*>(slot)) qxStringRef(entry);
        else
        {
            int value = 0;
            // An enum name is tried first, and other text goes to the element's own parser. The
            // copy is cut to the slot size so that a narrow enum does not spill into the next
            // element.
            if (enumNames && enumNames->getEnumValue(entry, value) == kSuccess)
                std::memcpy(slot, &value, sizeof value < (size_t)size ? sizeof value : (size_t)size);
            else
                element->setMemoryByString(slot, entry, nullptr);
        }
        // For object and compound lists this gives one name per element, in the same order, which
        // mapProcessorFields relies on.
        if (names && (objects || compound))
            names->append(qxStringRef(entry));
    }
    return true;
}

// Takes the value from one of four keys: .userValue, .value, .file or .function. n counts those
// present and must end as 1, so none fails and so do two, such as .value with .function. The field
// may have been written by then, but generateObject drops the object on false.
bool qxIniShaderFactory::readFieldValue(int S, const char* f, qxObject* object, qxMetaField* field,
                                        bool& usesUserValue)
{
    int n = 0;
    if (const char* U = sectionValue(_implementation, S, sectionKey(f, ".userValue")))
    {
        usesUserValue = true;
        qxObjectStringMap* map = _data ? _data->_objectMappings : nullptr;
        qxObject* V = map ? map->findObject(U) : nullptr;
        if (!V)
            return false;
        // A value named tint can come with a pump named tint_dataPump, which setValueCheck then
        // registers for the field; without one the value is just set here.
        auto* pump =
            Utils::qxDataPumpInterface::dynamicCast(map->findObject((std::string(U) + "_dataPump").c_str()));
        if (!setValueCheck(object, field, V, pump))
            return false;
        n = 1;
    }
    if (const char* T = sectionValue(_implementation, S, sectionKey(f, ".value")))
    {
        ++n;
        std::string text = T;
        // The order of the tests counts: strings are reference fields too, so they are handled
        // before other references are refused.
        if (qxObjectRefMetaField* ref = asObjectField(field))
        {
            qxMetaObject* target = ref->_metaObject;
            if (target && qxDataList::_Meta && target->isOfType(qxDataList::_Meta))
            {
                // A list the object already has is refilled in place; a new one is made when the
                // field is null.
                qxSmartPointer<qxObject> list =
                    qxSmartPointer<qxObject>(static_cast<qxObject*>(ref->get(object)));
                if (!list)
                {
                    list = target->createInstanceRef(_mp);
                    if (!list)
                        return false;
                    ref->set(object, list.get());
                }
                if (!fillDataList(static_cast<qxDataList*>(list.get()), text.c_str(), nullptr))
                    return false;
            }
            else
            {
                qxSmartPointer<qxObject> o = generateObject(text.c_str(), false);
                if (!o || (target && !o->isOfType(target)))
                    return false;
                ref->set(object, o.get());
            }
        }
        else if (isFieldKind(field, qxStringMetaField::_Meta))
            *static_cast<qxStringRef*>(field->fieldAddress(object)) = qxStringRef(text.c_str());
        else if (isFieldKind(field, qxRefMetaField::_Meta))
            return false;
        else if (isFieldKind(field, qxEnumMetaField::_Meta))
        {
            auto* e = static_cast<qxEnumMetaField*>(field);
            qxMetaEnum* meta = e->_getMetaEnumFunction ? e->_getMetaEnumFunction() : nullptr;
            int value = 0;
            if (meta && meta->getEnumValue(text.c_str(), value) == kSuccess)
                *static_cast<int*>(field->fieldAddress(object)) = value;
            else
                field->setByString(object, text.c_str(), nullptr);
        }
        else
            field->setByString(object, text.c_str(), nullptr);
    }
    if (const char* T = sectionValue(_implementation, S, sectionKey(f, ".file")))
    {
        ++n;
        std::string name = T;
        if (!isFieldKind(field, qxStringMetaField::_Meta))
            return false;
        qxSmartPointer<qxStringObj> text = loadTextFile(name.c_str());
        if (!text)
            return false;
        *static_cast<qxStringRef*>(field->fieldAddress(object)) = qxStringRef(text->c_str());
    }
    if (const char* T = sectionValue(_implementation, S, sectionKey(f, ".function")))
    {
        ++n;
        std::string name = T;
        qxSmartPointer<qxObject> o = generateObject(name.c_str(), false);
        auto* function = qxShaderFunction::dynamicCast(o.get());
        if (!function)
            return false;
        // The section describes a qxShaderFunction, and the value is the result of evaluating it,
        // not the function object.
        qxSmartPointer<qxObject> result = function->evaluate();
        if (!setValueCheck(object, field, result.get(), nullptr))
            return false;
    }
    if (n != 1)
        return false;
    ensureInvariance(field, object);
    return true;
}

// Reads a whole object instead of a field. Null stands for a missing key as well as for a bad one,
// so the caller decides whether that is an error: doConfigure accepts it for childNodes but not
// for popAttrs. names ends up with the section or user names behind the result.
qxSmartPointer<qxObject> qxIniShaderFactory::readObjectValue(int S, const char* key,
                                                             qxMetaObject* expectedClass,
                                                             qxStringRefList* names)
{
    if (names)
        names->setCount(0);
    qxSmartPointer<qxObject> R;
    bool found = false;
    if (const char* U = sectionValue(_implementation, S, sectionKey(key, ".userValue")))
    {
        qxObjectStringMap* map = _data ? _data->_objectMappings : nullptr;
        qxObject* o = map ? map->findObject(U) : nullptr;
        if (!o || !o->isOfType(expectedClass))
            return nullptr;
        R = o;
        found = true;
        if (names)
            names->append(qxStringRef(U));
    }
    // The bare key is short for .value and wins if both are there.
    const char* T = sectionValue(_implementation, S, key);
    if (!T)
        T = sectionValue(_implementation, S, sectionKey(key, ".value"));
    if (T)
    {
        if (found)
            return nullptr;
        std::string text = T;
        if (qxDataList::_Meta && expectedClass->isOfType(qxDataList::_Meta))
        {
            qxSmartPointer<qxObject> list = expectedClass->createInstanceRef(_mp);
            if (!list || !fillDataList(static_cast<qxDataList*>(list.get()), text.c_str(), names))
                return nullptr;
            R = list;
        }
        else
        {
            qxSmartPointer<qxObject> o = generateObject(text.c_str(), false);
            if (!o || !o->isOfType(expectedClass))
                return nullptr;
            R = o;
            if (names)
                names->append(qxStringRef(text.c_str()));
        }
        found = true;
    }
    // File text has no object form here, so this key fails the read even beside a good value.
    if (sectionValue(_implementation, S, sectionKey(key, ".file")))
        return nullptr;
    if (const char* F = sectionValue(_implementation, S, sectionKey(key, ".function")))
    {
        if (found)
            return nullptr;
        std::string name = F;
        qxSmartPointer<qxObject> o = generateObject(name.c_str(), false);
        auto* function = qxShaderFunction::dynamicCast(o.get());
        qxSmartPointer<qxObject> result = function ? function->evaluate() : nullptr;
        if (!result || !result->isOfType(expectedClass))
            return nullptr;
        R = result;
        if (names)
            names->append(qxStringRef(name.c_str()));
    }
    return R;
}

// Object fields take the value itself, or null, after a class check. Other fields take the _value
// field of a wrapper such as qxFloatObject, which must be of the destination's kind and size, so
// the copy fits the field.
bool qxIniShaderFactory::setValueCheck(qxObject* object, qxMetaField* field, qxObject* value,
                                       Utils::qxDataPumpInterface* pump)
{
    if (!object || !field)
        return false;
    if (qxObjectRefMetaField* ref = asObjectField(field))
    {
        if (value && ref->_metaObject && !value->isOfType(ref->_metaObject))
            return false;
        ref->set(object, value);
    }
    else
    {
        qxMetaField* source = value ? value->getMeta()->getMetaField("_value") : nullptr;
        if (!source || !source->isOfType(field->getMeta()) || source->_size != field->_size)
            return false;
        field->setFromField(object, source, value);
    }
    // The pump is tied to this object and field by name and kept in the shader data's pump list,
    // which is made at the first need. Without _data there is nowhere to keep it, so the call
    // fails.
    if (pump)
    {
        qxMetaField* pumped = pump->getMetaField();
        if (!pumped || !pumped->isOfType(field->getMeta()) || !_data)
            return false;
        qxSmartPointer<Utils::qxDataPump> p;
        p.adopt(Utils::qxDataPump::_instantiateFromPool(_mp));
        if (!p)
            return false;
        p->setDataPumpInterface(qxSmartPointer<Utils::qxDataPumpInterface>(pump));
        p->setDestByFieldName(qxSmartPointer<qxObject>(object), field->getFieldName());
        if (!_data->_dataPumps)
        {
            qxSmartPointer<Utils::qxDataPumpInfo> info;
            info.adopt(Utils::qxDataPumpInfo::_instantiateFromPool(_mp));
            _data->setDataPumps(info.get());
        }
        if (!_data->_dataPumps)
            return false;
        _data->_dataPumps->append(p.get());
    }
    return true;
}

// Points the processor's fields at the objects that the passes use. If the processor's _mat came
// from section "gold" and a pass lists "tex, gold", then name 1 matches and _mat is set to the
// pass's element 1. Without this, an unshared section would leave the processor with a different
// object from the one in the pass.
void qxIniShaderFactory::mapProcessorFields(qxShaderProcessor* processor, qxObjectList* objects,
                                            qxStringRefList* objectNames, qxStringRefList* valueNames,
                                            qxStringRefList* fieldNames)
{
    if (!processor || !objects || !objectNames || !valueNames || !fieldNames)
        return;
    // A user list has one name but may hold more elements, so the shorter of the two ends the
    // loop.
    for (int i = 0; i < objects->getCount() && i < objectNames->getCount(); ++i)
    {
        qxObject* element = objects->get(i);
        const char* name = objectNames->get(i).c_str();
        if (!element || !name)
            continue;
        int k = -1;
        for (int j = 0; j < valueNames->getCount(); ++j)
            if (valueNames->get(j).c_str() && std::strcmp(valueNames->get(j).c_str(), name) == 0)
            {
                k = j;
                break;
            }
        if (k < 0 || k >= fieldNames->getCount())
            continue;
        qxObjectRefMetaField* ref =
            asObjectField(processor->getMeta()->getMetaField(fieldNames->get(k).c_str()));
        // An element of another class leaves the field as it was.
        if (ref && (!ref->_metaObject || element->isOfType(ref->_metaObject)))
            ref->set(processor, element);
    }
}

} // namespace Qon::Sg
