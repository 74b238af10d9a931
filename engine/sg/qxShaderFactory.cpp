/*
 * Loads shader descriptions from the shader folder and keeps the resulting factories in a list,
 * where they are looked up by shader name. Names become paths through qxIniShaderManager, whose
 * static _shaderFolder must be resolved before a description can load. An ini factory reads its
 * implementation registry, follows it to an interface registry and section, and takes its own name
 * and attributes from there. The file loaders share one cache per factory, governed by the caching
 * mode. qxShaderInfo holds the list and sits in the system directory; the manager can fill the
 * list at registration, and fetchFactory adds to it on demand.
 */
#include "engine/sg/qxShaderFactory.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <vector>

#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxDriverDatabase.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObjectStringMap.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringRefList.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxInterpretedShader.h"
#include "engine/sg/qxUserInfo.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
namespace fs = std::filesystem;

namespace
{
// Checked downcast: yields null for a null object, for a type whose _Meta is not registered yet,
// and for an object of another type. The file cache relies on this, as it holds both strings and
// registries under plain file names.
template <class T> T* factoryCast(qxObject* object)
{
    return object && T::_Meta && object->isOfType(T::_Meta) ? static_cast<T*>(object) : nullptr;
}

qxSmartPointer<qxStringObj> factoryString(const char* text, qxMemoryPool* pool)
{
    qxSmartPointer<qxStringObj> s = qxNewPooledObject<qxStringObj>(pool);
    if (s)
        s->set(text);
    return s;
}

// Compares the tail without case, so "Glow.QSD" ends with ".qsd": n is 8, m is 4, and the
// comparison starts at offset 4. Both arguments go straight to strlen and must not be null.
bool nameEndsWith(const char* text, const char* tail)
{
    size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && strcasecmp(text + n - m, tail) == 0;
}

// A name from a description: relative, without "." or ".." parts and without empty parts.
bool staysInFolder(const char* name)
{
    if (!name || !*name || name[0] == '/')
        return false;
    std::string s = name;
    size_t start = 0;
    // The bound includes s.size() so that a trailing slash is caught: for "a/", start becomes 2,
    // which equals the size, and the empty last part is refused.
    while (start <= s.size())
    {
        size_t slash = s.find('/', start);
        std::string part = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// The entry of folder named `part`: exactly, else the one entry whose name matches without case.
bool findFolderEntry(const fs::path& folder, const std::string& part, fs::path& out)
{
    std::error_code ec;
    fs::path exact = folder / part;
    // symlink_status looks at the entry itself, so a link counts as present even when its target
    // is missing. An exact hit ends the search, whatever other spellings the folder holds.
    if (fs::exists(fs::symlink_status(exact, ec)))
    {
        out = exact;
        return true;
    }
    // The count makes an ambiguous name fail: with "Glow.qsd" and "glow.qsd" in the folder,
    // "GLOW.qsd" matches twice and gives false. By then out has already been written, so callers
    // may use it only when the result is true.
    int matches = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        std::string name = it->path().filename().string();
        if (strcasecmp(name.c_str(), part.c_str()) == 0)
        {
            out = it->path();
            ++matches;
        }
    }
    return matches == 1;
}

// Shared by all factories for the life of the process; set once the report handler answers
// kNotAgain, after which setImplementationName skips attributes without a type silently.
bool warnedAttrWithoutType = false;
} // namespace

// ---- qxShaderFactory

static const qxVoidFunction shaderFactoryThen[] = {&qxNamedObjectList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxShaderFactory, qxNamedObject, &qxShaderFactory::dazRegisterInitialize, nullptr,
                      shaderFactoryThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxShaderFactoryList, qxObjectList, qxShaderFactory)

qxMetaEnum* qxShaderFactory::getFILE_CACHING_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    // names and values are parallel arrays and the 3 below is their length, so a new mode has to
    // be added in all three places as well as in the enum.
    static const char* const names[] = {"NO_CACHING", "NON_PERSISTENT_CACHE", "PERSISTENT_CACHE"};
    static const int values[] = {NO_CACHING, NON_PERSISTENT_CACHE, PERSISTENT_CACHE};
    return qxMetaEnum::getOrCreate(&meta, "FILE_CACHING_MODE", names, values, 3);
}

