#include "engine/core/qxMedia.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

// ---- qxMedia

qxObjectList* qxMedia::gRegisteredMedia = nullptr;
qxMedia* qxMedia::gDefaultMedia = nullptr;

QX_IMPLEMENT_ABSTRACT_CLASS(qxMedia, qxObject, nullptr, &qxMedia::dazRegisterUser, nullptr)
QX_IMPLEMENT_ELEMENT_LIST(qxMediaList, qxObjectList)

void qxMedia::dazRegisterUser()
{
    gRegisteredMedia = qxMediaList::_instantiateFromPool(nullptr);
    qxMetaObject::registerClassDestructor(&qxMedia::classDestructor);
}

void qxMedia::classDestructor()
{
    if (gRegisteredMedia)
        gRegisteredMedia->release();
    gRegisteredMedia = nullptr;
    setDefaultMedia(nullptr);
}

void qxMedia::registerMedia(qxMedia* media)
{
    if (!_Meta)
        dazRegister();
    if (gRegisteredMedia && media)
        gRegisteredMedia->append(media);
}

void qxMedia::unregisterMedia(qxMedia* media)
{
    if (gRegisteredMedia)
        gRegisteredMedia->removeAllByValue(media, 0);
}

void qxMedia::setDefaultMedia(qxMedia* media)
{
    if (media)
        media->ref();
    if (gDefaultMedia)
        gDefaultMedia->release();
    gDefaultMedia = media;
}

qxMedia* qxMedia::findMedia(const char* path)
{
    const char* colon = path ? std::strchr(path, ':') : nullptr;
    if (!colon || !gRegisteredMedia)
        return gDefaultMedia;
    for (int i = gRegisteredMedia->getCount() - 1; i >= 0; --i)
    {
        auto* media = static_cast<qxMedia*>(gRegisteredMedia->get(i));
        if (media && media->handlesPath(path, (int)(colon - path)))
            return media;
    }
    return gDefaultMedia;
}

// ---- qxMediaFile

static const qxVoidFunction qxMediaFile_regDependents[] = {&qxMedia::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxMediaFile, qxFile, &qxMediaFile::dazRegisterInitialize, nullptr,
                   qxMediaFile_regDependents)

void qxMediaFile::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMediaFile, _isBinary, qxBoolMetaField),
        QX_FIELD(qxMediaFile, _isOpen, qxBoolMetaField),
        QX_FIELD(qxMediaFile, _write, qxBoolMetaField),
        QX_FIELD(qxMediaFile, _read, qxBoolMetaField),
        QX_FIELD(qxMediaFile, _bufSize, qxIntMetaField),
        QX_FIELD(qxMediaFile, _fileSize, qxIntMetaField),
        QX_FIELD(qxMediaFile, _bufPos, qxIntMetaField),
        QX_FIELD(qxMediaFile, _fBuf, qxMemoryRefMetaField),
        QX_FIELD(qxMediaFile, _media, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMemoryRefMetaField* buffer = declared.as<qxMemoryRefMetaField>(7);
    buffer->_memType = qxUnsignedCharMetaField::_MetaField;
    buffer->_destruct = true;
    buffer->_releaseOnCopy = true;
    buffer->_releaseOnReset = true;
    qxObjectRefMetaField* media = declared.as<qxObjectRefMetaField>(8);
    media->_metaObject = qxMedia::getClassTypeSafe();
    declared.complete();
    _Meta->_writeProxy = &qxFile::getClassMetaSafe;
}

void qxMediaFile::setMedia(qxMedia* media)
{
    static_cast<qxObjectRefMetaField*>(k_media)->set(this, media);
}

bool qxMediaFile::fit(int n)
{
    if (n < 0)
        return false;
    if (_bufSize < n)
    {
        long long size = n <= 1048576 ? 2LL * n : (long long)n + 1048576;
        if (size > 0x7FFFFFFF)
            return false;
        qxMemory* grown = qxMemory::qxMalloc((unsigned)size, getMemoryPool());
        if (!grown)
            return false;
        if (_fBuf)
            std::memcpy(grown, _fBuf, (size_t)_fileSize);
        qxMemory::qxFree(_fBuf);
        _fBuf = grown;
        _bufSize = (int)size;
    }
    _fileSize = n;
    return true;
}

