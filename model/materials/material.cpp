/*
 * Keeps a material's colour, texture, tint and transparency in step and makes changes to them
 * undoable. A typical setter leaves when the value is unchanged, records the undo snapshot,
 * changes the member, passes tint and opacity on to the texture and posts a notification.
 * Snapshots share the texture pointer with the live material, so undoable changes erase a texture
 * rather than delete it. Reading brings older archive versions to the current set of members, and
 * the validity check repairs or reports values out of range.
 */
#include "model/materials/material.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/foundationnotifications.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "geometry/tolerance.h"
#include "model/entity/attributecontainer.h"
#include "model/materials/dib.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CMaterial, CEntity, VERSIONABLE_SCHEMA | 12)

CString CMaterial::s_displayPrefix(u"*");

namespace
{

// Kinds sent with the material notification: 2 after a setter's change, 4 after SwapOwn, 6 after a
// reference count change when the caller asks for it.
constexpr int kNotifyChanged = 2;
constexpr int kNotifySwapped = 4;
constexpr int kNotifyReferences = 6;

// A transparency the material can use: finite and between 0 and 1 within the length tolerance.
bool IsTransparencyInRange(double trans)
{
    // The slack on both ends accepts values that rounding has pushed just past 0 or 1; they are
    // kept as they are, not clamped.
    return std::isfinite(trans) && trans >= -g_lengthTolerance && trans <= 1.0 + g_lengthTolerance;
}

} // namespace

// A new material is a plain colour. The transparency is preset to 0.5 but does not count until the
// use flag is switched on.
CMaterial::CMaterial()
    : m_name(u"<auto>"), m_pTexture(nullptr), m_color(), m_bUseTrans(false), m_trans(0.5),
      m_bUsedByImage(false), m_type(kMaterialColor), m_colorizeType(0), m_refCount(0), m_bOwnsTexture(true)
{
}

// Only the texture pointer is copied here, so ownership has to start as false; operator= is the
// one that makes a second texture.
CMaterial::CMaterial(const CMaterial& other)
    : CEntityInherit(other), m_name(other.m_name), m_pTexture(other.m_pTexture), m_color(other.m_color),
      m_bUseTrans(other.m_bUseTrans), m_trans(other.m_trans), m_bUsedByImage(other.m_bUsedByImage),
      m_secondaryName(other.m_secondaryName), m_type(other.m_type), m_colorizeType(other.m_colorizeType),
      m_refCount(other.m_refCount), m_bOwnsTexture(false)
{
}

CMaterial::~CMaterial()
{
    // Serialize notes this object in the read counts, so it is withdrawn before its memory goes.
    CModelReadCounts::Current().ForgetMade(this);
    // A material that ends without Erase (a failed read, a layer's material going with its layer) takes
    // its texture along. One that an undo operation holds (its id negated) leaves it to the operation,
    // which holds the texture as well.
    if (m_bOwnsTexture && GetId() >= 0)
        delete m_pTexture;
}

CMaterial& CMaterial::operator=(const CMaterial& other)
{
    // Without this test, assigning a material to itself would delete its texture below before
    // copying from it.
    if (&other == this)
        return *this;
    m_name = other.m_name;
    m_bUsedByImage = other.m_bUsedByImage;
    m_secondaryName = other.m_secondaryName;
    m_type = other.m_type;
    m_colorizeType = other.m_colorizeType;
    m_color = other.m_color;
    m_trans = other.m_trans;
    m_bUseTrans = other.m_bUseTrans;
    DeleteTexture();
    if (other.m_pTexture != nullptr)
    {
        m_pTexture = new CTexture;
        *m_pTexture = *other.m_pTexture;
        m_pTexture->SetParent(this);
        // Uses the type, colour and transparency assigned above, so it has to come after them.
        ColorizeTexture();
    }
    CopyAttributes(&other, false);
    return *this;
}

// Frees the texture at once and clears the pointer. Undoable paths call the texture's Erase
// instead, because a snapshot may still point at it.
void CMaterial::DeleteTexture()
{
    delete m_pTexture;
    m_pTexture = nullptr;
}

void CMaterial::ColorizeTexture()
{
    if (m_pTexture == nullptr || !(m_type == kMaterialColorizedTexture || m_bUseTrans))
        return;
    ApplyColorizeToTexture();
}

