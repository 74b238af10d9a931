/*
 * Holds a picture for a material: a reference-counted bitmap, its file name, scales and an average
 * colour. Bitmaps are exchanged through ReleaseDib and AdoptDib, which keep the count right, and
 * GL textures are dropped when a drawing layer exists. Property setters record the old state for
 * undo before they change a value, and scale changes and swaps also notify the parent material.
 * Loading handles several stored layouts and, when a bitmap arrives without its picture, reports
 * it by file name to the picture reading scope.
 */
#include "model/materials/texture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/foundationnotifications.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/picturereadscope.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "xml/stringconversion.h"

using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CTexture, CEntity, VERSIONABLE_SCHEMA | 6)

namespace
{

constexpr double kDefaultScale = 1.0 / 12.0;
constexpr int kNotifyChanged = 2;
constexpr int kNotifySwapped = 4;

} // namespace

CTexture::CTexture()
    : m_colorizeColor(), m_bShiftHue(true), m_alpha(255), m_pDib(nullptr), m_xScale(kDefaultScale),
      m_yScale(kDefaultScale), m_averageColor()
{
}

// Adds a reference of its own, so the caller keeps whatever reference it had. With a null bitmap
// the average colour stays at its default.
CTexture::CTexture(const CString& fileName, CDib* pDib, double xScale, double yScale) : CTexture()
{
    m_fileName = fileName;
    m_xScale = xScale;
    m_yScale = yScale;
    m_pDib = pDib;
    if (m_pDib != nullptr)
    {
        m_pDib->AddReference();
        m_averageColor = m_pDib->GetAverageColor();
    }
}

// Leaves the bitmap null and the colourizing at its defaults. What it copies are the four members
// that SwapOwn exchanges.
CTexture::CTexture(const CTexture& other)
    : CEntityInherit(other), m_colorizeColor(), m_bShiftHue(true), m_alpha(255), m_fileName(other.m_fileName),
      m_pDib(nullptr), m_xScale(other.m_xScale), m_yScale(other.m_yScale),
      m_averageColor(other.m_averageColor)
{
}

CTexture& CTexture::operator=(const CTexture& other)
{
    if (&other == this)
        return *this;
    if (HasDrawingLayer())
        ForgetGLTexture();
    // The source holds its own reference, so a bitmap both textures share survives this release.
    ReleaseDib();
    // Without an active model the bitmap is not copied and this texture ends up with none, though
    // the other values below are still taken over.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (other.m_pDib != nullptr && other.m_pDib->HasImage() && pModel != nullptr)
    {
        // Looks for a bitmap the model already has before making a copy, which saves the memory of
        // a second set of pixels.
        CDib* pDib = pModel->FindSharedDib(other.m_pDib);
        if (pDib == nullptr)
        {
            pDib = new CDib;
            pDib->CopyFrom(*other.m_pDib);
        }
        if (pDib->HasImage())
            AdoptDib(pDib);
        else if (pDib->GetReferenceCount() == 0) // never a bitmap that others hold
            delete pDib;
    }
    m_xScale = other.m_xScale;
    m_yScale = other.m_yScale;
    m_fileName = other.m_fileName;
    m_averageColor = other.m_averageColor;
    m_colorizeColor = other.m_colorizeColor;
    m_bShiftHue = other.m_bShiftHue;
    m_alpha = other.m_alpha;
    return *this;
}

CTexture::~CTexture()
{
    // Only the drawing layer makes GL textures; without it there are none to let go of.
    if (HasDrawingLayer())
        ReleaseGLTexture();
    ReleaseDib();
}

// Clears the pointer as well, so a second call does nothing.
void CTexture::ReleaseDib()
{
    if (m_pDib != nullptr)
        m_pDib->Release();
    m_pDib = nullptr;
}

// Does not let go of the bitmap held before; ReleaseDib has to run first or its reference is lost.
void CTexture::AdoptDib(CDib* pDib)
{
    m_pDib = pDib;
    if (m_pDib != nullptr)
        m_pDib->AddReference();
}

// A texture without a parent notifies nobody, as while it is still being set up.
void CTexture::NotifyMaterial(int kind)
{
    CEntity* pParent = GetParent();
    if (pParent == nullptr)
        return;
    if (pParent->GetEntityType() != KVR_Material)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "IsCMaterial(parent)");
        return;
    }
    // The data lives on the stack, so an observer must not keep the pointer.
    MaterialNotificationData data{kind, static_cast<CMaterial*>(pParent), CString()};
    CNotificationCenter::GetInstance()->PostNotification(notification::kMaterial, &data);
}

// ---- properties

void CTexture::SetXScale(double scale)
{
    if (scale == m_xScale)
        return;
    // Recorded before the assignment so that the undo state holds the old scale.
    RecordChange(true);
    m_xScale = scale;
    NotifyMaterial(kNotifyChanged);
}

