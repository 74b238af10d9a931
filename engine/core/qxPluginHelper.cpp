/*
 * Keeps a list of named folders, finds the library files in them and hands their paths to a loader
 * object. Repositories come from explicit calls or from the registry, and a name selects those to
 * search. Each selected repository is turned into a folder, the folder gives paths, the loader
 * makes a library of each path, and the library then registers its classes and joins the list of
 * loaded ones. That list is what userRelease walks to unload them again.
 */
#include "engine/core/qxPluginHelper.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"

namespace Qon::Core
{

const char* const vorthexVariable = "$(VorthexRoot)";
const char* const applicationVariable = "$(ApplicationRoot)";

namespace
{
qxObjectRefMetaField* objectRef(qxMetaField* field)
{
    return static_cast<qxObjectRefMetaField*>(field);
}

} // namespace

// ---- qxLibrary

qxMetaField* qxLibrary::k_registerFunction = nullptr;

// Registered as a concrete class: every library makes its library object from it.
QX_IMPLEMENT_CLASS(qxLibrary, qxObject, &qxLibrary::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ELEMENT_LIST(qxLibraryList, qxObjectList)

void qxLibrary::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxLibrary, _registerFunction, qxRawRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxLibrary::registerAll()
{
    if (_registerFunction)
        reinterpret_cast<RegisterFunction>(_registerFunction)();
}

// ---- qxLibraryLoader

QX_IMPLEMENT_ABSTRACT_CLASS(qxLibraryLoader, qxObject, nullptr, nullptr, nullptr)

// ---- qxPluginRepository

qxMetaField* qxPluginRepository::k_location = nullptr;
qxMetaField* qxPluginRepository::k_locationType = nullptr;
static qxMetaEnum* LOCATION_TYPE_Meta = nullptr;

QX_IMPLEMENT_CLASS(qxPluginRepository, qxNamedObject, &qxPluginRepository::dazRegisterInitialize, nullptr,
                   nullptr)
QX_IMPLEMENT_ELEMENT_LIST(qxPluginRepositoryList, qxObjectList)

qxMetaEnum* qxPluginRepository::getLOCATION_TYPEMetaEnum()
{
    // Names and values pair up by position, and the count passed below must match both arrays.
    static const char* const names[] = {"ABSOLUTE_BASE", "VORTHEX_BASE", "APPLICATION_BASE"};
    static const int values[] = {ABSOLUTE_BASE, VORTHEX_BASE, APPLICATION_BASE};
    return qxMetaEnum::getOrCreate(&LOCATION_TYPE_Meta, "LOCATION_TYPE", names, values, 3);
}

void qxPluginRepository::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPluginRepository, _location, qxStringMetaField),
        QX_FIELD(qxPluginRepository, _locationType, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The number 1 is the place of _locationType in the table above, so a field inserted before it
    // shifts this index.
    declared.as<qxEnumMetaField>(1)->_getMetaEnumFunction = &getLOCATION_TYPEMetaEnum;
    declared.complete();
}

// ---- qxPluginHelper

qxMetaField* qxPluginHelper::k_pluginExtension = nullptr;
qxMetaField* qxPluginHelper::k_repositoryList = nullptr;
qxMetaField* qxPluginHelper::k_libraryLoader = nullptr;
qxMetaField* qxPluginHelper::k_loadedPlugins = nullptr;

// These classes register first, because the initializer needs their class types for the reference
// fields. The null ends the list.
static const qxVoidFunction qxPluginHelper_dependents[] = {&qxPluginRepositoryList::dazRegister,
                                                           &qxLibraryLoader::dazRegister,
                                                           &qxLibraryList::dazRegister, nullptr};

QX_IMPLEMENT_CLASS(qxPluginHelper, qxObject, &qxPluginHelper::dazRegisterInitialize, nullptr,
                   qxPluginHelper_dependents)

void qxPluginHelper::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPluginHelper, _pluginExtension, qxStringMetaField),
        QX_FIELD(qxPluginHelper, _repositoryList, qxObjectRefMetaField),
        QX_FIELD(qxPluginHelper, _libraryLoader, qxObjectRefMetaField),
        QX_FIELD(qxPluginHelper, _loadedPlugins, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    static_cast<qxStringMetaField*>(declared.as<qxMetaField>(0))->setDefault(".so");
    // The first number of each row is the field's place in the table above: 1 is _repositoryList,
    // 2 _libraryLoader and 3 _loadedPlugins.
    declared.declareReferences({{1, qxPluginRepositoryList::getClassTypeSafe(), true},
                                {2, qxLibraryLoader::getClassTypeSafe(), false},
                                {3, qxLibraryList::getClassTypeSafe(), true}});
    declared.complete();
}

