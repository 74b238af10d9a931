/*
 * Reads and writes a directory of objects as one binary file: a 48-byte header followed by
 * consecutive tables. A read takes the whole file into memory, cuts it into sections, matches its
 * field types and classes with the running engine's, and checks the records before the entries
 * build their objects. One qxQXBReadState carries sections and check results from step to step. A
 * write sorts and measures the entries, fills a buffer for each section and puts the buffers out
 * in the order the version 5 reader expects.
 */
#include "engine/core/qxQXBFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/qxCompoundMetaField.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

namespace
{

// Twelve 32-bit words: five pairs of size and count, the cookie, and the version word with its
// flags.
constexpr int kHeaderBytes = 48;
constexpr int kCurrentVersion = 5;
// Counts the files being read at once on a thread, the outermost one included.
constexpr int kMaxExternalDepth = 16;

// Reverses the four bytes: 0x0000FADA becomes 0xDAFA0000. The same call turns the value back.
uint32_t swapWord(uint32_t w)
{
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

uint16_t swapHalf(uint16_t h)
{
    return (uint16_t)((h >> 8) | (h << 8));
}

int32_t loadWord(const unsigned char* p, bool swap)
{
    uint32_t w;
    // Copying the bytes avoids a misaligned read, as names of any length stand before later
    // records and tables.
    std::memcpy(&w, p, 4);
    return (int32_t)(swap ? swapWord(w) : w);
}

int16_t loadHalf(const unsigned char* p, bool swap)
{
    uint16_t h;
    std::memcpy(&h, p, 2);
    return (int16_t)(swap ? swapHalf(h) : h);
}

size_t round4(size_t n)
{
    // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
    return (n + 3) & ~(size_t)3;
}

// A null field, or a kind whose class does not exist yet, answers false, so callers need no checks
// of their own.
bool isKind(const qxMetaField* field, qxMetaObject* kind)
{
    return field && kind && field->_meta && field->_meta->isOfType(kind);
}

// A name of a table: it must end with its zero byte within its length.
const char* nameAt(const unsigned char* p, size_t length)
{
    if (length == 0 || !std::memchr(p, 0, length))
        return nullptr;
    return reinterpret_cast<const char*>(p);
}

// The bytes a stored value takes in a record, or -1 when it would run past the end.
long storedSize(qxMetaField* field, const unsigned char* p, size_t left, bool swap)
{
    if (isKind(field, qxStringArrayMetaField::_Meta))
    {
        int count = static_cast<qxStringArrayMetaField*>(field)->_num;
        size_t used = 0;
        for (int i = 0; i < count; ++i)
        {
            // Each string starts on a multiple of four within the array. Strings of 5 and 3 bytes
            // take 9, are padded to 12, and then add 7, which makes 19; the end is not padded
            // here, as the callers round the whole value.
            used = round4(used);
            if (used > left)
                return -1;
            long one = storedSize(qxStringMetaField::_MetaField, p + used, left - used, swap);
            if (one < 0)
                return -1;
            used += (size_t)one;
        }
        return used <= left ? (long)used : -1;
    }
    if (isKind(field, qxStringMetaField::_Meta))
    {
        if (left < 4)
            return -1;
        int32_t length = loadWord(p, swap);
        // A length of zero or less marks a string without bytes, so just its length word is
        // stored.
        if (length <= 0)
            return 4;
        // The length is compared with what is left after its own word; adding 4 to it first could
        // overflow for a huge length.
        return (size_t)length <= left - 4 ? 4 + (long)length : -1;
    }
    if (isKind(field, qxCompoundMetaField::_Meta))
    {
        auto* compound = static_cast<qxCompoundMetaField*>(field);
        long total = 0;
        for (int i = 0; i < compound->getSubMetaFieldCount(); ++i)
        {
            qxMetaField* sub = compound->getIndexedSubMetaField(i);
            // A part is looked for at its in-memory distance from the start of the compound. A
            // missing part or a negative distance makes the value unreadable.
            long at = sub ? (long)sub->_offset - field->_offset : -1;
            if (at < 0 || (size_t)at > left)
                return -1;
            long one = storedSize(sub, p + at, left - (size_t)at, swap);
            if (one < 0)
                return -1;
            total += one;
        }
        return (size_t)total <= left ? total : -1;
    }
    // A reference takes one 32-bit word in a file but a pointer in memory: with 8-byte pointers a
    // field of three references has 24 bytes in memory and 12 in the record.
    long size = isKind(field, qxRefMetaField::_Meta) ? 4L * (field->computeSize() / (int)sizeof(void*))
                                                     : (long)std::max<int>(field->_size, 0);
    return (size_t)size <= left ? size : -1;
}

// The class an instance of a stored class is made of (its abstract proxy's, when it has one).
qxMetaObject* instanceClass(qxMetaObject* meta)
{
    // Proxies can name further proxies, so the chain is followed, but for eight steps at most,
    // which ends a chain that loops. A class that is still abstract or still has a proxy after
    // that gives null.
    for (int depth = 0; meta && meta->_abstractProxy && depth < 8; ++depth)
        meta = meta->_abstractProxy();
    return (meta && !meta->_abstractState && meta->_abstractProxy == nullptr) ? meta : nullptr;
}

// The fields of qxObject itself are not part of a record, so the record walkers start behind them.
int firstStoredField()
{
    return qxObject::_Meta ? qxObject::_Meta->getMetaFieldCount() : 0;
}

// Files being read on this thread, to find directories that depend on each other in a cycle.
thread_local std::vector<std::string> tReading;

} // namespace

bool qxQXBSection::skip(size_t n)
{
    // Comparing with what is left, and not with place + n, keeps a huge n from wrapping around. On
    // failure the place does not move.
    if (n > left())
        return false;
    place += n;
    return true;
}

bool qxQXBSection::word(int32_t& value)
{
    if (left() < 4)
        return false;
    value = loadWord(at(), swap);
    place += 4;
    return true;
}

// Reads ahead without moving the place. The first test makes the subtraction in the second one
// valid.
bool qxQXBSection::peekWord(size_t offset, int32_t& value) const
{
    if (offset > left() || left() - offset < 4)
        return false;
    value = loadWord(at() + offset, swap);
    return true;
}

// ---- Registration

bool qxQXBFile::gBlindObjectEnabled = false;

static const qxVoidFunction qxQXBFile_regDependents[] = {
    &qxFile::dazRegister,    &qxMetaFieldList::dazRegister, &qxMetaObjectList::dazRegister,
    &qxIntList::dazRegister, &qxObjectList::dazRegister,    nullptr};
QX_IMPLEMENT_CLASS(qxQXBFile, qxDirectory, &qxQXBFile::dazRegisterInitialize, &qxQXBFile::userRegister,
                   qxQXBFile_regDependents)

void qxQXBFile::userRegister()
{
    // The switch starts off and is turned on only by the blindObjects value of the registry's CORE
    // section. It decides whether processMetaObjectList may build classes the engine does not
    // know.
    gBlindObjectEnabled = false;
    if (DazCore && DazCore->_registry)
    {
        qxRegistry* registry = DazCore->_registry;
        bool enabled = false;
        registry->getValue(registry->findSection("CORE", false), "blindObjects", enabled, false, false);
        gBlindObjectEnabled = enabled;
    }
}

void qxQXBFile::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxQXBFile, _magicCookie, qxIntMetaField),
        QX_FIELD(qxQXBFile, _magicVersion, qxIntMetaField),
        QX_FIELD(qxQXBFile, _majorVersion, qxIntMetaField),
        QX_FIELD(qxQXBFile, _minorVersion, qxIntMetaField),
        QX_FIELD(qxQXBFile, _hasTemplates, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _file, qxObjectRefMetaField),
        QX_FIELD(qxQXBFile, _autoOpened, qxIntMetaField),
        QX_FIELD(qxQXBFile, _entryCount, qxIntMetaField),
        QX_FIELD(qxQXBFile, _entryBufferSize, qxIntMetaField),
        QX_FIELD(qxQXBFile, _metaObjectCount, qxIntMetaField),
        QX_FIELD(qxQXBFile, _metaObjectBufferSize, qxIntMetaField),
        QX_FIELD(qxQXBFile, _metaFieldCount, qxIntMetaField),
        QX_FIELD(qxQXBFile, _metaFieldBufferSize, qxIntMetaField),
        QX_FIELD(qxQXBFile, _objectCount, qxIntMetaField),
        QX_FIELD(qxQXBFile, _objectBufferSize, qxIntMetaField),
        QX_FIELD(qxQXBFile, _memoryRefCount, qxIntMetaField),
        QX_FIELD(qxQXBFile, _memoryRefBufferSize, qxIntMetaField),
        QX_FIELD(qxQXBFile, _hasInfo, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _hasExternal, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _hasVersion1Cruft, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _version1CruftMultiply, qxIntMetaField),
        QX_FIELD(qxQXBFile, _endianSwap, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _infoListPlace, qxIntMetaField),
        QX_FIELD(qxQXBFile, _forceChunkSize, qxIntMetaField),
        QX_FIELD(qxQXBFile, _hasCriticalFailure, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _autoReadFilePostProcessState, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _autoWriteFilePostProcessState, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _readFilePostProcessedState, qxBoolMetaField),
        QX_FIELD(qxQXBFile, _metaObjectListInFile, qxObjectRefMetaField),
        QX_FIELD(qxQXBFile, _metaFieldListInFile, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(0xFADA);
    declared.as<qxIntMetaField>(1)->setDefault(kCurrentVersion);
    // The numbers are places in the table above: 5 is _file, 28 and 29 are the two lists.
    // Inserting a field before them means changing each index used from here down.
    for (int k : {5, 28, 29})
    {
        qxObjectRefMetaField* ref = declared.as<qxObjectRefMetaField>(k);
        ref->_destruct = true;
        ref->_deepCopyMethod = qxMetaField::kCopyByReference;
    }
    declared.as<qxObjectRefMetaField>(5)->_metaObject = qxFile::getClassTypeSafe();
    declared.as<qxObjectRefMetaField>(28)->_metaObject = qxMetaObjectList::getClassTypeSafe();
    declared.as<qxObjectRefMetaField>(29)->_metaObject = qxMetaFieldList::getClassTypeSafe();
    // For _infoListPlace, -1 means that there is no info list; for _forceChunkSize it means that
    // buffers are written in one piece.
    declared.as<qxIntMetaField>(22)->setDefault(-1);
    declared.as<qxIntMetaField>(23)->setDefault(-1);
    declared.as<qxBoolMetaField>(25)->setDefault(true);
    declared.as<qxBoolMetaField>(26)->setDefault(true);
    declared.complete();
}