void CTexture::SetYScale(double scale)
{
    if (scale == m_yScale)
        return;
    RecordChange(true);
    m_yScale = scale;
    NotifyMaterial(kNotifyChanged);
}

void CTexture::SetDib(CDib* pDib)
{
    KV_ASSERT(pDib);
    // Beyond saving work, this keeps the release below from destroying the very bitmap that is
    // about to be adopted.
    if (pDib == m_pDib)
        return;
    RecordChange(true);
    if (HasDrawingLayer())
        ReleaseGLTexture();
    ReleaseDib();
    AdoptDib(pDib);
}

// Returns the stored name after a change, and null both for a null argument and for a name that
// differs at most in case. The pointer is good until the name changes again.
LPCTSTR CTexture::SetFileName(LPCTSTR lpsz)
{
    if (lpsz == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpsz)");
        return nullptr;
    }
    if (m_fileName.CompareNoCase(lpsz) == 0)
        return nullptr;
    RecordChange(true);
    m_fileName = lpsz;
    return m_fileName;
}

void CTexture::SetAverageColor(CColor color)
{
    RecordChange(true);
    m_averageColor = color;
}

int CTexture::GetWidth() const
{
    return m_pDib != nullptr ? m_pDib->GetWidth() : 0;
}

int CTexture::GetHeight() const
{
    return m_pDib != nullptr ? m_pDib->GetHeight() : 0;
}

// Takes what follows the last dot of the last path part: "pics/wall.tar.gz" gives "gz". In
// "a.b/wall" the dot lies before the slash, so the result is empty.
CString CTexture::GetFileExtension(const CString& fileName)
{
    const ustring name = CStringToUString(fileName);
    const size_t slash = name.find_last_of(u'/');
    const size_t start = slash == ustring::npos ? 0 : slash + 1;
    const size_t dot = name.find_last_of(u'.');
    // A name that starts with its only dot (".png") is a hidden file without an extension.
    if (dot == ustring::npos || dot < start || name.find_first_not_of(u'.', start) > dot)
        return CString();
    return UStringToCString(name.substr(dot + 1));
}

// JPEG, PNG and TIFF names pass through unchanged. Others end in png, so "wall" becomes
// "wall.png".
CString CTexture::GetExportFileName(const CString& fileName)
{
    const CString ext = GetFileExtension(fileName);
    switch (FileImage::FormatFromExtension(CStringToUString(ext)))
    {
    case FileImage::kFormatJPEG:
    case FileImage::kFormatPNG:
    case FileImage::kFormatTIFF:
        return fileName;
    default:
        break;
    }
    if (ext.IsEmpty())
        return fileName + _T(".png");
    // Cuts off the extension but keeps its dot: "wall.bmp" is cut to "wall." before "png" is
    // added.
    return fileName.Left(fileName.GetLength() - ext.GetLength()) + _T("png");
}

// Compares name, pixel size and scales exactly, not the pixels or colours. Two textures without
// bitmaps both count as 0 by 0.
bool CTexture::IsSameTexture(const CTexture* pOther) const
{
    return pOther != nullptr && m_fileName.Compare(pOther->m_fileName) == 0 &&
           GetWidth() == pOther->GetWidth() && GetHeight() == pOther->GetHeight() &&
           m_xScale == pOther->m_xScale && m_yScale == pOther->m_yScale;
}

// ---- colourizing

void CTexture::SetColorize(CColor color, bool bShiftHue, double transparency)
{
    if (HasDrawingLayer())
        ReleaseGLTexture();
    m_colorizeColor = color;
    m_bShiftHue = bShiftHue;
    // Only a transparency between 0 and 1 gives an opacity byte; anything else (NaN included) is
    // taken as the nearest end of the range.
    const double clamped = transparency > 0.0 ? std::min(transparency, 1.0) : 0.0;
    // The fraction is cut off: a transparency of 0.5 gives 127, 0 gives 255 and 1 gives 0.
    m_alpha = static_cast<unsigned char>(static_cast<int>((1.0 - clamped) * 255.0));
    // A set colour stands in for the average. Clearing it goes back to the bitmap's own average
    // or, without a bitmap, leaves the old value.
    if (color.IsSet())
        m_averageColor = color;
    else if (m_pDib != nullptr)
        m_averageColor = m_pDib->GetAverageColor();
}

void CTexture::ComputeColorizeOffsets(double& hue, double& saturation, double& lightness, CColor color,
                                      bool bShiftHue) const
{
    // Zero offsets are the answer when there is no bitmap to measure from.
    hue = saturation = lightness = 0.0;
    if (m_pDib == nullptr)
        return;
    tavrel::utils::ComputeHSLOffset(hue, lightness, saturation, m_pDib->GetAverageColor(), color, bShiftHue);
}

// ---- entity operations

void CTexture::Erase()
{
    if (HasDrawingLayer())
        ReleaseGLTexture();
    CEntity::Erase();
}