void qxShaderFactory::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxShaderFactory, _attrNames, qxObjectRefMetaField),
        QX_FIELD(qxShaderFactory, _attrTypes, qxObjectRefMetaField),
        QX_FIELD(qxShaderFactory, _fileCachingMode, qxEnumMetaField),
    };
    // field(i) below is the position in the fields array, so reordering the declarations means
    // renumbering these calls.
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxNamedObjectList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(1), qxNamedObjectList::getClassTypeSafe(), true);
    declared.as<qxEnumMetaField>(2)->_getMetaEnumFunction = &qxShaderFactory::getFILE_CACHING_MODEMetaEnum;
    declared.complete();
}

bool qxShaderFactory::configureShader(qxSimpleShader* shader, qxInterpretedShaderData*,
                                      Gfx::qxCapabilityManager*)
{
    if (!shader)
        return false;
    // Old passes go first, otherwise each further configuration would add another one. The same
    // empty attribute list is passed for both list arguments of the new pass. A shader without
    // data is still reset and counts as configured.
    if (qxShaderData* data = shader->_shaderData)
    {
        data->removeAll();
        qxSmartPointer<Attrs::qxAttrList> list = qxNewPooledObject<Attrs::qxAttrList>(getMemoryPool());
        data->appendPass(list, list, nullptr);
    }
    shader->reset();
    return true;
}

qxSmartPointer<qxStringObj> qxShaderFactory::getInterfaceParameterString(const char*)
{
    // The base factory has no interface description, so there is no parameter to look up.
    return nullptr;
}

void qxShaderFactory::setFileCachingMode(FILE_CACHING_MODE mode)
{
    if (_fileCachingMode == mode)
        return;
    _fileCachingMode = mode;
    // The loaders bypass the cache in this mode. Emptying it now also keeps old contents from
    // being served if caching is switched on again later. The call is virtual, so the ini
    // factory's override does the work.
    if (mode == NO_CACHING)
        resetFileCache();
}

// The base class holds no cache, so this and preloadFileCache are hooks that do nothing here.
void qxShaderFactory::resetFileCache() {}

void qxShaderFactory::preloadFileCache() {}

// Keeps _attrNames and _attrTypes parallel: entry i of one belongs to entry i of the other. Names
// are unique and compared with case. Adding "size" as "float" and then "size" as "double" leaves
// one attribute, with type "double".
void qxShaderFactory::appendAttr(const char* name, const char* type)
{
    if (!_attrNames || !_attrTypes || !name)
        return;
    for (int i = 0; i < _attrNames->getCount(); ++i)
    {
        qxNamedObject* n = _attrNames->get(i);
        if (n && n->getName() && std::strcmp(n->getName(), name) == 0)
        {
            if (i < _attrTypes->getCount() && _attrTypes->get(i))
                _attrTypes->get(i)->setName(type);
            return;
        }
    }
    qxSmartPointer<qxNamedObject> n = qxNewPooledObject<qxNamedObject>(getMemoryPool());
    qxSmartPointer<qxNamedObject> t = qxNewPooledObject<qxNamedObject>(getMemoryPool());
    n->setName(name);
    t->setName(type);
    _attrNames->append(n.get());
    _attrTypes->append(t.get());
}

int qxShaderFactory::getAttrCount() const
{
    return _attrNames ? _attrNames->getCount() : 0;
}

// The index is not checked: i must lie in 0 to getAttrCount() - 1. The same holds for getAttrType.
const char* qxShaderFactory::getAttrName(int i) const
{
    return _attrNames->get(i)->getName();
}

const char* qxShaderFactory::getAttrType(int i) const
{
    return _attrTypes->get(i)->getName();
}

// ---- qxIniShaderFactory: files

QX_IMPLEMENT_SG_CLASS(qxIniShaderFactory, qxShaderFactory, &qxIniShaderFactory::dazRegisterInitialize,
                      nullptr, nullptr)

