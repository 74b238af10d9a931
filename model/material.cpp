/*
 * Holds a material's colour, type, transparency and reference count, and reports changes to them
 * through the notification centre. A setter returns early when the value is unchanged; otherwise
 * it calls RecordChange, stores the value and posts a notification, in that order. The query
 * methods derive opacity and texture state from the colour's alpha, the transparency and its
 * switch, and the type together with the texture pointer. Serialize writes one current layout but
 * reads older ones by class version, then repairs the combination it has loaded.
 */
#include "model/material.h"

#include <cmath>
#include <utility>

#include "common/geometry/tolerance.h"
#include "common/utils/notificationcenter.h"
#include "macapp/cppwrapper/messagelog.h"
#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/geomarchive.h"
#include "model/korvantamodel.h"
#include "model/versionmap.h"

using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CMaterial, CEntity, VERSIONABLE_SCHEMA | 12)
KV_REGISTER_SCHEMAS(CMaterial, 12, 12, 12, 12, 12)

CString CMaterial::s_displayPrefix(u"*");

namespace {

constexpr int kNotifyChanged = 2;
constexpr int kNotifySwapped = 4;
constexpr int kNotifyReferences = 6;

} // namespace

// Transparency starts at 0.5 but switched off, so a new material draws as opaque until
// SetUseTransparency(true) brings the stored value into effect.
CMaterial::CMaterial()
    : m_name(u"<auto>"), m_pTexture(nullptr), m_color(), m_bUseTrans(false), m_trans(0.5), m_bUsedByImage(false),
      m_type(kMaterialColor), m_colorizeType(0), m_refCount(0)
{
}

CMaterial::CMaterial(const CMaterial& other)
    : CEntity(other), m_name(other.m_name), m_pTexture(other.m_pTexture), m_color(other.m_color),
      m_bUseTrans(other.m_bUseTrans), m_trans(other.m_trans), m_bUsedByImage(other.m_bUsedByImage),
      m_secondaryName(other.m_secondaryName), m_type(other.m_type), m_colorizeType(other.m_colorizeType),
      m_refCount(other.m_refCount)
{
}

CMaterial::~CMaterial() = default;

void CMaterial::PostMaterialNotification(int kind, CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return;
    // The payload lives on the stack, so the pointer handed over is valid only until this function
    // returns.
    MaterialNotificationData data{kind, pMaterial, CString()};
    CNotificationCenter::GetInstance()->PostNotification("Material Notification", &data);
}

int CMaterial::GetEntityType() const
{
    return KVR_Material;
}

CEntity* CMaterial::Clone() const
{
    return new CMaterial(*this);
}

void CMaterial::Swap(CEntity& other)
{
    CEntity::Swap(other);
    CMaterial* pOther = dynamic_cast<CMaterial*>(&other);
    if (pOther == nullptr)
        return;
    std::swap(m_name, pOther->m_name);
    std::swap(m_pTexture, pOther->m_pTexture);
    std::swap(m_bUsedByImage, pOther->m_bUsedByImage);
    std::swap(m_color, pOther->m_color);
    std::swap(m_type, pOther->m_type);
    std::swap(m_colorizeType, pOther->m_colorizeType);
    std::swap(m_secondaryName, pOther->m_secondaryName);
    std::swap(m_trans, pOther->m_trans);
    std::swap(m_bUseTrans, pOther->m_bUseTrans);
    std::swap(m_refCount, pOther->m_refCount);
    // Posted last, so that an observer reading this material finds all members already exchanged.
    // Only this side is announced, not the other one.
    PostMaterialNotification(kNotifySwapped, this);
}

void CMaterial::Erase()
{
    // Textures are not built into materials yet, so there is none to erase first.
    CEntity::Erase();
}

