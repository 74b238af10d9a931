// What the material colour names of the model and of the material conversions, for the archive's fuzz
// target alone: decoding reaches none of it, so the target builds on the image and foundation layers.
#include "app/common/materialutils.h"
#include "model/materials/materialnames.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"

CKorvantaModel* CKorvantaModel::s_pActiveModel = nullptr;

tavrel::utils::CColor CRenderingOptions::GetForegroundColor() const
{
    return tavrel::utils::CColor::kBlack;
}

CString LocalizedMaterialName(const CString& name)
{
    return name;
}

CString TexturePathForStorage(const CString& path)
{
    return path;
}
