// The product's support folders and the search for a support file in them: the user's folder, the
// machine's, the site's, then the application's resources. On this system the user's folder lies
// under the XDG data folder, the machine's under the first XDG data folder and the site's under the
// second. Names in the folders compare ignoring case, as on the system the files come from.
#pragma once

#include <filesystem>
#include <vector>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

// "Qelmar Korvanta 7/Korvanta": two levels below each application-support folder.
extern const char* const kProductSupportFolderName;

// The user's support folder, made (level by level) when missing; empty when it cannot be had. For a
// road about to write there: the searches below only look into it where it stands.
std::filesystem::path GetUserSupportFolder();
// The user's support folder joined with the name, whether or not the folder stands yet (nothing is
// made); empty for an empty name or where a level of the folder is something other than a folder.
std::filesystem::path GetUserSupportPath(const std::filesystem::path& name);
// Makes the user's support folder level by level, stopping at the first that cannot be made.
void CreateUserSupportFolder();
// The product folder of the user's application data ("Korvanta" in the XDG data folder), which holds
// the autosave folder and the keyboard shortcuts; made when missing, empty when it cannot be had.
std::filesystem::path GetUserProductFolder();

// The machine's, respectively the site's, support folder (joined with the name when one is given)
// when the support folder exists as a folder; whether the named entry exists is not asked. Empty
// otherwise.
std::filesystem::path GetLocalSupportFolder(const std::filesystem::path& name = {});
std::filesystem::path GetNetworkSupportFolder(const std::filesystem::path& name = {});
// folder/name when it exists, else folder/subfolder/name when a subfolder is given and that exists.
// Each component is matched ignoring case when no entry has its exact name.
std::filesystem::path FindFileInFolder(const std::filesystem::path& name, const std::filesystem::path& folder,
                                       const std::filesystem::path& subfolder);
// The named file in the first place that holds it: the user's, the machine's and the site's support
// folders (each as FindFileInFolder), the resources folder named by the subfolder's first component,
// then the resource itself and its upper-cased name. One trailing backslash of the subfolder is
// dropped; an empty name or nothing found gives the empty text. Names with ".." components are not
// searched.
CString FindSupportFolder(LPCTSTR name, LPCTSTR subfolder);
// FindSupportFolder for "<name>.bundle".
CString FindPluginBundle(LPCTSTR name, LPCTSTR subfolder);
// Appends the full path of every entry of the subfolder of the user's, the machine's and the site's
// support folders whose extension (without the dot) equals the given one ignoring case; answers how
// many were appended.
int CollectSupportFiles(LPCTSTR subfolder, LPCTSTR extension, std::vector<CString>& files);
// Appends each support folder's folder of that name that exists, then the resources folder of that
// name when there is one; answers how many were appended.
int CollectSupportFolders(LPCTSTR name, std::vector<CString>& folders);

// The companion page-design application, looked up beside the application's own folder (the folder
// that holds the program): "Folivo.app" there, else "Folivo/Folivo.app" there, or in the parent when
// that folder is named "Korvanta". Empty when neither exists.
std::filesystem::path GetFolivoAppPath();
// The same beside a given application folder.
std::filesystem::path FindFolivoAppBeside(const std::filesystem::path& applicationFolder);

// File tests on 16-bit paths; null or empty paths answer false.
BOOL PathExists(LPCTSTR path);
BOOL IsDirectory(LPCTSTR path);
// True for an existing folder; a file in the way is reported on the standard output ("<path> exists
// but is not a directory") and answers false; otherwise makes the folder (one level).
BOOL EnsureDirectory(LPCTSTR path);
// The path's last component without its extension, copied with its terminator into buffer (zeros
// after it up to the size) and 0 answered; -1 for a null path; the size needed (length + 1) when the
// buffer is null or too small, nothing written.
short GetFileTitle(LPCTSTR path, LPTSTR buffer, WORD size);
