/*
 * Implements the counted screen image, with its settings, undo exchange, stored form and validity
 * check, and sorts two lists of them for a cross-fade. A setter that records a change calls
 * RecordChange before it writes, so undo sees the old settings, and then drops textures or posts a
 * notification where the change calls for it. AddRef and Release govern lifetime, and the last
 * release ends in Erase. In a list, a null entry divides background images from overlays;
 * CWatermarkTransition::Create splits both lists by it, and the transition holds a reference on
 * each entry until ReleaseAll.
 */
#include "model/styles/watermark.h"

#include <algorithm>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/materials/dib.h"
#include "model/materials/picturereadscope.h"
#include "model/root/modelnotifications.h"

IMPLEMENT_SERIAL(CWatermark, CEntity, VERSIONABLE_SCHEMA | 1)

void PostWatermarkNotification(CWatermark* pWatermark, int code)
{
    // The record lives in this stack frame: an observer has to copy what it needs and must not
    // keep the pointer.
    WatermarkNotificationData data{code, pWatermark};
    CNotificationCenter::GetInstance()->PostNotification(notification::kWatermark, &data);
}

CWatermark::CWatermark()
    : m_refCount(0), m_position(4), m_pDib(nullptr), m_bTiled(false), m_bStretched(true),
      m_bMaintainAspectRatio(true), m_bBackground(false), m_alphaScale(1.0), m_scale(0.5),
      m_bIntensityForAlpha(false)
{
}

CWatermark::CWatermark(LPCTSTR lpszName) : CWatermark()
{
    m_name = lpszName;
    m_bMaintainAspectRatio = false;
}

// m_bErased is not taken over and starts false, and the picture stays null, so destroying a
// snapshot releases no picture reference.
CWatermark::CWatermark(const CWatermark& other)
    : CEntityInherit(other), m_refCount(0), m_fileInfo(other.m_fileInfo), m_name(other.m_name),
      m_position(other.m_position), m_pDib(nullptr), m_bTiled(other.m_bTiled),
      m_bStretched(other.m_bStretched), m_bMaintainAspectRatio(other.m_bMaintainAspectRatio),
      m_bBackground(other.m_bBackground), m_alphaScale(other.m_alphaScale), m_scale(other.m_scale),
      m_bIntensityForAlpha(other.m_bIntensityForAlpha)
{
}

CWatermark::~CWatermark()
{
    if (m_pDib != nullptr)
        m_pDib->Release();
    ReleaseGLResources();
}

void CWatermark::Erase()
{
    ReleaseGLResources();
    // Set before the base call, which may delete this object; no member may be touched after it.
    m_bErased = true;
    CEntity::Erase();
}

// Exchanges the same settings the snapshot constructor copies; a new setting has to be added to
// both. Picture and holder count stay with their object. Both sides drop their GL data, since
// textures made under the old settings may no longer fit.
void CWatermark::SwapOwn(CWatermark& other)
{
    std::swap(m_fileInfo, other.m_fileInfo);
    std::swap(m_position, other.m_position);
    std::swap(m_alphaScale, other.m_alphaScale);
    std::swap(m_scale, other.m_scale);
    std::swap(m_bTiled, other.m_bTiled);
    std::swap(m_bStretched, other.m_bStretched);
    std::swap(m_bMaintainAspectRatio, other.m_bMaintainAspectRatio);
    std::swap(m_bBackground, other.m_bBackground);
    std::swap(m_bIntensityForAlpha, other.m_bIntensityForAlpha);
    std::swap(m_name, other.m_name);
    ReleaseGLResources();
    other.ReleaseGLResources();
}

void CWatermark::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
}

unsigned CWatermark::AddRef()
{
    // A holder taking it back (after undo brought it back) makes it live again.
    m_bErased = false;
    return ++m_refCount;
}

// With two holders the calls return 1, then 0 with an Erase. If undo keeps the erased object,
// another Release stops at the flag and returns 0 without erasing twice.
unsigned CWatermark::Release()
{
    if (m_bErased)
        return 0;
    // The guard keeps an unsigned 0 from wrapping to a huge count, which would skip the Erase
    // below.
    if (m_refCount > 0)
        --m_refCount;
    unsigned count = m_refCount;
    // Erase may delete this object: the count is taken before.
    if (count == 0)
        Erase();
    return count;
}

// ---- settings

