#include "model/materials/materialspec.h"

#include <cmath>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/entity/attribute.h"
#include "model/entity/attributecontainer.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"

using tavrel::geometry::g_lengthTolerance;

namespace
{

const double kOpaqueAlpha = 0.999;

// The manager's material of the spec's display name, when its type, colour and alpha agree.
CMaterial* FindNamedMaterial(CMaterialManager* pManager, const CMaterialSpec& spec)
{
    CMaterial* pFound = pManager->GetMaterialByName(CMaterial::MakeDisplayName(spec.m_name));
    if (pFound == nullptr || pFound->GetType() != spec.m_matchType)
        return nullptr;
    const int type = pFound->GetType();
    if ((type == kMaterialColor || type == kMaterialColorizedTexture) &&
        pFound->GetColor() != spec.m_matchColor)
        return nullptr;
    if (pFound->GetUseTransparency())
    {
        if (std::fabs((1.0 - pFound->GetTransparency()) - spec.m_alpha) > g_lengthTolerance)
            return nullptr;
    }
    else if (!(spec.m_alpha > 1.0 - g_lengthTolerance))
    {
        return nullptr;
    }
    return pFound;
}

void CopySpecAttributes(CMaterial* pMaterial, const CMaterialSpec& spec)
{
    // A material set up from its own description has its attributes already.
    if (spec.m_pMaterial != nullptr)
    {
        if (spec.m_pMaterial != pMaterial)
            pMaterial->CopyAttributes(spec.m_pMaterial, false);
        return;
    }
    if (spec.m_pAttributes == nullptr)
        return;
    for (int i = 0; i < spec.m_pAttributes->GetCount(); ++i)
        if (CAttribute* pAttribute = spec.m_pAttributes->GetAt(i))
            if (CAttribute* pCopy = pAttribute->Duplicate())
                pMaterial->AddAttribute(pCopy);
}

// A textured material given a colour alone keeps its picture, tinted by the colour.
void TintTexture(CMaterial* pMaterial)
{
    if (pMaterial->GetType() == kMaterialTexture)
    {
        pMaterial->SetType(kMaterialColorizedTexture);
        pMaterial->SetColorizeType(1);
    }
}

// The transparency a material shows: none while it is switched off.
double ShownTransparency(const CMaterial* pMaterial)
{
    return pMaterial->GetUseTransparency() ? pMaterial->GetTransparency() : 0.0;
}

} // namespace

CMaterial* FindMaterialForSpec(CMaterialManager* pManager, const CMaterialSpec& spec)
{
    if (pManager == nullptr)
        return nullptr;
    if (spec.m_pMaterial != nullptr)
    {
        if (pManager->HasMaterial(spec.m_pMaterial))
            return spec.m_pMaterial;
        KV_ASSERT(0);
    }
    if (spec.m_bNamed)
        return FindNamedMaterial(pManager, spec);
    return pManager->FindMaterial(spec.m_matchColor, nullptr, 0.0, 0.0, false);
}

bool ApplyMaterialSpec(CMaterial* pMaterial, const CMaterialSpec& spec)
{
    if (pMaterial == nullptr)
        return false;
    CopySpecAttributes(pMaterial, spec);
    if (!spec.m_bColorFromPicture)
        pMaterial->SetColor(spec.m_color);
    if (spec.m_makePicture)
    {
        CDib* pDib = spec.m_makePicture();
        if (pDib == nullptr)
            return false;
        if (spec.m_bColorFromPicture)
            pMaterial->SetColor(pDib->GetAverageColor());
        pMaterial->SetTexture(
            new CTexture(spec.m_textureFile, pDib, spec.m_textureXScale, spec.m_textureYScale));
        pMaterial->SetType(spec.m_type);
        if (spec.m_type == kMaterialColorizedTexture)
            pMaterial->SetColorizeType(spec.m_colorizeType);
    }
    else if (spec.m_bKeepTexture)
    {
        TintTexture(pMaterial);
    }
    else
    {
        pMaterial->SetTexture(nullptr);
        pMaterial->SetType(kMaterialColor);
    }
    if (spec.m_alpha < kOpaqueAlpha)
    {
        pMaterial->SetTransparency(1.0 - spec.m_alpha);
        pMaterial->SetUseTransparency(true);
    }
    else
    {
        pMaterial->SetTransparency(1.0);
        pMaterial->SetUseTransparency(false);
    }
    return true;
}

bool UpdateMaterialFromSpec(CMaterial* pMaterial, const CMaterialSpec& spec, CRenderingOptions* pOptions)
{
    if (pMaterial == nullptr)
        return false;
    const double before = ShownTransparency(pMaterial);
    if (!ApplyMaterialSpec(pMaterial, spec))
        return false;
    const bool bTransparent = spec.m_alpha < kOpaqueAlpha;
    const double after = bTransparent ? 1.0 - spec.m_alpha : 0.0;
    if (bTransparent && pOptions != nullptr)
        pOptions->CheckMaterialTransparency(pMaterial);
    CMaterial::PostMaterialNotification(2, pMaterial);
    return std::fabs(before - after) >= g_lengthTolerance;
}

void NameMaterialFromSpec(CMaterial* pMaterial, const CMaterialSpec& spec, CMaterialManager* pManager)
{
    if (pMaterial == nullptr || pManager == nullptr)
        return;
    if (spec.m_name.IsEmpty())
    {
        pMaterial->SetName(pManager->GetUniqueAutoName());
        return;
    }
    if (pManager->GetMaterialByName(CMaterial::MakeDisplayName(spec.m_name)) != nullptr)
        pMaterial->SetName(pManager->GetUniqueName(spec.m_name));
    else
        pMaterial->SetName(spec.m_name);
}

CMaterial* MaterialForSpec(CMaterialManager* pManager, const CMaterialSpec& spec)
{
    if (pManager == nullptr)
        return nullptr;
    if (CMaterial* pFound = FindMaterialForSpec(pManager, spec))
        return pFound;
    auto* pMaterial = new CMaterial;
    ApplyMaterialSpec(pMaterial, spec);
    NameMaterialFromSpec(pMaterial, spec, pManager);
    pManager->AddMaterial(pMaterial);
    return pMaterial;
}