qxQXBFile* qxQXBFile::dynamicCast(qxObject* object)
{
    return object && object->isOfType(getClassTypeSafe()) ? static_cast<qxQXBFile*>(object) : nullptr;
}

void qxQXBFile::userResetFields(bool) {}

void qxQXBFile::setObjectBufferPlace(void* place)
{
    _objectBufferPlace = static_cast<unsigned char*>(place);
}

void* qxQXBFile::getObjectBufferPlace()
{
    return _objectBufferPlace;
}

qxMetaField* qxQXBFile::getFieldType(int index) const
{
    // Indices come straight from files, so an index outside the table gives null and leaves the
    // decision to the caller.
    if (!_metaFieldListInFile || index < 0 || index >= _metaFieldListInFile->getCount())
        return nullptr;
    return _metaFieldListInFile->get(index);
}

// ---- Files

qxResult qxQXBFile::open(const char* name, qxFile::OpenMode mode)
{
    // With a name, the former file is closed and replaced by a new one whose creation reference
    // _file takes over. Without a name, the file already set is opened again.
    if (name)
    {
        close();
        qxFile* file = static_cast<qxFile*>(qxFile::getClassTypeSafe()->createInstance(getMemoryPool()));
        if (!file)
            return kFailure;
        file->setFileName(name);
        _file = file;
    }
    if (!_file)
        return kFailure;
    return _file->open(mode);
}

void qxQXBFile::setFile(qxFile* file)
{
    // Referencing first keeps the file alive when the same one is set again. The former file is
    // released but not closed, since others may hold it.
    if (file)
        file->ref();
    if (_file)
        _file->release();
    _file = file;
    // Zero marks the file as the caller's: readClose and writeClose then leave it open.
    _autoOpened = 0;
}

void qxQXBFile::close()
{
    if (!_file)
        return;
    _file->close();
    _file->release();
    _file = nullptr;
    _autoOpened = 0;
}

void qxQXBFile::readClose()
{
    if (_autoOpened > 0)
        close();
}

void qxQXBFile::writeClose()
{
    if (_autoOpened > 0)
        close();
}

// Shared start of reading and writing. With a name it opens that file and marks it to be closed at
// the end; without one it relies on a file set before, which is not opened here.
static qxResult openFor(qxQXBFile* self, const char* name, qxFile::OpenMode mode)
{
    if (!self->_file && !name)
        return kFailure;
    if (name)
    {
        if (self->open(name, mode) != kSuccess)
        {
            self->close();
            return kFailure;
        }
        self->_autoOpened = 1;
    }
    const char* fileName = self->_file->getFileName();
    // A directory that has no name yet takes the last part of the path, so "scenes/city\block.qxb"
    // gives "block.qxb". A name set earlier is kept.
    if (!self->getDirectoryName() && fileName)
    {
        const char* base = fileName;
        for (const char* c = fileName; *c; ++c)
            if (*c == '/' || *c == '\\')
                base = c + 1;
        self->setDirectoryName(base);
    }
    self->_file->setOpenMode(mode);
    return kSuccess;
}

qxResult qxQXBFile::readOpen(const char* name)
{
    return openFor(this, name, qxFile::kReadBinary);
}

qxResult qxQXBFile::writeOpen(const char* name)
{
    return openFor(this, name, qxFile::kWriteBinary);
}

// ---- Reading

qxResult qxQXBFile::fail(const char* why)
{
    // The flag is shared by reads of all directories: once the handler answers kNotAgain, later
    // failures print nothing here but are still returned.
    static bool silent = false;
    const char* name = (_file && _file->getFileName()) ? _file->getFileName() : "";
    if (!silent && qxReportError("qxQXBFile::readFile(%s) - %s\n", name, why) == qxReportHandler::kNotAgain)
        silent = true;
    return kFailure;
}

int qxQXBFile::readErrorCleanup()
{
    // The state is a local variable of readFile, so the pointer to it must not outlive the call.
    _readState = nullptr;
    if (_metaObjectListInFile)
    {
        _metaObjectListInFile->release();
        _metaObjectListInFile = nullptr;
    }
    if (_metaFieldListInFile)
    {
        _metaFieldListInFile->release();
        _metaFieldListInFile = nullptr;
    }
    // Both flags go down before the file is closed, so a directory that depends on this one sees
    // it neither as loading nor as usable. The -1 returned is what readFile answers on failure.
    _loadPendingState = false;
    _validState = false;
    readClose();
    return -1;
}

int qxQXBFile::readFile(const char* name)
{
    // Every class of the library may be named by a file, lists of lists included.
    qxDazRegisterForQXBFiles();
    // While a read runs the directory is pending and not valid. A file that reaches this directory
    // through its dependencies tests exactly these two flags and does not use it.
    _validState = false;
    _loadPendingState = true;
    _concreteState = false;
    _hasCriticalFailure = false;
    // Entries a read appends are numbered by the list itself.
    unshareEntries();
    if (readOpen(name) != kSuccess)
        return readErrorCleanup();

    qxQXBReadState state;
    _readState = &state;
    unsigned char buffer[65536];
    // The whole file is gathered before anything is parsed. The sections point into these bytes,
    // so the vector must not grow once they have been cut.
    for (;;)
    {
        int got = _file->fread(buffer, 1, (int)sizeof buffer);
        if (got <= 0)
            break;
        state.bytes.insert(state.bytes.end(), buffer, buffer + got);
    }

    const char* path = _file->getFileName() ? _file->getFileName() : "";
    // The path is compared as text with the files this thread is reading now. The test comes
    // before the path is added, since the file would otherwise find itself.
    if (std::find(tReading.begin(), tReading.end(), std::string(path)) != tReading.end())
    {
        fail("the file depends on itself through its external directories");
        return readErrorCleanup();
    }
    // Files read for the entries of files being read: a chain of them ends somewhere.
    if (tReading.size() >= (size_t)kMaxExternalDepth)
    {
        fail("the files depend on each other too deeply");
        return readErrorCleanup();
    }
    state.basePath = path;
    // Everything before the last slash is the folder for external names: "maps/a/town.qxb" gives
    // "maps/a", and a bare file name gives an empty folder.
    size_t cut = state.basePath.find_last_of("/\\");
    state.basePath = cut == std::string::npos ? std::string() : state.basePath.substr(0, cut);
    tReading.emplace_back(path);
    // The order matters, as each step uses what earlier ones left: classes need the field types,
    // entries need the classes, the record and block checks need the entries, and building needs
    // the results of those checks. After the first failure the remaining steps are skipped.
    qxResult result = readHeader(state);
    if (result == kSuccess)
        result = sliceSections(state);
    if (result == kSuccess)
        result = readMetaFieldList(state);
    if (result == kSuccess && _magicVersion > 2)
        result = readAlignmentList(state);
    if (result == kSuccess)
        result = processMetaObjectList(state);
    if (result == kSuccess && _magicVersion == 5)
        result = readAndResolveExternalDirectories(state);
    if (result == kSuccess)
        result = readProcessDirectory(state);
    if (result == kSuccess)
        result = checkObjectRecords(state);
    if (result == kSuccess)
        result = checkMemoryBlocks(state);
    if (result == kSuccess)
        result = readInfoIndex(state);
    if (result == kSuccess)
        result = buildObjects(state);
    // The path is taken off before the result is looked at, so that a failed read does not leave
    // it behind and make a later read of the same file look like a cycle.
    tReading.pop_back();
    if (result != kSuccess)
        return readErrorCleanup();
    if (_sharingState)
        shareEntries(state);

    // _concreteState changes only after this loop, so the entries are told the state that held
    // before it.
    for (int i = 0; i < getCount(); ++i)
        get(i)->readFinishConstruction(this, !_concreteState);
    _concreteState = true;
    if (_autoReadFilePostProcessState)
        readFilePostProcess();
    _validState = true;
    _loadPendingState = false;
    readClose();
    _readState = nullptr;
    // Field types are needed only while reading, so their list goes now; the class list stays with
    // the directory.
    if (_metaFieldListInFile)
    {
        _metaFieldListInFile->release();
        _metaFieldListInFile = nullptr;
    }
    return getCount();
}

