// The keyboard shortcuts file "Shortcuts.plist": an XML property list whose root array holds one
// triple per shortcut, in list order: the key as a one-character string, the modifier bits as an
// integer, the command as a string. The file is the user's and may be anything: only complete,
// well-typed triples with a key are taken.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

struct ShortcutFileTriple
{
    TCHAR key = 0;
    // Control 0x40000, Option 0x80000, Shift 0x20000 (other bits as the file has them).
    unsigned flags = 0;
    CString command;
};

// Larger files are no shortcut file of ours and are not parsed.
constexpr size_t kMaxShortcutFileSize = 1 << 20;

// Appends the triples of a property list; false when it is none, its root holds no array, or the
// array has fewer than 3 elements. A triple whose elements are not string, integer (0 to 2^32 - 1)
// and string, or whose key is empty, is skipped; so is an incomplete one at the end.
bool ReadShortcutTriples(const unsigned char* bytes, size_t size, std::vector<ShortcutFileTriple>& triples);
// The same from a file; false also when it is missing, unreadable or too large.
bool ReadShortcutFile(const std::filesystem::path& path, std::vector<ShortcutFileTriple>& triples);

// The property list of the triples (the key written as its one character).
std::string FormatShortcutFile(const std::vector<ShortcutFileTriple>& triples);
// Written through a temporary file renamed over the target: the old file stays on any failure.
bool WriteShortcutFile(const std::filesystem::path& path, const std::vector<ShortcutFileTriple>& triples);
