// File-system toolkit of the common utilities on ustring paths ("/" separators, "~" expanded where said).
// Failures answer false, an empty string or null; nothing reports a message except MakeTempDir.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <list>
#include <string>

#include "foundation/ustring.h"

namespace tavrel::utils
{

// Tests; an empty path answers false without asking the file system.
bool FileExists(const ustring& path);
bool IsFile(const ustring& path);
bool IsDirectory(const ustring& path);
bool IsWritable(const ustring& path);
bool IsReadable(const ustring& path);
// Seconds since 1970 UTC; an empty path answers the current time, a missing file 0.
time_t GetModificationTime(const ustring& path);
time_t GetCreationTime(const ustring& path);

// Names and forms.
ustring GetFileName(const ustring& path, bool withExtension);
ustring GetFileExtension(const ustring& path);
// The path without its last component, ending in "/"; empty for a bare name.
ustring GetDirectory(const ustring& path);
ustring GetDrive(const ustring& path);
void StripTrailingSlash(ustring& path);
std::string ToFileSystemString(const ustring& path);
// Copies the UTF-8 form into buffer (which holds size + 1 bytes): its length when shorter than size,
// otherwise the first size bytes, a 0 byte at index size and the negated length.
int GetFileSystemRepresentation(const ustring& path, char* buffer, size_t size);
FILE* OpenFile(const ustring& path, const ustring& mode);

// Changing the file system. Nothing here removes a target before its replacement exists: replacements
// are made beside the target and renamed over it. Nothing here reaches into a folder: a delete takes a
// file, a link or an empty folder, and a move or copy never replaces a folder.
bool DeleteFile(const ustring& path);
bool RemoveFile(const ustring& path);
bool DeletePath(const ustring& path);
bool MoveFile(const ustring& from, const ustring& to);
bool CopyFile(const ustring& from, const ustring& to, bool failIfExists);
bool WriteDataToFile(const void* bytes, size_t length, const ustring& path);
bool CreateDirectory(const ustring& path, bool createParents);
bool CreateDirectory(const ustring& path);

// Temporary names and folders, made with mkstemp and mkdtemp. MakeTempFileName creates the (empty)
// file, so that the name cannot be taken by anyone else; name holds a prefix on entry. Both answer
// an empty name when nothing could be made.
void MakeTempFileName(const ustring& dir, ustring& name);
// A new folder dir/name.XXXXXX of mode 0700. A folder that cannot be made is reported to the
// platform's assertion handler and thrown as std::runtime_error.
bool MakeTempDir(const ustring& dir, ustring& name);
// The process's temporary folder: <tmp>/<bundle id>.<login name>, of mode 0700 and owned by the user;
// computed once.
ustring GetTempDirectory();

// Well-known folders, without a trailing "/".
ustring GetHomeDirectory();
ustring GetDocumentsDirectory();
ustring GetUserApplicationSupportDirectory();
ustring GetLocalApplicationSupportDirectory();
// The folder joined with subfolder, created with its parents when missing.
ustring GetUserApplicationSupportDirectory(const ustring& subfolder);
ustring GetLocalApplicationSupportDirectory(const ustring& subfolder);
ustring GetApplicationsDirectory();

// Companion programs: the folder that holds appName, or empty.
ustring FindApplicationDirectory(const ustring& appName);
ustring GetKorvantaApplicationDirectory();
ustring GetFolivoApplicationDirectory();

// Listing: appends full paths (dir as given, joined with each entry).
void ListFiles(const ustring& dir, std::list<ustring>& files, bool recursive);
bool FindFile(const ustring& dir, const ustring& name, ustring& found);

} // namespace tavrel::utils