qxResult qxQXBFile::readHeader(qxQXBReadState& state)
{
    if (state.bytes.size() < (size_t)kHeaderBytes)
        return fail("the file is shorter than its header");
    const unsigned char* p = state.bytes.data();
    // The cookie tells the byte order: if it matches as stored nothing is swapped, if it matches
    // reversed each number of the file is. The other words mean nothing before this is known, so
    // it is tested first.
    if (loadWord(p + 40, false) == _magicCookie)
        _endianSwap = false;
    else if (loadWord(p + 40, true) == _magicCookie)
        _endianSwap = true;
    else
        return fail("not a scene file");
    int32_t words[12];
    for (int i = 0; i < 12; ++i)
        words[i] = loadWord(p + 4 * i, _endianSwap);
    // The low 16 bits hold the version and the two top bits are flags, so 0x80000005 is version 5
    // with an info list.
    _magicVersion = words[11] & 0xFFFF;
    if (_magicVersion > kCurrentVersion || _magicVersion < 1)
        return fail("unknown version of the scene file format");
    _hasInfo = (words[11] & (int32_t)0x80000000u) != 0;
    _hasExternal = (words[11] & 0x40000000) != 0;
    // The whole word is compared, flags included. Such files have one extra word after each entry
    // record, which readProcessDirectory steps over with the help of the multiplier.
    _hasVersion1Cruft = words[11] == 1;
    _version1CruftMultiply = _hasVersion1Cruft ? 1 : 0;
    if (_magicVersion <= 4 && _hasExternal)
    {
        static bool silent = false;
        const char* name = _file->getFileName() ? _file->getFileName() : "";
        if (!silent &&
            qxReportError("qxQXBFile::readFile(%s) - unable to read this oldversion of qxb file format "
                          "with external references.Run qxbUpdate %s on this file (or re-export) to "
                          "fix.",
                          name, name) == qxReportHandler::kNotAgain)
            silent = true;
        return kFailure;
    }
    _entryBufferSize = words[0];
    _entryCount = words[1];
    _metaObjectBufferSize = words[2];
    _metaObjectCount = words[3];
    _objectBufferSize = words[4];
    _objectCount = words[5];
    _memoryRefBufferSize = words[6];
    _memoryRefCount = words[7];
    _metaFieldBufferSize = words[8];
    _metaFieldCount = words[9];
    // The first ten words are five pairs of size and count. Refusing negative ones here lets later
    // steps convert them to size_t without getting huge values.
    for (int i = 0; i < 10; i += 2)
        if (words[i] < 0 || words[i + 1] < 0)
            return fail("a negative size or count in the header");
    return kSuccess;
}

// Cuts the file into its sections in the order of its version; each must lie within the file.
qxResult qxQXBFile::sliceSections(qxQXBReadState& state)
{
    qxQXBSection rest{state.bytes.data(), state.bytes.size(), (size_t)kHeaderBytes, _endianSwap};
    // Cuts the next size bytes off the rest. The size is checked before the section is set, and
    // the new section starts at its own place 0 with the byte order of the file.
    auto take = [&](qxQXBSection& section, long size)
    {
        if (size < 0 || (size_t)size > rest.left())
            return false;
        section = qxQXBSection{rest.at(), (size_t)size, 0, _endianSwap};
        rest.place += (size_t)size;
        return true;
    };
    // Tables that are not sized in the header begin with their own total size. They have at least
    // three words (size, a one, and the count), hence the minimum of 12.
    auto takeTable = [&](qxQXBSection& section)
    {
        int32_t size;
        return rest.peekWord(0, size) && size >= 12 && take(section, size);
    };
    bool ok = true;
    int version = _magicVersion;
    // Versions 3 and up put field types, alignments and classes in front of the entries; the older
    // ones have no alignment table and keep the field types near the end.
    if (version >= 3)
    {
        ok = take(state.metaFields, _metaFieldBufferSize) && takeTable(state.alignments) &&
             take(state.metaObjects, _metaObjectBufferSize);
        if (ok && version == 5 && _hasExternal)
            ok = takeTable(state.externals);
        ok = ok && take(state.entries, _entryBufferSize);
        // Version 5 has the info index before the objects, versions 3 and 4 have it last. It is
        // present only when the header flag says so, and so takes no bytes otherwise.
        if (version == 5)
            ok = ok && (!_hasInfo || take(state.info, 4)) && take(state.objects, _objectBufferSize) &&
                 take(state.memory, _memoryRefBufferSize);
        else
            ok = ok && take(state.objects, _objectBufferSize) && take(state.memory, _memoryRefBufferSize) &&
                 (!_hasInfo || take(state.info, 4));
    }
    else
        ok = take(state.metaObjects, _metaObjectBufferSize) && take(state.entries, _entryBufferSize) &&
             take(state.objects, _objectBufferSize) && take(state.memory, _memoryRefBufferSize) &&
             take(state.metaFields, _metaFieldBufferSize) && (!_hasInfo || take(state.info, 4));
    return ok ? kSuccess : fail("a section runs past the end of the file");
}

qxResult qxQXBFile::readMetaFieldList(qxQXBReadState& state)
{
    qxQXBSection& table = state.metaFields;
    long count = _metaFieldCount;
    // Dividing the section size avoids multiplying a count that came from the file. A record has
    // three words, of which only the first, the length of the name, is used here.
    if ((size_t)count > table.size / 12)
        return fail("the field type table is larger than its section");
    if (_metaFieldListInFile)
        _metaFieldListInFile->release();
    _metaFieldListInFile = qxMetaFieldList::_instantiateFromPool(getMemoryPool());
    if (!_metaFieldListInFile)
        return kFailure;
    // The names stand packed behind the last record, so with 10 records the first name starts at
    // byte 120 and each further one where the previous ended.
    size_t nameAtOffset = 12 * (size_t)count;
    for (long i = 0; i < count; ++i)
    {
        int32_t length = loadWord(table.data + 12 * i, table.swap);
        if (length <= 0 || (size_t)length > table.size - nameAtOffset)
            return fail("a field type name runs past its table");
        const char* name = nameAt(table.data + nameAtOffset, (size_t)length);
        if (!name)
            return fail("a field type name has no end");
        nameAtOffset += (size_t)length;
        qxMetaField* found = nullptr;
        __internalObjectList* types = qxMetaField::_MetaFieldList;
        for (int t = 0; types && t < types->getCount() && !found; ++t)
        {
            qxMetaField* type = static_cast<qxMetaField*>(types->get(t));
            if (type && type->_meta && type->_meta->getName() &&
                std::strcmp(type->_meta->getName(), name) == 0)
                found = type;
        }
        // A type the engine lacks is kept as null, so that the positions still match the file's
        // indices. It becomes an error only where something of that type is needed.
        _metaFieldListInFile->append(found);
    }
    return kSuccess;
}

// Each name of the file takes the alignment of the first equal name of the core resource's table,
// 16 bytes when the table has none.
qxResult qxQXBFile::readAlignmentList(qxQXBReadState& state)
{
    // A copy, so reading the three leading words does not move the place of the section in the
    // state.
    qxQXBSection table = state.alignments;
    int32_t size, one, count;
    if (!table.word(size) || !table.word(one) || !table.word(count))
        return fail("the alignment table is cut short");
    if (count <= 0)
        return kSuccess;
    if ((size_t)count > table.left() / 4)
        return fail("the alignment table is larger than its section");
    // From here offsets count from the first length word: the names begin behind all the lengths.
    size_t names = 4 * (size_t)count;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t length = loadWord(table.at() + 4 * i, table.swap);
        if (length <= 0 || (size_t)length > table.left() - names)
            return fail("an alignment name runs past its table");
        const char* name = nameAt(table.at() + names, (size_t)length);
        names += (size_t)length;
        if (!name)
            return fail("an alignment name has no end");
        int position = qxQXBResource ? qxQXBResource->findAlignment(name) : -1;
        // One value is added for each name, so the alignment index of a memory entry can be used
        // directly as an index into this vector.
        state.alignmentValues.push_back(position >= 0 ? qxQXBResource->getAlignmentValue(position) : 16);
    }
    return kSuccess;
}

namespace
{
// A generated class never grows past this many bytes, whatever its record claims.
constexpr int kGeneratedClassLimit = 1 << 20;
// Fields (fillers included) that the generated classes of one file may make together: a record
// asking for a field index far past its last field would otherwise make one filler per index,
// for every class of the table.
constexpr int kGeneratedFieldBudget = 4096;

// Puts a field behind the current end of the class at the next multiple of its alignment: at size
// 13 with alignment 8 the offset is (13 + 7) / 8 * 8 = 16. The class alignment grows to the
// strictest field's. False means the class is now larger than the limit.
bool placeGeneratedField(qxMetaObject* meta, qxMetaField* field)
{
    int alignment = field->computeRequiredAlignment();
    if (alignment < 1)
        alignment = 1;
    if (alignment > meta->_requiredAlignment)
        meta->_requiredAlignment = (unsigned short)alignment;
    field->_offset = (meta->_sizeofSize + alignment - 1) / alignment * alignment;
    meta->validateAndAppendMetaField(field);
    meta->_sizeofSize = field->_offset + field->_size;
    return meta->_sizeofSize <= kGeneratedClassLimit;
}
} // namespace

