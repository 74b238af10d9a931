// Shader factories: a named factory configures simple shaders; the ini factory reads ".qsd"
// description files from the shader folder (optionally caching them) and builds the passes and the
// processor they describe. The shader info lists the engine's factories by shader name; the ini
// shader manager finds the shader folder and can fill that list.
//
// Description files and the files they name come from outside: every name they give must stay
// inside the shader folder (no absolute paths, no ".." parts), is looked up exactly and then as the
// one case-insensitive match in its folder, and only regular files up to kMaxShaderFileSize bytes
// are read.
#pragma once

#include "engine/core/qxDirectory.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxStringRef.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxDriverDatabase;
class qxFolder;
class qxMemoryPool;
class qxObjectStringMap;
class qxRegistry;
class qxStringObj;
class qxStringRefList;
} // namespace Qon::Core
namespace Qon::Gfx
{
class qxCapabilityManager;
}
namespace Qon::Utils
{
class qxDataPumpInterface;
}

namespace Qon::Sg
{

class qxGroup;
class qxInterpretedShaderData;
class qxShaderProcessor;
class qxSimpleShader;

constexpr long kMaxShaderFileSize = 1 << 20;

class qxShaderFactory : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxShaderFactory)
public:
    enum FILE_CACHING_MODE
    {
        NO_CACHING = 0,
        NON_PERSISTENT_CACHE = 1,
        PERSISTENT_CACHE = 2
    };

    qxShaderFactory() {}

    // The fallback: one pass without attributes that draws the shader's children.
    virtual bool configureShader(qxSimpleShader* shader, qxInterpretedShaderData* data,
                                 Gfx::qxCapabilityManager* capabilities);
    virtual qxSmartPointer<Core::qxStringObj> getInterfaceParameterString(const char* key);
    virtual void setFileCachingMode(FILE_CACHING_MODE mode);
    virtual void resetFileCache();
    virtual void preloadFileCache();

    void appendAttr(const char* name, const char* type);
    int getAttrCount() const;
    const char* getAttrName(int i) const;
    const char* getAttrType(int i) const;

    static Core::qxMetaEnum* getFILE_CACHING_MODEMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_attrNames = nullptr;
    static inline Core::qxMetaField* k_attrTypes = nullptr;
    static inline Core::qxMetaField* k_fileCachingMode = nullptr;

    Core::qxNamedObjectList* _attrNames;
    Core::qxNamedObjectList* _attrTypes;
    int _fileCachingMode;
};

QX_DECLARE_SG_OBJECT_LIST(qxShaderFactoryList, Core::qxTObjectList, qxShaderFactory)

class qxIniShaderFactory : public qxShaderFactory
{
    QX_DECLARE_SG_CLASS(qxIniShaderFactory)
public:
    qxIniShaderFactory() {}

    void preWrite() override;
    void postFileRead() override;

    bool configureShader(qxSimpleShader* shader, qxInterpretedShaderData* data,
                         Gfx::qxCapabilityManager* capabilities) override;
    qxSmartPointer<Core::qxStringObj> getInterfaceParameterString(const char* key) override;
    void resetFileCache() override;
    void preloadFileCache() override;

    bool setImplementationName(const char* fileName);
    qxSmartPointer<Core::qxStringObj> loadTextFile(const char* fileName);
    qxSmartPointer<Core::qxRegistry> loadRegistryFile(const char* fileName);
    qxSmartPointer<Core::qxDriverDatabase> loadDriverFile(const char* fileName);
    bool loadImplementationFile(bool force);
    bool loadInterfaceFile(bool force);
    const char* getConfigurationFileName();
    Core::qxObjectStringMap* getCachedObjects(const char*) const { return _cachedObjects; }

