// The readers that look into a model file without opening it (the file dialog's preview, the guid, the
// metadata), each run once on a path and what it made freed: the tests and the program-road fuzz target
// put damaged files through them.
#pragma once

#include "foundation/CString.h"
#include "foundation/guid.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelmetadata.h"
#include "model/undo/versionmap.h"

namespace kvtest
{

inline void RunSummaryReaders(const CString& path)
{
    CGuid guid;
    CKorvantaModel::ReadFileGuid(path, guid);
    CDib* pThumbnail = nullptr;
    CString description;
    CKorvantaModel::ReadFileThumbnail(path, pThumbnail, description);
    delete pThumbnail;
    CDib* pPreview = nullptr;
    CString name, tags, units;
    CKorvantaModel::ReadFileSummary(path, pPreview, name, description, tags, units);
    delete pPreview;
    delete CKorvantaModel::ReadFileMetadata(path);
    CVersionMap::SetCurrentMap(nullptr);
}

} // namespace kvtest