// Builds a class the engine does not know from its record, on top of the running parent class. The
// parent must be instantiable. Each stored field gets a field of the matching kind, and holes in
// the numbering are filled, so that the field indices of the file keep a meaning in the new class.
qxMetaObject* qxQXBFile::generateClass(const char* name, int parent, int parentRegular, int parentOffset,
                                       const unsigned char* entries, int stored, bool swap, int& fieldBudget)
{
    qxMetaObject* base =
        parent < _metaObjectListInFile->getCount() ? _metaObjectListInFile->get(parent) : nullptr;
    if (!base || base->_abstractState)
        return nullptr;
    int regularCount = base->getRegularFieldCount();
    // The running parent may have run-time fields, which files do not number. They are counted
    // here to be taken out of the target index below.
    int runTime = base->getMetaFieldCount() - regularCount;
    qxMetaObject* made = qxMetaObject::_instantiateFromPool(qxMemoryPool::getCurrentMemoryPool());
    if (!made)
        return nullptr;
    made->_name = name;
    made->initParentInfo(base);
    made->_getMetaObjectFunction = nullptr;
    bool ok = true;
    int next = regularCount;
    for (int j = 0; ok && j < stored; ++j)
    {
        const unsigned char* entry = entries + 6 * j;
        int type = loadHalf(entry, swap);
        int x = loadHalf(entry + 2, swap);
        int size = (uint16_t)loadHalf(entry + 4, swap);
        // Indices below the file's count for the parent belong to inherited fields, which the new
        // class already has from its parent.
        if (x < parentRegular)
            continue;
        // Turns the file's index into a regular index of the new class. If the file gives the
        // parent 10 fields and the running one has 12, one of them run-time, the offset is 2 and x
        // = 10 becomes 10 + 2 - 1 = 11, the first free index.
        int target = x + parentOffset - runTime;
        qxMetaField* prototype = getFieldType(type);
        // Targets must rise, as fields are only ever appended. The last test refuses a gap that
        // the remaining budget cannot pay for.
        if (target < next || !prototype || target - next >= fieldBudget)
        {
            ok = false;
            break;
        }
        // The fillers and the field itself are paid for together: going from 11 to 13 takes two
        // fillers and one field, so 3.
        fieldBudget -= target - next + 1;
        while (ok && next < target)
        {
            qxMetaField* filler =
                static_cast<qxMetaField*>(qxCharMetaField::getClassTypeSafe()->createInstance());
            ok = filler != nullptr;
            if (!ok)
                break;
            // Not persistent, so a filler only occupies its index and one byte and is not listed
            // when the class is written.
            filler->_persistent = false;
            filler->_fieldName = "fakeField";
            filler->_internalIndex = (short)next;
            filler->_size = 1;
            ok = placeGeneratedField(made, filler); // the class holds the field's reference
            ++next;
        }
        // Files hold a reference in one 32-bit word; in memory it takes a pointer.
        if (prototype->isOfType(qxRefMetaField::getClassTypeSafe()))
        {
            if (size % 4)
                ok = false;
            size = size / 4 * (int)sizeof(void*);
        }
        // The stored size may exceed the prototype's, as it does for arrays, but a smaller one
        // would let the field reach beyond its space. The upper bound is what the 16-bit _size can
        // hold.
        if (!ok || size < prototype->_size || size > 0xFFFF)
        {
            ok = false;
            break;
        }
        qxMetaField* field = static_cast<qxMetaField*>(prototype->getMeta()->createInstance());
        if (!field)
        {
            ok = false;
            break;
        }
        // An array kind holds as many elements as the stored size gives; the prototype describes
        // one element.
        if (qxMetaField* count = field->getMeta()->getMetaField("_num"))
        {
            // The element count must come out even: a stored size of 12 with elements of 4 bytes
            // gives 3, and a size of 10 is refused.
            int element = prototype->computeSize();
            if (element <= 0 || size % element || !count->isOfType(qxIntMetaField::getClassTypeSafe()))
            {
                // The class does not hold this field yet, so releasing the class below would not
                // free it.
                field->release();
                ok = false;
                break;
            }
            static_cast<qxIntMetaField*>(count)->set(field, size / element);
        }
        field->_fieldName = "Generated";
        field->_internalIndex = (short)target;
        field->_size = (unsigned short)size;
        // The object keeps what it read: a block it holds is its own, and so is a reference it
        // counts, which it lets go of with the rest (a counted reference never let go would keep
        // its object, and an object that refers to itself, for ever).
        if (isKind(field, qxMemoryRefMetaField::_Meta))
            static_cast<qxMemoryRefMetaField*>(field)->_destruct = true;
        else if (isKind(field, qxObjectRefMetaField::_Meta) &&
                 static_cast<qxObjectRefMetaField*>(field)->countsReferences())
            static_cast<qxObjectRefMetaField*>(field)->_destruct = true;
        ok = placeGeneratedField(made, field);
        ++next;
    }
    // Fields already placed belong to the class and go with it. As registration comes later, a
    // class that failed halfway never reaches the engine.
    if (!ok)
    {
        made->release();
        return nullptr;
    }
    made->_validity |= qxMetaObject::kInheritance | qxMetaObject::kFields | qxMetaObject::kInternals;
    int alignment = made->_requiredAlignment ? made->_requiredAlignment : 1;
    // The size is rounded up to the class alignment, so that objects laid one after another stay
    // aligned: 21 bytes with alignment 8 become 24.
    made->_sizeofSize = (made->_sizeofSize + alignment - 1) / alignment * alignment;
    made->appendToDazCore();
    DazCore->callClassRegistrationFunctions(made);
    return made;
}

qxResult qxQXBFile::processMetaObjectList(qxQXBReadState& state)
{
    qxQXBSection& table = state.metaObjects;
    bool current = _magicVersion >= 4;
    // Versions 4 and up store six words for a class: name length, major and minor version, number
    // of stored fields, parent and regular field count. Older ones store just the first three.
    size_t recordWords = current ? 6 : 3;
    long count = _metaObjectCount;
    if ((size_t)count > table.size / (4 * recordWords))
        return fail("the class table is larger than its section");
    if (_metaObjectListInFile)
        _metaObjectListInFile->release();
    _metaObjectListInFile = qxMetaObjectList::_instantiateFromPool(getMemoryPool());
    if (_metaFieldPerObjectIndices)
        _metaFieldPerObjectIndices->release();
    _metaFieldPerObjectIndices = nullptr;
    // This list holds, for each class of the file, the running positions of its stored fields.
    // Older versions number the values in the records themselves and need no such list.
    if (current)
        _metaFieldPerObjectIndices = qxShortListList::_instantiateFromPool(getMemoryPool());
    if (!_metaObjectListInFile || (current && !_metaFieldPerObjectIndices))
        return kFailure;

    std::vector<int> parents, regular, offsets;
    int fieldBudget = kGeneratedFieldBudget;
    // Behind the records follows, class by class, the name and then 6 bytes for each stored field;
    // place walks through that part.
    size_t place = 4 * recordWords * (size_t)count;
    int first = firstStoredField();
    for (long i = 0; i < count; ++i)
    {
        const unsigned char* record = table.data + 4 * recordWords * i;
        int32_t nameLength = loadWord(record, table.swap);
        int32_t major = loadWord(record + 4, table.swap);
        int32_t minor = loadWord(record + 8, table.swap);
        int32_t stored = current ? loadWord(record + 12, table.swap) : 0;
        int32_t parent = current ? loadWord(record + 16, table.swap) : -1;
        int32_t regularCount = current ? loadWord(record + 20, table.swap) : 0;
        // The name is checked first, so that the subtraction in the second test is valid. Dividing
        // by 6 keeps a huge field count from overflowing.
        if (nameLength <= 0 || stored < 0 || (size_t)nameLength > table.size - place ||
            (size_t)stored > (table.size - place - (size_t)nameLength) / 6)
            return fail("a class record runs past its table");
        const char* name = nameAt(table.data + place, (size_t)nameLength);
        if (!name)
            return fail("a class name has no end");
        qxMetaObject* meta = qxMetaObject::findType(name);
        bool generated = false;
        // The parent must stand earlier in the table, since its class and counts are used for the
        // new one. With the switch off, an unknown class fails the read.
        if (!meta && current && gBlindObjectEnabled && parent >= 0 && parent < i)
        {
            meta = generateClass(name, parent, regular[parent], offsets[parent],
                                 table.data + place + (size_t)nameLength, stored, table.swap, fieldBudget);
            generated = meta != nullptr;
        }
        if (!meta)
            return fail("the file holds a class this engine does not know");
        // Both version numbers must match exactly. A generated class has no engine version to
        // compare with.
        if (!generated && (meta->_majorVersion != major || meta->_minorVersion != minor))
            return fail("the file holds another version of a class");
        _metaObjectListInFile->append(meta);
        place += (size_t)nameLength;
        if (!current)
            continue;
        if (parent < -1 || parent >= i || regularCount < 0)
            return fail("a class names a parent that does not precede it");
        parents.push_back(parent);
        regular.push_back(regularCount);
        // How far the running class is ahead of the file in its field count. It is added to file
        // indices to find fields of classes derived from this one.
        offsets.push_back(meta->getMetaFieldCount() - regularCount);
        qxShortList* positions = qxShortList::_instantiateFromPool(getMemoryPool());
        if (!positions)
            return kFailure;
        _metaFieldPerObjectIndices->append(positions);
        positions->release();
        int previous = first - 1;
        for (int32_t j = 0; j < stored; ++j)
        {
            int x = loadHalf(table.data + place + 6 * j + 2, table.swap);
            // Climbs to the nearest ancestor whose file count does not exceed the index, so the
            // field was declared right below it. If that ancestor has 10 fields in the file and 12
            // in the engine, the index 13 lies 3 past its fields and becomes 12 + 3 = 15.
            long k = i;
            while (k >= 0 && regular[k] > x)
                k = parents[k];
            if (k < 0)
                return fail("a stored field belongs to no class of the file");
            int position = (int16_t)(x + offsets[k]);
            // Positions must rise strictly and stay within the class. recordFits walks the fields
            // once from front to back and depends on that order.
            if (position <= previous || position >= meta->getMetaFieldCount())
                return fail("a stored field has no place in the running class");
            positions->append((short)position);
            previous = position;
        }
        place += 6 * (size_t)stored;
    }
    return kSuccess;
}