// Unloading is the loader's work, so without a loader the list is left alone. The loader must
// therefore still be set when the helper is released.
void qxPluginHelper::userRelease()
{
    if (!_libraryLoader || !_loadedPlugins)
        return;
    for (int i = 0; i < _loadedPlugins->getCount(); ++i)
        _libraryLoader->unloadLibrary(qxSmartPointer<qxLibrary>(_loadedPlugins->get(i)));
}

void qxPluginHelper::setLibraryLoader(qxLibraryLoader* loader)
{
    objectRef(k_libraryLoader)->set(this, loader);
}

void qxPluginHelper::appendRepository(const char* name, const char* location,
                                      qxPluginRepository::LOCATION_TYPE type)
{
    if (!_repositoryList)
        return;
    qxSmartPointer<qxPluginRepository> repository;
    // The smart pointer takes over the creation reference, so it is given back on return while the
    // list keeps the repository through its own.
    repository.adopt(qxPluginRepository::_instantiateFromPool(getMemoryPool()));
    if (!repository)
        return;
    repository->setName(name);
    repository->_location = location ? location : "";
    repository->_locationType = type;
    _repositoryList->append(repository.get());
}

// The prefix picks the base and is cut off: "$(ApplicationRoot)/plugins" is stored as "/plugins"
// with APPLICATION_BASE, while "/opt/plugins" is stored whole with ABSOLUTE_BASE. The comparison
// is case-sensitive and looks at the start of the text only; null text becomes an empty absolute
// location.
void qxPluginHelper::appendRepository(const char* name, const char* text)
{
    static const size_t vorthexLength = std::strlen(vorthexVariable);
    static const size_t applicationLength = std::strlen(applicationVariable);
    const char* location = text ? text : "";
    if (std::strncmp(location, vorthexVariable, vorthexLength) == 0)
        appendRepository(name, location + vorthexLength, qxPluginRepository::VORTHEX_BASE);
    else if (std::strncmp(location, applicationVariable, applicationLength) == 0)
        appendRepository(name, location + applicationLength, qxPluginRepository::APPLICATION_BASE);
    else
        appendRepository(name, location, qxPluginRepository::ABSOLUTE_BASE);
}

// A null repository, a repository without a name and a null search name match nothing, not even
// each other.
static bool sameName(const qxPluginRepository* repository, const char* name)
{
    const char* own = repository ? repository->getName() : nullptr;
    return own && name && std::strcmp(own, name) == 0;
}

void qxPluginHelper::removeRepository(const char* name)
{
    if (!_repositoryList)
        return;
    // Counting down keeps the indices still to be visited unaffected by a removal, so neighbours
    // of the same name both go.
    for (int i = _repositoryList->getCount() - 1; i >= 0; --i)
        if (sameName(_repositoryList->get(i), name))
            _repositoryList->remove(i);
}

// Gives a new list even when nothing matches, so an empty list means no such repository and null
// means the list could not be made. The order is that of _repositoryList, which is therefore the
// search order of the callers.
qxPluginRepositoryList* qxPluginHelper::getRepositoryList(const char* name)
{
    qxPluginRepositoryList* list = qxPluginRepositoryList::_instantiateFromPool(getMemoryPool());
    if (list && _repositoryList)
        for (int i = 0; i < _repositoryList->getCount(); ++i)
            if (sameName(_repositoryList->get(i), name))
                list->append(_repositoryList->get(i));
    return list;
}

// An absolute location becomes the folder name as it stands; the other two are appended to a base
// path taken from DazCore. A null repository or an unknown location type gives a folder whose name
// was not set here.
qxFolder* qxPluginHelper::getRepositoryFolder(qxPluginRepository* repository)
{
    qxFolder* folder = static_cast<qxFolder*>(qxFolder::getClassTypeSafe()->createInstance(getMemoryPool()));
    if (!folder || !repository)
        return folder;
    switch (repository->_locationType)
    {
    case qxPluginRepository::ABSOLUTE_BASE:
        folder->setFolderName(repository->getLocation());
        break;
    case qxPluginRepository::VORTHEX_BASE:
    case qxPluginRepository::APPLICATION_BASE:
    {
        const char* base = nullptr;
        if (DazCore)
            base = repository->_locationType == qxPluginRepository::VORTHEX_BASE
                       ? DazCore->getVorthexPath()
                       : DazCore->getApplicationPath();
        // Without DazCore, or when it has no such path, the base is empty and the location is
        // appended to that.
        folder->setFolderName(base ? base : "");
        folder->appendRelativePath(repository->getLocation());
        break;
    }
    default:
        break;
    }
    return folder;
}

