#pragma once

#include "engine/core/qxResult.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Core
{

class qxMetaObject;
class qxMetaEnum;
class qxMemoryPool;
class __internalObjectList;
class qxRegistry;
class qxDriverDatabase;
class qxResource;
class qxPluginHelper;
class qxSymbolTable;
class qxEventTracker;

// The engine core: the one object holding the engine's global state (class list, registration
// lists, the pool that meta objects come from, the services and the CORE settings). A plain
// class made once per start from system memory, reached through DazCore.
class qxDazCore
{
public:
    enum
    {
        kHeaderVersion = 3200
    };

    qxDazCore();
    ~qxDazCore();
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    void init() {}
    void initBootstrap();
    void initCore();
    void preExit();
    void exit();
    void memoryTrackingExit();
    void exitBootstrap();

    void setupPaths();
    const char* getVorthexPath() const { return _vorthexPath.c_str(); }
    const char* getApplicationPath() const { return _applicationPath.c_str(); }
    void setVorthexPath(const char* path) { _vorthexPath = path; }
    void setApplicationPath(const char* path) { _applicationPath = path; }

    int getNumObjectMetas() const;
    qxMetaObject* getObjectMeta(int i) const;
    qxMetaObject* getObjectMeta(const char* name) const;
    void addObjectMeta(qxMetaObject* meta);
    void registerMetaEnum(qxMetaEnum* metaEnum);
    void registerClassDestructor(void (*fn)());
    void registerClassRegistrationCallback(void (*cb)(qxMetaObject*));
    void callClassRegistrationFunctions(qxMetaObject* meta);
    // Static pointers that cache engine objects (class meta objects, generic fields, meta enum
    // getters) are set back to null at the end of a stop, so that the engine can start again.
    void registerStaticReset(void** slot);

    // Steps of initCore and of the stop.
    void readCoreSettings();
    void makeResourceTempMemoryPool();
    void printObjectStatistics();
    void printMemoryStatistics();

    void setMemoryEventFormat(const char* format);
    void setMarkerEventFormat(const char* format);
    void setNotificationEventFormat(const char* format);
    void setEventTrackerFileName(const char* name);
    void setSymbolsFileName(const char* name);
    int lookup(const char*) { return 0; }
    int lookupName(void*) { return 0; }
    void checkVorthexVersion(int version);
    void setupMetaObject(qxMetaObject** slot, const char* name);
    void deleteMetaFieldStuff(qxMetaObject* meta, int from, int to);
    void deleteMoreStuff(qxMetaObject* meta);

    static const char* _defaultMemoryPoolClassName;
    static const char* _vorthexIniContents;

    bool _bootstrapDone;
    int _bootstrapClassCount;
    int _bootstrapFieldTypeCount;
    int _coreClassCount;
    int _coreFieldTypeCount;
    bool _started;
    bool _preExitDone;
    __internalObjectList* _metaObjects;
    __internalObjectList* _metaEnums;
    __internalObjectList* _classDestructors;
    __internalObjectList* _classRegistrationCallbacks;
    qxMemoryPool* _bootstrapMemoryPool;
    qxRegistry* _registry;
    qxDriverDatabase* _driverDatabase;
    qxResource* _resource;
    qxMemoryPool* _resourceTempMemoryPool;
    int _resourceTempMemoryPoolSize;
    qxPluginHelper* _pluginHelper;
    qxSymbolTable* _symbolTable;
    qxEventTracker* _eventTracker;
    qxMemoryPool* _metaObjectMemoryPool;
    bool _useGlobalEventTracker;
    bool _saveEventTrackerOnExit;
    bool _showLeaksOnExit;
    bool _showMemoryStatisticsOnExit;
    bool _showObjectStatisticsOnExit;
    bool _failOnDllVersionMismatch;
    bool _warnOnDllDateMismatch;
    int _eventTrackerInitialCapacity;
    int _eventTrackerEventTypeFilter;
    int _eventTrackerMarkerTypeFilter;
    int _eventTrackerNotificationTypeFilter;
    int _eventTrackerNotificationCodeFilter;
    char _memoryEventFormat[128];
    char _markerEventFormat[128];
    char _notificationEventFormat[128];
    char _eventTrackerFileName[128];
    char _symbolsFileName[128];
    int _stringPoolStatisticsLevel;
    int _vTablePointerOffset;
    qxStringRef _vorthexPath;
    qxStringRef _applicationPath;
    int _nonTrackedPoolPreSize = 0;
    // The text last answered by qxObject::getFieldByString, kept alive for its caller.
    qxStringRef _lastFieldText;

private:
    void*** _staticResets = nullptr;
    int _staticResetCount = 0;
    int _staticResetCapacity = 0;
};

extern qxDazCore* DazCore;
extern long long _initialized;

void qxRefVorthex(int version);
void qxInitBootstrap();
void qxReleaseVorthex();
void qxExitBootstrap();
long long qxGetVorthexRefCount();
void qxSetVorthexIniContents(const char* text);
void qxInstantiateRefDeprecated();
void qxDazRegisterForQXBFiles();
int stringCompare(const void* first, const void* second);

} // namespace Qon::Core

namespace Qon
{
void qxRefVorthex(int version);
void qxReleaseVorthex();
long long qxGetVorthexRefCount();
void libQXCore_dazRegister();
extern const char* qxReleaseVersion;
extern const char* qxReleaseDate;
extern const char* qxReleaseString;
} // namespace Qon