void qxIniShaderFactory::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxIniShaderFactory, _implementationName, qxStringMetaField),
        QX_FIELD(qxIniShaderFactory, _fileCache, qxObjectRefMetaField),
        QX_FIELD(qxIniShaderFactory, _implementation, qxObjectRefMetaField),
        QX_FIELD(qxIniShaderFactory, _interface, qxObjectRefMetaField),
        QX_FIELD(qxIniShaderFactory, _interfaceFileName, qxStringMetaField),
        QX_FIELD(qxIniShaderFactory, _interfaceSection, qxIntMetaField),
        QX_FIELD(qxIniShaderFactory, _mp, qxObjectRefMetaField),
        QX_FIELD(qxIniShaderFactory, _data, qxObjectRefMetaField),
        QX_FIELD(qxIniShaderFactory, _cachedObjects, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(1), qxObjectStringMap::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(2), qxRegistry::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(3), qxRegistry::getClassTypeSafe(), false);
    declared.as<qxIntMetaField>(5)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(6), qxMemoryPool::getClassTypeSafe(), false);
    // The factory keeps _mp, and _data further down, as plain pointers without a reference count,
    // so neither keeps its target alive.
    static_cast<qxObjectRefMetaField*>(declared.field(6))->_refCounted = false;
    Utils::qxRestrictReference(declared.field(7), qxInterpretedShaderData::getClassTypeLazy(), false);
    static_cast<qxObjectRefMetaField*>(declared.field(7))->_refCounted = false;
    Utils::qxRestrictReference(declared.field(8), qxObjectStringMap::getClassTypeSafe(), true);
    // Fields 2 to 8, from _implementation to _cachedObjects, are working state and are not
    // persistent. The implementation name and the file cache, fields 0 and 1, are left out of this
    // loop.
    for (int i = 2; i <= 8; ++i)
        declared.field(i)->_persistent = false;
    declared.complete();
}

void qxIniShaderFactory::preWrite()
{
    qxShaderFactory::preWrite();
    // _fileCache is a persistent field, so its contents are dropped before writing unless the mode
    // asks for them to travel with the factory.
    if (_fileCachingMode != PERSISTENT_CACHE)
        resetFileCache();
}

void qxIniShaderFactory::postFileRead()
{
    qxShaderFactory::postFileRead();
    // Applies the same rule on the way in: cached files that arrive with a factory in another mode
    // are discarded, and later loads go to the shader folder.
    if (_fileCachingMode != PERSISTENT_CACHE)
        resetFileCache();
}

void qxIniShaderFactory::resetFileCache()
{
    if (_fileCache)
        _fileCache->removeAll();
}

void qxIniShaderFactory::clearInterface()
{
    // The three interface fields change together. Outside loadInterfaceFile, a set _interface
    // comes with a valid _interfaceSection, and that is why getInterfaceParameterString can use
    // the index unchecked.
    Utils::qxSetReference(this, k_interface, nullptr);
    _interfaceFileName = qxStringRef();
    _interfaceSection = -1;
}

// Results are cached under the name as given, not the resolved path, so two spellings of one file
// make two entries. With caching on, the caller gets the cached object itself and must not change
// it, unlike the copy that loadRegistryFile hands out.
qxSmartPointer<qxStringObj> qxIniShaderFactory::loadTextFile(const char* fileName)
{
    if (!fileName)
        return nullptr;
    bool caching = _fileCachingMode != NO_CACHING && _fileCache;
    if (caching)
        if (qxStringObj* cached = factoryCast<qxStringObj>(_fileCache->findObject(fileName)))
            return qxSmartPointer<qxStringObj>(cached);
    qxSmartPointer<qxStringObj> path = qxIniShaderManager::getShaderFilePath(fileName);
    if (!path)
        return nullptr;
    std::ifstream in(path->c_str(), std::ios::binary);
    if (!in)
        return nullptr;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested again on the bytes actually read, because the file may have grown since
    // getShaderFilePath measured it.
    if ((long)text.size() > kMaxShaderFileSize)
        return nullptr;
    qxSmartPointer<qxStringObj> s = qxNewPooledObject<qxStringObj>(getMemoryPool());
    if (!s)
        return nullptr;
    // The text ends at its first zero byte, as a C string does.
    s->set(text.c_str());
    if (caching)
        _fileCache->addObject(fileName, s.get());
    return s;
}