qxResult qxQXBFile::readAndResolveExternalDirectories(qxQXBReadState& state)
{
    // The header flag alone tells whether the table exists, so without it there is no section to
    // look at.
    if (!_hasExternal)
        return kSuccess;
    qxQXBSection table = state.externals;
    int32_t size, one, count;
    if (!table.word(size) || !table.word(one) || !table.word(count) || count < 0 ||
        (size_t)count > table.left() / 4)
        return fail("the external directory table is cut short");
    const std::string& base = state.basePath;
    // The dependencies load through the directory's resource, the core's when it has none; the
    // directory gives them back to it when it goes.
    if (!_managingResource)
        _managingResource = qxResource::getGlobalResource();
    qxResource* resource = qxResource::dynamicCast(_managingResource);
    size_t names = 4 * (size_t)count;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t length = loadWord(table.at() + 4 * i, table.swap);
        if (length <= 0 || (size_t)length > table.left() - names)
            return fail("an external directory name runs past its table");
        const char* name = nameAt(table.at() + names, (size_t)length);
        names += (size_t)length;
        if (!name)
            return fail("an external directory name has no end");
        // Names are taken relative to this file's folder and may not leave it.
        std::string text(name);
        // An empty name, an absolute path, a leading slash of either kind and a colon anywhere are
        // refused at once; the loop below handles the rest.
        bool refused = text.empty() || qxFile::isAbsolutePath(name) || text[0] == '/' || text[0] == '\\' ||
                       text.find(':') != std::string::npos;
        for (size_t from = 0; !refused && from <= text.size();)
        {
            size_t to = text.find_first_of("/\\", from);
            if (to == std::string::npos)
                to = text.size();
            // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
            if (text.compare(from, to - from, "..") == 0)
                refused = true;
            from = to + 1;
        }
        qxQXBFile* loaded = nullptr;
        if (refused)
        {
            static bool silent = false;
            if (!silent && qxReportError("qxQXBFile::readFile(%s) - external directory \"%s\" is outside the "
                                         "file's folder\n",
                                         _file->getFileName() ? _file->getFileName() : "",
                                         name) == qxReportHandler::kNotAgain)
                silent = true;
        }
        else if (resource && tReading.size() < (size_t)kMaxExternalDepth)
        {
            // Names resolve in the folder of the file being read first.
            qxStringRef previous = resource->_relativeFilePath;
            resource->setRelativeFilePath(base.c_str());
            loaded = resource->loadSyncronous(name);
            resource->_relativeFilePath = previous;
            // A directory that failed, or that is still being read (the file depends on itself),
            // is no dependency: the load it was counted for is given back.
            bool usable = loaded && loaded != this && loaded->_validState && !loaded->_loadPendingState;
            if (!usable)
            {
                qxSmartPointer<qxDirectory> registered;
                registered.adopt(resource->getDirectory(name));
                if (registered)
                    resource->unload(name);
                loaded = nullptr;
            }
        }
        // One call is made for each name of the table, with null where no usable directory came
        // out. A missing dependency does not fail the read.
        addExternalDependency(loaded);
    }
    return kSuccess;
}

// Walks a record as a reader would, but only adds up sizes, and answers whether each value ends
// within the record. It runs before an object is filled from the record. Version 3 numbers its
// values in the record; later versions rely on the positions that processMetaObjectList worked
// out.
bool qxQXBFile::recordFits(qxMetaObject* meta, int classIndex, const unsigned char* record, size_t size,
                           bool version3) const
{
    size_t head = version3 ? 12 : 8;
    if (size < head)
        return false;
    size_t place = head;
    int count = meta->getMetaFieldCount();
    if (version3)
    {
        int32_t storedCount = loadWord(record + 8, _endianSwap);
        int runTime = 0;
        int consumed = 0;
        for (int i = firstStoredField(); i < count; ++i)
        {
            qxMetaField* field = meta->getIndexedMetaField(i);
            if (field->_isRunTime)
            {
                ++runTime;
                continue;
            }
            if (consumed >= storedCount)
                continue;
            if (size - place < 4)
                return false;
            int number = loadHalf(record + place, _endianSwap);
            // The number does not count run-time fields, so those passed so far are added: after
            // one run-time field, number 6 means the running field 7. Fields before that have no
            // value in the record.
            if (i < number + runTime)
                continue;
            ++consumed;
            long used = storedSize(field, record + place + 4, size - place - 4, _endianSwap);
            // The word with the number and the value are padded together. Since the padded size is
            // tested too, place never passes size and the subtraction stays valid.
            if (used < 0 || round4(4 + (size_t)used) > size - place)
                return false;
            place += round4(4 + (size_t)used);
        }
        return true;
    }
    qxShortList* stored = nullptr;
    if (_metaFieldPerObjectIndices && classIndex >= 0 && classIndex < _metaFieldPerObjectIndices->getCount())
        stored = _metaFieldPerObjectIndices->get(classIndex);
    int k = 0;
    // With the stored positions 5 and 7, fields before 5 are skipped, 5 and 7 each take bytes, and
    // next then becomes count, which skips the rest. Without a list nothing beyond the head is
    // expected.
    int next = (stored && stored->getCount() > 0) ? stored->get(0) : count;
    for (int i = firstStoredField(); i < count; ++i)
    {
        if (i < next)
            continue;
        long used = storedSize(meta->getIndexedMetaField(i), record + place, size - place, _endianSwap);
        if (used < 0 || round4((size_t)used) > size - place)
            return false;
        place += round4((size_t)used);
        ++k;
        next = (stored && k < stored->getCount()) ? stored->get(k) : count;
    }
    return true;
}

qxResult qxQXBFile::readProcessDirectory(qxQXBReadState& state)
{
    qxQXBSection& section = state.entries;
    bool version3 = _magicVersion < 4;
    size_t head = version3 ? 12 : 8;
    size_t cruft = 4 * (size_t)_version1CruftMultiply;
    // The smallest possible record bounds the count, so a false count is refused before an entry
    // is made.
    if ((size_t)_entryCount > section.size / (head + cruft))
        return fail("the entry buffer is smaller than its entries");
    qxMetaObject* entryClass = qxDirEntry::getClassTypeSafe();
    for (int i = 0; i < _entryCount; ++i)
    {
        if (section.left() < head)
            return fail("an entry record runs past the entry buffer");
        int32_t classIndex = loadWord(section.at(), _endianSwap);
        int32_t size = loadWord(section.at() + 4, _endianSwap);
        // The size includes the record's own head, so a smaller one is false. The last test leaves
        // room for the extra word of version 1.
        if (size < (int32_t)head || (size_t)size > section.left() || section.left() - (size_t)size < cruft)
            return fail("an entry record runs past the entry buffer");
        if (classIndex < 0 || classIndex >= _metaObjectListInFile->getCount())
            return fail("an entry record names no class of the file");
        qxMetaObject* meta = instanceClass(_metaObjectListInFile->get(classIndex));
        // The record decides which class is created, so the class must be an entry class before
        // the result is cast to one below.
        if (!meta || !meta->isOfType(entryClass) || !meta->_persistent)
            return fail("an entry record is not of an entry class");
        if (!recordFits(meta, classIndex, section.at(), (size_t)size, version3))
            return fail("an entry record's values run past the record");
        qxDirEntry* entry = static_cast<qxDirEntry*>(meta->createPersistentInstance(getMemoryPool()));
        if (!entry)
            return kFailure;
        entry->finishConstructDerivedFromFile(nullptr);
        if (version3)
            entry->readFromMemoryVersion3(section.at(), this, _metaObjectListInFile, _endianSwap);
        else
            entry->readFromMemory(section.at(), this, _metaObjectListInFile, _endianSwap);
        // Set after the read, so that whatever the record held for them does not stay: the index
        // is the position and no object exists yet.
        entry->_index = i;
        entry->_ref = nullptr;
        qxObjectList::append(entry);
        // The list holds the entry by now, so the creation reference is given back.
        entry->release();
        section.place += (size_t)size + cruft;
    }
    return kSuccess;
}