qxStringRefList* qxPluginHelper::getPluginList(const char* name)
{
    qxStringRefList* paths = qxStringRefList::_instantiateFromPool(getMemoryPool());
    if (!paths)
        return nullptr;
    qxSmartPointer<qxPluginRepositoryList> repositories;
    repositories.adopt(getRepositoryList(name));
    // An empty extension has length 0 and so lets each file name through the test below.
    const char* extension = _pluginExtension.c_str() ? _pluginExtension.c_str() : "";
    size_t extensionLength = std::strlen(extension);
    for (int r = 0; repositories && r < repositories->getCount(); ++r)
    {
        qxSmartPointer<qxFolder> folder;
        folder.adopt(getRepositoryFolder(repositories->get(r)));
        qxSmartPointer<qxStringRefList> files;
        if (folder)
            files.adopt(folder->getFiles());
        for (int f = 0; files && f < files->getCount(); ++f)
        {
            const char* file = files->get(f).c_str();
            size_t length = file ? std::strlen(file) : 0;
            // The length test comes first, as the subtraction would otherwise point before the
            // name. For "sky.so" and ".so" the comparison starts at 6 - 3 = 3; a name of two
            // characters is skipped.
            if (!file || length < extensionLength ||
                qxStringObj::compareI(file + length - extensionLength, extension) != 0)
                continue;
            qxSmartPointer<qxStringObj> path = folder->getPathToFile(file);
            if (path)
                paths->append(qxStringRef(path->c_str()));
        }
    }
    return paths;
}

// Registers the classes of a library before the library is listed anywhere. A null library, which
// is how a failed load arrives here, changes nothing. Both lists are optional: _loadedPlugins
// serves the later unloading, and also collects the result of one call.
bool qxPluginHelper::take(qxSmartPointer<qxLibrary> library, qxLibraryList* also)
{
    if (!library)
        return false;
    library->registerAll();
    if (_loadedPlugins)
        _loadedPlugins->append(library.get());
    if (also)
        also->append(library.get());
    return true;
}

qxLibraryList* qxPluginHelper::loadAllPlugins(const char* name)
{
    if (!_libraryLoader)
        return nullptr;
    qxLibraryList* loaded = qxLibraryList::_instantiateFromPool(getMemoryPool());
    qxSmartPointer<qxStringRefList> paths;
    paths.adopt(getPluginList(name));
    // A path that gives no library is passed over and the loop goes on, so the returned list can
    // be shorter than the list of paths.
    for (int i = 0; paths && i < paths->getCount(); ++i)
        take(_libraryLoader->loadLibrary(paths->get(i).c_str()), loaded);
    return loaded;
}

int qxPluginHelper::loadPlugin(const char* fileName, const char* name)
{
    if (!_libraryLoader || !fileName || !*fileName)
        return 0;
    // Both kinds of slash are refused on each platform, as are the two names that stand for
    // folders. The dot names are compared whole, so "a..so" is still a plain file name.
    if (std::strchr(fileName, '/') || std::strchr(fileName, '\\') || std::strcmp(fileName, "..") == 0 ||
        std::strcmp(fileName, ".") == 0)
    {
        qxReportError("qxPluginHelper::loadPlugin(%s) - a plug-in is named by its file name within its "
                      "repository\n",
                      fileName);
        return 0;
    }
    qxSmartPointer<qxPluginRepositoryList> repositories;
    repositories.adopt(getRepositoryList(name));
    // The search does not stop at the first hit: each repository of that name which gives a path
    // for the file has it loaded.
    for (int r = 0; repositories && r < repositories->getCount(); ++r)
    {
        qxSmartPointer<qxFolder> folder;
        folder.adopt(getRepositoryFolder(repositories->get(r)));
        qxSmartPointer<qxStringObj> path =
            folder ? folder->getPathToFile(fileName) : qxSmartPointer<qxStringObj>();
        if (path)
            take(_libraryLoader->loadLibrary(path->c_str()), nullptr);
    }
    return 0;
}

void qxPluginHelper::loadDefaultRepositories()
{
    qxRegistry* registry = DazCore ? DazCore->_registry : nullptr;
    if (!registry)
        return;
    // In the PLUGINS section a key is the repository name and its value a list of locations, so
    // one key with two entries adds two repositories of the same name. Keys that cannot be read
    // are skipped, and the prefixes are sorted out by appendRepository.
    int section = registry->findSection("PLUGINS", true);
    int keys = registry->getKeyCount(section);
    for (int k = 0; k < keys; ++k)
    {
        qxStringRef key;
        if (!registry->getKeyName(section, (unsigned int)k, key) || !key.c_str())
            continue;
        qxSmartPointer<qxStringRefList> entries;
        entries.adopt(qxStringRefList::_instantiateFromPool(getMemoryPool()));
        if (!entries || !registry->getValue(section, key.c_str(), entries.get(), false))
            continue;
        for (int e = 0; e < entries->getCount(); ++e)
            appendRepository(key.c_str(), entries->get(e).c_str());
    }
}

} // namespace Qon::Core