    // Configuration from the implementation description (the interpreter).
    bool doConfigure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities);
    void applyConfigurationSettings(const char* fileName, Core::qxRegistry* registry, int section,
                                    Gfx::qxCapabilityManager* capabilities,
                                    Core::qxObjectStringMap* userObjects);
    static void addUserParameters(Core::qxDriverDatabase* database, Core::qxObjectStringMap* userObjects);
    static void addChildMappings(Core::qxObjectStringMap* map, const char* name, qxGroup* group);
    qxSmartPointer<Core::qxObject> generateObject(const char* section, bool noShare);
    bool readFieldValue(int section, const char* field, Core::qxObject* object, Core::qxMetaField* metaField,
                        bool& usesUserValue);
    qxSmartPointer<Core::qxObject> readObjectValue(int section, const char* key,
                                                   Core::qxMetaObject* expectedClass,
                                                   Core::qxStringRefList* names);
    bool setValueCheck(Core::qxObject* object, Core::qxMetaField* field, Core::qxObject* value,
                       Utils::qxDataPumpInterface* pump);
    static void mapProcessorFields(qxShaderProcessor* processor, Core::qxObjectList* objects,
                                   Core::qxStringRefList* objectNames, Core::qxStringRefList* valueNames,
                                   Core::qxStringRefList* fieldNames);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_implementationName = nullptr;
    static inline Core::qxMetaField* k_fileCache = nullptr;
    static inline Core::qxMetaField* k_implementation = nullptr;
    static inline Core::qxMetaField* k_interface = nullptr;
    static inline Core::qxMetaField* k_interfaceFileName = nullptr;
    static inline Core::qxMetaField* k_interfaceSection = nullptr;
    static inline Core::qxMetaField* k_mp = nullptr;
    static inline Core::qxMetaField* k_data = nullptr;
    static inline Core::qxMetaField* k_cachedObjects = nullptr;

    Core::qxStringRef _implementationName;
    Core::qxObjectStringMap* _fileCache;
    Core::qxRegistry* _implementation;
    Core::qxRegistry* _interface;
    Core::qxStringRef _interfaceFileName;
    int _interfaceSection;
    Core::qxMemoryPool* _mp;
    qxInterpretedShaderData* _data;
    Core::qxObjectStringMap* _cachedObjects;

private:
    void clearInterface();
    bool fillDataList(Core::qxDataList* list, const char* text, Core::qxStringRefList* names);
};

class qxShaderInfo : public Core::qxInfo
{
    QX_DECLARE_SG_CLASS(qxShaderInfo)
public:
    qxShaderInfo() {}

    bool attemptResolve(Core::qxDirectory* directory, void* object) override;
    void* resolve(const char* name) override;

    qxShaderFactory* findFactory(const char* name) const;
    qxShaderFactory* fetchFactory(const char* name);
    // The engine's one info, in the system directory, or null.
    static qxShaderInfo* getShaderInfo();

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void userUnregister();
    static void _classDestructor();
    static inline Core::qxMetaField* k_factoryList = nullptr;

    qxShaderFactoryList* _factoryList;
};

class qxIniShaderManager : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxIniShaderManager)
public:
    qxIniShaderManager() {}

    static void resolveShaderFolder();
    static qxSmartPointer<Core::qxStringObj> findShaderPath(const char* folder);
    // The path of an existing regular file of the shader folder under the size cap, or null; see
    // the header note for how names are checked and matched.
    static qxSmartPointer<Core::qxStringObj> getShaderFilePath(const char* fileName);
    static void fullyPopulateFactoryList();
    static void registerImplementations(qxShaderInfo* info, Core::qxStringRefList* fileNames);
    static Core::qxFolder* getShaderFolder() { return _shaderFolder; }

    static void dazRegisterUser();
    static void userUnregister();
    static void _classDestructor();

    static Core::qxFolder* _shaderFolder;
};

// Abstract base of value functions named by ".function" keys.
class qxShaderFunction : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxShaderFunction)
public:
    qxShaderFunction() {}
    virtual qxSmartPointer<Core::qxObject> evaluate() = 0;
};

} // namespace Qon::Sg
