// Paths as text: the clean form, joining, extensions, comparison, unique names, display abbreviation,
// and the few operations that combine them with the file utilities.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "foundation/fileutils.h"
#include "foundation/ustring.h"

namespace tavrel::utils
{

// Forward slashes, the scheme or drive prefix untouched ("http://", "file://", "smb://", "C:/"), no
// doubled or trailing slash, and "_" for every character a file name may not hold.
ustring NormalizePath(const ustring& path);
// dir and name joined by one separator, normalised; name alone when dir is empty.
ustring CombinePath(const ustring& dir, const ustring& name);
// base + ext with a "." between them unless ext starts with one; base unchanged for an empty ext.
ustring AppendExtension(const ustring& base, const ustring& ext);
ustring GetExtension(const ustring& path);
ustring RemoveExtension(const ustring& path);
ustring ToBackslashPath(const ustring& path);
// Compares the normalised paths: ordinal, or ignoring case (-1, 0, 1) unless caseSensitive.
int ComparePaths(const ustring& a, const ustring& b, bool caseSensitive = false);
ustring Left(const ustring& s, size_t n);
// Throws std::out_of_range when n exceeds the length.
ustring Right(const ustring& s, size_t n);
bool GetFileStat(const ustring& path, struct stat* buf);

// A path in dir that does not exist yet: dir/base.ext, else dir/base(2).ext, dir/base(3).ext ...
ustring MakeUniquePath(const ustring& dir, const ustring& base, const ustring& ext);
ustring MakeUniqueTempPath(const ustring& base, const ustring& ext);
// The path of a new file in the temporary folder holding the bytes; empty when writing failed.
ustring WriteDataToTempFile(const void* data, size_t size, const ustring& base, const ustring& ext);
// Copies every file below srcDir to the same place below dstDir; true when every copy succeeded.
bool CopyDirectory(const ustring& srcDir, const ustring& dstDir, bool failIfExists, bool recursive);
// A display form shortened with "..." markers to at most maxLength characters.
ustring AbbreviatePath(const ustring& path, int maxLength);
// The application's shared data folder; this system has none, so the empty text.
ustring GetAppDataFolder();

} // namespace tavrel::utils