// Returns null if the file cannot be found or parsed, or if the copy fails. The parsed registry is
// what gets cached, so repeated loads skip parsing but still pay for a merge into a new registry.
qxSmartPointer<qxRegistry> qxIniShaderFactory::loadRegistryFile(const char* fileName)
{
    if (!fileName)
        return nullptr;
    bool caching = _fileCachingMode != NO_CACHING && _fileCache;
    qxSmartPointer<qxRegistry> loaded;
    // An entry stored under this name by loadTextFile is a string, so the cast turns it into a
    // miss and the file is parsed.
    if (caching)
        loaded = qxSmartPointer<qxRegistry>(factoryCast<qxRegistry>(_fileCache->findObject(fileName)));
    if (!loaded)
    {
        qxSmartPointer<qxStringObj> path = qxIniShaderManager::getShaderFilePath(fileName);
        if (!path)
            return nullptr;
        loaded = qxNewPooledObject<qxRegistry>(getMemoryPool());
        if (!loaded || !loaded->load(path->c_str(), ""))
            return nullptr;
        if (caching)
            _fileCache->addObject(fileName, loaded.get());
    }
    // Without a cache nobody else holds this registry, so it can be handed out directly.
    if (!caching)
        return loaded;
    // A copy, so that what a caller changes never reaches the cache.
    qxSmartPointer<qxRegistry> copy = qxNewPooledObject<qxRegistry>(getMemoryPool());
    if (!copy || !copy->merge(loaded.get(), true))
        return nullptr;
    return copy;
}

// Caches only the text, through loadTextFile; the database is built afresh on each call and the
// caller may change it freely.
qxSmartPointer<qxDriverDatabase> qxIniShaderFactory::loadDriverFile(const char* fileName)
{
    qxSmartPointer<qxStringObj> text = loadTextFile(fileName);
    if (!text)
        return nullptr;
    qxSmartPointer<qxDriverDatabase> database = qxNewPooledObject<qxDriverDatabase>(getMemoryPool());
    if (!database)
        return nullptr;
    // The engine's own database is copied in first and the file is loaded on top of it, into the
    // private copy, so DazCore's database stays unchanged.
    if (DazCore && DazCore->_driverDatabase)
        database->copyDeep(DazCore->_driverDatabase);
    if (!database->loadFromMemory(text->c_str(), fileName))
        return nullptr;
    return database;
}

// Without force, an implementation that is already loaded is kept. With force, a failed load also
// takes effect: R is null, and the old implementation and its interface are both dropped.
bool qxIniShaderFactory::loadImplementationFile(bool force)
{
    if (!force && _implementation)
        return true;
    qxSmartPointer<qxRegistry> R = loadRegistryFile(_implementationName.c_str());
    if (R.get() != _implementation)
    {
        // The interface was located through the old implementation and may even be the same
        // registry, so it cannot outlive the switch.
        clearInterface();
        Utils::qxSetReference(this, k_implementation, R.get());
    }
    return _implementation != nullptr;
}

// Finds the interface in two steps: the implementation's "Interface" section gives a file and a
// section name, then that section is looked up in that file. For "Glow.qsd" with section "Glow"
// and no fileName, the file defaults to "Glow.qsd" itself, and _interface becomes the same
// registry as _implementation.
bool qxIniShaderFactory::loadInterfaceFile(bool force)
{
    if (!force && _interface)
        return true;
    if (!loadImplementationFile(force))
        return false;
    // Cleared before the lookups, so each early return below leaves no interface rather than an
    // outdated one.
    clearInterface();
    int section = _implementation->findSection("Interface", false);
    if (section < 0)
        return false;
    qxStringRef F, S;
    // fileName is optional and falls back to the implementation's own file, whereas a missing
    // section value ends the load.
    _implementation->getValue(section, "fileName", F, _implementationName.c_str(), false);
    if (!_implementation->getValue(section, "section", S, nullptr, false) || !S.c_str())
        return false;
    qxSmartPointer<qxStringObj> implementationPath =
        qxIniShaderManager::getShaderFilePath(_implementationName.c_str());
    qxSmartPointer<qxStringObj> interfacePath = qxIniShaderManager::getShaderFilePath(F.c_str());
    if (!interfacePath)
        return false;
    // Resolved paths compare exactly: names that differ in case are two files here.
    if (!implementationPath || std::strcmp(implementationPath->c_str(), interfacePath->c_str()) != 0)
    {
        qxSmartPointer<qxRegistry> R = loadRegistryFile(F.c_str());
        if (!R)
            return false;
        Utils::qxSetReference(this, k_interface, R.get());
    }
    else
        Utils::qxSetReference(this, k_interface, _implementation);
    _interfaceSection = _interface->findSection(S.c_str(), false);
    if (_interfaceSection < 0)
    {
        // _interface was set before the section was known; undoing it keeps a registry from
        // staying behind with index -1, which the non-forced path would take for a loaded
        // interface.
        clearInterface();
        return false;
    }
    _interfaceFileName = F;
    return true;
}

