/*
 * Holds the picture shown behind a 2D camera and works out how its frame is placed, drawn and
 * stored. CBackgroundImageSource owns the references to the full image and its reduced proxy,
 * while CBackgroundImage adds the settings, the holder count and the undo behaviour. A setter that
 * changes undoable state calls RecordChange before it writes, and SwapOwn later exchanges that
 * state with a snapshot but leaves the pictures where they are. The geometry methods share one set
 * of units in which the image is 1 high and A wide, and the offset delta_ widens the frame around
 * it. Serialize writes one of two layouts by file version and reads schemas 0 to 9.
 */
#include "model/scenes/backgroundimage.h"

#include <algorithm>
#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/transformation.h"
#include "model/materials/dib.h"
#include "model/root/geomarchive.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

// The 9 here and kNewestSchema below have to move together: Serialize throws for a schema above
// kNewestSchema.
IMPLEMENT_SERIAL(CBackgroundImage, CEntity, VERSIONABLE_SCHEMA | 9)

CString g_referenceFilePath;

namespace
{

constexpr int kNewestSchema = 9;
// Three doubles a point.
constexpr ULONGLONG kStoredPointSize = 24;

// The folder of the reference file: the path without its last component and trailing separator.
CString ReferenceFolder()
{
    // For /a/b/model the folder is /a/b, without a slash at the end; the two path functions below
    // rely on that missing slash. A name without a slash gives an empty folder.
    int slash = g_referenceFilePath.ReverseFind(u'/');
    return slash < 0 ? CString() : g_referenceFilePath.Left(slash);
}

// Takes the pointer by reference so that the holder's own member becomes null and a second call
// does nothing.
void ReleaseDib(CDib*& pDib)
{
    if (pDib != nullptr)
        pDib->Release();
    pDib = nullptr;
}

// Holds the new image before the old one goes, so the same image given twice survives.
void ReplaceDib(CDib*& pHeld, CDib* pNew)
{
    if (pNew != nullptr)
        pNew->AddReference();
    ReleaseDib(pHeld);
    pHeld = pNew;
}

} // namespace

CString MakeRelativeImagePath(const CString& path)
{
    // Without a reference file there is no folder to be relative to, so the path is stored as it
    // stands.
    if (g_referenceFilePath.IsEmpty())
        return path;
    const CString folder = ReferenceFolder();
    // The length test comes first in the condition below so that path[n] lies inside the string.
    const int n = folder.GetLength();
    // Whole folder components only, compared as the file system does (case-sensitively): a model in
    // /a/b must not claim /a/bc/p.jpg.
    if (path.GetLength() > n && path.Left(n) == folder && path[n] == u'/')
        return CString(u"./") + path.Mid(n);
    return path;
}

CString ResolveImagePath(const CString& stored)
{
    // In this case the text comes back untouched, backslashes included.
    if (g_referenceFilePath.IsEmpty())
        return stored;
    CString path = stored;
    path.Replace(u'\\', u'/');
    // Mid(1) drops the dot but keeps the slash that ReferenceFolder leaves off: beside /a/b/model,
    // ./c/p.jpg becomes /a/b/c/p.jpg.
    if (path.GetLength() >= 2 && path[0] == u'.' && path[1] == u'/')
        return ReferenceFolder() + path.Mid(1);
    return path;
}

// ---- the image source

CBackgroundImageSource::~CBackgroundImageSource()
{
    // Gives back the references that ReplaceDib or Serialize took for these two members.
    ReleaseDib(image_dib_);
    ReleaseDib(proxy_dib_);
}

// The caller has to take its own reference to the result; ReplaceDib does so for both callers
// here.
CDib* CBackgroundImageSource::MakeProxyDib(const CDib* pDib)
{
    if (pDib == nullptr || !pDib->HasImage())
        return nullptr;
    int w = pDib->GetWidth();
    int h = pDib->GetHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    // The longer side becomes 128 and the other follows in whole numbers: 4000 by 3000 gives 3000
    // * 128 / 4000 = 96, so 128 by 96. The shorter side is computed first because it needs the
    // longer one's old value. A picture already within 128 keeps its size.
    if (w > kProxySize || h > kProxySize)
    {
        if (w >= h)
        {
            h = h * kProxySize / w;
            w = kProxySize;
        }
        else
        {
            w = w * kProxySize / h;
            h = kProxySize;
        }
    }
    // A side rounded down to nothing still keeps one pixel.
    return pDib->CreateResizedCopy(std::max(w, 1), std::max(h, 1));
}

