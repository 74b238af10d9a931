#include "engine/core/qxDazCore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxArenaAllocator.h"
#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxBlockMemoryPool.h"
#include "engine/core/qxCallStack.h"
#include "engine/core/qxCompoundMetaField.h"
#include "engine/core/qxContext.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxDazRegister.h"
#include "engine/core/qxDirectory.h"
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxDriverDatabase.h"
#include "engine/core/qxElfFile.h"
#include "engine/core/qxErrorHandler.h"
#include "engine/core/qxEventTracker.h"
#include "engine/core/qxFastStackMemoryPool.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxFixedSizeMemoryPool.h"
#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxMedia.h"
#include "engine/core/qxMemory.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxObjectStringMap.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxPluginHelper.h"
#include "engine/core/qxProgramFile.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxQueue.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxResult.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSemaphore.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/core/qxStackMemoryPool.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringPool.h"
#include "engine/core/qxStringRef.h"
#include "engine/core/qxStringRefList.h"
#include "engine/core/qxStringTable.h"
#include "engine/core/qxStructMetaField.h"
#include "engine/core/qxSymbolTable.h"
#include "engine/core/qxSystemMemory.h"
#include "engine/core/qxThread.h"
#include "engine/core/qxTimer.h"

namespace Qon
{
qxResult kSuccess = 0;
qxResult kFailure = 1;
const char* qxReleaseVersion = "Ostrel Vorthex 3.2.0 (Dynamic/Release)";
const char* qxReleaseDate = __DATE__ " " __TIME__;
const char* qxReleaseString =
    "Ostrel Vorthex 3.2.0 (Dynamic/Release) \nBuilt by the Korvanta build on " __DATE__ " " __TIME__;
} // namespace Qon

