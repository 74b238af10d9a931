/*
 * Packs files into zip archives and unpacks them again through minizip. CZip holds one archive
 * open for writing: Open sets the base path, AddFile and AddPath add entries with names relative
 * to it, and Close finishes the archive. CUnzip holds one open for reading; its extraction methods
 * choose an entry and leave the work to ExtractCurrentFile, which writes to a file or, while
 * m_stream is set, to that stream. Constructors do not report a failed open, so the handle has to
 * be tested before use.
 */
#include "xml/ziparchive.h"

#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <utime.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "foundation/fileutils.h"
#include "foundation/pathutils.h"

namespace tavrel
{
namespace utils
{

namespace
{

const size_t kWriteBlock = 32768;
const unsigned kReadBlock = 8192;
const unsigned kNameBuffer = 256;

const ustring& Slash()
{
    static const ustring slash("/");
    return slash;
}

// Entry names come from untrusted archives: a name is only written below the destination when it
// is relative and none of its components climbs out.
bool IsSafeEntryName(const ustring& name)
{
    ustring path = NormalizePath(name);
    if (path.empty())
        return true;
    // Refuses absolute paths and drive forms such as "C:", both of which would ignore the
    // destination folder.
    if (path[0] == u'/' || (path.size() > 1 && path[1] == u':'))
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find(u'/', start);
        if (end == ustring::npos)
            end = path.size();
        // Only a component of exactly two dots counts: in "a/../b" it spans positions 2 to 4 and
        // is refused, while "a..b" is an ordinary name.
        if (end - start == 2 && path[start] == u'.' && path[start + 1] == u'.')
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// ---- CZip

CZip::CZip(const ustring& zipPath, const ustring& basePath, bool append) : m_zipFile(nullptr)
{
    Open(zipPath, basePath, append);
}

CZip::CZip(const ustring& zipPath, const ustring& basePath, const std::set<ustring>& exclusions, bool append)
    : m_zipFile(nullptr), m_exclusions(exclusions)
{
    Open(zipPath, basePath, append);
}

CZip::~CZip()
{
    // The result is lost here; a caller that must know whether the archive was completed calls
    // Close itself first, as ZipPath does.
    Close();
}

bool CZip::Open(const ustring& zipPath, const ustring& basePath, bool append)
{
    // Finishes an archive that is still open before its handle is replaced. This reads m_zipFile,
    // so the constructors must set it to null first.
    Close();
    if (zipPath.empty())
        return false;
    if (!basePath.empty())
    {
        m_basePath = NormalizePath(basePath);
        // The final slash makes the prefix test in AddFile stop at a folder boundary: "/data/a/"
        // matches "/data/a/x" but not "/data/ab".
        if (m_basePath.empty() || m_basePath.back() != u'/')
            m_basePath.append(Slash());
    }
    m_zipPath = NormalizePath(zipPath);
    // Adding needs an existing archive, so append falls back to creating one; without append an
    // existing archive is overwritten.
    int mode = append && FileExists(zipPath) ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE;
    m_zipFile = zipOpen(m_zipPath.utf8().c_str(), mode);
    return m_zipFile != nullptr;
}

bool CZip::Close()
{
    if (!m_zipFile)
        return true;
    // zipClose writes the central directory, without which the archive cannot be read. It frees
    // the handle even when it fails, hence the unconditional reset.
    int result = zipClose(m_zipFile, nullptr);
    m_zipFile = nullptr;
    return result == ZIP_OK;
}

bool CZip::IsExcluded(const ustring& path) const
{
    // A linear search, since the set orders plain strings and its own lookup would not apply
    // ComparePaths.
    for (const ustring& exclusion : m_exclusions)
        if (ComparePaths(exclusion, path) == 0)
            return true;
    return false;
}

bool CZip::AddFile(const ustring& path, bool keepFolders)
{
    // An excluded file counts as success, so it does not turn the result of AddPath to false.
    if (IsExcluded(path))
        return true;

    ustring relative = NormalizePath(path);
    zip_fileinfo info = {};
    struct stat status;
    if (GetFileStat(relative, &status))
    {
        struct tm fields = {};
        time_t modified = status.st_mtime;
        // Zip entries carry local time without a zone, in steps of two seconds: 13:45:07 comes
        // back as 13:45:06.
        localtime_r(&modified, &fields);
        info.tmz_date.tm_sec = fields.tm_sec;
        info.tmz_date.tm_min = fields.tm_min;
        info.tmz_date.tm_hour = fields.tm_hour;
        info.tmz_date.tm_mday = fields.tm_mday;
        info.tmz_date.tm_mon = fields.tm_mon;
        // tm_year counts from 1900 while minizip is given the full year: 124 becomes 2024.
        info.tmz_date.tm_year = fields.tm_year + 1900;
    }
    // The DOS date stays 0, so that minizip derives it from the broken-down date.
    info.dosDate = 0;

    if (!m_basePath.empty() && relative.compare(0, m_basePath.size(), m_basePath) == 0)
        relative.erase(0, m_basePath.size());
    ustring entryName = keepFolders ? CombinePath(GetDirectory(relative), GetFileName(relative, true))
                                    : GetFileName(relative, true);

    // The negative window size asks for raw deflate data without a zlib header, as the zip format
    // requires; the null password leaves the entry unencrypted.
    if (zipOpenNewFileInZip3(m_zipFile, entryName.utf8().c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                             0) != ZIP_OK)
        return false;
    // The entry is closed even after a failed copy, so both results are taken before they are
    // combined.
    bool copied = CopyFileData(path);
    bool closed = zipCloseFileInZip(m_zipFile) == ZIP_OK;
    return copied && closed;
}

bool CZip::CopyFileData(const ustring& path)
{
    if (!m_zipFile || path.empty())
        return false;
    FILE* file = OpenFile(path, ustring("rb"));
    if (!file)
        return false;
    std::unique_ptr<char[]> buffer(new char[kWriteBlock]);
    bool ok = true;
    for (;;)
    {
        size_t count = fread(buffer.get(), 1, kWriteBlock, file);
        if (count == 0)
        {
            // A count of 0 means either the end of the file or a read error, and only ferror tells
            // them apart. An empty file gives an empty entry.
            ok = !ferror(file);
            break;
        }
        if (zipWriteInFileInZip(m_zipFile, buffer.get(), static_cast<unsigned>(count)) < 0)
        {
            ok = false;
            break;
        }
    }
    fclose(file);
    return ok;
}

bool CZip::AddPath(const ustring& path, bool keepFolders)
{
    if (IsFile(path))
        return AddFile(path, keepFolders);
    if (!IsDirectory(path))
        return true;
    std::list<ustring> files;
    ListFiles(path, files, true);
    bool all = true;
    for (const ustring& file : files)
        all = AddFile(file, keepFolders) && all;
    return all;
}

bool CZip::ZipPath(const ustring& source, const ustring& basePath, bool append, bool keepFolders)
{
    ustring zipPath(source);
    zipPath.append(ustring(".zip"));
    CZip zip(zipPath, basePath, append);
    if (!zip.IsOpen())
        return false;
    bool result = zip.AddPath(source, keepFolders);
    // Close comes first so that the archive is finished even when adding failed.
    return zip.Close() && result;
}

// ---- CUnzip

CUnzip::CUnzip(const ustring& zipPath, const ustring& destFolder)
    : m_unzFile(nullptr), m_zipPath(zipPath), m_destFolder(NormalizePath(destFolder)), m_stream(nullptr)
{
    m_unzFile = unzOpen(zipPath.utf8().c_str());
}

CUnzip::CUnzip(const ustring& zipPath) : CUnzip(zipPath, ustring()) {}

CUnzip::~CUnzip()
{
    if (!m_unzFile)
        return;
    int result = unzCloseCurrentFile(m_unzFile);
    // A parameter error only says that no entry was open.
    if (result != UNZ_OK && result != UNZ_PARAMERROR)
        printf("error %d with zipfile in unzCloseCurrentFile\n", result);
    unzClose(m_unzFile);
}

int CUnzip::ExtractCurrentFile()
{
    unz_file_info info;
    char nameBuffer[kNameBuffer] = {};
    // minizip does not terminate a name that fills the buffer; passing one byte less keeps the
    // last zero of the cleared array as terminator.
    int result = unzGetCurrentFileInfo(m_unzFile, &info, nameBuffer, kNameBuffer - 1, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;

    ustring name;
    try
    {
        name = ustring(nameBuffer);
    }
    catch (const std::length_error&)
    {
        return -1; // not UTF-8: no file name can be made of it
    }
    // Tested before the name is rebuilt from its parts, which need not keep the final slash.
    const bool folderEntry = !name.empty() && name.back() == u'/';
    ustring folder = GetDirectory(name);
    ustring file = GetFileName(name, true);
    name = CombinePath(folder, file);
    ustring target = NormalizePath(CombinePath(m_destFolder, name));
    // Nothing has been created up to here; this test has to stay ahead of the folder and file
    // creation below.
    if (!IsSafeEntryName(name))
        return -1;

    // An archive may list a file without listing its folder, so the parent is created for each
    // entry.
    if (!m_destFolder.empty())
        CreateDirectory(CombinePath(m_destFolder, folder));

    if (folderEntry)
    {
        ustring path = CombinePath(CombinePath(m_destFolder, folder), file);
        // The || binds tighter than the ?:, so a folder that already exists counts as success.
        return CreateDirectory(path) || IsDirectory(path) ? 0 : -1;
    }

    bool opened = unzOpenCurrentFilePassword(m_unzFile, nullptr) == UNZ_OK;
    FILE* output = nullptr;
    // No file is created when a stream takes the data or when the entry did not open; in the
    // latter case the first read below returns the error.
    if (!m_stream && !target.empty() && opened)
    {
        output = OpenFile(target, ustring("wb"));
        if (!output)
            return -1;
    }

    // The non-throwing form keeps control here, so that the entry is still closed and the
    // unfinished file removed.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBlock]);
    if (!buffer)
        result = -104;
    while (buffer)
    {
        int count = unzReadCurrentFile(m_unzFile, buffer.get(), kReadBlock);
        if (count < 0)
        {
            result = count;
            break;
        }
        if (count == 0)
            break;
        if (output &&
            fwrite(buffer.get(), 1, static_cast<size_t>(count), output) != static_cast<size_t>(count))
        {
            result = -1;
            break;
        }
        if (m_stream)
        {
            m_stream->write(buffer.get(), count);
            if (!m_stream->good())
            {
                result = -1;
                break;
            }
        }
    }
    // Closing the entry checks its CRC: damaged data must not pass for a good extraction.
    if (opened)
    {
        int closed = unzCloseCurrentFile(m_unzFile);
        // An earlier read or write error keeps precedence over the one from closing.
        if (result == UNZ_OK && closed != UNZ_OK)
            result = closed;
    }
    if (output)
    {
        // fclose stands first because it must run in any case; it also flushes buffered data, so a
        // full disk may show only now.
        if (fclose(output) != 0 && result == UNZ_OK)
            result = -1;
        if (result != UNZ_OK)
        {
            // A half-written file is worse than none.
            remove(ToFileSystemString(target).c_str());
        }
        else
        {
            struct tm fields = {};
            fields.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
            fields.tm_min = static_cast<int>(info.tmu_date.tm_min);
            fields.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
            fields.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
            fields.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
            int year = static_cast<int>(info.tmu_date.tm_year);
            // mktime expects years since 1900: 2024 becomes 124, and a value up to 1900 is taken
            // as already in that form.
            fields.tm_year = year > 1900 ? year - 1900 : year;
            // -1 lets mktime work out whether daylight saving time applied on that date.
            fields.tm_isdst = -1;
            struct utimbuf times;
            times.actime = times.modtime = mktime(&fields);
            // Set after fclose, since a later write would replace the modification time again.
            utime(ToFileSystemString(target).c_str(), &times);
        }
    }
    return result;
}

bool CUnzip::ExtractFile(const ustring& name)
{
    if (!m_unzFile)
        return false;
    // On success this makes the entry current, which ExtractCurrentFile relies on; the 0 selects
    // the platform's default case rule.
    if (unzLocateFile(m_unzFile, name.utf8().c_str(), 0) != UNZ_OK)
        return false;
    return ExtractCurrentFile() == 0;
}

bool CUnzip::ExtractFileToStream(const ustring& name, std::ostream* stream)
{
    // ExtractCurrentFile reads this member, so it is set for one call only; otherwise later
    // extractions would still go to the stream.
    m_stream = stream;
    bool result = ExtractFile(name);
    m_stream = nullptr;
    return result;
}

unsigned CUnzip::ExtractAll()
{
    if (!IsDirectory(m_destFolder))
    {
        CreateDirectory(m_destFolder);
        if (!IsDirectory(m_destFolder))
            return 0;
    }
    unz_global_info global;
    if (!IsFile(m_zipPath) || !m_unzFile || unzGetGlobalInfo(m_unzFile, &global) != UNZ_OK)
        return 0;
    // unzOpen leaves the first entry current, so a new object starts there. The walk ends at the
    // first entry that fails or when no next one exists.
    for (;;)
    {
        if (ExtractCurrentFile() != 0)
            break;
        if (unzGoToNextFile(m_unzFile) != UNZ_OK)
            break;
    }
    return static_cast<unsigned>(global.number_entry);
}

unsigned CUnzip::Unzip(const ustring& zipPath, const ustring& destFolder)
{
    // The local object closes the archive through its destructor when this returns.
    CUnzip unzip(zipPath, destFolder);
    return unzip.ExtractAll();
}

bool CUnzip::ExtractFile(const ustring& zipPath, const ustring& name, const ustring& destFolder)
{
    CUnzip unzip(zipPath, destFolder);
    return unzip.ExtractFile(name);
}

} // namespace utils
} // namespace tavrel