void CBackgroundImageSource::SetStorage(int kind)
{
    // A kind of -1 is reported and then taken as 0, which counts as storing the full image, since
    // the other code tests only for kStoreProxy.
    if (kind == -1)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "kind != -1");
        kind = 0;
    }
    if (kind == storage_)
        return;
    // The proxy exists only for kStoreProxy; another kind lets the held one go. The full image
    // stays in memory either way.
    CDib* pProxy = kind == kStoreProxy ? MakeProxyDib(image_dib_) : nullptr;
    ReplaceDib(proxy_dib_, pProxy);
    storage_ = kind;
}

// Works whatever the storage kind is, and leaves no proxy at all when there is no full image to
// reduce.
void CBackgroundImageSource::UpdateProxy()
{
    ReplaceDib(proxy_dib_, MakeProxyDib(image_dib_));
}

// Changes the full image only; the proxy is left to SetStorage and UpdateProxy.
void CBackgroundImageSource::SetDib(CDib* pDib)
{
    if (pDib == image_dib_)
        return;
    ReplaceDib(image_dib_, pDib);
    // With a null picture the last size stays, so the frame keeps its aspect while the image is
    // not loaded.
    if (pDib != nullptr)
    {
        width_ = pDib->GetWidth();
        height_ = pDib->GetHeight();
    }
}

void CBackgroundImageSource::Set(LPCTSTR path, CDib* pDib, int storage)
{
    path_ = path;
    // The image goes in before the storage kind because SetStorage makes the proxy from
    // image_dib_.
    SetDib(pDib);
    SetStorage(storage);
}

// The form matters only for reading. The order of the fields is the file format: a change to one
// branch has to be matched in the other.
void CBackgroundImageSource::Serialize(CArchive& ar, int form)
{
    if (ar.IsStoring())
    {
        ar << MakeRelativeImagePath(path_);
        ar << static_cast<LONG>(storage_);
        // One picture at most goes into the record, picked by the same test on storage_ that
        // decides below which member receives it.
        ar.WriteObject(storage_ == kStoreProxy ? proxy_dib_ : image_dib_);
        ar << static_cast<LONG>(width_) << static_cast<LONG>(height_) << static_cast<LONG>(image_extra_);
        ar << static_cast<LONG>(file_time_.GetTime());
        return;
    }
    CString stored;
    ar >> stored;
    path_ = ResolveImagePath(stored);
    // The older forms hold a flag that is true for the full image; it is translated to the two
    // storage kinds.
    if (form <= 2)
    {
        bool bFull = false;
        ar >> bFull;
        storage_ = bFull ? kStoreImage : kStoreProxy;
    }
    else
    {
        LONG storage = 0;
        ar >> storage;
        storage_ = storage;
    }
    if (image_dib_ != nullptr || proxy_dib_ != nullptr)
    {
        // Read into an object that already had images: the old ones go, so none is held twice.
        AfxAssertFailedLine(__FILE__, __LINE__, "image_dib_ == NULL && proxy_dib_ == NULL");
        ReleaseDib(image_dib_);
        ReleaseDib(proxy_dib_);
    }
    CDib* pDib = nullptr;
    ar >> pDib;
    if (storage_ != kStoreProxy && pDib == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "image_dib_ != NULL");
    if (pDib != nullptr && !pDib->HasImage())
    {
        // A bitmap without its picture (none stored, or one that did not decode) is left out, as its
        // other holders leave it out. The background is then one whose picture is missing: it keeps
        // its size and shows its outline and notice, and a save stores no picture that a later read
        // would refuse.
        CDib::DropRead(ar, pDib);
        pDib = nullptr;
        storage_ = kStoreProxy;
    }
    // After the drop above, storage_ says proxy and pDib is null, so both members stay null.
    if (storage_ == kStoreProxy)
        proxy_dib_ = pDib;
    else
        image_dib_ = pDib;
    // This is the source's own reference, the one its destructor releases.
    if (pDib != nullptr)
        pDib->AddReference();
    // Form 0 ends before the size and form 1 before the time; members a form does not carry keep
    // the values they had.
    if (form >= 1)
    {
        LONG width = 0, height = 0, extra = 0;
        ar >> width >> height >> extra;
        width_ = width;
        height_ = height;
        image_extra_ = extra;
    }
    if (form >= 2)
    {
        LONG time = 0;
        ar >> time;
        file_time_ = CTime(static_cast<time_t>(time));
    }
}

