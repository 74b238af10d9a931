// Zip archives of document packages over minizip: CZip adds files and folder trees under names
// relative to a base folder; CUnzip extracts all entries into a folder, one entry into a folder,
// or one entry into a stream.
#pragma once

#include <iosfwd>
#include <set>

#include "foundation/ustring.h"

namespace tavrel
{
namespace utils
{

class CZip
{
public:
    // Opens the archive at once; failure shows only as no archive being open.
    CZip(const ustring& zipPath, const ustring& basePath, bool append);
    CZip(const ustring& zipPath, const ustring& basePath, const std::set<ustring>& exclusions, bool append);
    virtual ~CZip();

    // Appends to an existing archive when `append` is set, otherwise a new archive replaces any file.
    bool Open(const ustring& zipPath, const ustring& basePath, bool append);
    // Writes the central directory.
    bool Close();
    bool IsOpen() const { return m_zipFile != nullptr; }
    // Compared with each exclusion as paths, without regard to case.
    bool IsExcluded(const ustring& path) const;
    // Entry name: the path relative to the base folder with `keepFolders`, else the file name alone.
    bool AddFile(const ustring& path, bool keepFolders);
    // A file, or every regular file of a folder tree; true when all were added.
    bool AddPath(const ustring& path, bool keepFolders);

    // Zips `source` (a file or folder) into `source` followed by ".zip".
    static bool ZipPath(const ustring& source, const ustring& basePath, bool append, bool keepFolders);

private:
    bool CopyFileData(const ustring& path);

    ustring m_zipPath;
    ustring m_basePath;
    void* m_zipFile;
    std::set<ustring> m_exclusions;
};

class CUnzip
{
public:
    CUnzip(const ustring& zipPath, const ustring& destFolder);
    explicit CUnzip(const ustring& zipPath);
    ~CUnzip();

    CUnzip(const CUnzip&) = delete;
    CUnzip& operator=(const CUnzip&) = delete;

    bool IsOpen() const { return m_unzFile != nullptr; }
    // 0 on success, otherwise a minizip error code or -1. Entries whose names would lead outside
    // the destination folder (absolute, or with a ".." component) are refused with -1.
    int ExtractCurrentFile();
    // Entry names match exactly, letter case included.
    bool ExtractFile(const ustring& name);
    bool ExtractFileToStream(const ustring& name, std::ostream* stream);
    // Extracts in archive order and stops at the first entry that fails; answers the number of
    // entries the archive records, also when it stopped early.
    unsigned ExtractAll();

    static unsigned Unzip(const ustring& zipPath, const ustring& destFolder);
    static bool ExtractFile(const ustring& zipPath, const ustring& name, const ustring& destFolder);

private:
    void* m_unzFile;
    ustring m_zipPath;
    ustring m_destFolder;
    std::ostream* m_stream;
};

} // namespace utils
} // namespace tavrel