// Equal entries become one entry object; the list keeps each position's reference with one hold,
// taken through the position's own entry before that entry lets its reference go.
void qxQXBFile::shareEntries(qxQXBReadState& state)
{
    int n = getCount();
    if (n == 0)
        return;
    qxPointerList* refs = static_cast<qxPointerList*>(qxPointerList::_instantiateFromPool(getMemoryPool()));
    if (!refs)
        return;
    refs->resizeAndSetCount(n, (int)sizeof(void*));
    if (refs->getCount() != n)
    {
        // No room for the list: the positions keep their own entries.
        refs->release();
        return;
    }
    // The table of shared entries serves one pass only and is emptied on both ends.
    state.sharedEntries.clear();
    for (int i = 0; i < n; ++i)
    {
        qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(i);
        void* ref = entry ? entry->_ref : nullptr;
        refs->get(i) = ref;
        if (!entry)
            continue;
        // This order keeps the object alive: the position's own hold is added before the entry
        // drops its reference.
        entry->refEntry(ref);
        entry->setRef(nullptr);
        entry->_index = i;
        qxDirEntry* shared = entry->share(this);
        // An entry that is the first of its sort stays where it is; a later equal one is replaced
        // in the list by the first.
        if (shared != entry)
            qxObjectList::set(i, shared);
    }
    state.sharedEntries.clear();
    // Set last, once each position has its reference in the list.
    _refList = refs;
}

// Finds the record of each object entry by walking the object buffer in entry order, as records
// carry no entry number. The place of each record is kept for its entry; -1 stays where an entry
// has none. The section is a copy, so the state's own place does not move.
qxResult qxQXBFile::checkObjectRecords(qxQXBReadState& state)
{
    qxQXBSection section = state.objects;
    bool version3 = _magicVersion < 4;
    size_t head = version3 ? 12 : 8;
    state.objectRecords.assign((size_t)getCount(), -1);
    for (int i = 0; i < getCount(); ++i)
    {
        qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(i));
        if (!entry)
            continue;
        int index = entry->_typeMetaIndex;
        if (index < -1 || index >= _metaObjectListInFile->getCount())
            return fail("an object entry names no class of the file");
        qxMetaObject* stored = index >= 0 ? _metaObjectListInFile->get(index) : nullptr;
        // An entry without a type has no record, so the walk must not advance for it.
        if (!stored)
            continue;
        qxMetaObject* meta = instanceClass(stored);
        if (!meta)
            return fail("an object entry names an abstract class");
        // Objects of classes that are not persistent have no record either.
        if (!meta->_persistent)
            continue;
        if (section.left() < head)
            return fail("an object record runs past the object buffer");
        int32_t classIndex = loadWord(section.at(), _endianSwap);
        int32_t size = loadWord(section.at() + 4, _endianSwap);
        // The record repeats the class index. A difference means that records and entries have
        // come out of step, and the bytes would be read as the wrong class.
        if (classIndex != index)
            return fail("an object record is not of its entry's class");
        if (size < (int32_t)head || (size_t)size > section.left() ||
            !recordFits(meta, classIndex, section.at(), (size_t)size, version3))
            return fail("an object record runs past the object buffer");
        state.objectRecords[(size_t)i] = (long)section.place;
        section.place += (size_t)size;
    }
    return kSuccess;
}

// Gives each memory entry its place in the block area, again in entry order, and resolves its
// element type. Entries of other kinds keep -1.
qxResult qxQXBFile::checkMemoryBlocks(qxQXBReadState& state)
{
    qxQXBSection section = state.memory;
    state.memoryBlocks.assign((size_t)getCount(), -1);
    for (int i = 0; i < getCount(); ++i)
    {
        qxMemoryDirEntry* entry = qxMemoryDirEntry::dynamicCast(get(i));
        if (!entry)
            continue;
        entry->_memType = getFieldType(entry->_memTypeIndex);
        if (!entry->_memType)
            return fail("a memory block has no known element type");
        if (entry->_alignmentTypeIndex < -1 ||
            entry->_alignmentTypeIndex >= (int)state.alignmentValues.size())
            return fail("a memory block names no alignment of the file");
        // References are stored as 32-bit words, so a block of them must be a multiple of four
        // bytes.
        if (entry->_memSize < 0 || (entry->holdsReferences() && entry->_memSize % 4 != 0))
            return fail("a memory block has a bad size");
        // Blocks are padded in the file: one of 10 bytes moves the place by 12, though its size
        // stays 10.
        size_t bytes = round4((size_t)entry->_memSize);
        if (bytes > section.left())
            return fail("a memory block runs past the memory block area");
        state.memoryBlocks[(size_t)i] = (long)section.place;
        section.place += bytes;
    }
    return kSuccess;
}

qxResult qxQXBFile::readInfoIndex(qxQXBReadState& state)
{
    _infoListPlace = -1;
    if (!_hasInfo)
        return kSuccess;
    qxQXBSection section = state.info;
    int32_t place;
    if (!section.word(place))
        return fail("the info-list index is missing");
    qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(place));
    qxMetaObject* stored =
        (entry && entry->_typeMetaIndex >= 0) ? _metaObjectListInFile->get(entry->_typeMetaIndex) : nullptr;
    // The class is tested now because buildObjects later casts the object of this entry to an info
    // list without a further test.
    if (!stored || !instanceClass(stored) || !instanceClass(stored)->isOfType(qxInfoList::getClassTypeSafe()))
        return fail("the info-list index names no info list");
    _infoListPlace = place;
    return kSuccess;
}

// Lets the entries make and fill their objects in fixed phases. All objects and blocks exist
// before any is filled, since their values can refer to one another. Objects are filled before the
// other entries, and ownership is settled once everything is in place.
qxResult qxQXBFile::buildObjects(qxQXBReadState&)
{
    bool version3 = _magicVersion < 4;
    // Objects first, so that no block is allocated for a read that cannot make its objects.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < getCount(); ++i)
        {
            qxDirEntry* entry = get(i);
            bool isObject = entry->isOfType(qxObjectDirEntry::getClassTypeSafe());
            // The first pass takes the object entries, the second the others.
            if ((pass == 0) == isObject && entry->readSetup(this) != kSuccess)
                return fail("an object or block of the file could not be made");
        }
    // readFile clears this flag at its start, so it tells of trouble during this read only.
    if (_hasCriticalFailure)
        return fail("an object of the file could not be made");
    for (int i = 0; i < getCount(); ++i)
        if (qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(i)))
            entry->readPreRead(this);
    for (int i = 0; i < getCount(); ++i)
        if (qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(i)))
            version3 ? entry->readReadVersion3(this) : entry->readRead(this);
    for (int i = 0; i < getCount(); ++i)
        get(i)->readMemorySpecial(this);
    for (int i = 0; i < getCount(); ++i)
        if (!get(i)->isOfType(qxObjectDirEntry::getClassTypeSafe()))
            get(i)->readPreRead(this);
    for (int i = 0; i < getCount(); ++i)
        if (!get(i)->isOfType(qxObjectDirEntry::getClassTypeSafe()))
            version3 ? get(i)->readReadVersion3(this) : get(i)->readRead(this);
    // Blocks are claimed before the lists are measured: a list that loses its block to another
    // owner then counts as having no room. Claiming also comes before the possible failure, so a
    // directory given up here has no block with two owners.
    claimMemoryBlocks();
    if (!listsFitTheirBlocks())
        return fail("a list holds more elements than its block, or elements of another type");
    if (_infoListPlace >= 0)
        if (qxObject* list = static_cast<qxObject*>(getRef(_infoListPlace)))
        {
            // Referenced before the old list is released, which also covers the case that both are
            // the same. The cast relies on the test in readInfoIndex.
            list->ref();
            if (_infoList)
                _infoList->release();
            _infoList = static_cast<qxInfoList*>(list);
            for (int i = 0; i < _infoList->getCount(); ++i)
                if (qxInfo* info = _infoList->get(i))
                    info->_directory = this;
        }
    return kSuccess;
}