void CMaterial::ApplyColorizeToTexture()
{
    if (m_pTexture == nullptr)
        return;
    // An untinted picture gets a default colour, and the opacity follows m_trans only while the
    // use flag is on: 0.3 with the flag off reaches the texture as 0.0.
    m_pTexture->SetColorize(m_type == kMaterialColorizedTexture ? m_color : CColor(), m_colorizeType == 0,
                            m_bUseTrans ? m_trans : 0.0);
}

void CMaterial::DiscardOwnedObjects(bool bAlsoAttributes)
{
    DeleteTexture();
    CAttributeContainer* pAttributes = bAlsoAttributes ? GetAttributeContainer() : nullptr;
    if (pAttributes != nullptr)
    {
        // The container is emptied and detached before it is deleted, so the entity does not keep
        // a pointer to freed memory.
        pAttributes->ReleaseAll();
        SetAttributeContainer(nullptr);
        delete pAttributes;
    }
}

void CMaterial::PostMaterialNotification(int kind, CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return;
    MaterialNotificationData data{kind, pMaterial, CString()};
    // Every face of a model read counts its material with a notification.
    thread_local CFrequentNotification t_notification(notification::kMaterial);
    t_notification.Post(&data);
}

// Trades values with the other object instead of copying them, so the same pair can serve undo and
// redo. bChanged spares the texture a new tint when only the name, the image flag or the reference
// count differed.
void CMaterial::SwapOwn(CMaterial& other)
{
    std::swap(m_name, other.m_name);
    bool bChanged = m_pTexture != other.m_pTexture;
    std::swap(m_pTexture, other.m_pTexture);
    std::swap(m_bUsedByImage, other.m_bUsedByImage);
    auto swapIfDifferent = [&bChanged](auto& a, auto& b, bool bDiffer)
    {
        if (bDiffer)
        {
            std::swap(a, b);
            bChanged = true;
        }
    };
    swapIfDifferent(m_color, other.m_color, m_color != other.m_color);
    swapIfDifferent(m_type, other.m_type, m_type != other.m_type);
    swapIfDifferent(m_colorizeType, other.m_colorizeType, m_colorizeType != other.m_colorizeType);
    // Names that differ only in case stay where they are, in line with SetSecondaryName, which
    // ignores such a change.
    swapIfDifferent(m_secondaryName, other.m_secondaryName,
                    m_secondaryName.CompareNoCase(other.m_secondaryName) != 0);
    swapIfDifferent(m_trans, other.m_trans, std::fabs(m_trans - other.m_trans) >= g_lengthTolerance);
    swapIfDifferent(m_bUseTrans, other.m_bUseTrans, m_bUseTrans != other.m_bUseTrans);
    std::swap(m_refCount, other.m_refCount);
    // The texture may have just come from the other object, so it is tinted again from the values
    // that are now here.
    if (m_pTexture != nullptr && bChanged)
        ApplyColorizeToTexture();
    PostMaterialNotification(kNotifySwapped, this);
}

void CMaterial::Erase()
{
    // The texture goes first and the material keeps pointing at it, so that undoing the erasure gives
    // the material back with its texture.
    m_bOwnsTexture = false;
    if (m_pTexture != nullptr)
        m_pTexture->Erase();
    CEntity::Erase();
}