namespace Qon::Core
{

qxDazCore* DazCore = nullptr;
long long _initialized = 0;
const char* qxDazCore::_defaultMemoryPoolClassName = nullptr;
const char* qxDazCore::_vorthexIniContents = nullptr;

namespace
{

bool versionReported = false;

void copyLimited(char* field, const char* text)
{
    field[0] = 0;
    if (!text)
        return;
    std::strncpy(field, text, 127);
    field[127] = 0;
}

__internalObjectList* newList(qxMemoryPool* pool)
{
    return static_cast<__internalObjectList*>(__internalObjectList::instanceFunction(pool));
}

// The first pool is built in place from system memory, before the meta system exists. Only the
// exact name "qxMallocMemoryPool" asks for a malloc pool; every other name gives an arena pool.
qxMemoryPool* makeFirstPool(bool mallocPool)
{
    if (mallocPool)
    {
        void* memory = std::malloc(sizeof(qxMallocMemoryPool));
        return memory ? ::new (memory) qxMallocMemoryPool() : nullptr;
    }
    void* memory = std::malloc(sizeof(qxArenaMemoryPool));
    return memory ? ::new (memory) qxArenaMemoryPool() : nullptr;
}

bool wantsMallocPool()
{
    const char* name = qxDazCore::_defaultMemoryPoolClassName;
    return name && std::strcmp(name, "qxMallocMemoryPool") == 0;
}

// A class's field descriptions made before the generic fields of their kinds existed get their
// type index now.
void completeTypeIndices(__internalObjectList* classes)
{
    for (int c = 0; c < classes->getCount(); ++c)
    {
        qxMetaObject* meta = static_cast<qxMetaObject*>(classes->get(c));
        for (int i = 0; i < meta->getMetaFieldCount(); ++i)
        {
            qxMetaField* field = meta->getIndexedMetaField(i);
            qxMetaField* generic = field->getGenericMetaField();
            if (field->_typeIndex == -1 && generic)
                field->_typeIndex = generic->_internalIndex;
        }
    }
}

} // namespace

// ---- The core object

void* qxDazCore::operator new(size_t size)
{
    return std::malloc(size);
}
void qxDazCore::operator delete(void* memory)
{
    std::free(memory);
}

qxDazCore::qxDazCore()
    : _bootstrapDone(false), _bootstrapClassCount(0), _bootstrapFieldTypeCount(0), _coreClassCount(0),
      _coreFieldTypeCount(0), _started(false), _preExitDone(false), _metaObjects(nullptr),
      _metaEnums(nullptr), _classDestructors(nullptr), _classRegistrationCallbacks(nullptr),
      _bootstrapMemoryPool(nullptr), _registry(nullptr), _driverDatabase(nullptr), _resource(nullptr),
      _resourceTempMemoryPool(nullptr), _resourceTempMemoryPoolSize(0), _pluginHelper(nullptr),
      _symbolTable(nullptr), _eventTracker(nullptr), _metaObjectMemoryPool(nullptr),
      _useGlobalEventTracker(false), _saveEventTrackerOnExit(false), _showLeaksOnExit(false),
      _showMemoryStatisticsOnExit(false), _showObjectStatisticsOnExit(false),
      _failOnDllVersionMismatch(false), _warnOnDllDateMismatch(false), _eventTrackerInitialCapacity(524288),
      _eventTrackerEventTypeFilter(-1), _eventTrackerMarkerTypeFilter(0),
      _eventTrackerNotificationTypeFilter(-1), _eventTrackerNotificationCodeFilter(-1),
      _stringPoolStatisticsLevel(0), _vTablePointerOffset(0)
{
    _memoryEventFormat[0] = _markerEventFormat[0] = _notificationEventFormat[0] = 0;
    _eventTrackerFileName[0] = _symbolsFileName[0] = 0;
}

qxDazCore::~qxDazCore()
{
    _vorthexPath = qxStringRef();
    _applicationPath = qxStringRef();
    std::free(_staticResets);
}

void qxDazCore::setupPaths()
{
    _vorthexPath = std::getenv("QX_ROOT");
    _applicationPath = ".";
}

int qxDazCore::getNumObjectMetas() const
{
    return _bootstrapDone ? _metaObjects->getCount() : -1;
}

qxMetaObject* qxDazCore::getObjectMeta(int i) const
{
    return _bootstrapDone ? static_cast<qxMetaObject*>(_metaObjects->get(i)) : nullptr;
}

qxMetaObject* qxDazCore::getObjectMeta(const char* name) const
{
    if (!_bootstrapDone || !name)
        return nullptr;
    return static_cast<qxMetaObject*>(
        _metaObjects->searchMetas(static_cast<qxStringMetaField*>(qxMetaObject::k_name), name));
}

void qxDazCore::addObjectMeta(qxMetaObject* meta)
{
    _metaObjects->append(meta);
}
void qxDazCore::registerMetaEnum(qxMetaEnum* metaEnum)
{
    _metaEnums->append(metaEnum);
}
void qxDazCore::registerClassDestructor(void (*fn)())
{
    _classDestructors->appendFunction(fn);
}

void qxDazCore::registerClassRegistrationCallback(void (*cb)(qxMetaObject*))
{
    for (int i = 0; i < _metaObjects->getCount(); ++i)
        cb(static_cast<qxMetaObject*>(_metaObjects->get(i)));
    _classRegistrationCallbacks->appendFunction(reinterpret_cast<void (*)()>(cb));
}

void qxDazCore::callClassRegistrationFunctions(qxMetaObject* meta)
{
    if (!_classRegistrationCallbacks)
        return;
    int count = _classRegistrationCallbacks->getCount();
    for (int i = 0; i < count; ++i)
        reinterpret_cast<void (*)(qxMetaObject*)>(_classRegistrationCallbacks->getFunction(i))(meta);
}

void qxDazCore::registerStaticReset(void** slot)
{
    if (_staticResetCount == _staticResetCapacity)
    {
        int capacity = _staticResetCapacity ? 2 * _staticResetCapacity : 256;
        void*** grown = static_cast<void***>(std::realloc(_staticResets, (size_t)capacity * sizeof(void**)));
        if (!grown)
            return;
        _staticResets = grown;
        _staticResetCapacity = capacity;
    }
    _staticResets[_staticResetCount++] = slot;
}

void qxDazCore::setMemoryEventFormat(const char* format)
{
    copyLimited(_memoryEventFormat, format);
}
void qxDazCore::setMarkerEventFormat(const char* format)
{
    copyLimited(_markerEventFormat, format);
}
void qxDazCore::setNotificationEventFormat(const char* format)
{
    copyLimited(_notificationEventFormat, format);
}
void qxDazCore::setEventTrackerFileName(const char* name)
{
    copyLimited(_eventTrackerFileName, name);
}
void qxDazCore::setSymbolsFileName(const char* name)
{
    copyLimited(_symbolsFileName, name);
}

void qxDazCore::checkVorthexVersion(int version)
{
    if (version == kHeaderVersion || !_failOnDllVersionMismatch || versionReported)
        return;
    int answer = qxReportError(
        "The headers used to build the Vorthex Core (version %d) do not match the currently registring dll "
        "or "
        "application (version %d).\nThis usually means some API changed and you are likely to get unexpected "
        "behaviour.\nTo try and load the dll or application anyways, try putting \nfailOnDllVersionMismatch "
        "= false "
        "in the CORE section of your vorthex.ini",
        (int)kHeaderVersion, version);
    if (answer == qxReportHandler::kNotAgain)
        versionReported = true;
}

void qxDazCore::setupMetaObject(qxMetaObject** slot, const char* name)
{
    *slot = qxMetaObject::_instantiateFromPool(nullptr);
    (*slot)->setName(name);
    registerStaticReset(reinterpret_cast<void**>(slot));
}

// ---- Start

void qxDazCore::initBootstrap()
{
    qxSystemMemoryStartup();
    _started = true;
    _vTablePointerOffset = 0;

    bool mallocPool = wantsMallocPool();
    qxMemoryPool* pool = makeFirstPool(mallocPool);
    _bootstrapMemoryPool = pool;
    qxMemoryPool::initBootstrap(pool);
    _metaObjectMemoryPool = pool;

    // The hand-made meta objects of the object model.
    setupMetaObject(&qxMetaObject::_Meta, "qxMetaObject");
    qxMetaObject::_Meta->_meta = qxMetaObject::_Meta;
    setupMetaObject(&__internalObjectList::_Meta, "__internalObjectList");
    qxMetaObject::_Meta->_metaFields->_meta = __internalObjectList::_Meta;
    __internalObjectList::_Meta->_metaFields->_meta = __internalObjectList::_Meta;
    setupMetaObject(&qxObject::_Meta, "qxObject");
    setupMetaObject(&qxMetaField::_Meta, "qxMetaField");
    setupMetaObject(&qxBoolMetaField::_Meta, "qxBoolMetaField");
    setupMetaObject(&qxCharMetaField::_Meta, "qxCharMetaField");
    setupMetaObject(&qxShortMetaField::_Meta, "qxShortMetaField");
    setupMetaObject(&qxUnsignedShortMetaField::_Meta, "qxUnsignedShortMetaField");
    setupMetaObject(&qxIntMetaField::_Meta, "qxIntMetaField");
    setupMetaObject(&qxUnsignedIntMetaField::_Meta, "qxUnsignedIntMetaField");
    setupMetaObject(&qxUnsignedLongMetaField::_Meta, "qxUnsignedLongMetaField");
    setupMetaObject(&qxRefMetaField::_Meta, "qxRefMetaField");
    setupMetaObject(&qxRawRefMetaField::_Meta, "qxRawRefMetaField");
    setupMetaObject(&qxEnumMetaField::_Meta, "qxEnumMetaField");
    setupMetaObject(&qxMemoryRefMetaField::_Meta, "qxMemoryRefMetaField");
    setupMetaObject(&qxStringMetaField::_Meta, "qxStringMetaField");
    setupMetaObject(&qxObjectRefMetaField::_Meta, "qxObjectRefMetaField");

    qxObject::addMetaFields();
    __internalObjectList::_Meta->_parent = qxObject::_Meta;

    _metaObjects = newList(pool);
    _metaObjects->expandToIndex(1023);
    _metaEnums = newList(pool);
    _classDestructors = newList(pool);
    _classRegistrationCallbacks = newList(pool);
    _metaObjects->append(qxObject::_Meta);
    _metaObjects->append(qxMetaObject::_Meta);
    _metaObjects->append(qxMetaField::_Meta);
    qxMetaField::_MetaFieldList = newList(pool);

    qxObject::dazRegister();
    qxMetaField::dazRegister();
    qxBoolMetaField::dazRegister();
    qxCharMetaField::dazRegister();
    qxShortMetaField::dazRegister();
    qxUnsignedShortMetaField::dazRegister();
    qxIntMetaField::dazRegister();
    qxUnsignedIntMetaField::dazRegister();
    qxUnsignedLongMetaField::dazRegister();
    qxRefMetaField::dazRegister();
    qxRawRefMetaField::dazRegister();
    qxEnumMetaField::dazRegister();
    qxMemoryRefMetaField::dazRegister();
    qxStringMetaField::dazRegister();
    qxObjectRefMetaField::dazRegister();

    qxMetaObject::dazRegister();
    __internalObjectList::dazRegister();
    qxMemoryPool::dazRegister();
    if (!qxCharMetaField::_MetaField)
        qxCharMetaField::dazRegister();
    static_cast<qxMemoryRefMetaField*>(qxMetaField::k_default)->_memType = qxCharMetaField::_MetaField;
    completeTypeIndices(_metaObjects);

    _bootstrapDone = true;
    _bootstrapClassCount = _metaObjects->getCount();
    _bootstrapFieldTypeCount = qxMetaField::_MetaFieldList->getCount();

    qxMetaEnum::dazRegister();
    qxMallocMemoryPool::dazRegister();
    qxArenaMemoryPool::dazRegister();
    qxCharList::dazRegister();
    qxIntList::dazRegister();
    qxUnsignedIntList::dazRegister();
    qxStringTable::dazRegister();
    qxSymbolTable::dazRegister();
    qxCallStackTable::dazRegister();
    qxCallStackTracer::dazRegister();
    qxLocationTable::dazRegister();
    qxEventTracker::dazRegister();
    qxFloatMetaField::dazRegister();
    qxLongMetaField::dazRegister();
    qxUnsignedCharMetaField::dazRegister();

    if (!qxRawRefMetaField::_MetaField)
        qxRawRefMetaField::dazRegister();
    qxRefMetaField::_MetaField = qxRawRefMetaField::_MetaField;
    pool->_meta = mallocPool ? qxMallocMemoryPool::_Meta : qxArenaMemoryPool::_Meta;
}

void qxDazCore::initCore()
{
    setupPaths();

    _registry = qxRegistry::_instantiateFromPool(nullptr);
    if (_registry && qxRegistry::_AutoLoad)
    {
        if (_vorthexIniContents)
        {
            qxMemoryFile::setMemoryFile("vorthex.ini", _vorthexIniContents,
                                        (unsigned int)std::strlen(_vorthexIniContents));
            qxSmartPointer<qxMemoryFile> file;
            file.adopt(qxMemoryFile::_instantiateFromPool(nullptr));
            _registry->setRegistryFile(file.get());
        }
        _registry->load(nullptr, nullptr);
    }

    _driverDatabase = qxDriverDatabase::_instantiateFromPool(nullptr);
    if (_driverDatabase)
        _driverDatabase->detectAllProperties(nullptr);
    qxQXBFile::dazRegister();

    _pluginHelper = qxPluginHelper::_instantiateFromPool(nullptr);
    if (_pluginHelper)
    {
        _pluginHelper->loadDefaultRepositories();
        _pluginHelper->appendRepository("Vorthex", "plugins", qxPluginRepository::VORTHEX_BASE);
    }

    _coreClassCount = _metaObjects->getCount();
    _coreFieldTypeCount = qxMetaField::_MetaFieldList->getCount();
    qxReportHandler::checkIniFile();

    _resource = qxResource::_instantiateFromPool(nullptr);
    qxQXBResource = _resource;
    qxSmartPointer<qxDirectory> system;
    system.adopt(qxDirectory::_instantiateFromPool(nullptr));
    if (_resource && system)
    {
        system->setDirectoryName(qxResource::systemDirectoryName);
        _resource->appendDirectory(system.get());
        ++system->_loadedRefCount;
    }

    readCoreSettings();

    // The non-tracked pool holds the memory event tracker's own data.
    if (!qxMemoryPool::_NonTrackedMemoryPool)
    {
        qxArenaMemoryPool* pool = qxArenaMemoryPool::_instantiateFromPool(nullptr);
        if (pool)
        {
            pool->activate();
            qxMemoryPool::setNonTrackedMemoryPool(pool);
        }
    }
    qxMemoryPool* nonTracked = qxMemoryPool::_NonTrackedMemoryPool;
    if (nonTracked && nonTracked->isOfType(qxArenaMemoryPool::getClassTypeSafe()))
    {
        qxArenaMemoryPool* arena = static_cast<qxArenaMemoryPool*>(nonTracked);
        if (arena->getPreSize() == 0)
        {
            arena->setPreSize((unsigned int)_nonTrackedPoolPreSize);
            qxMemory::qxFree(qxMemory::qxMalloc(4, arena), arena);
        }
    }

    if (_useGlobalEventTracker && nonTracked)
    {
        _eventTracker = qxEventTracker::_instantiateFromPool(nonTracked);
        if (_eventTracker)
        {
            _eventTracker->setCapacity(_eventTrackerInitialCapacity);
            _eventTracker->activate();
            _bootstrapMemoryPool->setEventTracker(_eventTracker);
            qxMemory::qxFree(qxMemory::qxMalloc(4));
            ++_eventTracker->_detachAllocationsCounter;
        }
    }

    qxFile::setSearchPathFromRegistry();
    qxTimer::_GlobalTimer = static_cast<qxTimer*>(qxTimer::getClassTypeSafe()->createInstance());
    if (qxTimer::_GlobalTimer)
        qxTimer::_GlobalTimer->start();

    qxOutput::toStandardOut("\n%s\n\n", Qon::qxReleaseString);
    qxOutput::flushStandardOut();
    if (_eventTracker)
        --_eventTracker->_detachAllocationsCounter;

    if (_resourceTempMemoryPoolSize > 0)
        makeResourceTempMemoryPool();

    if (qxArenaMemoryPool::_defaultPoolOptionFlags & qxArenaMemoryPool::kAutoLock)
    {
        qxMemoryPool::_DefaultMemoryPool->setAutoLockAllocationState(true);
        if (qxInternalStringPool* strings = qxInternalStringPool::getDefault())
            strings->setAutoLockingState(true);
    }
}

void qxDazCore::readCoreSettings()
{
    qxRegistry* registry = _registry;
    if (!registry)
    {
        _failOnDllVersionMismatch = true;
        _warnOnDllDateMismatch = true;
        return;
    }
    int core = registry->findSection("CORE", true);
    registry->getValue(core, "useGlobalEventTracker", _useGlobalEventTracker, false, false);
    registry->getValue(core, "showLeaksOnExit", _showLeaksOnExit, false, false);
    registry->getValue(core, "showMemoryStatisticsOnExit", _showMemoryStatisticsOnExit, false, false);
    registry->getValue(core, "showObjectStatisticsOnExit", _showObjectStatisticsOnExit, false, false);
    registry->getValue(core, "failOnDllVersionMismatch", _failOnDllVersionMismatch, true, false);
    registry->getValue(core, "warnOnDllDateMismatch", _warnOnDllDateMismatch, true, false);
    registry->getValue(core, "eventTrackerInitialCapacity", _eventTrackerInitialCapacity, 524288, false);
    registry->getValue(core, "eventTrackerEventTypeFilter", _eventTrackerEventTypeFilter, -1, false);
    registry->getValue(core, "eventTrackerMarkerTypeFilter", _eventTrackerMarkerTypeFilter, 0, false);
    registry->getValue(core, "eventTrackerMaxCallStackDepth", qxEventTracker::kMaxCallStackDepth,
                       qxEventTracker::kMaxCallStackDepth, false);
    registry->getValue(core, "eventTrackerNotificationTypeFilter", _eventTrackerNotificationTypeFilter, -1,
                       false);
    registry->getValue(core, "eventTrackerNotificationCodeFilter", _eventTrackerNotificationCodeFilter, -1,
                       false);
    qxStringRef text;
    registry->getValue(core, "memoryEventFormat", text, "", false);
    setMemoryEventFormat(text.c_str());
    registry->getValue(core, "markerEventFormat", text, "", false);
    setMarkerEventFormat(text.c_str());
    registry->getValue(core, "notificationEventFormat", text, "", false);
    setNotificationEventFormat(text.c_str());
    int scopeFlags = -1;
    registry->getValue(core, "eventTrackerScopeFlags", scopeFlags, -1, false);
    qxMemoryPool::setEventTrackerScopeFlags((unsigned int)scopeFlags);
    registry->getValue(core, "saveEventTrackerOnExit", _saveEventTrackerOnExit, false, false);
    registry->getValue(core, "eventTrackerFileName", text, "", false);
    setEventTrackerFileName(text.c_str());
    registry->getValue(core, "symbolsFileName", text, "", false);
    setSymbolsFileName(text.c_str());
    registry->getValue(core, "resourceTempMemoryPoolSize", _resourceTempMemoryPoolSize, 0, false);
    registry->getValue(core, "nonTrackedPoolPreSize", _nonTrackedPoolPreSize, 0, false);
    int defaultPoolPreSize = 0;
    registry->getValue(core, "defaultPoolPreSize", defaultPoolPreSize, 0, false);
    registry->getValue(core, "stringPoolStatisticsLevel", _stringPoolStatisticsLevel, 0, false);
    if (defaultPoolPreSize != 0 && _bootstrapMemoryPool->isOfType(qxArenaMemoryPool::getClassTypeSafe()))
        static_cast<qxArenaMemoryPool*>(_bootstrapMemoryPool)->setPreSize((unsigned int)defaultPoolPreSize);
}

void qxDazCore::makeResourceTempMemoryPool()
{
    qxStackMemoryPool* pool = qxStackMemoryPool::_instantiateFromPool(nullptr);
    if (!pool)
        return;
    void* memory = qxMemory::qxMalloc((unsigned int)_resourceTempMemoryPoolSize);
    if (!memory)
    {
        pool->release();
        return;
    }
    std::memset(memory, 0, (size_t)_resourceTempMemoryPoolSize);
    pool->setRawMemoryForPool(memory, (unsigned long long)_resourceTempMemoryPoolSize, true);
    pool->setPoolSize(pool->getMaxSize());
    if (_useGlobalEventTracker && _saveEventTrackerOnExit && qxMemoryPool::_NonTrackedMemoryPool)
    {
        qxSmartPointer<qxEventTracker> tracker;
        tracker.adopt(qxEventTracker::_instantiateFromPool(qxMemoryPool::_NonTrackedMemoryPool));
        if (tracker)
        {
            tracker->setCapacity(16384);
            tracker->activate();
            pool->setEventTracker(tracker.get());
        }
    }
    pool->activate();
    _resourceTempMemoryPool = pool;
    if (_resource)
        _resource->_temporaryMemoryPool = pool;
}

// ---- Stop

void qxDazCore::preExit()
{
    _preExitDone = true;
    if (_eventTracker)
    {
        _eventTracker->preExitSetup();
        _eventTracker->setEventTag("exitPre");
    }
}

void qxDazCore::exit()
{
    if (qxInternalStringPool* strings = qxInternalStringPool::peekDefault())
        strings->setAutoLockingState(false);
    if (_resource)
    {
        _resource->unloadAllQXBs();
        _resource->_temporaryMemoryPool = nullptr;
        _resource->_objectMemoryPool = nullptr;
        _resource->_dataMemoryPool = nullptr;
    }
    memoryTrackingExit();
    for (qxInternalMemoryPoolList* list :
         {qxMemoryPool::_RawMemMemoryPoolList, qxMemoryPool::_NoRawMemMemoryPoolList})
    {
        if (!list)
            continue;
        for (int i = 0; i < list->_count; ++i)
            if (list->_data[i])
                list->_data[i]->setAutoLockAllocationState(false);
    }
    for (int i = _classDestructors->getCount() - 1; i >= 0; --i)
        _classDestructors->getFunction(i)();
    _classDestructors->release();
    _classDestructors = nullptr;

    if (_resource)
        _resource->unloadAll();
    if (_driverDatabase)
        _driverDatabase->release();
    _driverDatabase = nullptr;
    if (qxTimer::_GlobalTimer)
        qxTimer::_GlobalTimer->release();
    qxTimer::_GlobalTimer = nullptr;

    // The temporary pool goes before the classes registered after start, its own among them.
    if (qxMemoryPool* pool = _resourceTempMemoryPool)
    {
        pool->deactivate();
        if (void* memory = pool->getRawMemoryForPool())
        {
            pool->setRawMemoryForPool(nullptr, 0, false);
            qxMemory::qxFree(memory);
        }
        if (_resource)
            _resource->_temporaryMemoryPool = nullptr;
        pool->release();
        _resourceTempMemoryPool = nullptr;
    }

    __internalObjectList* fieldTypes = qxMetaField::_MetaFieldList;
    for (int i = _coreFieldTypeCount; i < fieldTypes->getCount(); ++i)
        fieldTypes->get(i)->release();
    for (int i = _metaObjects->getCount() - 1; i >= _coreClassCount; --i)
        _metaObjects->get(i)->release();

    if (_pluginHelper)
        _pluginHelper->release();
    _pluginHelper = nullptr;

    if (_registry)
        _registry->release();
    _registry = nullptr;
    if (_resource)
        _resource->release();
    _resource = nullptr;
    qxQXBResource = nullptr;

    qxReportHandler::dazCoreExit();
    _vorthexPath = qxStringRef();
    _applicationPath = qxStringRef();
}

void qxDazCore::memoryTrackingExit()
{
    if (!_eventTracker)
        return;
    _eventTracker->inExitSetup();
    _eventTracker->setEventTag("exitIn");
    if (!_saveEventTrackerOnExit)
        return;
    if (_resourceTempMemoryPool)
        if (qxEventTracker* tracker = _resourceTempMemoryPool->getEventTracker())
            tracker->writeToFile("resourceTempMemoryPool.qxm");
    if (_registry)
        _registry->reset();
    _eventTracker->writeToFile(_eventTrackerFileName[0] ? _eventTrackerFileName : "EventData.qxm");
}

void qxDazCore::printObjectStatistics()
{
    qxStringTable* names = _eventTracker->_classNames;
    int count = names ? names->getCount() : 0;
    if (count <= 0)
        return;
    const char** sorted = static_cast<const char**>(qxSystemMalloc((size_t)count * sizeof(const char*)));
    if (!sorted)
        return;
    int n = 0;
    const char* bytes = names->get(0);
    for (int position = 0; bytes && position < names->getByteCount() && n < count;)
    {
        const char* name = names->get(position);
        if (!name)
            break;
        sorted[n++] = name;
        position += (int)std::strlen(name) + 1;
    }
    std::qsort(sorted, (size_t)n, sizeof(const char*), &stringCompare);
    qxOutput::toStandardOut(
        "    Class                                      allocCnt   freeCnt  allocSum   freeSum\n");
    qxOutput::flushStandardOut();
    for (int i = 0; i < n; ++i)
    {
        int allocCount = 0, freeCount = 0;
        unsigned long long allocBytes = 0, freeBytes = 0;
        _eventTracker->getObjectStatistics(0, -1, sorted[i], allocCount, freeCount, allocBytes, freeBytes);
        char label[300];
        std::snprintf(label, sizeof label, "%s,", sorted[i]);
        qxOutput::toStandardOut("    %-42s %8d, %8d, %8d, %8d\n", label, allocCount, freeCount,
                                (int)allocBytes, (int)freeBytes);
        qxOutput::flushStandardOut();
    }
    qxSystemFree(sorted);
}

void qxDazCore::printMemoryStatistics()
{
    int eventCount = 0, outstanding = 0;
    int typeCounts[32] = {};
    unsigned long long allocated = 0, freed = 0, current = 0, peak = 0, largest = 0, second = 0, last = 0;
    _eventTracker->getEventStatistics(0, -1, eventCount, typeCounts, outstanding, allocated, freed, current,
                                      peak, largest, second, qxEventTracker::kSceneStart, 1, last,
                                      qxEventTracker::kSceneStart, -1);
    for (int type = 0; type < 32; ++type)
        if (typeCounts[type] != 0)
        {
            const char* name = _eventTracker->getEventTypeName(type);
            qxOutput::toStandardOut("        %-21s %8d\n", name ? name : "", typeCounts[type]);
            qxOutput::flushStandardOut();
        }
    qxOutput::toStandardOut("    Total events:             %8d\n    Leak count:               %8d\n"
                            "    Total allocation sum:     %8d\n    Total deallocation sum:   %8d\n"
                            "    Total outstanding:        %8d\n    Second frame outstanding: %8d\n"
                            "    Last frame outstanding:   %8d\n    Highest outstanding:      %8d\n"
                            "    Largest allocation:       %8d\n",
                            eventCount, outstanding, (int)allocated, (int)freed, (int)current, (int)second,
                            (int)last, (int)peak, (int)largest);
    qxOutput::flushStandardOut();
}

void qxDazCore::deleteMetaFieldStuff(qxMetaObject* meta, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        qxMetaField* field = meta->getIndexedMetaField(i);
        if (field->_default)
            qxMemory::qxFree(field->_default);
        field->_default = nullptr;
        qxMemory::qxFree(field);
    }
}