// ---- the background

CBackgroundImage::CBackgroundImage()
    : reference_count_(0), visible_(true), opacity_(1.0), delta_(0.0, 0.0, 0.0), auxiliary_value_(0.0)
{
}

CBackgroundImage::CBackgroundImage(const CBackgroundImage& other)
    : CEntityInherit(other), reference_count_(other.reference_count_), visible_(other.visible_),
      opacity_(other.opacity_), points_(other.points_), delta_(other.delta_),
      auxiliary_value_(other.auxiliary_value_)
{
    // The new source has no image, so SetStorage finds nothing to reduce and just notes the kind.
    source_.path_ = other.source_.path_;
    source_.SetStorage(other.source_.storage_);
}

CBackgroundImage::~CBackgroundImage()
{
    // Only the drawing layer makes the textures; without it there are none to let go of.
    if (HasDrawingLayer())
        ReleaseTexture();
}

void CBackgroundImage::Erase()
{
    // Textures and flag are dealt with before CEntity::Erase, because this object may no longer
    // exist when that call returns.
    if (HasDrawingLayer())
        ReleaseTexture();
    erased_ = true;
    CEntity::Erase();
}

// Exchanges the undoable state with a snapshot. Images, sizes and file times are not exchanged,
// since the snapshot has none.
void CBackgroundImage::SwapOwn(CBackgroundImage& other)
{
    std::swap(reference_count_, other.reference_count_);
    std::swap(visible_, other.visible_);
    std::swap(opacity_, other.opacity_);
    std::swap(points_, other.points_);
    std::swap(source_.path_, other.source_.path_);
    std::swap(delta_, other.delta_);
    std::swap(auxiliary_value_, other.auxiliary_value_);
    // SetStorage overwrites the kind, so ours is kept aside first. It also rebuilds each side's
    // proxy from that side's own image: a live background going from full to proxy storage gets a
    // proxy of its picture, while the snapshot gets just the kind.
    const int mine = source_.storage_;
    source_.SetStorage(other.source_.storage_);
    other.source_.SetStorage(mine);
    // What the textures show may have changed on both sides.
    if (HasDrawingLayer())
    {
        ReleaseTexture();
        other.ReleaseTexture();
    }
    // Undoing the last release brings the background back: its holders may release it again.
    erased_ = false;
    other.erased_ = false;
}

void CBackgroundImage::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
}

int CBackgroundImage::AddReference()
{
    // Comes before the count changes, so that the recorded state holds the old count and undo
    // restores it.
    RecordChange(true);
    // A holder taking it back after undo restored it makes it live again.
    erased_ = false;
    return ++reference_count_;
}

int CBackgroundImage::Release()
{
    // An erased background answers 0 without recording or erasing again, until AddReference or
    // SwapOwn clears the flag.
    if (erased_)
        return 0;
    RecordChange(true);
    // A count already at 0 stays there instead of going negative, and the erase below still runs.
    if (reference_count_ > 0)
        --reference_count_;
    const int count = reference_count_;
    // Erase may delete this object: the count is taken before.
    if (count == 0)
        Erase();
    return count;
}

// ---- geometry

double CBackgroundImage::GetImageAspect() const
{
    // The cast makes this a floating-point division: 4000 by 3000 gives 1.333, not 1. Without a
    // height the picture counts as square.
    return source_.height_ == 0 ? 1.0 : static_cast<double>(source_.width_) / source_.height_;
}