void CWatermark::SetName(LPCTSTR lpszName)
{
    // Case does not count as a change: going from "Logo" to "LOGO" keeps the old spelling and
    // posts nothing.
    if (m_name.CompareNoCase(lpszName) == 0)
        return;
    RecordChange(true);
    m_name = lpszName;
    PostWatermarkNotification(this, kWatermarkNameChanged);
}

void CWatermark::SetFileName(LPCTSTR lpszFileName)
{
    RecordChange(true);
    m_fileInfo.m_fileName = lpszFileName;
}

void CWatermark::GetFileInfo(CString& fileName, bool& bFound, CTime& modified) const
{
    fileName = m_fileInfo.m_fileName;
    bFound = m_fileInfo.m_bFound;
    modified = m_fileInfo.m_modified;
}

void CWatermark::SetFileInfo(LPCTSTR lpszFileName, bool bFound, const CTime& modified)
{
    m_fileInfo.m_fileName = lpszFileName;
    m_fileInfo.m_bFound = bFound;
    m_fileInfo.m_modified = modified;
}

// Tiled and stretched exclude each other, and neither means positioned. From the default stretched
// state, SetTiled(true) gives tiled, and a later SetTiled(false) gives positioned, not stretched
// again. SetTiled(false) on a stretched image returns early and leaves it stretched.
void CWatermark::SetTiled(bool bTiled)
{
    if (bTiled == m_bTiled)
        return;
    RecordChange(true);
    m_bTiled = bTiled;
    m_bStretched = false;
}

void CWatermark::SetStretched(bool bStretched)
{
    if (bStretched == m_bStretched)
        return;
    RecordChange(true);
    m_bStretched = bStretched;
    m_bTiled = false;
}

void CWatermark::SetPositioned(bool bPositioned)
{
    if (bPositioned == IsPositioned())
        return;
    RecordChange(true);
    m_bTiled = false;
    m_bStretched = false;
}

void CWatermark::SetMaintainAspectRatio(bool bMaintain)
{
    if (bMaintain == m_bMaintainAspectRatio)
        return;
    RecordChange(true);
    m_bMaintainAspectRatio = bMaintain;
}

void CWatermark::SetBackground(bool bBackground)
{
    if (bBackground == m_bBackground)
        return;
    RecordChange(true);
    m_bBackground = bBackground;
    PostWatermarkNotification(this, kWatermarkBackgroundChanged);
}

void CWatermark::SetAlphaScale(double alphaScale)
{
    if (alphaScale == m_alphaScale)
        return;
    RecordChange(true);
    m_alphaScale = alphaScale;
    if (HasDrawingLayer())
        ReleaseTexture();
}

void CWatermark::SetScale(double scale)
{
    if (scale == m_scale)
        return;
    RecordChange(true);
    m_scale = scale;
}

void CWatermark::SetIntensityForAlpha(bool bIntensity)
{
    if (bIntensity == m_bIntensityForAlpha)
        return;
    RecordChange(true);
    m_bIntensityForAlpha = bIntensity;
    if (HasDrawingLayer())
        ReleaseTexture();
}

void CWatermark::SetDib(CDib* pDib)
{
    KV_ASSERT(pDib);
    if (pDib == m_pDib)
        return;
    RecordChange(true);
    CDib* pOld = m_pDib;
    m_pDib = pDib;
    if (m_pDib != nullptr)
        m_pDib->AddReference();
    // Released after the new one is held: the same picture given twice must not die in between.
    if (pOld != nullptr)
        pOld->Release();
    // A new picture outdates both the textures and the GL-sized picture they are made from, where
    // a new alpha scale drops only the textures.
    ReleaseGLResources();
    PostWatermarkNotification(this, kWatermarkDibChanged);
}

// Strict test behind the transition's grouping: the picture must be the same object, and position
// counts even for a tiled image. Whether the file was found and its time are ignored.
bool CWatermark::IsSameAs(const CWatermark* pOther) const
{
    return pOther != nullptr && m_fileInfo.m_fileName.CompareNoCase(pOther->m_fileInfo.m_fileName) == 0 &&
           m_position == pOther->m_position && m_pDib == pOther->m_pDib && m_bTiled == pOther->m_bTiled &&
           m_bStretched == pOther->m_bStretched && m_bMaintainAspectRatio == pOther->m_bMaintainAspectRatio &&
           m_bBackground == pOther->m_bBackground && m_bIntensityForAlpha == pOther->m_bIntensityForAlpha &&
           m_alphaScale == pOther->m_alphaScale && m_scale == pOther->m_scale &&
           m_name.CompareNoCase(pOther->m_name) == 0;
}