// Loads the implementation if needed. The returned text is not copied here, so a caller that goes
// on to load files should take its own copy, as preloadFileCache does.
const char* qxIniShaderFactory::getConfigurationFileName()
{
    if (!loadImplementationFile(false))
        return nullptr;
    int section = _implementation->findSection("configuration", false);
    if (section < 0)
        return nullptr;
    qxRegistryValue* value = _implementation->findValue(section, "fileName", false);
    return value ? value->getValue() : nullptr;
}

qxSmartPointer<qxStringObj> qxIniShaderFactory::getInterfaceParameterString(const char* key)
{
    // The interface is loaded on first use. A null result can mean no interface, a null key or a
    // key that the section does not have.
    if (!loadInterfaceFile(false) || !key)
        return nullptr;
    qxRegistryValue* value = _interface->findValue(_interfaceSection, key, false);
    return value ? factoryString(value->getValue(), getMemoryPool()) : nullptr;
}

bool qxIniShaderFactory::setImplementationName(const char* fileName)
{
    // Reference, interface and cache are all dropped before the forced loads, so the files are
    // read from the folder again even if the name is unchanged. On failure the new name stays set.
    _implementationName = fileName ? qxStringRef(fileName) : qxStringRef();
    Utils::qxSetReference(this, k_implementation, nullptr);
    clearInterface();
    resetFileCache();
    if (!loadImplementationFile(true) || !loadInterfaceFile(true))
        return false;
    // The factory takes the name of its interface section, not that of its file. fetchFactory and
    // registerImplementations compare against this name.
    setName(_interface->getSectionName(_interfaceSection));
    qxSmartPointer<qxStringRefList> attrs = qxNewPooledObject<qxStringRefList>(getMemoryPool());
    // The "attrs" value is required, so an interface section without it makes the whole call fail,
    // though the name has been set by then.
    if (!attrs || !_interface->getValue(_interfaceSection, "attrs", attrs.get(), false))
        return false;
    for (int i = 0; i < attrs->getCount(); ++i)
    {
        const char* a = attrs->get(i).c_str();
        if (!a)
            continue;
        // Each attribute's type sits under its own key: "size" is looked up as "size.type". An
        // attribute without that key is left out and does not fail the call.
        std::string typeKey = std::string(a) + ".type";
        if (qxRegistryValue* type = _interface->findValue(_interfaceSection, typeKey.c_str(), false))
            appendAttr(a, type->getValue());
        else if (!warnedAttrWithoutType &&
                 qxReportHandler::report(qxReportHandler::kWarning, "attr \"%s\" has no type.  Ignoring.",
                                         a) == qxReportHandler::kNotAgain)
            warnedAttrWithoutType = true;
    }
    return true;
}

namespace
{
void cacheRulesFiles(qxIniShaderFactory* factory, qxDriverDatabase::TokenList* tokens, int depth)
{
    // The depth limit bounds the recursion, since the nesting comes from the contents of a file;
    // tokens more than 64 levels below the top are ignored.
    if (!tokens || depth > 64)
        return;
    for (qxDriverDatabase::Token* token : *tokens)
    {
        if (!token)
            continue;
        // Kind 0 is a property token, whose children are walked in turn; kind 1 is a settings
        // token, whose assignments are searched. The static_casts depend on this test.
        if (token->_tokenKind == 0)
            cacheRulesFiles(factory, &static_cast<qxDriverDatabase::PropertyToken*>(token)->_childTokens,
                            depth + 1);
        else if (token->_tokenKind == 1)
            for (qxDriverDatabase::Assignment* a :
                 static_cast<qxDriverDatabase::SettingsToken*>(token)->_assignments)
                if (a && nameEndsWith(a->_key.c_str(), ".file"))
                    factory->loadTextFile(a->_value.c_str());
    }
}
} // namespace

void qxIniShaderFactory::preloadFileCache()
{
    // Without a cache the loaded files would be thrown away at once.
    if (_fileCachingMode == NO_CACHING)
        return;
    // Results are ignored on purpose of coverage: a missing interface or configuration still lets
    // the remaining files be cached.
    loadImplementationFile(false);
    loadInterfaceFile(false);
    if (const char* config = getConfigurationFileName())
    {
        std::string name = config;
        if (qxSmartPointer<qxDriverDatabase> database = loadDriverFile(name.c_str()))
        {
            qxDriverDatabase::TokenList* tokens = database->getTokenStream();
            cacheRulesFiles(this, tokens, 0);
            // The token stream belongs to this function after getTokenStream and is freed once the
            // walk is done.
            qxDriverDatabase::deleteTokenStream(tokens);
        }
    }
    if (!_implementation)
        return;
    // The names are copied out first and loaded afterwards, so no file is loaded while the
    // registry's values are being walked.
    std::vector<std::string> names;
    for (int i = 0; i < _implementation->getRawValueCount(); ++i)
        if (qxRegistryValue* v = _implementation->getRawValue(i))
            if (nameEndsWith(v->getValueName(), ".file") && *v->getValue())
                names.push_back(v->getValue());
    for (const std::string& n : names)
        loadTextFile(n.c_str());
}