double CBackgroundImage::GetAspectRatio() const
{
    // Moving the frame centre by dx needs |dx| more room on each side to keep the whole image in a
    // centred frame, hence the factor 2; the same goes for dy. With A = 1.5 and dx = 0.25 the
    // ratio is 2 / 1 = 2; adding dy = 0.5 makes it 2 / 2 = 1.
    const double A = GetImageAspect();
    const double dx = delta_.X(), dy = delta_.Y();
    if (dx == 0.0 && dy == 0.0)
        return A;
    return (A + 2.0 * std::fabs(dx)) / (2.0 * std::fabs(dy) + 1.0);
}

CPoint3d CBackgroundImage::GetCenter() const
{
    // The image is 1 high, so its own centre is at (A / 2, 0.5), to which the offset is added. The
    // fallback of 0.5 agrees with an aspect of 1.
    const double halfWidth = source_.height_ == 0 ? 0.5 : GetImageAspect() / 2.0;
    return CPoint3d(halfWidth + delta_.X(), 0.5 + delta_.Y(), delta_.Z());
}

void CBackgroundImage::ApplyToCamera(CCamera& camera) const
{
    // The camera's own scale and centre are handed back to it, so pan and zoom survive while the
    // 2D flag and the aspect change.
    camera.Set2d(true, camera.Get2dScale(), camera.Get2dXCenter(), camera.Get2dYCenter());
    camera.SetAspectRatio(GetAspectRatio());
}

// ---- geometry of the frame and drawing

void CBackgroundImage::ComputeImageToFrameMatrix(double aspect, double dx, double dy, double m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0;
    // The frame is 1 + 2|dy| image units high; this factor brings it to a height of 1, and x uses
    // the same one to avoid distortion.
    const double s = 1.0 / (1.0 + 2.0 * std::fabs(dy));
    m[0] = s;
    m[5] = s;
    m[10] = 1.0;
    m[15] = 1.0;
    // Starts with the image at the left edge of a frame centred on 0. For a negative dx the extra
    // room lies to the left of the image, which then moves right by 2|dx|. With A = 1.5, dx =
    // -0.25 and dy = 0 this gives -1 + 0.5 = -0.5, so the image covers -0.5 to 1 in a frame from
    // -1 to 1.
    m[12] = -(aspect + 2.0 * std::fabs(dx)) * s / 2.0;
    if (dx < 0.0)
        m[12] += 2.0 * std::fabs(dx) * s;
    // The same rule upwards: the scaled frame runs from -0.5 to 0.5, and a negative dy lifts the
    // image off its lower edge.
    m[13] = -0.5;
    if (dy < 0.0)
        m[13] += 2.0 * std::fabs(dy) * s;
}

CTransformation CBackgroundImage::GetImageToFrameTransform() const
{
    double m[16];
    ComputeImageToFrameMatrix(GetImageAspect(), delta_.X(), delta_.Y(), m);
    return CTransformation(m);
}

// Gives the picture's size as a share of the viewport and its centre in half viewports, so -1 and
// 1 are the edges. A null result pointer is skipped.
void CBackgroundImage::GetViewportMapping(double viewAspect, double* scale, double* xCenter,
                                          double* yCenter) const
{
    const double A = GetImageAspect();
    const CTransformation T = GetImageToFrameTransform();
    const CPoint3d p0 = T * CPoint3d(0.0, 0.0, 0.0);
    const CPoint3d p1 = T * CPoint3d(A, 1.0, 0.0);
    const CPoint3d pc = T * CPoint3d(A / 2.0, 0.5, 0.0);
    const double F = GetAspectRatio();
    const double V = viewAspect;
    double s, x, y;
    // The frame is no wider than the view and fits by height, so the visible area is V wide and 1
    // high. With A = 1.5, dx = 0.25, dy = 0 and V = 2 the picture's centre is at -0.25 in the
    // frame, and the results are scale 1 and centre (-0.25, 0).
    if (F <= V)
    {
        s = A <= V ? p1.Y() - p0.Y() : (p1.X() - p0.X()) / V;
        x = 2.0 * pc.X() / V;
        y = 2.0 * pc.Y();
    }
    else
    {
        // The frame fits by width here, so the visible area is F wide and F / V high. As above,
        // the scale is measured on height when the image is narrower than the view and on width
        // otherwise.
        s = A <= V ? V * (p1.Y() - p0.Y()) / F : (p1.X() - p0.X()) / F;
        x = 2.0 * pc.X() / F;
        y = 2.0 * V * pc.Y() / F;
    }
    if (scale != nullptr)
        *scale = s;
    if (xCenter != nullptr)
        *xCenter = x;
    if (yCenter != nullptr)
        *yCenter = y;
}

