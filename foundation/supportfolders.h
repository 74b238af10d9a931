// The product's support folders and the search for a support file in them: the user's folder, the
// machine's, then the application's resources. On this system the user's folder lies under the XDG
// data folder and the machine's under the first XDG data folder; there is no network domain.
#pragma once

#include <filesystem>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

// "Qelmar Korvanta 7/Korvanta": two levels below each application-support folder.
extern const char* const kProductSupportFolderName;

// The user's support folder, made (level by level) when missing; empty when it cannot be had.
std::filesystem::path GetUserSupportFolder();
// The product folder of the user's application data ("Korvanta" in the XDG data folder), which holds
// the autosave folder and the keyboard shortcuts; made when missing, empty when it cannot be had.
std::filesystem::path GetUserProductFolder();

// The machine's support folder when it exists as a folder; empty otherwise.
std::filesystem::path GetLocalSupportFolder();
// folder/name when it exists, else folder/subfolder/name when a subfolder is given and that exists.
std::filesystem::path FindFileInFolder(const std::filesystem::path& name, const std::filesystem::path& folder,
                                       const std::filesystem::path& subfolder);
// The named file in the first place that holds it: the user's and the machine's support folders
// (each as FindFileInFolder), the resources folder named by the subfolder's first component, then
// the resource itself and its upper-cased name. One trailing backslash of the subfolder is dropped;
// an empty name or nothing found gives the empty text. Names with ".." components are not searched.
CString FindSupportFolder(LPCTSTR name, LPCTSTR subfolder);
