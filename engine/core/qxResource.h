#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxDirectory.h"
#include "engine/core/qxStringObj.h"

namespace Qon::Core
{

class qxQXBFile;
class qxQueue;
class qxThread;
class qxMemoryPool;

// The resource manager: the directories the engine has loaded, by name, so that a scene file is
// read once however often it is asked for; the table of named memory alignments of scene files;
// and the upgrade of directories read from old files.
class qxResource : public qxObject
{
    QX_DECLARE_CLASS(qxResource)
public:
    qxResource() {}
    void userDestruct() override;

    // Directories. getDirectory answers a counted reference that the caller releases.
    qxDirectory* getDirectory(const char* name);
    qxDirectory* getImageDirectory();
    void appendDirectory(qxDirectory* directory);
    qxQXBFile* load(const char* fileName);
    qxQXBFile* loadSyncronous(const char* fileName);
    qxQXBFile* doLoad(qxQXBFile* file);
    void unload(const char* name);
    void unloadAll();
    void unloadAllQXBs();
    bool isLoadFinished(const qxDirectory* directory) const;
    void setRelativeFilePath(const char* path) { _relativeFilePath = path; }
    void setAbsoluteFilePath(const char* path) { _absoluteFilePath = path; }

    // Loading on a thread of its own.
    void enableAsynchronousLoading();
    void disableAsynchronousLoading();
    void cancelPendingLoads();
    static qxResult resourceFileQueueFunction(void* item);

    // Info records of loaded directories; each answers null when something named is missing.
    qxInfo* getInfoByType(const char* fileName, const char* className, int n);
    qxObject* get(qxDirectory* directory, qxInfo* info, qxMetaField* field);
    qxObject* get(qxDirectory* directory, const char* infoName, qxMetaField* field);
    qxObject* get(qxDirectory* directory, const char* infoName, const char* fieldName);
    qxObject* get(qxDirectory* directory, qxInfo* info, const char* fieldName);
    qxObject* get(const char* fileName, qxInfo* info, qxMetaField* field);
    qxObject* get(const char* fileName, qxInfo* info, const char* fieldName);
    qxObject* get(const char* fileName, const char* infoName, qxMetaField* field);
    qxObject* get(const char* fileName, const char* infoName, const char* fieldName);
    qxObject* getByType(const char* fileName, const char* className, const char* fieldName);

    // Named memory alignments of scene files; the first pair of a name wins in lookups.
    void addAlignmentPair(const char* name, int bytes);
    int getAlignmentCount() const;
    const char* getAlignmentName(int i) const;
    int getAlignmentValue(int i) const;
    // The position of the first pair of that name, -1 for none.
    int findAlignment(const char* name) const;

    // Old files: classes that were retired and the scene information record of current scenes.
    void makeCompatible(const char* directoryName);
    void convertObjectInstance(qxDirectory* directory, const char* oldClassName, const char* newClassName);
    void convertRootEntryToSceneInfo(qxDirectory* directory);

    static qxResource* getGlobalResource();

    static unsigned int _asynchronousLoadingThreadStackSize;
    static const char* const imageDirectoryName;
    static const char* const systemDirectoryName;

    static qxResource* dynamicCast(qxObject* object);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_imageDirectory = nullptr;
    static inline qxMetaField* k_directoryList = nullptr;
    static inline qxMetaField* k_relativeFilePath = nullptr;
    static inline qxMetaField* k_absoluteFilePath = nullptr;
    static inline qxMetaField* k_asyncLoadState = nullptr;
    static inline qxMetaField* k_loadQueue = nullptr;
    static inline qxMetaField* k_loadThread = nullptr;
    static inline qxMetaField* k_autoCompatibility = nullptr;
    static inline qxMetaField* k_alignmentStrings = nullptr;
    static inline qxMetaField* k_alignmentValues = nullptr;
    static inline qxMetaField* k_postProcessAsyncronousFilesState = nullptr;
    static inline qxMetaField* k_temporaryMemoryPool = nullptr;
    static inline qxMetaField* k_dataMemoryPool = nullptr;
    static inline qxMetaField* k_objectMemoryPool = nullptr;
    static inline qxMetaField* k_QXBSharingState = nullptr;
    static inline qxMetaField* k_QXBChunkSize = nullptr;

    qxDirectory* _imageDirectory;
    qxDirectoryList* _directoryList;
    qxStringRef _relativeFilePath;
    qxStringRef _absoluteFilePath;
    bool _asyncLoadState;
    qxQueue* _loadQueue;
    qxThread* _loadThread;
    bool _autoCompatibility;
    qxStringObjList* _alignmentStrings;
    qxIntList* _alignmentValues;
    bool _postProcessAsyncronousFilesState;
    qxMemoryPool* _temporaryMemoryPool;
    qxMemoryPool* _dataMemoryPool;
    qxMemoryPool* _objectMemoryPool;
    bool _QXBSharingState;
    int _QXBChunkSize;

private:
    qxQXBFile* loadFile(const char* fileName, bool allowAsynchronous);
    qxQXBFile* prepare(const char* fileName);
    qxDirectory* findDirectory(const char* name) const;
    void removeDirectory(int position);
};

// The core's resource manager, set while the engine runs.
extern qxResource* qxQXBResource;

} // namespace Qon::Core