// Every block of the file goes to one owner: the first field that holds it and whose element
// type is the block's. A field that names another field's block or a block of another type is
// cleared, and a block that no field holds is freed, so that a file can neither make the engine
// free a block twice, take plain bytes for references, nor lose a block.
void qxQXBFile::claimMemoryBlocks()
{
    // Maps the address of each block to its entry. Claimed holds the addresses that have found
    // their owner.
    std::unordered_map<void*, qxMemoryDirEntry*> blocks;
    std::unordered_set<void*> claimed;
    for (int i = 0; i < getCount(); ++i)
        if (qxMemoryDirEntry* entry = qxMemoryDirEntry::dynamicCast(get(i)); entry && entry->_ref)
            blocks[entry->_ref] = entry;
    // A block of object references must count them as the field that releases them does, and a
    // block goes only to a field that frees it.
    auto claim = [&](void*& slot, qxMetaField* type, bool counted, bool owns)
    {
        if (!slot)
            return;
        auto found = blocks.find(slot);
        // An address that is no block of this file is left as it is.
        if (found == blocks.end())
            return;
        qxMemoryDirEntry* entry = found->second;
        // A field without an element type holds plain bytes, for which the char type stands.
        qxMetaField* expected = type ? type : qxCharMetaField::_MetaField;
        bool objects = isKind(entry->_memType, qxObjectRefMetaField::_Meta);
        // The insertion comes last in the chain, so a block is marked as claimed only when the
        // other tests have passed. An address already in the set fails it and the slot is cleared.
        if (!owns || entry->_memType != expected || (objects && entry->_refCounted != counted) ||
            !claimed.insert(slot).second)
            slot = nullptr;
    };
    for (int i = 0; i < getCount(); ++i)
    {
        qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(i));
        qxObject* object = entry ? entry->getObject() : nullptr;
        if (!object)
            continue;
        for (int f = 0; f < object->_meta->getMetaFieldCount(); ++f)
        {
            qxMetaField* field = object->_meta->getIndexedMetaField(f);
            if (!isKind(field, qxMemoryRefMetaField::_Meta) || !object->holdsField(field))
                continue;
            auto* memoryField = static_cast<qxMemoryRefMetaField*>(field);
            void** slots = static_cast<void**>(field->fieldAddress(object));
            // A field can hold several blocks; one of 24 bytes has three slots with 8-byte
            // pointers, each claimed on its own.
            for (int s = 0; s < field->computeSize() / (int)sizeof(void*); ++s)
                claim(slots[s], memoryField->_memType, memoryField->_refCounted, memoryField->_destruct);
        }
    }
    // Blocks can hold pointers to further blocks. Only those with an owner are searched here,
    // after the fields of the objects had first choice.
    for (int i = 0; i < getCount(); ++i)
    {
        qxMemoryDirEntry* entry = qxMemoryDirEntry::dynamicCast(get(i));
        if (!entry || !entry->_ref || !claimed.count(entry->_ref) ||
            !isKind(entry->_memType, qxMemoryRefMetaField::_Meta))
            continue;
        void** slots = static_cast<void**>(entry->_ref);
        // Nothing tells the type of an inner block, so the null type admits only blocks of plain
        // bytes.
        for (unsigned int s = 0; s < entry->memoryBytes() / sizeof(void*); ++s)
            claim(slots[s], nullptr, true, true);
    }
    for (int i = 0; i < getCount(); ++i)
    {
        qxMemoryDirEntry* entry = qxMemoryDirEntry::dynamicCast(get(i));
        // What is left has no owner. Counted references inside such a block are released first, as
        // freeing the memory alone would keep their objects.
        if (!entry || !entry->_ref || claimed.count(entry->_ref))
            continue;
        if (entry->_refCounted && isKind(entry->_memType, qxObjectRefMetaField::_Meta))
            for (unsigned int s = 0; s < entry->memoryBytes() / sizeof(void*); ++s)
                if (qxObject* held = static_cast<qxObject**>(entry->_ref)[s])
                    held->release();
        qxMemory::qxFree(entry->_ref);
        entry->_ref = nullptr;
    }
}

// A list's count and capacity come from the file, its block from another record: a list may not
// claim more elements than its block holds. Bad values are cut down, so that the list can still be
// released safely, and the read fails.
bool qxQXBFile::listsFitTheirBlocks()
{
    bool fit = true;
    qxMetaObject* listClass = qxDataList::getClassTypeSafe();
    for (int i = 0; i < getCount(); ++i)
    {
        qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(i));
        qxObject* object = entry ? entry->getObject() : nullptr;
        if (!object || !object->isOfType(listClass))
            continue;
        auto* list = static_cast<qxDataList*>(object);
        // At least 1, so the division below is valid for a list that reports no element size.
        int size = std::max(list->getElementSize(), 1);
        // Room in whole elements: a block of 40 bytes with elements of 8 has 5 slots, and a list
        // without a block has none.
        int slots = list->_data ? (int)(list->_data->getSize() / (unsigned int)size) : 0;
        if (list->_count < 0 || list->_capacity < 0 || list->_count > list->_capacity ||
            list->_capacity > slots)
        {
            fit = false;
            // With 5 slots, a count and capacity of 9 both become 5, and a count of -2 becomes 0.
            list->_capacity = slots;
            list->_count = std::clamp(list->_count, 0, slots);
        }
        // A typed list of objects holds objects of its element type only.
        qxMetaObject* elementType = nullptr;
        if (object->isOfType(qxObjectList::getClassTypeSafe()))
            elementType = static_cast<qxObjectList*>(object)->getElementType();
        else if (object->isOfType(qxNonRefCountedObjectList::getClassTypeSafe()))
            elementType = static_cast<qxNonRefCountedObjectList*>(object)->getElementType();
        if (!elementType)
            continue;
        // By now the count is within the block, so the loop reads no element beyond it. Null
        // elements are allowed.
        qxObject* const* elements = static_cast<qxObject* const*>(list->getData());
        for (int e = 0; e < list->_count; ++e)
            if (elements[e] && !elements[e]->isOfType(elementType))
                fit = false;
    }
    return fit;
}

qxResult qxQXBFile::readFilePostProcess()
{
    // The flag makes this run once: a second call, such as one from the recursive form, succeeds
    // without touching the entries again.
    if (_readFilePostProcessedState)
        return kSuccess;
    for (int i = 0; i < getCount(); ++i)
        get(i)->readPostRead(this);
    if (qxResource* resource = qxResource::dynamicCast(_managingResource))
        resource->makeCompatible(getDirectoryName());
    _readFilePostProcessedState = true;
    return kSuccess;
}

qxResult qxQXBFile::readFilePostProcessRecursive()
{
    // Dependencies are processed before the directory itself. A failure in one of them does not
    // stop the others or this directory, but it is remembered and returned at the end.
    qxResult external = kSuccess;
    if (_externalDirectoryList)
        for (int i = 0; i < _externalDirectoryList->getCount(); ++i)
            if (qxQXBFile* other = dynamicCast(_externalDirectoryList->get(i)))
            {
                // Holds the dependency while its own step runs, in case that step changes the list
                // it was taken from.
                qxSmartPointer<qxQXBFile> hold(other);
                if (other->readFilePostProcessRecursive() != kSuccess)
                    external = kFailure;
            }
    if (readFilePostProcess() != kSuccess)
        return kFailure;
    return external;
}

// ---- Writing

void qxQXBFile::putWord(unsigned char* place, int32_t value) const
{
    uint32_t w = (uint32_t)value;
    // Uses the byte order found by the last read, so a file read in the other order is written
    // back in it.
    if (_endianSwap)
        w = swapWord(w);
    std::memcpy(place, &w, 4);
}

// One record for each field type the engine has, then the names. Stored fields name their type by
// number, so a type without a name still gets a record, with an empty name.
std::vector<unsigned char> qxQXBFile::writeMetaFieldTable() const
{
    __internalObjectList* types = qxMetaField::_MetaFieldList;
    int count = types ? types->getCount() : 0;
    std::vector<unsigned char> out(12 * (size_t)count, 0);
    for (int i = 0; i < count; ++i)
    {
        qxMetaField* type = static_cast<qxMetaField*>(types->get(i));
        const char* name = (type && type->_meta && type->_meta->getName()) ? type->_meta->getName() : "";
        size_t length = std::strlen(name) + 1;
        putWord(out.data() + 12 * i, (int32_t)length);
        putWord(out.data() + 12 * i + 4, type && type->_meta ? type->_meta->_majorVersion : 0);
        putWord(out.data() + 12 * i + 8, type && type->_meta ? type->_meta->_minorVersion : 0);
        // Appending a name can move the buffer, which is why the record address is taken anew from
        // out.data() each time.
        out.insert(out.end(), name, name + length);
    }
    return out;
}

// The names of the core resource's alignment table, so that memory entries keep their alignment
// type by position.
std::vector<unsigned char> qxQXBFile::writeAlignmentTable() const
{
    int count = qxQXBResource ? qxQXBResource->getAlignmentCount() : 0;
    // Three leading words and one length word for each name. The table is written even with a
    // count of 0, since the reader expects its 12 bytes in version 5.
    std::vector<unsigned char> out(12 + 4 * (size_t)count, 0);
    for (int i = 0; i < count; ++i)
    {
        const char* name = qxQXBResource->getAlignmentName(i);
        size_t length = std::strlen(name) + 1;
        putWord(out.data() + 12 + 4 * (size_t)i, (int32_t)length);
        out.insert(out.end(), name, name + length);
    }
    // The total size is known only when the last name is in, so the leading words are filled at
    // the end.
    putWord(out.data(), (int32_t)out.size());
    putWord(out.data() + 4, 1);
    putWord(out.data() + 8, count);
    return out;
}