// ---- qxShaderInfo

static const qxVoidFunction shaderInfoThen[] = {&qxShaderFactoryList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxShaderInfo, qxInfo, &qxShaderInfo::dazRegisterInitialize,
                      &qxShaderInfo::dazRegisterUser, shaderInfoThen)

void qxShaderInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxShaderInfo, _factoryList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxShaderFactoryList::getClassTypeLazy(), true);
    declared.complete();
    // At class teardown this takes the info out of the system directory again, through
    // userUnregister.
    qxMetaObject::registerClassDestructor(&qxShaderInfo::_classDestructor);
}

void qxShaderInfo::dazRegisterUser()
{
    qxShaderFactoryList::dazRegister();
    qxShaderFactory::dazRegister();
    qxResource* resource = qxResource::getGlobalResource();
    qxSmartPointer<qxDirectory> system;
    // getDirectory hands over a reference, so it is adopted here; the functions below that use a
    // raw pointer call release instead.
    system.adopt(resource ? resource->getDirectory(qxResource::systemDirectoryName) : nullptr);
    // An info that is already present is kept, which makes a repeated registration harmless to the
    // factories in its list.
    if (!system || system->getInfo("shaderInfo"))
        return;
    qxSmartPointer<qxShaderInfo> info = qxNewPooledObject<qxShaderInfo>(qxMemoryPool::getDefaultMemoryPool());
    if (!info)
        return;
    info->setName("shaderInfo");
    system->appendInfo(info.get());
    qxSmartPointer<qxShaderFactory> empty =
        qxNewPooledObject<qxShaderFactory>(qxMemoryPool::getDefaultMemoryPool());
    if (empty && info->_factoryList)
    {
        // resolve falls back on the factory of this name, so the two strings must stay the same.
        empty->setName("empty");
        info->_factoryList->append(empty.get());
    }
}

void qxShaderInfo::userUnregister()
{
    qxResource* resource = qxResource::getGlobalResource();
    if (!resource)
        return;
    if (qxDirectory* system = resource->getDirectory(qxResource::systemDirectoryName))
    {
        system->removeInfo("shaderInfo");
        system->release();
    }
}

void qxShaderInfo::_classDestructor()
{
    userUnregister();
}

qxShaderInfo* qxShaderInfo::getShaderInfo()
{
    qxResource* resource = qxResource::getGlobalResource();
    if (!resource)
        return nullptr;
    qxDirectory* system = resource->getDirectory(qxResource::systemDirectoryName);
    if (!system)
        return nullptr;
    // No reference is added for the caller: the pointer is good only as long as the system
    // directory keeps the info.
    qxShaderInfo* info = dynamicCast(system->getInfo("shaderInfo"));
    system->release();
    return info;
}

// Exact comparison with case; the first match in list order wins, and null entries and unnamed
// factories are skipped.
qxShaderFactory* qxShaderInfo::findFactory(const char* name) const
{
    if (!_factoryList || !name)
        return nullptr;
    for (int i = 0; i < _factoryList->getCount(); ++i)
    {
        qxShaderFactory* f = _factoryList->get(i);
        if (f && f->getName() && std::strcmp(f->getName(), name) == 0)
            return f;
    }
    return nullptr;
}

void* qxShaderInfo::resolve(const char* name)
{
    // An unknown name gives the "empty" factory instead of null, so the caller gets null only if
    // that one is not in the list either.
    if (qxShaderFactory* f = findFactory(name))
        return f;
    return findFactory("empty");
}

