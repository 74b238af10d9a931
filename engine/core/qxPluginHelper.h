#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

class qxFolder;
class qxMetaEnum;

// A library of engine classes: the object through which a library registers its classes.
class qxLibrary : public qxObject
{
    QX_DECLARE_CLASS(qxLibrary)
public:
    typedef void (*RegisterFunction)();
    qxLibrary() {}
    void registerAll();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_registerFunction = nullptr;

    void* _registerFunction;
};

QX_DECLARE_OBJECT_LIST(qxLibraryList, qxTObjectList, qxLibrary)

// Turns a library file into a qxLibrary. The engine core supplies no implementation: it loads no
// code of its own accord, so a helper without a loader loads nothing.
class qxLibraryLoader : public qxObject
{
    QX_DECLARE_CLASS(qxLibraryLoader)
public:
    qxLibraryLoader() {}
    virtual qxSmartPointer<qxLibrary> loadLibrary(const char* path) = 0;
    virtual void unloadLibrary(qxSmartPointer<qxLibrary> library) = 0;
};

// A named folder of plug-in libraries; several repositories may share one name.
class qxPluginRepository : public qxNamedObject
{
    QX_DECLARE_CLASS(qxPluginRepository)
public:
    enum LOCATION_TYPE
    {
        ABSOLUTE_BASE = 0,
        VORTHEX_BASE = 1,
        APPLICATION_BASE = 2
    };
    qxPluginRepository() {}
    const char* getLocation() const { return _location.c_str(); }

    static qxMetaEnum* getLOCATION_TYPEMetaEnum();
    static void dazRegisterInitialize();
    static inline qxMetaField* k_location = nullptr;
    static inline qxMetaField* k_locationType = nullptr;

    qxStringRef _location;
    int _locationType;
};

QX_DECLARE_OBJECT_LIST(qxPluginRepositoryList, qxTObjectList, qxPluginRepository)

// The prefixes that select a location type in repository text.
extern const char* const vorthexVariable;
extern const char* const applicationVariable;

// Keeps the plug-in repositories, lists the library files in them and hands those to the loader.
class qxPluginHelper : public qxObject
{
    QX_DECLARE_CLASS(qxPluginHelper)
public:
    qxPluginHelper() {}
    void userRelease() override;

    void appendRepository(const char* name, const char* location, qxPluginRepository::LOCATION_TYPE type);
    void appendRepository(const char* name, const char* text);
    void removeRepository(const char* name);
    // New objects: the caller owns the reference.
    qxPluginRepositoryList* getRepositoryList(const char* name);
    qxFolder* getRepositoryFolder(qxPluginRepository* repository);
    qxStringRefList* getPluginList(const char* name);
    qxLibraryList* loadAllPlugins(const char* name);
    // fileName must be a plain file name: one that names a folder or climbs out of the
    // repository is refused, so that only files inside the configured repositories load.
    int loadPlugin(const char* fileName, const char* name);
    void loadDefaultRepositories();
    void setLibraryLoader(qxLibraryLoader* loader);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_pluginExtension = nullptr;
    static inline qxMetaField* k_repositoryList = nullptr;
    static inline qxMetaField* k_libraryLoader = nullptr;
    static inline qxMetaField* k_loadedPlugins = nullptr;

    qxStringRef _pluginExtension;
    qxPluginRepositoryList* _repositoryList;
    qxLibraryLoader* _libraryLoader;
    qxLibraryList* _loadedPlugins;

private:
    bool take(qxSmartPointer<qxLibrary> library, qxLibraryList* also);
};

} // namespace Qon::Core

// The core library's library object: a qxLibrary whose registration function registers every class
// of the library; *out takes a reference.
extern "C" void createLibraryObject(Qon::qxSmartPointer<Qon::Core::qxLibrary>* out);
