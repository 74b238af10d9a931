// Paths and CString: the one conversion the model's classes use where a path meets their text (see
// platform/base/pathtext.h: any name survives the trip, also one that is not UTF-8).
#pragma once

#include <filesystem>

#include "foundation/CString.h"

CString CStringFromPath(const std::filesystem::path& path);
std::filesystem::path PathFromCString(LPCTSTR text);
// The path as an alert or a title names it.
CString ShownPath(const std::filesystem::path& path);
CString ShownPath(LPCTSTR text);
