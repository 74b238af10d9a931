// A model's save that can keep the file it replaces as a backup and says why it failed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/datatypes.h"

class CKorvantaModel;

// The text every model file the program writes begins with.
inline constexpr char16_t kModelFileHeader[] = u"Korvanta Model";

// The bytes every model file the program writes begins with: the header as the archive stores it.
std::string ModelFileLeadingBytes();

// Writes the model to path through the platform's atomic road; the old file becomes the backup beside
// it when bKeepBackup. A failure leaves the errno it failed with in *pError (0 when the system gave
// none). A save that went on without the backup it was asked for (a folder at the backup's name)
// leaves the cause in *pBackupError, else 0. beforeReplace hears the temporary once it holds the whole
// model, before it is renamed into place: the file named then is, to its inode, size and modification
// time, the file the save leaves.
bool SaveModelFile(CKorvantaModel& model, LPCTSTR path, bool bKeepBackup, int* pError,
                   int* pBackupError = nullptr,
                   const std::function<void(const std::filesystem::path& temporary)>& beforeReplace = {});