qxResult qxMediaFile::open(OpenMode mode)
{
    if (_isOpen)
        return Qon::kFailure;
    if (mode == kDefaultOpenMode)
        mode = (OpenMode)_openMode;
    _openMode = mode;
    _isBinary = mode >= kReadBinary && mode <= kReadWriteBinary;
    _write = mode == kWrite || mode == kAppend || mode == kWriteBinary || mode == kAppendBinary ||
             mode == kReadWrite || mode == kReadWriteBinary;
    _read = !(mode == kWrite || mode == kAppend || mode == kWriteBinary || mode == kAppendBinary);
    _bufSize = _bufPos = 0;
    const char* name = _fileName.c_str() ? _fileName.c_str() : "";
    qxMedia* previous = nullptr;
    void* handle = nullptr;
    bool opened = false;
    auto attempt = [&](const char* path)
    {
        qxMedia* media = qxMedia::findMedia(path);
        if (!media)
            return false;
        if (media != previous)
        {
            if (previous && handle)
                previous->releaseHandle(handle);
            handle = media->createHandle();
            previous = media;
        }
        setMedia(media);
        return media->openHandle(handle, path, mode) == Qon::kSuccess;
    };
    char path[kPathBufferSize];
    if (isAbsolutePath(name))
        opened = attempt(name);
    else
    {
        std::string folders = getSearchPath();
        const char* cursor = folders.c_str();
        char folder[kPathBufferSize];
        while (!opened && getNextPath(cursor, folder, (int)sizeof folder))
        {
            int n = std::snprintf(path, sizeof path, "%s%s", folder, name);
            if (n < 0 || n >= (int)sizeof path)
                continue;
            opened = attempt(path);
            if (!_media)
                break;
        }
    }
    if (!opened)
    {
        static bool silenced = false;
        if (!silenced && qxReportDetail("Could not open file \"%s\".", name) == qxReportHandler::kNotAgain)
            silenced = true;
        if (previous && handle)
            previous->releaseHandle(handle);
        setMedia(nullptr);
        return Qon::kFailure;
    }
    _fileHandle = handle;
    _media->seekHandle(handle, 0, SEEK_END);
    int size = _media->tellHandle(handle);
    _media->seekHandle(handle, 0, SEEK_SET);
    _fileSize = size > 0 ? size : 0;
    if (!_isBinary)
    {
        int content = _fileSize;
        if (!fit(content))
            _fileSize = content = 0;
        int read = content > 0 ? _media->readHandle(handle, _fBuf, content) : 0;
        if (read < content)
            _fileSize = read > 0 ? read : 0;
    }
    _bufPos = mode == kAppend ? _fileSize : 0;
    _isOpen = true;
    return Qon::kSuccess;
}

qxFile* qxMediaFile::fopen(const char* name, const char* mode)
{
    if (!mode)
        return nullptr;
    _fileName = name;
    static const struct
    {
        const char* text;
        OpenMode mode;
    } modes[] = {{"r", kRead},
                 {"rb", kReadBinary},
                 {"w", kWrite},
                 {"wb", kWriteBinary},
                 {"r+", kReadWrite},
                 {"w+", kReadWrite},
                 {"r+b", kReadWriteBinary},
                 {"w+b", kReadWriteBinary},
                 {"a", kAppend},
                 {"a+", kAppend},
                 {"ab", kAppendBinary},
                 {"a+b", kAppendBinary}};
    for (const auto& m : modes)
        if (std::strcmp(mode, m.text) == 0)
            return open(m.mode) == Qon::kSuccess ? this : nullptr;
    return nullptr;
}

void qxMediaFile::close()
{
    if (!_isOpen)
        return;
    fflush();
    if (_media)
    {
        _media->closeHandle(_fileHandle);
        _media->releaseHandle(_fileHandle);
    }
    setMedia(nullptr);
    _fileHandle = reinterpret_cast<void*>(-1);
    qxMemory::qxFree(_fBuf);
    _fBuf = nullptr;
    _bufSize = _fileSize = _bufPos = 0;
    _isOpen = false;
}

int qxMediaFile::fread(void* buffer, int size, int count)
{
    if (!_isOpen || size <= 0 || count <= 0)
        return 0;
    long long wanted = (long long)size * count;
    if (_isBinary)
    {
        if (wanted > 0x7FFFFFFF)
            return 0;
        int read = _media->readHandle(_fileHandle, buffer, (int)wanted);
        if (read <= 0)
            return 0;
        int partial = read % size;
        if (partial)
            _media->seekHandle(_fileHandle, -partial, SEEK_CUR);
        return read / size;
    }
    long long left = _fileSize - _bufPos;
    long long items = (wanted < left ? wanted : left) / size;
    std::memcpy(buffer, text() + _bufPos, (size_t)(items * size));
    _bufPos += (int)(items * size);
    return (int)items;
}

int qxMediaFile::writeText(const char* bytes, int n)
{
    if (n <= 0)
        return 0;
    long long end = (long long)_bufPos + n;
    if (end > 0x7FFFFFFF)
        return 0;
    if (end > _fileSize && !fit((int)end))
        return 0;
    std::memcpy(text() + _bufPos, bytes, (size_t)n);
    _bufPos = (int)end;
    return n;
}

int qxMediaFile::fwrite(const void* buffer, int size, int count)
{
    if (!_isOpen || size <= 0 || count <= 0)
        return 0;
    long long n = (long long)size * count;
    if (n > 0x7FFFFFFF)
        return 0;
    if (_isBinary)
    {
        if (_openMode == kAppendBinary)
            _media->seekHandle(_fileHandle, 0, SEEK_END);
        return _media->writeHandle(_fileHandle, buffer, (int)n) / size;
    }
    if (_openMode == kAppend)
        _bufPos = _fileSize;
    return writeText(static_cast<const char*>(buffer), (int)n) / size;
}