void CMaterial::SetName(LPCTSTR lpszName)
{
    if (lpszName == nullptr) {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpsz)");
        return;
    }
    if (m_name.Compare(lpszName) == 0)
        return;
    // Must precede the assignment, so that the state recorded still has the old name.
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
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetType(int type)
{
    if (type == m_type)
        return;
    RecordChange(true);
    m_type = type;
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetTransparency(double trans)
{
    // Compared with the stored value, so a difference up to and including the tolerance is dropped
    // with no record and no notification.
    if (std::fabs(trans - m_trans) <= g_lengthTolerance)
        return;
    RecordChange(true);
    m_trans = trans;
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::SetUseTransparency(bool bUse)
{
    if (bUse == m_bUseTrans)
        return;
    RecordChange(true);
    m_bUseTrans = bUse;
    PostMaterialNotification(kNotifyChanged, this);
}

void CMaterial::AddReference(bool bNotify)
{
    RecordChange(true);
    ++m_refCount;
    if (bNotify)
        PostMaterialNotification(kNotifyReferences, this);
}

void CMaterial::RemoveReference(bool bNotify)
{
    RecordChange(true);
    // The count never goes below zero here: at 0 the assertion is reported and the count stays as
    // it is.
    if (m_refCount < 1)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_refCount > 0");
    else
        --m_refCount;
    if (bNotify)
        PostMaterialNotification(kNotifyReferences, this);
}

// The type alone is not enough: a texture type with a null texture pointer counts as colour only,
// and IsColorOnly then returns true.
bool CMaterial::IsTextured() const
{
    return (m_type == kMaterialTexture || m_type == kMaterialColorizedTexture) && m_pTexture != nullptr;
}

bool CMaterial::IsColorOnly() const
{
    return m_type == kMaterialColor || m_pTexture == nullptr;
}

bool CMaterial::IsTransparent() const
{
    return m_bUseTrans && !(m_trans < g_lengthTolerance);
}

bool CMaterial::IsTextureOpaque() const
{
    return true;
}

bool CMaterial::HasOpaqueParts() const
{
    // Any effective transparency rules out opaque parts, whatever the alpha. With the switch on
    // and a value of 0.5, both this method and HasClearParts return false for a colour of alpha
    // 255: the material is neither opaque nor fully clear.
    if (m_bUseTrans && !(std::fabs(m_trans) < g_lengthTolerance))
        return false;
    return m_color.GetAlpha() == 255;
}

bool CMaterial::HasClearParts() const
{
    if (m_bUseTrans && std::fabs(m_trans - 1.0) < g_lengthTolerance)
        return true;
    return m_color.GetAlpha() == 0;
}

CColor CMaterial::GetDisplayColor() const
{
    KV_ASSERT(GetId() >= 0);
    return m_color;
}

bool CMaterial::HasAutomaticName() const
{
    return !m_name.IsEmpty() && m_name[0] == u'*';
}

// Swaps only the leading marker for the current prefix: with the prefix set to "#", "*Oak" becomes
// "#Oak", while "Oak" and an empty name come back unchanged.
CString CMaterial::MakeDisplayName(const CString& name)
{
    if (name.IsEmpty() || name[0] != u'*')
        return name;
    return s_displayPrefix + name.Mid(1);
}

CString CMaterial::GetDisplayName() const
{
    return MakeDisplayName(m_name);
}

void CMaterial::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring()) {
        // The order and widths here must match what the load branch reads for version 12. The
        // reference count is not written.
        ar << m_name;
        ar << false; // no texture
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
    ar >> m_name;
    // The value is discarded, but it must still be read to keep the archive positioned on the next
    // field.
    if (s < 3) {
        bool bHasValue = false;
        ar >> bHasValue;
        if (bHasValue) {
            LONG nDropped = 0;
            ar >> nDropped;
        }
    }
    bool bHasTexture = false;
    ar >> bHasTexture;
    // Textured materials need the texture classes, which this program does not read yet.
    if (bHasTexture)
        AfxThrowArchiveException(CArchiveException::badClass);
    // Only versions 2 to 4 carry a count, and a negative one becomes 0. For other versions
    // m_refCount keeps the value it had before loading.
    if (s >= 2 && s <= 4) {
        LONG nCount = 0;
        ar >> nCount;
        m_refCount = nCount < 0 ? 0 : static_cast<int>(nCount);
    }
    if (s >= 6)
        ar >> m_bUsedByImage;
    if (s >= 7)
        ar >> m_color;
    if (s >= 8)
        ar >> m_secondaryName;
    // Defaults for fields that older versions lack; the reads below overwrite them as the version
    // allows.
    m_type = kMaterialTexture;
    m_colorizeType = 0;
    m_trans = 0.0;
    m_bUseTrans = false;
    LONG nValue = 0;
    if (s >= 9) {
        ar >> nValue;
        m_type = static_cast<int>(nValue);
    }
    if (s >= 10) {
        ar >> nValue;
        m_colorizeType = static_cast<int>(nValue);
    }
    if (s >= 11) {
        ar >> m_trans;
        // Version 11 has no switch, so it is derived from the value: 0.3 turns transparency on,
        // 0.0 leaves it off. Version 12 then overrides this with the stored flag.
        m_bUseTrans = std::fabs(m_trans) >= g_lengthTolerance;
    }
    if (s >= 12)
        ar >> m_bUseTrans;
    // A texture type cannot stand without a texture, so a stored type of 2 ends up as 0 when the
    // pointer is null.
    if (m_pTexture == nullptr)
        m_type = kMaterialColor;
    // A colour with all channels zero, alpha included, would count as clear in HasClearParts, so
    // it becomes an opaque dark grey. Opaque black has a non-zero alpha and is kept.
    if (m_color.GetRGBA() == 0)
        m_color = CColor(64, 64, 64, 255);
}

int CMaterial::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (CKorvantaModel::s_bSuspendValidityChecks)
        return 0;
    // A status already in the map is returned as it is, without repeating the checks or the log
    // message.
    if (pStatuses != nullptr) {
        auto it = pStatuses->find(this);
        if (it != pStatuses->end())
            return it->second;
    }
    if (!IsKindOf(RUNTIME_CLASS(CMaterial))) {
        AppendToMessageLog(21712u, static_cast<LPCTSTR>(GetEntityDescription(this)), u"CMaterial");
        return SetValidityStatus(this, 3, pStatuses);
    }
    // The base class decides the rest; a non-zero result is passed to SetValidityStatus with this
    // material, while 0 is returned directly.
    int status = CEntity::CheckValidity(mode, pStatuses);
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    return 0;
}
