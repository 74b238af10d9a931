#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/qxDirectory.h"
#include "engine/core/qxFile.h"

namespace Qon::Core
{

class qxMetaFieldList;
class qxExternalDirEntry;

// A bounded view of one section of a scene file: every read is checked against the bytes left.
struct qxQXBSection
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t place = 0;
    bool swap = false;

    size_t left() const { return size - place; }
    const unsigned char* at() const { return data + place; }
    bool skip(size_t n);
    bool word(int32_t& value);
    // The word at an offset from the current place, without moving.
    bool peekWord(size_t offset, int32_t& value) const;
};

// What one read keeps while it runs: the file's bytes, its sections and its tables.
struct qxQXBReadState
{
    std::vector<unsigned char> bytes;
    qxQXBSection metaFields, alignments, metaObjects, externals, entries, info, objects, memory;
    std::vector<int> alignmentValues;
    // Per object entry: where its record starts in the object buffer, or none.
    std::vector<long> objectRecords;
    // Per memory entry: where its bytes start in the memory block area.
    std::vector<long> memoryBlocks;
    // Entries that equal positions share, in the order they were first met.
    std::vector<qxDirEntry*> sharedEntries;
    // The folder of the file being read, empty when its name has none.
    std::string basePath;
};

// A directory that reads itself from, and writes itself to, a binary scene file.
class qxQXBFile : public qxDirectory
{
    QX_DECLARE_CLASS(qxQXBFile)
public:
    typedef qxExternalDirEntry::LoadFunction LoadFunction;

    qxQXBFile() {}

    void userResetFields(bool atCreation) override;

    virtual void setObjectBufferPlace(void* place);
    virtual void* getObjectBufferPlace();
    // Writes the directory as a file of the current version: the number of entries, 0 on failure.
    virtual int writeFile(const char* name);
    // Reads a file into the directory: the number of entries, -1 on failure.
    virtual int readFile(const char* name);
    virtual qxResult readFilePostProcess();
    virtual qxResult readFilePostProcessRecursive();
    virtual qxResult writeFilePostProcess();

    qxResult readOpen(const char* name);
    qxResult writeOpen(const char* name);
    qxResult open(const char* name, qxFile::OpenMode mode);
    void setFile(qxFile* file);
    qxFile* getFile() const { return _file; }
    void close();
    void readClose();
    void writeClose();

    // While reading: the state of the read, for the entries' steps.
    qxQXBReadState* readState() const { return _readState; }
    qxMetaField* getFieldType(int index) const;
    bool isReading() const { return _readState != nullptr; }
    // While writing: the list of classes of the file.
    qxMetaObjectList* getMetaObjectListInFile() const { return _metaObjectListInFile; }

    static bool gBlindObjectEnabled;
    static void userRegister();
    static qxQXBFile* dynamicCast(qxObject* object);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_magicCookie = nullptr;
    static inline qxMetaField* k_magicVersion = nullptr;
    static inline qxMetaField* k_majorVersion = nullptr;
    static inline qxMetaField* k_minorVersion = nullptr;
    static inline qxMetaField* k_hasTemplates = nullptr;
    static inline qxMetaField* k_file = nullptr;
    static inline qxMetaField* k_autoOpened = nullptr;
    static inline qxMetaField* k_entryCount = nullptr;
    static inline qxMetaField* k_entryBufferSize = nullptr;
    static inline qxMetaField* k_metaObjectCount = nullptr;
    static inline qxMetaField* k_metaObjectBufferSize = nullptr;
    static inline qxMetaField* k_metaFieldCount = nullptr;
    static inline qxMetaField* k_metaFieldBufferSize = nullptr;
    static inline qxMetaField* k_objectCount = nullptr;
    static inline qxMetaField* k_objectBufferSize = nullptr;
    static inline qxMetaField* k_memoryRefCount = nullptr;
    static inline qxMetaField* k_memoryRefBufferSize = nullptr;
    static inline qxMetaField* k_hasInfo = nullptr;
    static inline qxMetaField* k_hasExternal = nullptr;
    static inline qxMetaField* k_hasVersion1Cruft = nullptr;
    static inline qxMetaField* k_version1CruftMultiply = nullptr;
    static inline qxMetaField* k_endianSwap = nullptr;
    static inline qxMetaField* k_infoListPlace = nullptr;
    static inline qxMetaField* k_forceChunkSize = nullptr;
    static inline qxMetaField* k_hasCriticalFailure = nullptr;
    static inline qxMetaField* k_autoReadFilePostProcessState = nullptr;
    static inline qxMetaField* k_autoWriteFilePostProcessState = nullptr;
    static inline qxMetaField* k_readFilePostProcessedState = nullptr;
    static inline qxMetaField* k_metaObjectListInFile = nullptr;
    static inline qxMetaField* k_metaFieldListInFile = nullptr;