// Unlike resolve, this loads an unknown shader instead of substituting "empty". For "Glow" it
// reads "Glow.qsd" and accepts the factory only if its interface section is named "Glow" too;
// otherwise a later lookup by that name would miss it and load the file again.
qxShaderFactory* qxShaderInfo::fetchFactory(const char* name)
{
    if (qxShaderFactory* f = findFactory(name))
        return f;
    if (!name || !_factoryList)
        return nullptr;
    qxSmartPointer<qxIniShaderFactory> factory = qxNewPooledObject<qxIniShaderFactory>(getMemoryPool());
    std::string fileName = std::string(name) + ".qsd";
    if (!factory || !factory->setImplementationName(fileName.c_str()) || !factory->getName() ||
        std::strcmp(factory->getName(), name) != 0)
        return nullptr;
    _factoryList->append(factory.get());
    // The list's reference keeps the factory alive once the local smart pointer is gone, so the
    // caller gets a borrowed pointer.
    return factory.get();
}

bool qxShaderInfo::attemptResolve(qxDirectory* directory, void* object)
{
    if (!_factoryList || !object)
        return false;
    auto* candidate = static_cast<qxObject*>(object);
    // The pointer arrives untyped; being found in the factory list is what justifies the cast to
    // qxShaderFactory below.
    if (_factoryList->find(candidate) < 0)
        return false;
    auto* factory = static_cast<qxShaderFactory*>(candidate);
    // A factory that carries its cached files with it is not published by name.
    if (factory->_fileCachingMode == qxShaderFactory::PERSISTENT_CACHE)
        return false;
    return publish(directory, factory->getName(), object);
}

// ---- qxIniShaderManager

qxFolder* qxIniShaderManager::_shaderFolder = nullptr;
static const qxVoidFunction shaderManagerThen[] = {&qxShaderInfo::dazRegister, &qxFolder::dazRegister,
                                                   &qxStringObj::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxIniShaderManager, qxObject, nullptr, &qxIniShaderManager::dazRegisterUser,
                      shaderManagerThen)

void qxIniShaderManager::dazRegisterUser()
{
    qxShaderInfo::dazRegister();
    qxFolder::dazRegister();
    qxStringObj::dazRegister();
    qxMetaObject::registerClassDestructor(&qxIniShaderManager::_classDestructor);
    // The folder has to be known before the list is filled, because both the file listing and
    // getShaderFilePath depend on it.
    resolveShaderFolder();
    bool populate = false;
    if (DazCore && DazCore->_registry)
    {
        int sg = DazCore->_registry->findSection("SG", false);
        if (sg >= 0)
            DazCore->_registry->getValue(sg, "autoPopulateShaderFactoryList", populate, false, false);
    }
    // Filling the list loads each description up front, so it happens only when the "SG" section
    // asks for it; populate stays false without a registry or that section.
    if (populate)
        fullyPopulateFactoryList();
}

void qxIniShaderManager::userUnregister()
{
    if (_shaderFolder)
        _shaderFolder->release();
    // Reset to null so that the function can run again, as it does when resolveShaderFolder
    // replaces the folder and later at class teardown.
    _shaderFolder = nullptr;
}

void qxIniShaderManager::_classDestructor()
{
    userUnregister();
}

void qxIniShaderManager::resolveShaderFolder()
{
    qxStringRef path;
    bool configured = false;
    if (DazCore && DazCore->_registry)
    {
        int section = DazCore->_registry->findSection("Shaders", false);
        // A configured path is used as it stands, without a check that it exists, and it turns off
        // the search below.
        configured =
            section >= 0 && DazCore->_registry->getValue(section, "shaderFilePath", path, nullptr, false);
    }
    qxSmartPointer<qxStringObj> found;
    if (!configured)
    {
        // The search order is the current directory, then the Vorthex path, then the application
        // path; the first with a "shaders" subfolder wins.
        found = findShaderPath(".");
        if (!found && DazCore)
            found = findShaderPath(DazCore->getVorthexPath());
        if (!found && DazCore)
            found = findShaderPath(DazCore->getApplicationPath());
        if (found)
            path = found->c_str();
    }
    // The old folder is released even when no new path was found. _shaderFolder is then null and
    // getShaderFilePath returns null for every name.
    userUnregister();
    if (!path.c_str())
        return;
    _shaderFolder = qxFolder::_instantiateFromPool(qxMemoryPool::getDefaultMemoryPool());
    if (_shaderFolder)
        _shaderFolder->setFolderName(path.c_str());
}