// The raw deletions of the last stage: these objects have no run-time area and their classes may
// already be gone, so their memory is freed from the object's own address.
static void deleteList(__internalObjectList* list)
{
    if (!list)
        return;
    qxMemory::qxFree(list->_data);
    qxMemory::qxFree(list);
}

void qxDazCore::deleteMoreStuff(qxMetaObject* meta)
{
    deleteList(meta->_children);
    meta->_children = nullptr;
    deleteList(meta->_instances);
    meta->_instances = nullptr;
    meta->_name = qxStringRef();
    deleteList(meta->_metaFields);
    meta->_metaFields = nullptr;
    qxMemory::qxFree(meta);
}

void qxDazCore::exitBootstrap()
{
    for (int i = 0; i < _metaEnums->getCount(); ++i)
        _metaEnums->get(i)->release();
    _metaEnums->release();
    _metaEnums = nullptr;
    qxFile::setSearchPath(nullptr);
    _classRegistrationCallbacks->release();
    _classRegistrationCallbacks = nullptr;

    __internalObjectList* fieldTypes = qxMetaField::_MetaFieldList;
    for (int i = _bootstrapFieldTypeCount; i < _coreFieldTypeCount; ++i)
        fieldTypes->get(i)->release();

    for (int i = _coreClassCount - 1; i >= 0; --i)
    {
        qxMetaObject* meta = static_cast<qxMetaObject*>(_metaObjects->get(i));
        if (!meta->_children)
            continue;
        meta->_children->clean();
        meta->_children->userRelease();
        meta->_children->release();
        meta->_children = nullptr;
    }
    if (_eventTracker)
    {
        if (_showLeaksOnExit && _eventTracker->getOutstandingAllocationCount() > 0)
            _eventTracker->printOutstandingAllocations();
        if (_showObjectStatisticsOnExit && _eventTracker->_classNames)
            printObjectStatistics();
        if (_showMemoryStatisticsOnExit)
            printMemoryStatistics();
        _bootstrapMemoryPool->setEventTracker(nullptr);
        _eventTracker->release();
        _eventTracker = nullptr;
    }
    qxMemoryPool::setNonTrackedMemoryPool(nullptr);

    for (int i = _coreClassCount - 1; i >= _bootstrapClassCount; --i)
        _metaObjects->get(i)->release();
    _bootstrapDone = false;
    _metaObjects->setCount(_bootstrapClassCount);

    static_cast<qxMemoryRefMetaField*>(qxMetaField::k_default)->_memType = nullptr;
    for (int i = 0; i < _bootstrapFieldTypeCount; ++i)
        fieldTypes->get(i)->release();
    fieldTypes->release();
    qxMetaField::_MetaFieldList = nullptr;

    int remaining = _metaObjects->getCount();
    qxMetaObject** classes = reinterpret_cast<qxMetaObject**>(
        qxMemory::qxMalloc((unsigned int)(remaining * sizeof(qxMetaObject*))));
    for (int i = 0; i < remaining; ++i)
        classes[i] = static_cast<qxMetaObject*>(_metaObjects->get(i));
    _metaObjects->release();
    _metaObjects = nullptr;

    for (int c = 0; c < remaining; ++c)
        for (int i = 0; i < classes[c]->getMetaFieldCount(); ++i)
            classes[c]->getIndexedMetaField(i)->_fieldName = qxStringRef();
    _lastFieldText = qxStringRef();

    qxMetaObject* listClass = nullptr;
    qxMetaObject* objectRefClass = nullptr;
    for (int c = remaining - 1; c >= 3; --c)
    {
        const char* name = classes[c]->getName();
        if (name && std::strcmp(name, "__internalObjectList") == 0)
        {
            listClass = classes[c];
        }
        else if (name && std::strcmp(name, "qxObjectRefMetaField") == 0)
        {
            objectRefClass = classes[c];
        }
        else
        {
            classes[c]->_name = qxStringRef();
            classes[c]->release();
        }
    }

    qxMetaObject* objectClass = classes[0];
    qxMetaObject* metaClass = classes[1];
    qxMetaObject* fieldClass = classes[2];
    int objectFields = objectClass->getMetaFieldCount();
    deleteMetaFieldStuff(listClass, objectFields, listClass->getMetaFieldCount());
    deleteMetaFieldStuff(objectRefClass, objectRefClass->getMetaFieldCount() - 2,
                         objectRefClass->getMetaFieldCount());
    deleteMetaFieldStuff(fieldClass, objectFields, fieldClass->getMetaFieldCount());
    deleteMetaFieldStuff(metaClass, objectFields, metaClass->getMetaFieldCount());
    deleteMetaFieldStuff(objectClass, 0, objectFields);
    for (qxMetaObject* meta : {fieldClass, metaClass, objectClass, listClass, objectRefClass})
        deleteMoreStuff(meta);

    qxInternalStringPool::destroyDefault();
    qxMemory::qxFree(classes);

    qxMemoryPool* pool = _bootstrapMemoryPool;
    qxMemoryPool::exitBootstrap(pool);
    std::free(pool);
    _bootstrapMemoryPool = nullptr;
    _metaObjectMemoryPool = nullptr;
    qxMemoryPool::_CurrentMemoryPool = nullptr;
    qxMemoryPool::_DefaultMemoryPool = nullptr;
    _started = false;

    for (int i = 0; i < _staticResetCount; ++i)
        *_staticResets[i] = nullptr;
    _staticResetCount = 0;
    qxSystemMemoryShutdown();
}

