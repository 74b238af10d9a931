#include "model/components/componentbehavior.h"

#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

IMPLEMENT_SERIAL(CComponentBehavior, CEntity, VERSIONABLE_SCHEMA | 5)

namespace
{

// Bits of the face-camera byte of version 5 files on.
constexpr BYTE kFacesCamera = 1;
constexpr BYTE kShadowsFaceSun = 2;

} // namespace

CComponentBehavior::CComponentBehavior(CKorvantaModel* pModel)
    : m_bAlign(false), m_alignmentType(0), m_bCutOpening(false), m_settingWord(0), m_bAlwaysFaceCamera(false),
      m_bShadowsFaceSun(false), m_pModel(pModel)
{
}

CComponentBehavior::CComponentBehavior(const CComponentBehavior& other)
    : CEntityInherit(other), m_bAlign(other.m_bAlign), m_alignmentType(other.m_alignmentType),
      m_bCutOpening(other.m_bCutOpening), m_settingWord(other.m_settingWord),
      m_bAlwaysFaceCamera(other.m_bAlwaysFaceCamera), m_bShadowsFaceSun(other.m_bShadowsFaceSun),
      m_pModel(other.m_pModel)
{
}

CComponentBehavior::~CComponentBehavior() = default;

void CComponentBehavior::SwapOwn(CComponentBehavior& other)
{
    std::swap(m_bAlign, other.m_bAlign);
    std::swap(m_alignmentType, other.m_alignmentType);
    std::swap(m_bCutOpening, other.m_bCutOpening);
    std::swap(m_settingWord, other.m_settingWord);
    std::swap(m_bAlwaysFaceCamera, other.m_bAlwaysFaceCamera);
    std::swap(m_bShadowsFaceSun, other.m_bShadowsFaceSun);
}

CKorvantaModel* CComponentBehavior::GetModel() const
{
    return m_pModel != nullptr ? m_pModel : CEntity::GetModel();
}

template <typename T> void CComponentBehavior::Change(T& field, T value)
{
    RecordChange(true);
    if (field != value)
        field = value;
}

void CComponentBehavior::SetAlign(bool bAlign)
{
    Change(m_bAlign, bAlign);
}
void CComponentBehavior::SetAlignmentType(int type)
{
    Change(m_alignmentType, type);
}
void CComponentBehavior::SetCutOpening(bool bCut)
{
    Change(m_bCutOpening, bCut);
}
void CComponentBehavior::SetAlwaysFaceCamera(bool bFace)
{
    Change(m_bAlwaysFaceCamera, bFace);
}
void CComponentBehavior::SetShadowsFaceSun(bool bFace)
{
    Change(m_bShadowsFaceSun, bFace);
}

void CComponentBehavior::Reset()
{
    RecordChange(true);
    m_bAlign = false;
    m_alignmentType = 0;
    m_bCutOpening = false;
    m_settingWord = 0;
    m_bAlwaysFaceCamera = false;
    m_bShadowsFaceSun = false;
}

void CComponentBehavior::CopyFrom(const CComponentBehavior& other)
{
    if (other.m_bAlign != m_bAlign)
        SetAlign(other.m_bAlign);
    if (other.m_alignmentType != m_alignmentType)
        SetAlignmentType(other.m_alignmentType);
    if (other.m_bCutOpening != m_bCutOpening)
        SetCutOpening(other.m_bCutOpening);
    if (other.m_bAlwaysFaceCamera != m_bAlwaysFaceCamera)
        SetAlwaysFaceCamera(other.m_bAlwaysFaceCamera);
    if (other.m_bShadowsFaceSun != m_bShadowsFaceSun)
        SetShadowsFaceSun(other.m_bShadowsFaceSun);
    m_settingWord = other.m_settingWord;
}

void CComponentBehavior::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        const int version = CVersionInfo::GetFileVersion();
        if (version != KORVANTA3_0 && version != KORVANTA4_0 && version != KORVANTA5_0 &&
            version != KORVANTA6_0 && version != KORVANTA7_0)
        {
            KV_ASSERT(0);
            return;
        }
        ar << m_bAlign << m_bCutOpening << static_cast<LONG>(m_alignmentType);
        if (version == KORVANTA4_0)
        {
            ar << m_bAlwaysFaceCamera;
        }
        else if (version >= KORVANTA5_0)
        {
            BYTE flags = 0;
            if (m_bAlwaysFaceCamera)
                flags = m_bShadowsFaceSun ? (kFacesCamera | kShadowsFaceSun) : kFacesCamera;
            ar << flags;
        }
        if (version == KORVANTA7_0)
            ar << static_cast<LONG>(m_settingWord);
        return;
    }

    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CComponentBehavior));
    if (nSchema < 3)
        m_bAlign = true;
    else
        ar >> m_bAlign;
    ar >> m_bCutOpening;
    if (nSchema > 1)
    {
        LONG type = 0;
        ar >> type;
        m_alignmentType = static_cast<int>(type);
    }
    if (nSchema < 4)
    {
        m_bAlwaysFaceCamera = false;
        m_bShadowsFaceSun = false;
    }
    else
    {
        BYTE flags = 0;
        ar >> flags;
        m_bAlwaysFaceCamera = (flags & kFacesCamera) != 0;
        const CVersionInfo& file = g_loadedFileVersion;
        if (file.m_major <= 4)
        {
            m_bShadowsFaceSun = false;
        }
        else if (m_bAlwaysFaceCamera)
        {
            // Version 5.0 files up to build 150 wrote the byte before shadows facing the sun had a bit
            // of their own: a face-camera instance of theirs always turned its shadow.
            if (file.m_major == 5 && file.m_minor == 0 && file.m_buildNumber <= 150)
                m_bShadowsFaceSun = true;
            else
                m_bShadowsFaceSun = (flags & kShadowsFaceSun) != 0;
        }
    }
    if (nSchema > 4)
    {
        LONG word = 0;
        ar >> word;
        m_settingWord = static_cast<int>(word);
    }
}

int CComponentBehavior::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode == 2 || static_cast<unsigned>(m_alignmentType) <= 3u)
        return 0;
    AppendToMessageLog(21733u, static_cast<LPCTSTR>(GetEntityDescription(this)));
    if (ReportValidityFix(this, mode))
    {
        RecordChange(true);
        m_alignmentType = 0;
        return 0;
    }
    return SetValidityStatus(this, 1, pStatuses);
}