// The extents are in frame coordinates, as GetImageToFrameTransform produces them. The four
// pointers are written without a test, so none may be null; a view aspect of 0 gives four zeros.
void CBackgroundImage::GetDrawingExtents(const CViewDefinition& definition, double* l, double* r, double* b,
                                         double* t) const
{
    double el = 0.0, er = 0.0, eb = 0.0, et = 0.0;
    const double V = definition.GetAspectRatio();
    if (V != 0.0)
    {
        const double F = GetAspectRatio();
        // The view shows the whole frame and more in one direction: with F = 2 and V = 1 both axes
        // run from -1 to 1, though the frame itself is 1 high.
        if (V < F)
        {
            el = -F / 2.0;
            er = F / 2.0;
            eb = -F / (2.0 * V);
            et = F / (2.0 * V);
        }
        else
        {
            el = -V / 2.0;
            er = V / 2.0;
            eb = -0.5;
            et = 0.5;
        }
        // A view showing part of the frustum (a tile) shows the matching part of the picture.
        double fl = 0.0, fr = 0.0, fb = 0.0, ft = 0.0;
        double nl = 0.0, nr = 0.0, nb = 0.0, nt = 0.0;
        definition.GetFrustum(fl, fr, fb, ft);
        definition.GetNearPlaneExtents(nl, nr, nb, nt, false);
        // Each edge is scaled by its own ratio: a left frustum edge at half the near plane's left
        // extent halves el. An extent of 0 gives 1 and leaves the edge alone instead of dividing
        // by it.
        auto ratio = [](double part, double whole) { return whole != 0.0 ? part / whole : 1.0; };
        el *= ratio(fl, nl);
        er *= ratio(fr, nr);
        eb *= ratio(fb, nb);
        et *= ratio(ft, nt);
    }
    *l = el;
    *r = er;
    *b = eb;
    *t = et;
}

unsigned char CBackgroundImage::GetAlphaByte() const
{
    if (opacity_ >= 1.0)
        return 255;
    // Very small opacities, 0 included, are raised to 5, so the byte never reaches 0. In between,
    // the value is cut to a whole number: 0.5 gives 127.
    if (opacity_ < 5.0 / 255.0)
        return 5;
    return static_cast<unsigned char>(255.0 * opacity_);
}

// ---- settings

void CBackgroundImage::SetVisible(bool bVisible)
{
    if (bVisible == visible_)
        return;
    RecordChange(true);
    visible_ = bVisible;
    if (HasDrawingLayer())
        ReleaseTexture();
}

void CBackgroundImage::SetOpacity(double opacity)
{
    // The range test is written as a negation so that a NaN, which fails every comparison, is
    // refused too.
    if (!(opacity >= 0.0 && opacity <= 1.0) || opacity == opacity_)
        return;
    RecordChange(true);
    opacity_ = opacity;
    // The textures are made with the alpha byte, so a new opacity needs new ones.
    if (HasDrawingLayer())
        ReleaseTexture();
}

void CBackgroundImage::SetAuxiliaryValue(double value)
{
    if (value == auxiliary_value_)
        return;
    RecordChange(true);
    auxiliary_value_ = value;
    if (HasDrawingLayer())
        ReleaseTexture();
}

