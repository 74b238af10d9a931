// The style manager's thumbnails. They render through an off-screen view and read the localised data
// file, both of the view layer, so the view layer defines these members of the model's style manager.
#include <memory>

#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "foundation/supportfolders.h"
#include "foundation/textfile.h"
#include "model/materials/dib.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "view/document/datfile.h"
#include "view/renderstylethumbview.h"
#include "viewapi/isketchview.h"

namespace
{

constexpr unsigned int kNoStyleThumbnailId = 941;
constexpr int kStyleThumbnailSize = 64;
const char16_t* const kThumbSection = u"Preferences";
const char16_t* const kThumbFileKey = u"StyleThumbFile";
const char16_t* const kThumbFileReadKey = u"StyleThumbFileRead";
const char16_t* const kDefaultStyleModelKey = u"DEFAULT_STYLE_MODEL";
const char16_t* const kStyleModelExtension = u".kvr";

// Loaded once per process, when first asked for.
CKorvantaModel* s_pStyleThumbModel = nullptr;

} // namespace

CDib* CKvrStyleManager::LoadNoStyleThumbnail()
{
    auto pThumbnail = std::make_unique<CDib>();
    if (!pThumbnail->LoadFromResource(kNoStyleThumbnailId))
        return nullptr;
    return pThumbnail.release();
}

CString CKvrStyleManager::ReadStyleThumbFile()
{
    return GetProfileString(kThumbSection, kThumbFileKey, u"");
}

void CKvrStyleManager::WriteStyleThumbFile(const CString& path)
{
    WriteProfileString(kThumbSection, kThumbFileKey, path);
}

CString CKvrStyleManager::GetDefaultStyleModelPath()
{
    if (!GetProfileBool(kThumbSection, kThumbFileReadKey, TRUE))
        return CString();
    // Placeholders are replaced only in a value that is there: an absent or empty one is no fault.
    if (GetI18nDatFile()->GetDat().GetString(kDefaultStyleModelKey, u"").IsEmpty())
        return CString();
    CString path = GetI18nString(kDefaultStyleModelKey, u"");
    if (path.IsEmpty())
        return path;
    const CString extension(kStyleModelExtension);
    if (path.GetLength() < extension.GetLength() ||
        path.Right(extension.GetLength()).CompareNoCase(extension) != 0)
        path += extension;
    if (!FileExists(path))
        path = FindSupportFolder(path, u"Styles\\");
    if (!path.IsEmpty())
    {
        WriteProfileBool(kThumbSection, kThumbFileReadKey, FALSE);
        WriteStyleThumbFile(path);
    }
    return path;
}

CString CKvrStyleManager::GetStyleThumbModelPath()
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        CString path = GetDefaultStyleModelPath();
        if (path.IsEmpty())
            path = ReadStyleThumbFile();
        if (!path.IsEmpty() && FileExists(path))
            return path;
        // The remembered file is gone: look the localised name up again.
        WriteProfileBool(kThumbSection, kThumbFileReadKey, TRUE);
    }
    return CString();
}

CKorvantaModel* CKvrStyleManager::GetStyleThumbModel()
{
    if (s_pStyleThumbModel != nullptr)
        return s_pStyleThumbModel;
    const CString path = GetStyleThumbModelPath();
    if (path.IsEmpty())
        return nullptr;
    CUndoSuspend suspend(true);
    auto pModel = std::make_unique<CKorvantaModel>();
    // A file that is no model, or one of a newer version, reads as empty: that is no thumbnail model.
    if (!pModel->LoadFile(path) || pModel->GetSerializeStatus() != kSerializeRead)
        return nullptr;
    s_pStyleThumbModel = pModel.release();
    return s_pStyleThumbModel;
}

void CKvrStyleManager::ReleaseStyleThumbModel()
{
    CUndoSuspend suspend(true);
    delete s_pStyleThumbModel;
    s_pStyleThumbModel = nullptr;
}

void CKvrStyleManager::RenderStyleThumbnail(tavrel::Style* pStyle)
{
    if (pStyle == nullptr)
        return;
    CUndoSuspend suspend(true);
    CNotificationSuspender quiet;
    CKorvantaModel* pModel = GetStyleThumbModel();
    if (pModel == nullptr)
    {
        pStyle->SetThumbnail(LoadNoStyleThumbnail());
        return;
    }
    ISketchView* pView = GetActiveView();
    if (pView == nullptr)
        return;
    // The thumbnail view's context is about to be made: the shown model's GL objects go first.
    if (CKorvantaModel* pShown = pView->GetModel())
    {
        pView->MakeCurrent();
        pShown->ReleaseGLResources();
    }
    CKvrStyleManager* pManager = pModel->GetStyleManager();
    if (pManager == nullptr)
    {
        pStyle->SetThumbnail(LoadNoStyleThumbnail());
        return;
    }
    CKvrStyle* pRemembered = pManager->GetSelectedStyle();
    auto* pTemporary = new CKvrStyle;
    pTemporary->GetStyle() = *pStyle;
    pManager->SelectStyle(pTemporary, true);

    auto pThumbView = std::make_unique<CRenderStyleThumbView>(pModel, 24, 0);
    CDib* pThumbnail = pThumbView->RenderThumbnail(kStyleThumbnailSize, kStyleThumbnailSize);
    if (pThumbnail == nullptr)
        pThumbnail = LoadNoStyleThumbnail();
    pStyle->SetThumbnail(pThumbnail);

    pThumbView->ReleaseRenderContext();
    pManager->RemoveStyleUndoable(pTemporary);
    if (CWatermarkManager* pWatermarks = pModel->GetWatermarkManager())
        pWatermarks->Reset();
    pManager->SelectStyle(pRemembered, true);
    pView->MakeCurrent();
    pView->ResetDrawState();
    pThumbView.reset();
    pTemporary->Erase();
}