void CMaterial::SetName(LPCTSTR lpszName)
{
    if (lpszName == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpsz)");
        return;
    }
    // The comparison is exact, so a change of case alone counts as a new name.
    if (m_name.Compare(lpszName) == 0)
        return;
    // The snapshot has to be taken before the member changes, or undo would bring back the new
    // value. The other setters keep the same order.
    RecordChange(true);
    m_name = lpszName;
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetColor(CColor color)
{
    if (color == m_color)
        return;
    RecordChange(true);
    m_color = color;
    ColorizeTexture();
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetColorizeType(int type)
{
    if (type == m_colorizeType)
        return;
    RecordChange(true);
    m_colorizeType = type;
    ColorizeTexture();
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetSecondaryName(LPCTSTR lpsz)
{
    // A null is ignored without the assertion SetName raises. No notification follows a change
    // either, since this name does not alter how the material looks.
    if (lpsz == nullptr || m_secondaryName.CompareNoCase(lpsz) == 0)
        return;
    RecordChange(true);
    m_secondaryName = lpsz;
}

void CMaterial::SetUsedByImage(bool bUsed)
{
    if (bUsed == m_bUsedByImage)
        return;
    RecordChange(true);
    m_bUsedByImage = bUsed;
}

bool CMaterial::IsUsedByImage() const
{
    if (!m_bUsedByImage)
        return false;
    CMaterialManager* pManager = GetActiveMaterialManager();
    return pManager == nullptr || pManager->HasMaterial(this);
}

// Null is allowed and just removes the texture. The type stays as it was, but IsColorOnly is then
// true because there is no picture.
void CMaterial::SetTexture(CTexture* pTexture)
{
    if (pTexture == m_pTexture)
        return;
    RecordChange(true);
    // The member is switched before the old texture is erased, so the material already points at
    // the new one when Erase runs.
    CTexture* pOld = m_pTexture;
    m_pTexture = pTexture;
    if (pOld != nullptr)
        pOld->Erase();
    if (m_pTexture != nullptr)
        m_pTexture->SetParent(this);
    ColorizeTexture();
    PostMaterialNotification(kNotifyChanged, this);
}

bool CMaterial::SetTextureFile(const CString& path)
{
    RecordChange(true);
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr)
        return false;
    CDib* pDib = pModel->LoadDib(path, true);
    if (pDib == nullptr)
        return false;
    // A picture without height would make the aspect ratio below a division by zero, so it is
    // turned down here.
    if (pDib->GetHeight() <= 0)
    {
        pDib->AddReference();
        pDib->Release();
        return false;
    }
    const double w = pDib->GetWidth();
    const double h = pDib->GetHeight();
    const double aspect = w / h;
    // Without an earlier texture the repeat is 12.0 high and as wide as the picture's shape asks:
    // 800 by 400 pixels give 24.0 by 12.0.
    double xSize = 12.0 * aspect;
    double ySize = 12.0;
    if (m_pTexture != nullptr)
    {
        xSize = m_pTexture->GetXScale();
        ySize = m_pTexture->GetYScale();
        const double w0 = m_pTexture->GetWidth();
        const double h0 = m_pTexture->GetHeight();
        if (w0 > 0 && h0 > 0)
        {
            // Sizes the new picture would have if it kept the old shape. Only when both miss is
            // the shape taken as new, which absorbs rounding. 300 by 200 replaced by 100 by 67
            // expects width 101 but height 67, which matches, so the scales stay. Replaced by 300
            // by 300 it expects 450 and 200; both miss, and a repeat of 18 by 12 becomes 12 by 12.
            const int expectW = static_cast<int>(w0 * h / h0 + 0.5);
            const int expectH = static_cast<int>(w / w0 * h0 + 0.5);
            // A new aspect ratio keeps the repeat's height and derives its width, so the picture is
            // never stretched.
            if (expectW != static_cast<int>(w) && expectH != static_cast<int>(h))
                xSize = ySize * aspect;
        }
    }
    auto* pTexture = new CTexture(path, pDib, xSize, ySize);
    SetTexture(pTexture);
    // The material takes the picture's average as its own colour; Serialize applies the same rule
    // to the plain texture type.
    if (m_pTexture->GetAverageColor() != m_color)
    {
        RecordChange(true);
        m_color = m_pTexture->GetAverageColor();
        ColorizeTexture();
        PostMaterialNotification(kNotifyChanged, this);
    }
    // The type changes after the texture is in place, so SetType can hand the new texture its
    // untinted setting.
    SetType(kMaterialTexture);
    PostMaterialNotification(kNotifyChanged, this);
    return true;
}

// Changing to plain colour drops the texture, so a later change back to a textured type needs a
// new one to show a picture.
void CMaterial::SetType(int type)
{
    if (type == m_type)
        return;
    RecordChange(true);
    m_type = type;
    if (m_pTexture != nullptr)
    {
        const double trans = m_bUseTrans ? m_trans : 0.0;
        if (type == kMaterialTexture)
            m_pTexture->SetColorize(CColor(), m_colorizeType == 0, trans);
        else if (type == kMaterialColorizedTexture)
            m_pTexture->SetColorize(m_color, m_colorizeType == 0, trans);
        else if (type == kMaterialColor)
        {
            // Erased, not deleted: the undo snapshot still points at it, and undo gives it back.
            CTexture* pTexture = m_pTexture;
            m_pTexture = nullptr;
            pTexture->Erase();
        }
    }
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetTransparency(double trans)
{
    // Differences within the tolerance are ignored, so they add no undo record and no
    // notification.
    if (std::fabs(trans - m_trans) <= g_lengthTolerance)
        return;
    RecordChange(true);
    m_trans = trans;
    ColorizeTexture();
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetUseTransparency(bool bUse)
{
    if (bUse == m_bUseTrans)
        return;
    RecordChange(true);
    m_bUseTrans = bUse;
    ColorizeTexture();
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::AddReference(bool bNotify)
{
    RecordChange(true);
    ++m_refCount;
    if (bNotify)
        PostMaterialNotification(kNotifyReferences, this);
}

void CMaterial::ResetReferenceCount()
{
    RecordChange(true);
    m_refCount = 0;
}

void CMaterial::RemoveReference(bool bNotify)
{
    RecordChange(true);
    // A removal without a matching AddReference asserts and leaves the count at 0 instead of
    // taking it negative; the notification still goes out when asked for.
    if (m_refCount < 1)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_refCount > 0");
    else
        --m_refCount;
    if (bNotify)
        PostMaterialNotification(kNotifyReferences, this);
}

CDib* TextureDib(const CTexture* pTexture)
{
    return pTexture != nullptr ? pTexture->GetDib() : nullptr;
}

namespace
{

bool StartsWithStar(const CString& name)
{
    // An empty name has no first character to look at, so it is reported and counts as not
    // automatic.
    if (name.IsEmpty())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nIndex < m_pData->nDataLength");
        return false;
    }
    return name[0] == u'*';
}

} // namespace

// A textured type whose picture is missing counts as untextured. For the three material kinds
// exactly one of IsTextured and IsColorOnly is therefore true.
bool CMaterial::IsTextured() const
{
    return (m_type == kMaterialTexture || m_type == kMaterialColorizedTexture) &&
           TextureDib(m_pTexture) != nullptr;
}

bool CMaterial::IsColorOnly() const
{
    return m_type == kMaterialColor || TextureDib(m_pTexture) == nullptr;
}

// Asked with null, this tells whether the material has no picture, because a missing texture also
// yields null.
bool CMaterial::HasTextureDib(const CDib* pDib) const
{
    return TextureDib(m_pTexture) == pDib;
}

tavrel::imageutils::ImageRep* CMaterial::GetTextureImage() const
{
    CDib* pDib = TextureDib(m_pTexture);
    return pDib != nullptr ? pDib->GetImageRep() : nullptr;
}

bool CMaterial::IsTransparent() const
{
    CDib* pDib = TextureDib(m_pTexture);
    // The picture's own alpha is looked at first: a see-through picture makes the material
    // transparent even while the use flag is off.
    if (pDib != nullptr && !pDib->IsOpaque())
        return true;
    return m_bUseTrans && !(m_trans < g_lengthTolerance);
}

bool CMaterial::IsTextureOpaque() const
{
    CDib* pDib = TextureDib(m_pTexture);
    return pDib == nullptr || pDib->IsOpaque();
}

bool CMaterial::HasOpaqueParts() const
{
    // A transparency in use thins the whole surface, so at 0.3 nothing is opaque whatever the
    // picture holds. Otherwise the picture decides, or the colour's alpha when there is none.
    if (m_bUseTrans && !(std::fabs(m_trans) < g_lengthTolerance))
        return false;
    if (CDib* pDib = TextureDib(m_pTexture))
        return pDib->HasOpaquePixels();
    return m_color.GetAlpha() == 255;
}

bool CMaterial::HasClearParts() const
{
    // At a transparency of 1.0 everything is clear, so the picture need not be asked.
    if (m_bUseTrans && std::fabs(m_trans - 1.0) < g_lengthTolerance)
        return true;
    if (CDib* pDib = TextureDib(m_pTexture))
        return pDib->HasClearPixels();
    return m_color.GetAlpha() == 0;
}

bool CMaterial::HasPartialParts() const
{
    if (m_bUseTrans && std::fabs(m_trans - 1.0) < g_lengthTolerance)
        return false;
    if (CDib* pDib = TextureDib(m_pTexture))
        return pDib->HasPartialPixels();
    return m_color.GetAlpha() != 0;
}

CColor CMaterial::GetDisplayColor() const
{
    // A material held by an undo operation has its id negated and must not be asked for its
    // colour.
    KV_ASSERT(GetId() >= 0);
    if ((m_type == kMaterialTexture || m_type == kMaterialColorizedTexture) &&
        TextureDib(m_pTexture) != nullptr)
        return m_pTexture->GetAverageColor();
    return m_color;
}

// When false is returned the four outputs are left untouched, so the caller must not read them
// then.
bool CMaterial::GetColorizeOffsets(double& hue, double& saturation, double& lightness, bool& bShiftHue) const
{
    if (m_type != kMaterialColorizedTexture || m_pTexture == nullptr)
        return false;
    bShiftHue = m_colorizeType == 0;
    m_pTexture->ComputeColorizeOffsets(hue, saturation, lightness, m_color, bShiftHue);
    return true;
}

// Two automatic names match whatever follows the star. Other names are compared without case and
// trailing digits: "Oak12" matches "oak3", and "Brick#1" matches "Brick#2", but "Brick" does not
// match "Brick#1" because the "#" stays. The transparency is compared exactly, without the
// tolerance used elsewhere.
bool CMaterial::IsSameMaterial(const CMaterial* pOther) const
{
    if (pOther == nullptr)
        return false;
    const bool bAuto = StartsWithStar(m_name) && StartsWithStar(pOther->m_name);
    if (!bAuto && StripTrailingDigits(m_name).CompareNoCase(StripTrailingDigits(pOther->m_name)) != 0)
        return false;
    if (m_bUsedByImage != pOther->m_bUsedByImage ||
        (m_pTexture == nullptr) != (pOther->m_pTexture == nullptr) ||
        m_color.GetRGB() != pOther->m_color.GetRGB() || m_type != pOther->m_type ||
        m_colorizeType != pOther->m_colorizeType || m_trans != pOther->m_trans ||
        m_bUseTrans != pOther->m_bUseTrans)
        return false;
    // The test above has established that either both materials have a texture or neither has, so
    // the other pointer is not null here.
    if (m_pTexture != nullptr)
        return m_pTexture->IsSameTexture(pOther->m_pTexture);
    return true;
}

CString StripTrailingDigits(const CString& name)
{
    int end = name.GetLength();
    // A name made only of digits becomes empty, so "123" and "45" end up as the same name.
    while (end > 0 && name[end - 1] >= u'0' && name[end - 1] <= u'9')
        --end;
    return name.Left(end);
}

bool CMaterial::HasAutomaticName() const
{
    return !m_name.IsEmpty() && m_name[0] == u'*';
}

CString CMaterial::MakeDisplayName(const CString& name)
{
    if (name.IsEmpty() || name[0] != u'*')
        return name;
    // With a prefix of "Auto " the name "*Oak" is shown as "Auto Oak".
    return s_displayPrefix + name.Mid(1);
}

CString CMaterial::GetDisplayName() const
{
    return MakeDisplayName(m_name);
}

// The order of the fields is the file format. Writing produces the layout that the newest version
// reads, while reading takes from the stream only what the stored version contains. A new field
// therefore goes at the end, behind a raised schema number and its own version test.
void CMaterial::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_name;
        ar << (m_pTexture != nullptr);
        if (m_pTexture != nullptr)
            m_pTexture->Serialize(ar);
        ar << m_bUsedByImage;
        ar << m_color;
        ar << m_secondaryName;
        ar << static_cast<LONG>(m_type);
        ar << static_cast<LONG>(m_colorizeType);
        ar << m_trans;
        ar << m_bUseTrans;
        return;
    }
    UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CMaterial));
    CModelReadCounts::Current().NoteIfJustMade(ar, this);
    ar >> m_name;
    // Versions before 3 may hold a number here that is no longer used. It still has to be
    // consumed, or the reads after it would be out of step.
    if (s < 3)
    {
        bool bHasValue = false;
        ar >> bHasValue;
        if (bHasValue)
        {
            LONG nDropped = 0;
            ar >> nDropped;
        }
    }
    bool bHasTexture = false;
    ar >> bHasTexture;
    if (bHasTexture)
    {
        if (s < 4)
        {
            CTexture* pTexture = nullptr;
            ar >> pTexture;
            // Before version 4 the texture is an archive object of its own, and the archive may
            // hand back the one already held, which must then not be deleted.
            if (pTexture != m_pTexture)
                DeleteTexture();
            m_pTexture = pTexture;
        }
        else
        {
            // From version 4 the texture is stored inside the material, so an existing texture
            // object is read into instead of being replaced.
            if (m_pTexture == nullptr)
                m_pTexture = new CTexture;
            m_pTexture->Serialize(ar);
        }
        if (m_pTexture != nullptr)
            m_pTexture->SetParent(this);
    }
    if (s >= 2 && s <= 4)
    {
        LONG nCount = 0;
        ar >> nCount;
        // Only versions 2 to 4 hold the reference count; a negative one is read as 0, keeping the
        // rule that the count does not go below zero.
        m_refCount = nCount < 0 ? 0 : static_cast<int>(nCount);
    }
    if (s >= 6)
        ar >> m_bUsedByImage;
    if (s >= 7)
        ar >> m_color;
    if (s >= 8)
        ar >> m_secondaryName;
    // These values apply to versions that lack the fields: before 9 a material is a plain texture,
    // and before 11 it has no transparency. Without a picture the type is corrected further down.
    m_type = kMaterialTexture;
    m_colorizeType = 0;
    m_trans = 0.0;
    m_bUseTrans = false;
    LONG nValue = 0;
    if (s >= 9)
    {
        ar >> nValue;
        m_type = static_cast<int>(nValue);
    }
    if (s >= 10)
    {
        ar >> nValue;
        m_colorizeType = static_cast<int>(nValue);
    }
    if (s >= 11)
    {
        ar >> m_trans;
        // Repaired at once as the validity check would: the texture's opacity is computed from it.
        if (!IsTransparencyInRange(m_trans))
        {
            m_trans = 0.0;
            NoteSerializeRepair(false, KVR_Material);
        }
        // Version 11 has no use flag, so it is derived: 0.4 switches it on, 0.0 leaves it off.
        // From version 12 the stored flag replaces this result.
        m_bUseTrans = std::fabs(m_trans) >= g_lengthTolerance;
    }
    if (s >= 12)
        ar >> m_bUseTrans;
    // A picture that is missing or did not load turns the material into a plain colour. The
    // texture object itself is kept.
    if (m_pTexture == nullptr || m_pTexture->GetDib() == nullptr)
        m_type = kMaterialColor;
    if (m_pTexture != nullptr && m_type == kMaterialTexture && m_pTexture->GetAverageColor() != m_color)
    {
        RecordChange(true);
        m_color = m_pTexture->GetAverageColor();
        ColorizeTexture();
        PostMaterialNotification(kNotifyChanged, this);
    }
    // ApplyToView takes a colour of 0 as no colour, so opaque dark grey replaces it. This comes
    // before the final tint, which may use the colour.
    if (m_color.GetRGBA() == 0)
        m_color = CColor(64, 64, 64, 255);
    ColorizeTexture();
}