void CBackgroundImage::SetFilePath(LPCTSTR path)
{
    KV_ASSERT(path);
    // Only the text changes here; the picture, the proxy and the textures stay those of the
    // earlier path.
    if (path == nullptr || source_.path_.Compare(path) == 0)
        return;
    RecordChange(true);
    source_.path_ = path;
}

void CBackgroundImage::SetDelta(const CVector3d& delta)
{
    // The offset lies in the image plane. It acts through the frame matrix and the aspect, so the
    // textures can stay.
    KV_ASSERT(delta.Z() == 0);
    if (delta == delta_)
        return;
    RecordChange(true);
    delta_ = delta;
}

void CBackgroundImage::SetDelta(double dx, double dy)
{
    CVector3d delta(dx, dy, 0.0);
    if (delta == delta_)
        return;
    RecordChange(true);
    delta_ = delta;
}

void CBackgroundImage::SetCenter(double x, double y)
{
    SetCenter(CPoint3d(x, y, 0.0));
}

void CBackgroundImage::SetCenter(const CPoint3d& center)
{
    // The inverse of GetCenter, with the same fallback: for A = 1.5 a centre of (1, 0.5) gives an
    // offset of (0.25, 0).
    const double halfWidth = source_.height_ == 0 ? 0.5 : GetImageAspect() / 2.0;
    SetDelta(center - CPoint3d(halfWidth, 0.5, 0.0));
}

void CBackgroundImage::SetStoreFullImage(bool bFull)
{
    // Kind 0 also counts as storing the full image, so asking for that leaves it at 0 and records
    // nothing.
    if (bFull == StoresFullImage())
        return;
    RecordChange(true);
    source_.SetStorage(bFull ? CBackgroundImageSource::kStoreImage : CBackgroundImageSource::kStoreProxy);
}

void CBackgroundImage::SetPoint(int i, const CPoint3d& point)
{
    // An index outside the list is ignored, and no change is recorded for it.
    if (i < 0 || i >= static_cast<int>(points_.size()))
        return;
    RecordChange(true);
    points_[static_cast<size_t>(i)] = point;
}

void CBackgroundImage::AddPoint(const CPoint3d& point)
{
    RecordChange(true);
    points_.push_back(point);
}

void CBackgroundImage::ClearPoints()
{
    if (points_.empty())
        return;
    RecordChange(true);
    points_.clear();
}

void CBackgroundImage::SetDib(CDib* pDib)
{
    if (pDib == source_.image_dib_)
        return;
    if (HasDrawingLayer())
        ReleaseTexture();
    source_.SetDib(pDib);
}

void CBackgroundImage::SetImage(LPCTSTR path, CDib* pDib, int storage)
{
    // Unlike SetDib, this drops the textures even when the picture is the same.
    if (HasDrawingLayer())
        ReleaseTexture();
    source_.Set(path, pDib, storage);
}

// ---- stored form