qxSmartPointer<qxStringObj> qxIniShaderManager::findShaderPath(const char* folder)
{
    if (!folder || !*folder)
        return nullptr;
    qxSmartPointer<qxFolder> f;
    f.adopt(qxFolder::_instantiateFromPool(nullptr));
    if (!f)
        return nullptr;
    f->setFolderName(folder);
    qxSmartPointer<qxStringRefList> subFolders;
    subFolders.adopt(f->getSubFolders());
    if (!subFolders)
        return nullptr;
    for (int i = 0; i < subFolders->getCount(); ++i)
    {
        const char* name = subFolders->get(i).c_str();
        if (name && strcasecmp(name, "shaders") == 0)
        {
            // Appends the name as the disk spells it, for example "Shaders", since the lowercase
            // form may not exist on a file system that distinguishes case.
            f->appendRelativePath(name);
            return factoryString(f->getFolderName(), nullptr);
        }
    }
    return nullptr;
}

qxSmartPointer<qxStringObj> qxIniShaderManager::getShaderFilePath(const char* fileName)
{
    if (!_shaderFolder || !staysInFolder(fileName))
        return nullptr;
    fs::path at = _shaderFolder->getFolderName();
    std::string name = fileName;
    size_t start = 0;
    // Resolves one part at a time so that each folder level gets its own case-insensitive match:
    // "lib/glow.qsd" may end up as "Lib/Glow.qsd". A part without a single match ends the lookup.
    while (true)
    {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        fs::path next;
        if (!findFolderEntry(at, part, next))
            return nullptr;
        at = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::error_code ec;
    if (!fs::is_regular_file(at, ec) || ec)
        return nullptr;
    auto size = fs::file_size(at, ec);
    // The cap is inclusive: 1 << 20 is 1048576, and a file of exactly that many bytes is accepted.
    if (ec || size > (std::uintmax_t)kMaxShaderFileSize)
        return nullptr;
    // Opened only to find out whether the file can be read; the loaders open it again themselves.
    std::ifstream probe(at, std::ios::binary);
    if (!probe)
        return nullptr;
    return factoryString(at.string().c_str(), nullptr);
}

void qxIniShaderManager::fullyPopulateFactoryList()
{
    qxResource* resource = qxResource::getGlobalResource();
    qxShaderInfo* info = resource ? qxShaderInfo::dynamicCast(resource->getInfoByType(
                                        qxResource::systemDirectoryName, "qxShaderInfo", 0))
                                  : nullptr;
    if (!info)
        return;
    qxSmartPointer<qxStringRefList> names;
    names.adopt(qxStringRefList::_instantiateFromPool(nullptr));
    if (!names)
        return;
    bool listed = false;
    if (DazCore && DazCore->_registry)
    {
        int section = DazCore->_registry->findSection("Shaders", false);
        listed = section >= 0 && DazCore->_registry->getValue(section, "implementations", names.get(), false);
    }
    // The folder is scanned only if the registry has no "implementations" value. Only files
    // directly in the shader folder are listed, not those in subfolders.
    if (!listed && _shaderFolder)
    {
        qxSmartPointer<qxStringRefList> files;
        files.adopt(_shaderFolder->getFiles());
        for (int i = 0; files && i < files->getCount(); ++i)
        {
            const char* f = files->get(i).c_str();
            if (f && nameEndsWith(f, ".qsd"))
                names->append(files->get(i));
        }
    }
    registerImplementations(info, names.get());
}

void qxIniShaderManager::registerImplementations(qxShaderInfo* info, qxStringRefList* fileNames)
{
    if (!info || !fileNames || !info->_factoryList)
        return;
    for (int i = 0; i < fileNames->getCount(); ++i)
    {
        qxSmartPointer<qxIniShaderFactory> factory =
            qxNewPooledObject<qxIniShaderFactory>(qxMemoryPool::getDefaultMemoryPool());
        // A description that fails to load is skipped before the list is touched, so a factory
        // already registered under its name stays.
        if (!factory || !factory->setImplementationName(fileNames->get(i).c_str()))
            continue;
        // The new factory replaces those of the same name. Walking backwards keeps the indexes
        // still to be visited valid: with matches at 1 and 2, removing 2 leaves 1 in place.
        for (int k = info->_factoryList->getCount() - 1; k >= 0; --k)
        {
            qxShaderFactory* f = info->_factoryList->get(k);
            if (f && f->getName() && std::strcmp(f->getName(), factory->getName()) == 0)
                info->_factoryList->remove(k);
        }
        info->_factoryList->append(factory.get());
    }
}

// ---- qxShaderFunction

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxShaderFunction, qxObject, nullptr, nullptr, nullptr)

} // namespace Qon::Sg