int qxMediaFile::fgetc()
{
    if (!_isOpen)
        return -1;
    if (_isBinary)
    {
        unsigned char c;
        return _media->readHandle(_fileHandle, &c, 1) == 1 ? c : -1;
    }
    return _bufPos < _fileSize ? (unsigned char)text()[_bufPos++] : -1;
}

int qxMediaFile::ungetc(int c)
{
    if (!_isOpen || _isBinary || _bufPos <= 0)
        return -1;
    if ((unsigned char)text()[_bufPos - 1] != (unsigned char)c)
        return -1;
    --_bufPos;
    return c;
}

int qxMediaFile::fputc(int c)
{
    char byte = (char)c;
    return _isOpen && !_isBinary && writeText(&byte, 1) == 1 ? (unsigned char)byte : -1;
}

char* qxMediaFile::fgets(char* buffer, int size)
{
    if (!_isOpen || _isBinary || size <= 0 || _bufPos >= _fileSize)
        return nullptr;
    int n = 0;
    while (n < size - 1 && _bufPos < _fileSize)
    {
        char c = text()[_bufPos++];
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return buffer;
}

int qxMediaFile::fputs(const char* s)
{
    if (!_isOpen || _isBinary || !s)
        return -1;
    int n = (int)std::strlen(s);
    return writeText(s, n) == n ? n : -1;
}

int qxMediaFile::fprintf(const char* format, ...)
{
    if (!_isOpen || _isBinary || !format)
        return -1;
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return -1;
    int length = (int)std::strlen(buffer);
    return writeText(buffer, length) == length ? length : -1;
}

int qxMediaFile::fflush()
{
    if (!_isOpen || _isBinary || !_write || !_media)
        return 0;
    _media->seekHandle(_fileHandle, 0, SEEK_SET);
    _media->writeHandle(_fileHandle, _fBuf, _fileSize);
    return 0;
}

int qxMediaFile::fseek(long offset, int whence)
{
    if (!_isOpen)
        return -1;
    if (_isBinary)
    {
        int position = _media->seekHandle(_fileHandle, offset, whence);
        if (whence == SEEK_END)
            return 0;
        long long wanted = whence == SEEK_SET ? offset : -1;
        return wanted < 0 || position == wanted ? 0 : -1;
    }
    long long base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? _bufPos
                     : whence == SEEK_END ? _fileSize
                                          : -1;
    if (base < 0)
        return -1;
    long long position = base + offset;
    _bufPos = (int)(position < 0 ? 0 : position > _fileSize ? _fileSize : position);
    return 0;
}

int qxMediaFile::ftell()
{
    if (!_isOpen)
        return -1;
    return _isBinary ? _media->tellHandle(_fileHandle) : _bufPos;
}

// The format is cut into pieces of literal text and at most one conversion; each piece runs with
// "%n" appended on the text at the position, so the position follows what was read.
int qxMediaFile::fscanf(const char* format, ...)
{
    if (!_isOpen || _isBinary)
        return -1;
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
    int matched = 0;
    const char* p = format;
    std::string content(text() ? text() : "", (size_t)_fileSize);
    while (*p)
    {
        char piece[kScanPieceSize];
        int n = 0;
        bool conversion = false;
        bool assigns = false;
        while (*p && n < kScanPieceSize - 4)
        {
            if (*p == '%' && p[1] == '%')
            {
                piece[n++] = *p++;
                piece[n++] = *p++;
                continue;
            }
            if (*p == '%')
            {
                if (conversion)
                    break;
                conversion = true;
                piece[n++] = *p++;
                assigns = *p != '*';
                while (*p && n < kScanPieceSize - 4 && !std::strchr("CS]cdefginosuxp", *p) &&
                       !std::strchr(" \t\n\r\v\f", *p))
                {
                    if (*p == '[')
                    {
                        // A scan set runs to its closing bracket (a leading ']' belongs to it).
                        piece[n++] = *p++;
                        if (*p == '^')
                            piece[n++] = *p++;
                        if (*p == ']')
                            piece[n++] = *p++;
                        while (*p && *p != ']' && n < kScanPieceSize - 4)
                            piece[n++] = *p++;
                        break;
                    }
                    piece[n++] = *p++;
                }
                if (*p && n < kScanPieceSize - 4)
                    piece[n++] = *p++;
                continue;
            }
            piece[n++] = *p++;
        }
        piece[n++] = '%';
        piece[n++] = 'n';
        piece[n] = 0;
        int used = 0;
        const char* at = content.c_str() + (_bufPos < _fileSize ? _bufPos : _fileSize);
        int result;
        if (conversion && assigns)
        {
            void* target = va_arg(args, void*);
            result = std::sscanf(at, piece, target, &used);
        }
        else
            result = std::sscanf(at, piece, &used);
        if (result == -1)
            break;
        if (conversion && assigns)
            matched += result;
        _bufPos += used;
        if (conversion && assigns && result == 0)
            break;
    }
    va_end(args);
    return matched;
}

} // namespace Qon::Core