void CBackgroundImage::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // The older layout, in the order that schema 1 is read below: path, settings, points, full
        // image. The path is written without being made relative, and offset, auxiliary value and
        // proxy are left out.
        if (CVersionInfo::GetFileVersion() <= 6999)
        {
            ar << source_.path_;
            ar << visible_ << opacity_;
            ar << static_cast<DWORD>(points_.size());
            for (const CPoint3d& p : points_)
                ar << p;
            ar.WriteObject(source_.image_dib_);
            return;
        }
        source_.Serialize(ar, 3);
        ar << visible_ << opacity_;
        ar << static_cast<DWORD>(points_.size());
        for (const CPoint3d& p : points_)
            ar << p;
        ar << delta_;
        ar << auxiliary_value_;
        return;
    }

    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CBackgroundImage));
    if (schema > kNewestSchema)
        AfxThrowArchiveException(CArchiveException::badSchema);
    if (HasDrawingLayer() && HasTexture())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "!image_.IsValid()");
        ReleaseTexture();
    }
    // Schemas 0 and 1 have just the path here and their picture at the end of the record. Schemas
    // 2, 3 and 4 hold source forms 0, 1 and 2, and later ones form 3.
    if (schema <= 1)
        ar >> source_.path_;
    else
        source_.Serialize(ar, schema >= 5 ? 3 : static_cast<int>(schema) - 2);
    ar >> visible_ >> opacity_;
    DWORD count = 0;
    // The product is taken in 64 bits: in 32 bits a count of 178956971 times 24 would wrap to a
    // small number and pass the test.
    ar >> count;
    // A count that the bytes left cannot hold is a broken record: refused before anything is reserved.
    if (static_cast<ULONGLONG>(count) * kStoredPointSize > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    points_.clear();
    points_.reserve(count);
    for (DWORD i = 0; i < count; ++i)
    {
        CPoint3d p;
        ar >> p;
        points_.push_back(p);
    }
    // Records before schema 6 have no offset, and those before 7 no auxiliary value; a new object
    // then keeps its zeros.
    if (schema >= 6)
        ar >> delta_;
    if (schema >= 7)
        ar >> auxiliary_value_;
    if (schema == 8)
    {
        // A block no later schema keeps: read whole and dropped, so the next object reads in place.
        LONG unused = 0, pairs = 0;
        ar >> unused >> pairs;
        // A pair is two points, 48 bytes: 3 pairs ask for 144 bytes and six reads. A negative
        // count is refused before the cast would turn it into a huge one.
        if (pairs < 0 || static_cast<ULONGLONG>(pairs) * 2 * kStoredPointSize > ar.GetBytesLeft())
            AfxThrowArchiveException(CArchiveException::endOfFile);
        for (LONG i = 0; i < 2 * pairs; ++i)
        {
            CPoint3d p;
            ar >> p;
        }
    }
    CDib* pDib = nullptr;
    bool bDropped = false;
    if (schema == 0)
    {
        bool bHasImage = false;
        ar >> bHasImage;
        if (bHasImage)
        {
            // Nothing else owns the body until SetDib below takes it, so a failed read has to
            // delete it here.
            auto* pBody = new CDib;
            try
            {
                pBody->Serialize(ar);
            }
            catch (...)
            {
                delete pBody;
                throw;
            }
            // Read in place, the body is no object of the archive's, which has nothing to forget: one
            // without its picture is freed here.
            if (pBody->HasImage())
                pDib = pBody;
            else
                delete pBody;
            // Set only when the record announced a picture; one that never had any keeps its
            // storage kind.
            bDropped = pDib == nullptr;
        }
    }
    else if (schema == 1)
    {
        ar >> pDib;
        if (pDib != nullptr && !pDib->HasImage())
        {
            CDib::DropRead(ar, pDib);
            pDib = nullptr;
            bDropped = true;
        }
    }
    // SetDib takes the reference and also the width and height, which these old records do not
    // hold.
    if (pDib != nullptr)
        source_.SetDib(pDib);
    // As for a source read whole: without its picture the background is one whose picture is missing.
    if (bDropped)
        source_.storage_ = CBackgroundImageSource::kStoreProxy;
}

// ---- validity

int CBackgroundImage::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // The class is tested before IsValid is asked. The first picture that fails ends the check,
    // with status 3 for a wrong class and 2 for an invalid one.
    for (CDib* pDib : {source_.image_dib_, source_.proxy_dib_})
    {
        if (pDib == nullptr)
            continue;
        if (!pDib->IsKindOf(RUNTIME_CLASS(CDib)))
        {
            AppendToMessageLog(23039u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (!pDib->IsValid())
        {
            AppendToMessageLog(23039u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            return SetValidityStatus(this, 2, pStatuses);
        }
    }
    // Mode 2 passes over the opacity. A bad value is set to 1 only if ReportValidityFix agrees;
    // otherwise it stays and the status is 1. A repaired background returns 0 like a good one.
    if (mode != 2 && !(std::isfinite(opacity_) && opacity_ >= 0.0 && opacity_ <= 1.0))
    {
        AppendToMessageLog(23038u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        if (!ReportValidityFix(this, mode))
            return SetValidityStatus(this, 1, pStatuses);
        RecordChange(true);
        opacity_ = 1.0;
        if (HasDrawingLayer())
            ReleaseTexture();
    }
    return 0;
}