// Looser than IsSameAs: pictures may be separate objects with the same image, the background flag
// is ignored, and position counts only when positioned. Two tiled images at 0 and 8, otherwise
// alike, are equivalent here but not the same there.
bool CWatermark::IsEquivalent(const CWatermark* pOther) const
{
    if (pOther == nullptr)
        return false;
    bool sameImage = m_pDib == pOther->m_pDib || (m_pDib != nullptr && m_pDib->IsSameImage(pOther->m_pDib));
    return sameImage && m_fileInfo.m_fileName.CompareNoCase(pOther->m_fileInfo.m_fileName) == 0 &&
           m_bTiled == pOther->m_bTiled && m_bStretched == pOther->m_bStretched &&
           (m_bTiled || m_bStretched || m_position == pOther->m_position) &&
           m_bMaintainAspectRatio == pOther->m_bMaintainAspectRatio &&
           m_bIntensityForAlpha == pOther->m_bIntensityForAlpha && m_alphaScale == pOther->m_alphaScale &&
           m_scale == pOther->m_scale && m_name.CompareNoCase(pOther->m_name) == 0;
}

// ---- GL resources

void CWatermark::ReleaseGLResources()
{
    // Only the drawing layer makes the picture's textures; without it there are none to let go of.
    if (!HasDrawingLayer())
        return;
    DeleteTextureImage();
    ReleaseTexture();
}

// ---- stored form

void CWatermark::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // The reading half below has to take the fields in exactly this order and with these
        // types; time and position go through LONG.
        ar << m_fileInfo.m_bFound;
        ar << m_fileInfo.m_fileName;
        ar << static_cast<LONG>(m_fileInfo.m_modified.GetTime());
        ar << static_cast<LONG>(m_position);
        ar << m_bTiled << m_bStretched << m_bMaintainAspectRatio << m_bBackground << m_bIntensityForAlpha;
        ar << m_alphaScale << m_scale;
        ar << m_name;
        ar.WriteObject(m_pDib);
        return;
    }
    LONG modified = 0;
    LONG position = 0;
    ar >> m_fileInfo.m_bFound;
    ar >> m_fileInfo.m_fileName;
    ar >> modified;
    m_fileInfo.m_modified = CTime(static_cast<time_t>(modified));
    ar >> position;
    m_position = position;
    ar >> m_bTiled >> m_bStretched >> m_bMaintainAspectRatio >> m_bBackground >> m_bIntensityForAlpha;
    ar >> m_alphaScale >> m_scale;
    ar >> m_name;
    if (m_pDib != nullptr)
        m_pDib->Release();
    // Null before the read: if the archive throws, the destructor must not release the old picture
    // a second time.
    m_pDib = nullptr;
    CDib* pDib = nullptr;
    ar >> pDib;
    if (pDib != nullptr && !pDib->HasImage())
    {
        // The screen image stays, without a picture; one that did not decode is named.
        if (const int failure = CPictureReadScope::TakeFailure(pDib); failure != 0)
            CPictureReadScope::NoteDropped(CDroppedPicture::kScreenImage,
                                           m_name.IsEmpty() ? m_fileInfo.m_fileName : m_name, failure);
        CDib::DropRead(ar, pDib);
        pDib = nullptr;
    }
    m_pDib = pDib;
    if (m_pDib != nullptr)
        m_pDib->AddReference();
}

// ---- validity