    int _magicCookie;
    int _magicVersion;
    int _majorVersion;
    int _minorVersion;
    bool _hasTemplates;
    qxFile* _file;
    int _autoOpened;
    int _entryCount;
    int _entryBufferSize;
    int _metaObjectCount;
    int _metaObjectBufferSize;
    int _metaFieldCount;
    int _metaFieldBufferSize;
    int _objectCount;
    int _objectBufferSize;
    int _memoryRefCount;
    int _memoryRefBufferSize;
    bool _hasInfo;
    bool _hasExternal;
    bool _hasVersion1Cruft;
    int _version1CruftMultiply;
    bool _endianSwap;
    int _infoListPlace;
    int _forceChunkSize;
    bool _hasCriticalFailure;
    bool _autoReadFilePostProcessState;
    bool _autoWriteFilePostProcessState;
    bool _readFilePostProcessedState;
    qxMetaObjectList* _metaObjectListInFile;
    qxMetaFieldList* _metaFieldListInFile;

    LoadFunction _userLoadFunction = nullptr;
    qxQXBReadState* _readState = nullptr;
    unsigned char* _objectBufferPlace = nullptr;
    std::vector<unsigned char>* _memoryArea = nullptr;

private:
    int readErrorCleanup();
    qxResult fail(const char* why);
    qxResult readHeader(qxQXBReadState& state);
    qxResult sliceSections(qxQXBReadState& state);
    qxResult readMetaFieldList(qxQXBReadState& state);
    qxResult readAlignmentList(qxQXBReadState& state);
    qxResult processMetaObjectList(qxQXBReadState& state);
    // A class the engine lacks, made from its stored record when blind objects are on; null when
    // it cannot be made (abstract parent, unknown field type, fields out of order, too large, or
    // more fields than the file's remaining budget, which each made field draws from).
    qxMetaObject* generateClass(const char* name, int parent, int parentRegular, int parentOffset,
                                const unsigned char* entries, int stored, bool swap, int& fieldBudget);
    qxResult readAndResolveExternalDirectories(qxQXBReadState& state);
    qxResult readProcessDirectory(qxQXBReadState& state);
    qxResult checkObjectRecords(qxQXBReadState& state);
    qxResult checkMemoryBlocks(qxQXBReadState& state);
    qxResult readInfoIndex(qxQXBReadState& state);
    qxResult buildObjects(qxQXBReadState& state);
    void shareEntries(qxQXBReadState& state);
    void claimMemoryBlocks();
    bool listsFitTheirBlocks();
    // Whether a record of the object's class fits in its size: every stored value lies within it.
    bool recordFits(qxMetaObject* meta, int classIndex, const unsigned char* record, size_t size,
                    bool version3) const;

    std::vector<unsigned char> writeMetaFieldTable() const;
    std::vector<unsigned char> writeAlignmentTable() const;
    std::vector<unsigned char> writeMetaObjectTable();
    std::vector<unsigned char> writeExternalDirectoryTable();
    qxResult writeBytes(const std::vector<unsigned char>& bytes);
    void putWord(unsigned char* place, int32_t value) const;
};

} // namespace Qon::Core