// Writes the records that processMetaObjectList reads: six words for each class, then for each
// class its name and three 16-bit numbers for each stored field. It also sets the count and size
// that go into the header.
std::vector<unsigned char> qxQXBFile::writeMetaObjectTable()
{
    int count = _metaObjectListInFile->getCount();
    int first = firstStoredField();
    std::vector<unsigned char> records(24 * (size_t)count, 0);
    std::vector<unsigned char> names;
    for (int i = 0; i < count; ++i)
    {
        qxMetaObject* meta = _metaObjectListInFile->get(i);
        int regular = 0;
        std::vector<qxMetaField*> stored;
        for (int f = first; f < meta->getMetaFieldCount(); ++f)
        {
            qxMetaField* field = meta->getIndexedMetaField(f);
            // Run-time fields are left out of the count as well as of the list, so the numbering
            // of the file does not depend on them.
            if (field->_isRunTime)
                continue;
            ++regular;
            // A field that is not persistent still counts as regular but is not listed, so the
            // listed indices can have gaps.
            if (field->_persistent)
                stored.push_back(field);
        }
        const char* name = meta->getName() ? meta->getName() : "";
        // Includes the zero byte and rounds up to an even length, which keeps the 16-bit numbers
        // behind it on even places: "Lod" takes 4 bytes and "Node" takes 6.
        size_t length = (std::strlen(name) + 2) & ~(size_t)1;
        unsigned char* record = records.data() + 24 * i;
        putWord(record, (int32_t)length);
        putWord(record + 4, meta->_majorVersion);
        putWord(record + 8, meta->_minorVersion);
        putWord(record + 12, (int32_t)stored.size());
        // The parent is stored as its place in this same list. The reader needs it to precede the
        // class, which is why the list is filled with parents included.
        putWord(record + 16, meta->_parent ? _metaObjectListInFile->find(meta->_parent) : -1);
        putWord(record + 20, regular + first);
        size_t at = names.size();
        names.resize(at + length + 6 * stored.size(), 0);
        std::memcpy(names.data() + at, name, std::strlen(name));
        // Taken after the resize, which may have moved the buffer.
        unsigned char* halves = names.data() + at + length;
        for (size_t j = 0; j < stored.size(); ++j)
        {
            // The order is type, index, size, the one in which generateClass picks them apart.
            uint16_t values[3] = {(uint16_t)stored[j]->_typeIndex, (uint16_t)stored[j]->_internalIndex,
                                  (uint16_t)stored[j]->_size};
            for (int h = 0; h < 3; ++h)
            {
                uint16_t v = _endianSwap ? swapHalf(values[h]) : values[h];
                std::memcpy(halves + 6 * j + 2 * h, &v, 2);
            }
        }
    }
    _metaObjectCount = count;
    records.insert(records.end(), names.begin(), names.end());
    _metaObjectBufferSize = (int)records.size();
    return records;
}

std::vector<unsigned char> qxQXBFile::writeExternalDirectoryTable()
{
    std::vector<unsigned char> out;
    int count = _externalDirectoryList ? _externalDirectoryList->getCount() : 0;
    // Sets the header flag as well: without dependencies there is no table at all, not an empty
    // one, and the reader looks for none.
    _hasExternal = count > 0;
    if (!_hasExternal)
        return out;
    out.resize(12 + 4 * (size_t)count, 0);
    for (int i = 0; i < count; ++i)
    {
        qxDirectory* other = qxDirectory::dynamicCast(_externalDirectoryList->get(i));
        // A dependency that has no name keeps its position with an empty one.
        const char* name = (other && other->getDirectoryName()) ? other->getDirectoryName() : "";
        size_t length = std::strlen(name) + 1;
        putWord(out.data() + 12 + 4 * i, (int32_t)length);
        out.insert(out.end(), name, name + length);
    }
    putWord(out.data(), (int32_t)out.size());
    putWord(out.data() + 4, 1);
    putWord(out.data() + 8, count);
    return out;
}

qxResult qxQXBFile::writeBytes(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty())
        return kSuccess;
    // A chunk size of 4 writes 10 bytes as 4, 4 and 2; zero or less writes the buffer in one call.
    size_t chunk = _forceChunkSize > 0 ? (size_t)_forceChunkSize : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += chunk)
    {
        int n = (int)std::min(chunk, bytes.size() - at);
        if (_file->fwrite(bytes.data() + at, n, 1) != 1)
            return kFailure;
    }
    return kSuccess;
}

// Works in three stages: settle the entries and their order, build each section in memory, then
// write header and sections. Counts and sizes in the header come from the finished buffers, so
// nothing is written before the last one is built. Returns the number of entries, or 0 on failure.
int qxQXBFile::writeFile(const char* name)
{
    if (writeOpen(name) != kSuccess)
        return 0;
    _infoListPlace = -1;
    _hasInfo = false;
    if (_infoList && _infoList->getCount() > 0)
    {
        // The info list is stored as an ordinary entry, so it must be added before the entries are
        // sorted and counted.
        _infoListPlace = addObject(_infoList, nullptr, qxDirEntry::kLocal);
        _hasInfo = _infoListPlace >= 0;
    }
    sortByRef();
    // Sorting moves entries, so the place is looked up again by object.
    if (_hasInfo)
        _infoListPlace = findPosition(_infoList);
    _entryCount = getCount();

    if (_metaObjectListInFile)
        _metaObjectListInFile->release();
    _metaObjectListInFile = qxMetaObjectList::_instantiateFromPool(getMemoryPool());
    qxMetaObject* entryClass = qxDirEntry::getClassTypeSafe();
    // The entry classes go in ahead of the passes below, because entry records name their class by
    // its place in this list.
    qxMetaObject::appendUniqueMetaObjectToListWithParents(_metaObjectListInFile, entryClass);
    for (int n = 0; n < entryClass->getDerivedTypeCount(); ++n)
        qxMetaObject::appendUniqueMetaObjectToListWithParents(_metaObjectListInFile,
                                                              entryClass->getDerivedType(n));

    for (int i = 0; i < getCount(); ++i)
        get(i)->writeMakeProxy(this);
    // The sizes and counts start at zero here, and the entries bring them up to date in the pass
    // that follows.
    _objectCount = _memoryRefCount = _objectBufferSize = _memoryRefBufferSize = 0;
    for (int i = 0; i < getCount(); ++i)
        get(i)->writeComputeBufferSize(this);

    // Built after both passes, so that a class put into the list by an entry is still written.
    std::vector<unsigned char> metaObjects = writeMetaObjectTable();
    std::vector<unsigned char> metaFields = writeMetaFieldTable();
    _metaFieldCount = qxMetaField::_MetaFieldList ? qxMetaField::_MetaFieldList->getCount() : 0;
    _metaFieldBufferSize = (int)metaFields.size();
    std::vector<unsigned char> alignments = writeAlignmentTable();
    std::vector<unsigned char> externals = writeExternalDirectoryTable();

    size_t entryBytes = 0;
    for (int i = 0; i < getCount(); ++i)
        entryBytes += (size_t)get(i)->getIoSize();
    std::vector<unsigned char> entries(entryBytes, 0);
    _entryBufferSize = (int)entryBytes;
    size_t at = 0;
    // Each call answers the bytes it used, which gives the place of the next record. The sum must
    // agree with the getIoSize total that sized the buffer.
    for (int i = 0; i < getCount(); ++i)
        at += (size_t)get(i)->writeToMemory(entries.data() + at, nullptr, _metaObjectListInFile, _endianSwap);

    std::vector<unsigned char> objects((size_t)_objectBufferSize, 0);
    // Entries write their objects through this pointer. It points into a local vector and is
    // therefore cleared as soon as the last one is done.
    _objectBufferPlace = objects.data();
    for (int i = 0; i < getCount(); ++i)
        get(i)->writeWrite(this);
    _objectBufferPlace = nullptr;

    std::vector<unsigned char> memory;
    memory.reserve((size_t)_memoryRefBufferSize);
    // Lent to the entries for this pass only, like the object buffer before it; reserving the
    // computed size spares repeated growth.
    _memoryArea = &memory;
    for (int i = 0; i < getCount(); ++i)
        get(i)->writeMemorySpecial(this);
    _memoryArea = nullptr;

    std::vector<unsigned char> header(kHeaderBytes, 0);
    // The order must be that of the words in readHeader: five pairs of size and count, then cookie
    // and version. The version is the current one, whatever version was read before.
    int32_t words[12] = {_entryBufferSize,     _entryCount,     _metaObjectBufferSize, _metaObjectCount,
                         _objectBufferSize,    _objectCount,    _memoryRefBufferSize,  _memoryRefCount,
                         _metaFieldBufferSize, _metaFieldCount, _magicCookie,          kCurrentVersion};
    // The flags share the version word: version 5 with both an info list and external directories
    // is written as 0xC0000005.
    if (_hasInfo)
        words[11] |= (int32_t)0x80000000u;
    if (_hasExternal)
        words[11] |= 0x40000000;
    for (int i = 0; i < 12; ++i)
        putWord(header.data() + 4 * i, words[i]);
    std::vector<unsigned char> info;
    if (_hasInfo)
    {
        info.resize(4);
        putWord(info.data(), _infoListPlace);
    }

    // This is the version 5 order of sliceSections, and the two must change together. Empty
    // buffers add no bytes, which fits the sections that the flags leave out. The first failure
    // stops the chain.
    bool written = writeBytes(header) == kSuccess && writeBytes(metaFields) == kSuccess &&
                   writeBytes(alignments) == kSuccess && writeBytes(metaObjects) == kSuccess &&
                   writeBytes(externals) == kSuccess && writeBytes(entries) == kSuccess &&
                   writeBytes(info) == kSuccess && writeBytes(objects) == kSuccess &&
                   writeBytes(memory) == kSuccess;
    // Closes the file before the result is looked at, so a failed write does not leave it open; a
    // file supplied by the caller stays open either way.
    writeClose();
    if (!written)
        return 0;
    if (_autoWriteFilePostProcessState)
        writeFilePostProcess();
    return _entryCount;
}

qxResult qxQXBFile::writeFilePostProcess()
{
    // Skipped when the entries are concrete already, as they are after a completed read.
    if (!_concreteState)
        makeAllConcrete();
    return kSuccess;
}

} // namespace Qon::Core