int CWatermark::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    // The cast covers both ends of the range 0 to 8: -1 turns into a huge unsigned value and fails
    // like 9 does. An accepted fix sets 8 and leaves status 0, a refused one gives 1. Mode 2 skips
    // the test.
    if (mode != 2 && static_cast<unsigned>(m_position) > 8)
    {
        AppendToMessageLog(21859u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_position = 8;
        }
        else
        {
            status = 1;
        }
    }
    // A screen image whose picture was left out when its model was read draws nothing: no damage.
    if (m_pDib == nullptr)
        return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
    // The class is checked before IsValid is called on it. Either picture fault outranks a bad
    // position: 3 for a wrong class, 2 for an invalid picture, 1 for the position alone.
    if (!m_pDib->IsKindOf(RUNTIME_CLASS(CDib)))
    {
        AppendToMessageLog(21860u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (!m_pDib->IsValid())
    {
        AppendToMessageLog(21860u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}

// ---- the cross-fade of a scene transition

bool ContainsSameWatermark(CWatermark* pWatermark, const std::vector<CWatermark*>* pList,
                           bool bBackgroundGroup)
{
    if (pWatermark == nullptr || pList == nullptr)
        return false;
    // For the list A, B, null, C the background group is A and B, and the overlay group starts
    // after the null at C. A list without a null has no overlay group, and with bBackgroundGroup
    // set it is scanned whole.
    auto it = pList->begin();
    if (!bBackgroundGroup)
    {
        it = std::find(pList->begin(), pList->end(), nullptr);
        if (it == pList->end())
            return false;
        ++it;
    }
    for (; it != pList->end() && *it != nullptr; ++it)
        if ((*it)->IsSameAs(pWatermark))
            return true;
    return false;
}

void ReleaseWatermarks(std::vector<CWatermark*>& list)
{
    // Emptied first: a release that erases must not leave a dangling entry behind.
    std::vector<CWatermark*> released;
    released.swap(list);
    for (CWatermark* pWatermark : released)
        if (pWatermark != nullptr)
        {
            // The texture goes first, since Release may delete the image. It goes even when others
            // still hold the image.
            if (HasDrawingLayer())
                pWatermark->ReleaseTexture();
            pWatermark->Release();
        }
}

CWatermarkTransition* CWatermarkTransition::Create(const std::vector<CWatermark*>& from,
                                                   const std::vector<CWatermark*>& to)
{
    if (from.empty() && to.empty())
        return nullptr;
    // Index 0 is background, 1 overlay. From A, B, null, C to B, null, C, D: in group 0 A fades
    // out and B is common, in group 1 C is common and D fades in. An image that moves across the
    // divider fades out in one group and fades in within the other.
    std::vector<CWatermark*> fadingOut[2], fadingIn[2], common[2];
    // Groups by place in the list, background before the divider, not by the background flag.
    int group = 0;
    for (CWatermark* pWatermark : from)
    {
        if (pWatermark == nullptr)
        {
            group = 1;
            continue;
        }
        if (ContainsSameWatermark(pWatermark, &to, group == 0))
            common[group].push_back(pWatermark);
        else
            fadingOut[group].push_back(pWatermark);
    }
    group = 0;
    for (CWatermark* pWatermark : to)
    {
        if (pWatermark == nullptr)
        {
            group = 1;
            continue;
        }
        // The common lists carry no divider, so passing true makes the search run over the whole
        // list. A match is left out here because the present picture's object already stands for
        // it.
        if (!ContainsSameWatermark(pWatermark, &common[group], true))
            fadingIn[group].push_back(pWatermark);
    }
    return new CWatermarkTransition(fadingOut[0], fadingIn[0], common[0], fadingOut[1], fadingIn[1],
                                    common[1]);
}

namespace
{

// The references taken here are given back by ReleaseWatermarks, one for each entry, so an image
// listed twice is held twice.
std::vector<CWatermark*> HeldCopy(const std::vector<CWatermark*>& list)
{
    for (CWatermark* pWatermark : list)
        if (pWatermark != nullptr)
            pWatermark->AddRef();
    return list;
}

} // namespace

CWatermarkTransition::CWatermarkTransition(const std::vector<CWatermark*>& fadingOutBackground,
                                           const std::vector<CWatermark*>& fadingInBackground,
                                           const std::vector<CWatermark*>& commonBackground,
                                           const std::vector<CWatermark*>& fadingOutOverlay,
                                           const std::vector<CWatermark*>& fadingInOverlay,
                                           const std::vector<CWatermark*>& commonOverlay)
    : m_fadingOutBackground(HeldCopy(fadingOutBackground)),
      m_fadingInBackground(HeldCopy(fadingInBackground)), m_commonBackground(HeldCopy(commonBackground)),
      m_fadingOutOverlay(HeldCopy(fadingOutOverlay)), m_fadingInOverlay(HeldCopy(fadingInOverlay)),
      m_commonOverlay(HeldCopy(commonOverlay))
{
}

CWatermarkTransition::~CWatermarkTransition()
{
    ReleaseAll();
}

// May run before the destructor does: each list is emptied as it is released, and a second run
// finds nothing.
void CWatermarkTransition::ReleaseAll()
{
    ReleaseWatermarks(m_fadingOutBackground);
    ReleaseWatermarks(m_fadingInBackground);
    ReleaseWatermarks(m_commonBackground);
    ReleaseWatermarks(m_fadingOutOverlay);
    ReleaseWatermarks(m_fadingInOverlay);
    ReleaseWatermarks(m_commonOverlay);
}