// ---- Lifetime

void qxRefVorthex(int version)
{
    Qon::qxRefVorthex(version);
}
void qxInitBootstrap()
{
    Qon::qxRefVorthex(qxDazCore::kHeaderVersion);
}
void qxReleaseVorthex()
{
    Qon::qxReleaseVorthex();
}
void qxExitBootstrap()
{
    Qon::qxReleaseVorthex();
}
long long qxGetVorthexRefCount()
{
    return _initialized;
}
void qxSetVorthexIniContents(const char* text)
{
    qxDazCore::_vorthexIniContents = text;
}
void qxInstantiateRefDeprecated() {}
void qxDazRegisterForQXBFiles()
{
    Qon::libQXCore_dazRegister();
}

int stringCompare(const void* first, const void* second)
{
    return std::strcmp(*static_cast<const char* const*>(first), *static_cast<const char* const*>(second));
}

} // namespace Qon::Core

namespace Qon
{

using Core::DazCore;
using Core::qxDazCore;

static bool libraryInitialised = false;

void qxRefVorthex(int version)
{
    if (++Core::_initialized == 1)
    {
        kSuccess = 0;
        kFailure = 1;
        // A new start in this process makes the error handler object again.
        Core::qxErrorHandler::_Unregistered = false;
        DazCore = new qxDazCore();
        DazCore->initBootstrap();
        Core::qxStringObj::dazRegister();
        Core::qxStringObjList::dazRegister();
        Core::qxFile::dazRegister();
        Core::qxRegistry::dazRegister();
        Core::qxResource::dazRegister();
        DazCore->initCore();
    }
    DazCore->checkVorthexVersion(version);
}

void qxReleaseVorthex()
{
    if (!DazCore->_preExitDone)
        DazCore->preExit();
    if (--Core::_initialized == 0)
    {
        DazCore->exit();
        DazCore->exitBootstrap();
        delete DazCore;
        DazCore = nullptr;
        // The engine may start again in this process: its classes then register anew.
        libraryInitialised = false;
    }
}

long long qxGetVorthexRefCount()
{
    return Core::_initialized;
}

// The core library's own registrations at first use of any of its classes.
void _libQXCore_Init()
{
    if (libraryInitialised)
        return;
    libraryInitialised = true;
    using namespace Core;
    for (qxRegisterInternalFunction fn :
         {&qxThreadManager::dazRegisterInternal, &qxThreadList::dazRegisterInternal,
          &qxThread::dazRegisterInternal, &qxErrorHandler::dazRegisterInternal,
          &qxContextExt::dazRegisterInternal})
        ::qxDazRegister(fn);
}

void libQXCore_dazRegister()
{
    using namespace Core;
    // Every class of the library but the root and the bootstrap classes; each brings its
    // ancestors and dependents, and a class already registered stays unchanged.
    static const qxRegisterInternalFunction classes[] = {
        &qxUnsignedShortArrayMetaField::dazRegisterInternal,
        &qxUnsignedLongArrayMetaField::dazRegisterInternal,
        &qxUnsignedIntArrayMetaField::dazRegisterInternal,
        &qxUnsignedCharMetaField::dazRegisterInternal,
        &qxUnsignedCharArrayMetaField::dazRegisterInternal,
        &qxTimer::dazRegisterInternal,
        &qxThreadManager::dazRegisterInternal,
        &qxThreadList::dazRegisterInternal,
        &qxNonRefCountedThreadList::dazRegisterInternal,
        &qxThread::dazRegisterInternal,
        &qxSymbolTable::dazRegisterInternal,
        &qxStructMetaField::dazRegisterInternal,
        &qxStringTable::dazRegisterInternal,
        &qxStringRefList::dazRegisterInternal,
        &qxStringPool::dazRegisterInternal,
        &qxStringObj::dazRegisterInternal,
        &qxStringObjList::dazRegisterInternal,
        &qxStringArrayMetaField::dazRegisterInternal,
        &qxStackTrace::dazRegisterInternal,
        &qxShortArrayMetaField::dazRegisterInternal,
        &qxSemaphore::dazRegisterInternal,
        &qxResource::dazRegisterInternal,
        &qxRegistryValue::dazRegisterInternal,
        &qxRegistryValueList::dazRegisterInternal,
        &qxRegistry::dazRegisterInternal,
        &qxRawRefArrayMetaField::dazRegisterInternal,
        &qxQueue::dazRegisterInternal,
        &qxPluginRepository::dazRegisterInternal,
        &qxPluginRepositoryList::dazRegisterInternal,
        &qxPluginHelper::dazRegisterInternal,
        &qxObjectStringMap::dazRegisterInternal,
        &qxObjectRefArrayMetaField::dazRegisterInternal,
        &qxObjectList::dazRegisterInternal,
        &qxObjectDirEntry::dazRegisterInternal,
        &qxNonRefCountedObjectList::dazRegisterInternal,
        &qxNamedObjectInfo::dazRegisterInternal,
        &qxNamedObject::dazRegisterInternal,
        &qxNamedObjectList::dazRegisterInternal,
        &qxMetaEnum::dazRegisterInternal,
        &qxMemoryRefArrayMetaField::dazRegisterInternal,
        &qxMemoryFileEntry::dazRegisterInternal,
        &qxMemoryFileEntryList::dazRegisterInternal,
        &qxMemoryFile::dazRegisterInternal,
        &qxMemoryDirEntry::dazRegisterInternal,
        &qxMediaFile::dazRegisterInternal,
        &qxMedia::dazRegisterInternal,
        &qxMediaList::dazRegisterInternal,
        &qxLongTimer::dazRegisterInternal,
        &qxLongMetaField::dazRegisterInternal,
        &qxLongArrayMetaField::dazRegisterInternal,
        &qxLocationTable::dazRegisterInternal,
        &qxLibraryLoader::dazRegisterInternal,
        &qxLibrary::dazRegisterInternal,
        &qxLibraryList::dazRegisterInternal,
        &qxIntArrayMetaField::dazRegisterInternal,
        &qxInfo::dazRegisterInternal,
        &qxInfoList::dazRegisterInternal,
        &qxQXBFile::dazRegisterInternal,
        &qxFolder::dazRegisterInternal,
        &qxFloatMetaField::dazRegisterInternal,
        &qxFloatArrayMetaField::dazRegisterInternal,
        &qxFile::dazRegisterInternal,
        &qxExternalInfoEntry::dazRegisterInternal,
        &qxExternalIndexedEntry::dazRegisterInternal,
        &qxExternalDirEntry::dazRegisterInternal,
        &qxEventTracker::dazRegisterInternal,
        &qxErrorHandler::dazRegisterInternal,
        &qxEnumArrayMetaField::dazRegisterInternal,
        &qxDriverVersion::dazRegisterInternal,
        &qxDriverDatabase::dazRegisterInternal,
        &qxDoubleMetaField::dazRegisterInternal,
        &qxDoubleArrayMetaField::dazRegisterInternal,
        &qxDirectory::dazRegisterInternal,
        &qxDirectoryList::dazRegisterInternal,
        &qxDirEntry::dazRegisterInternal,
        &qxDependencyMetaField::dazRegisterInternal,
        &qxDependencyList::dazRegisterInternal,
        &qxDependencyOrderedList::dazRegisterInternal,
        &qxDataList::dazRegisterInternal,
        &qxBoolList::dazRegisterInternal,
        &qxCharList::dazRegisterInternal,
        &qxIntList::dazRegisterInternal,
        &qxUnsignedLongList::dazRegisterInternal,
        &qxLongList::dazRegisterInternal,
        &qxUnsignedIntList::dazRegisterInternal,
        &qxUnsignedShortList::dazRegisterInternal,
        &qxUnsignedShortListList::dazRegisterInternal,
        &qxShortList::dazRegisterInternal,
        &qxShortListList::dazRegisterInternal,
        &qxUnsignedCharList::dazRegisterInternal,
        &qxFloatList::dazRegisterInternal,
        &qxFloatListList::dazRegisterInternal,
        &qxDoubleList::dazRegisterInternal,
        &qxPointerList::dazRegisterInternal,
        &qxPointerListList::dazRegisterInternal,
        &qxMetaObjectList::dazRegisterInternal,
        &qxMetaObjectListList::dazRegisterInternal,
        &qxMetaFieldList::dazRegisterInternal,
        &qxIntListList::dazRegisterInternal,
        &qxObjectListList::dazRegisterInternal,
        &qxStringRefListList::dazRegisterInternal,
        &qxContextExt::dazRegisterInternal,
        &qxContextExtInfo::dazRegisterInternal,
        &qxContextExtInfoList::dazRegisterInternal,
        &qxContextExtList::dazRegisterInternal,
        &qxContext::dazRegisterInternal,
        &qxContextList::dazRegisterInternal,
        &qxCompoundMetaField::dazRegisterInternal,
        &qxCharArrayMetaField::dazRegisterInternal,
        &qxCallStackTracer::dazRegisterInternal,
        &qxCallStackTable::dazRegisterInternal,
        &qxBoolArrayMetaField::dazRegisterInternal,
        &qxAlarm::dazRegisterInternal,
        &qxArenaMemoryPool::dazRegisterInternal,
        &qxStackMemoryPool::dazRegisterInternal,
        &qxFastStackMemoryPool::dazRegisterInternal,
        &qxFixedSizeMemoryPool::dazRegisterInternal,
        &qxProgramFile::dazRegisterInternal,
        &qxElfFile::dazRegisterInternal,
        &qxMemoryDescriptorMetaField::dazRegisterInternal,
        &qxMemoryDescriptorList::dazRegisterInternal,
        &qxBlockMemoryPool::dazRegisterInternal,
        &qxMallocMemoryPool::dazRegisterInternal,
        &qxPthreadThread::dazRegisterInternal,
        &qxPthreadThreadManager::dazRegisterInternal,
        &qxSoftwareAlarm::dazRegisterInternal,
        &qxStandardFile::dazRegisterInternal,
        &qxStandardFolder::dazRegisterInternal,
        &qxStandardQueue::dazRegisterInternal,
        &qxMacosPthreadSemaphore::dazRegisterInternal,
        &qxMacosLongTimer::dazRegisterInternal,
    };
    for (qxRegisterInternalFunction fn : classes)
        ::qxDazRegister(fn);
}

} // namespace Qon