void CTexture::Swap(CEntity& other)
{
    if (HasDrawingLayer())
        ReleaseGLTexture();
    CEntityInherit::Swap(other);
    // Sent after the exchange so that observers see the new values.
    NotifyMaterial(kNotifySwapped);
}

// Exchanges what the copy constructor carries over; the bitmap and the colourizing stay where they
// are.
void CTexture::SwapOwn(CTexture& other)
{
    std::swap(m_xScale, other.m_xScale);
    std::swap(m_yScale, other.m_yScale);
    std::swap(m_fileName, other.m_fileName);
    std::swap(m_averageColor, other.m_averageColor);
}

// The write side picks its layout by file version, the read side by class schema. Fields must be
// read in the order they were written, because the archive has no names to find them by.
void CTexture::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const int version = CVersionInfo::GetFileVersion();
        if (version == KORVANTA6_0 || version == KORVANTA7_0)
        {
            CEntity::Serialize(ar);
            ar.WriteObject(m_pDib);
        }
        else
        {
            ar << (m_pDib != nullptr);
            if (m_pDib != nullptr)
                m_pDib->Serialize(ar);
        }
        ar << m_xScale << m_yScale;
        ar << m_fileName;
        ar << m_averageColor;
        return;
    }

    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CTexture));
    if (schema >= 5)
        CEntity::Serialize(ar);
    // Why a stored picture was left out, named once the file name is read.
    int dropped = 0;
    // These schemas store the bitmap as an archive object; schemas 2 to 5 store a flag followed by
    // the bitmap's data in place.
    if (schema >= 6 || schema <= 1)
    {
        ReleaseDib();
        CDib* pDib = nullptr;
        ar >> pDib;
        // A bitmap without a picture is dropped: the texture keeps its average colour.
        if (pDib != nullptr && !pDib->HasImage())
        {
            // Taken before DropRead, because the reason is looked up by the bitmap's address.
            dropped = CPictureReadScope::TakeFailure(pDib);
            CDib::DropRead(ar, pDib);
        }
        else
            AdoptDib(pDib);
    }
    else
    {
        bool bHasDib = false;
        ar >> bHasDib;
        if (bHasDib)
        {
            // Owns a newly made bitmap until it is adopted, so an exception while reading frees
            // it. A bitmap the texture already has is read into directly and stays out of this
            // pointer.
            std::unique_ptr<CDib> owned;
            CDib* pDib = m_pDib;
            if (pDib == nullptr)
            {
                owned = std::make_unique<CDib>();
                pDib = owned.get();
            }
            pDib->Serialize(ar);
            if (!pDib->HasImage())
            {
                dropped = CPictureReadScope::TakeFailure(pDib);
                if (owned == nullptr)
                    ReleaseDib();
            }
            else if (owned != nullptr)
            {
                // A new bitmap starts without references, so the one AdoptDib adds takes over from
                // the unique_ptr.
                AdoptDib(owned.release());
            }
        }
    }
    ar >> m_xScale >> m_yScale;
    ar >> m_fileName;
    if (dropped != 0)
        CPictureReadScope::NoteDropped(CDroppedPicture::kTexture, m_fileName, dropped);
    // Schema 0 stores no average colour, so it is worked out from the bitmap, if there is one.
    if (schema == 0)
    {
        if (m_pDib != nullptr)
            m_averageColor = m_pDib->GetAverageColor();
    }
    else
    {
        ar >> m_averageColor;
    }
    // Schema 3 has two more values at the end; they are read and discarded to leave the archive at
    // the start of the next object.
    if (schema == 3)
    {
        LONG ignored = 0;
        ar >> ignored >> ignored;
    }
}

// Bitmap problems end the check at once, with status 3 for a wrong class and 2 for an invalid
// bitmap. Mode 2 stops before the scales.
int CTexture::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    if (m_pDib != nullptr)
    {
        if (!m_pDib->IsKindOf(RUNTIME_CLASS(CDib)))
        {
            AppendToMessageLog(21841u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (!m_pDib->IsValid())
        {
            AppendToMessageLog(21841u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            return SetValidityStatus(this, 2, pStatuses);
        }
    }
    if (mode == 2)
        return 0;
    // A scale must be finite and not zero. When ReportValidityFix agrees, a NaN or 0 becomes 1.0
    // and the status stays 0; otherwise the scale is kept and the status becomes 1.
    auto checkScale = [&](double& scale, UINT message)
    {
        if (std::isfinite(scale) && scale != 0.0)
            return;
        AppendToMessageLog(message, static_cast<LPCTSTR>(GetEntityDescription(this)));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            scale = 1.0;
        }
        else
        {
            status = 1;
        }
    };
    checkScale(m_xScale, 21842u);
    checkScale(m_yScale, 21843u);
    if (status == 0)
        return 0;
    return SetValidityStatus(this, status, pStatuses);
}