// Gives 0 when nothing is wrong, otherwise the status it has also stored. Mode 2 leaves the
// texture out of the check.
int CMaterial::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode != 2 && m_pTexture != nullptr)
    {
        if (!m_pTexture->IsKindOf(RUNTIME_CLASS(CTexture)))
        {
            AppendToMessageLog(21788u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(m_pTexture, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        const int textureStatus = m_pTexture->CheckValidity(mode, pStatuses);
        // Graver texture statuses are passed on as the material's own and end the check; 1 or less
        // lets it go on.
        if (textureStatus > 1)
            return SetValidityStatus(this, textureStatus, pStatuses);
    }
    if (m_name.IsEmpty())
    {
        AppendToMessageLog(21787u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    int pending = 0;
    if (!IsTransparencyInRange(m_trans))
    {
        AppendToMessageLog(21789u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_trans = 0.0;
        }
        else
        {
            // Status 1 is held back instead of returned, so that a graver finding in the tests
            // below takes its place.
            pending = 1;
        }
    }
    // The cast turns a negative type such as -1 into a very large number, so one comparison tests
    // both ends of the range 0 to 2.
    if (static_cast<unsigned>(m_type) > 2u)
    {
        AppendToMessageLog(21790u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (static_cast<unsigned>(m_colorizeType) > 1u)
    {
        AppendToMessageLog(21791u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (pending == 0)
        return 0;
    return SetValidityStatus(this, pending, pStatuses);
}
