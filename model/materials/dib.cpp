/*
 * Holds one picture in two forms, the encoded file bytes and the decoded pixels, plus alpha counts
 * taken from the pixels. Loading runs from bytes through ReadHeader to DecodeFileImage, while
 * pictures made from pixels run the other way through EncodeInto, and both end in CountAlpha so
 * that the alpha queries match the pixels. During a model read, each header read and decode draws
 * on the budget of the current CPictureReadScope, and a refusal costs that one picture rather than
 * the read. Saving and storing prefer the encoded bytes, so an edit of the pixels has to renew
 * them.
 */
#include "model/materials/dib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/entity/entity.h"
#include "model/materials/picturereadscope.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "paintlib/pldecodeallowance.h"
#include "platform/images/bitmapimagerep.h"

using tavrel::imageutils::ImageRep;
using tavrel::utils::CColor;

// Schema 3 is the newest form Serialize loads: schema 1 has a length and bytes, 2 puts a format in
// front, 3 adds a quality after JPEG bytes. A further field needs a higher number here and its own
// branch there.
IMPLEMENT_SERIAL(CDib, CObject, VERSIONABLE_SCHEMA | 3)

namespace
{

// Passed through the same quality parameter as the JPEG value below; the chosen format decides
// which of the two it means.
constexpr int kPNGLevel = 4;
constexpr int kJPEGQuality = 70;
constexpr unsigned int kNoStyleTemplateId = 941;

ustring ToUString(const CString& s)
{
    return ustring(s.ToUTF8());
}

// The text after the last "." of the path's file-name part.
CString ExtensionOf(const CString& path)
{
    // Comparing the dot with the last slash keeps a dotted folder from supplying an extension:
    // "a.b/c" has its dot at 1 and its slash at 3 and gives an empty string, while "a.b/c.png"
    // gives "png".
    int slash = path.ReverseFind(u'/');
    int dot = path.ReverseFind(u'.');
    if (dot < 0 || dot < slash)
        return CString();
    return path.Mid(dot + 1);
}

// One decode while a model is read: its allowance holds what the model's budget and work have left,
// so that the decoders' own memory and the pixels they make, and copies of them, stay within the
// budget at every moment, and their work within the model's. Nothing outside a read.
class CDecodeInBudget
{
public:
    // Outside a read there is no scope, so no allowance is set up and Settle returns 0 without
    // touching the null budget.
    CDecodeInBudget() : m_pBudget(CPictureReadScope::Current())
    {
        if (m_pBudget != nullptr)
            m_allowance.emplace(m_pBudget->GetLeft(), m_pBudget->GetWorkLeft());
    }
    CDecodeInBudget(const CDecodeInBudget&) = delete;
    CDecodeInBudget& operator=(const CDecodeInBudget&) = delete;

    // Once the decode is over: its work goes to the model's, and the reason its allowance refused it,
    // or 0.
    int Settle()
    {
        // Also makes a second call harmless, since the first one resets the allowance and the work
        // is charged once.
        if (!m_allowance)
            return 0;
        const PLDecodeAllowance::Account& used = m_allowance->Get();
        m_pBudget->TakeWork(used.GetWorkDone());
        // Read before the reset below, which destroys the account that used refers to. When both
        // limits were hit, the work limit is the one reported.
        const int reason = used.HasRefusedWork()    ? CDroppedPicture::kOverWork
                           : used.HasRefusedBytes() ? CDroppedPicture::kOverBudget
                                                    : 0;
        m_allowance.reset();
        return reason;
    }

private:
    CPictureReadScope* m_pBudget;
    std::optional<PLDecodeAllowance> m_allowance;
};

// Takes the bytes and reads their header, the decoder's memory within the budget of a read: the reason
// the picture was refused, or 0.
int ReadHeader(FileImage& file, uint32_t length, const unsigned char* bytes, int quality)
{
    CDecodeInBudget decode;
    const bool bRead = file.SetDataFromHeader(length, bytes, quality);
    const int refused = decode.Settle();
    // A budget refusal takes precedence over the read result, because a decoder starved of memory
    // also fails to read and would otherwise be reported as undecodable.
    return refused != 0 ? refused : bRead ? 0 : CDroppedPicture::kUndecodable;
}

// Encodes the image, then takes the bytes in again as a reader would, so that the recorded pixel
// size is the one a bitmap read from the same bytes records and identical pictures compare equal.
bool EncodeInto(FileImage& target, const ImageRep& image, uint32_t format, int quality)
{
    // Encoding goes to a local first, so a failed encode leaves target as it was. Resize relies on
    // this when it passes the bitmap's own file image as target.
    FileImage encoded;
    if (!encoded.Encode(image, format, quality))
        return false;
    return target.SetData(encoded.length_, encoded.data_, encoded.quality_);
}

} // namespace

CDib::CDib()
    : file_image_(nullptr), reference_count_(0), image_(nullptr), opaque_count_(0), clear_count_(0),
      partial_count_(0)
{
}

// Delegating to the default constructor first sets the pointers to null; CopyFrom begins with
// Clear, which would otherwise delete garbage.
CDib::CDib(const CDib& other) : CDib()
{
    CopyFrom(other);
}

CDib::~CDib()
{
    // Deleting a bitmap that still has holders would leave them with dangling pointers. Counted
    // bitmaps die through Release, and only those with count 0 may be deleted directly.
    KV_ASSERT(reference_count_ == 0);
    Clear();
}

int CDib::GetEntityType() const
{
    return 11;
}

CDib* CDib::AddReference()
{
    ++reference_count_;
    return this;
}

void CDib::Release()
{
    KV_ASSERT(reference_count_ > 0);
    // The old count is kept in a local because the object may be gone after the delete; nothing
    // may touch a member from there on.
    const int before = reference_count_--;
    if (before == 1)
        delete this;
}

void CDib::DropRead(CArchive& ar, CDib* pDib)
{
    // A count above 0 means that another holder met the same object earlier in the stream, so it
    // must survive this reader.
    if (pDib == nullptr || pDib->reference_count_ != 0)
        return;
    ar.ForgetObject(pDib);
    delete pDib;
}

CDib* CDib::ReadOwned(CArchive& ar)
{
    // A new object enters the load table (its class may too); a back-reference adds nothing.
    const UINT mappedBefore = ar.m_nMapCount;
    // Growth of the load table is the only sign of a first meeting. With 5 entries before, a new
    // object of a new class leaves 7 and one of a known class 6, while a back-reference leaves 5
    // and leads to the copy below.
    auto* pRead = static_cast<CDib*>(ar.ReadObject(RUNTIME_CLASS(CDib)));
    if (pRead == nullptr)
        return nullptr;
    if (ar.m_nMapCount > mappedBefore)
    {
        ar.ForgetObject(pRead);
        return pRead;
    }
    auto* pCopy = new CDib;
    // The object met before is neither deleted nor forgotten here, as others may point at it; the
    // caller owns the copy alone.
    pCopy->CopyFrom(*pRead);
    return pCopy;
}

void CDib::Clear()
{
    // The reference count is left alone: holders keep their pointer to this bitmap while its
    // picture is replaced. The platform bitmap goes too, since it was made from the old pixels.
    delete file_image_;
    file_image_ = nullptr;
    delete image_;
    image_ = nullptr;
    tavrel::imageutils::ImageRep::ReleaseObject(bitmap_image_rep_);
    opaque_count_ = clear_count_ = partial_count_ = 0;
}

platform::BitmapImageRep* CDib::GetBitmapImageRep()
{
    // If creation yields nothing the member stays null, so the next call tries again.
    if (!bitmap_image_rep_ && image_ != nullptr)
        bitmap_image_rep_ = image_->CreateBitmapImageRep();
    return bitmap_image_rep_.get();
}

void CDib::CopyFrom(const CDib& other)
{
    // Without this test Clear would delete the very pictures about to be copied.
    if (&other == this)
        return;
    Clear();
    if (other.file_image_ != nullptr)
    {
        file_image_ = new FileImage;
        file_image_->CopyFrom(*other.file_image_);
    }
    if (other.image_ != nullptr)
    {
        image_ = new ImageRep;
        image_->CopyFrom(*other.image_);
    }
    opaque_count_ = other.opaque_count_;
    clear_count_ = other.clear_count_;
    partial_count_ = other.partial_count_;
    // Holders belong to an object, not to its picture. The platform bitmap is not copied either;
    // GetBitmapImageRep makes one on demand.
    reference_count_ = 0;
}

void CDib::CountAlpha()
{
    opaque_count_ = clear_count_ = partial_count_ = 0;
    if (image_ != nullptr)
        image_->CountAlpha(opaque_count_, clear_count_, partial_count_);
}

int CDib::PixelCount() const
{
    // 0 without an image, as width and height are then 0; the fraction methods rely on that to
    // avoid a division by zero.
    return GetWidth() * GetHeight();
}

bool CDib::StoreOwnEncoding()
{
    // The old bytes go first, so after a failure the bitmap has no encoding at all rather than one
    // that disagrees with its pixels.
    delete file_image_;
    file_image_ = nullptr;
    if (image_ == nullptr)
        return false;
    auto encoded = std::make_unique<FileImage>();
    // Four bytes per pixel means an alpha channel, which JPEG cannot hold. Images of 3 or 1 bytes
    // per pixel go to JPEG.
    const bool bAlpha = image_->GetBytesPerPixel() == 4;
    if (!EncodeInto(*encoded, *image_, bAlpha ? FileImage::kFormatPNG : FileImage::kFormatJPEG,
                    bAlpha ? kPNGLevel : kJPEGQuality))
        return false;
    file_image_ = encoded.release();
    return true;
}

// ---- setting the picture

bool CDib::DecodeFileImage()
{
    // The encoded bytes stay whatever the outcome; callers that don't want bytes without a picture
    // must clear them.
    delete image_;
    image_ = nullptr;
    int failure = 0;
    if (file_image_ != nullptr && file_image_->IsValid())
    {
        // While a model is read the picture needs the decoded bytes its header gives (a palette counts
        // as colour once it is one) to be left in the model's budget before anything is allocated.
        CPictureReadScope* pBudget = CPictureReadScope::Current();
        // The cast comes first so that the product is formed in 64 bits and a huge header size
        // cannot wrap to a small one. A 100 by 50 picture counts 5000 bytes at 1 byte per pixel,
        // and 15000 at 2, which is raised to 3; a value of 0 counts as 1.
        const uint64_t headerBytes =
            static_cast<uint64_t>(file_image_->width_) * file_image_->height_ *
            std::max<uint32_t>(file_image_->bytes_per_pixel_ == 2 ? 3 : 1, file_image_->bytes_per_pixel_);
        std::unique_ptr<ImageRep> image;
        if (pBudget != nullptr && headerBytes > pBudget->GetLeft())
            failure = CDroppedPicture::kOverBudget;
        else
        {
            CDecodeInBudget decode;
            image = std::make_unique<ImageRep>();
            const bool bDecoded = image->DecodeFileImage(*file_image_);
            // Settled right after the decode, so that the allowance is gone before the budget
            // itself is charged for the pixels.
            failure = decode.Settle();
            if (failure == 0 && !bDecoded)
            {
                failure = CDroppedPicture::kUndecodable;
                // A picture refused once its decode ran keeps the share it would have held: no number
                // of pictures that decode only to be refused can make a read decode without end.
                if (pBudget != nullptr)
                    pBudget->Take(std::min(headerBytes, pBudget->GetLeft()));
            }
            // The real size of the decoded image is charged, not the header's estimate, and the
            // two can differ, so this may still refuse. The unique_ptr then frees the pixels on
            // leaving the block.
            if (failure == 0 && pBudget != nullptr &&
                !pBudget->Take(static_cast<uint64_t>(image->GetImageSize())))
                failure = CDroppedPicture::kOverBudget;
        }
        if (failure == 0 && image->IsValid())
            image_ = image.release();
    }
    // Reported on success too, with 0, and before the count so that the outcome is noted on every
    // path.
    CPictureReadScope::NoteFailure(this, failure);
    CountAlpha();
    return image_ != nullptr;
}

bool CDib::LoadFromFile(const CString& path)
{
    Clear();
    file_image_ = new FileImage;
    // Only a file that cannot be loaded drops the file image. If the bytes load but do not decode,
    // the result is false and the bytes are kept, unlike in LoadFromMemory.
    if (!file_image_->LoadFromFile(ToUString(path)))
    {
        delete file_image_;
        file_image_ = nullptr;
        return false;
    }
    return DecodeFileImage();
}

bool CDib::LoadFromMemory(unsigned int length, const unsigned char* bytes)
{
    Clear();
    file_image_ = new FileImage;
    // The header is read here and the picture decoded once, below; bytes that do not decode are not kept.
    if (ReadHeader(*file_image_, length, bytes, -1) != 0 || !DecodeFileImage())
    {
        Clear();
        return false;
    }
    return true;
}

bool CDib::SetFileImage(const FileImage* pFileImage)
{
    if (pFileImage == nullptr)
        return false;
    // Clear would delete the bytes passed in, so the bitmap's own file image is only decoded
    // again.
    if (pFileImage == file_image_)
        return DecodeFileImage();
    Clear();
    file_image_ = new FileImage;
    file_image_->CopyFrom(*pFileImage);
    return DecodeFileImage();
}

void CDib::SetImageRep(ImageRep* pImage)
{
    // Clear would delete the image being handed over. From here on the bitmap owns pImage and
    // deletes it; passing null just empties the bitmap.
    if (pImage == image_)
        return;
    Clear();
    image_ = pImage;
    CountAlpha();
    StoreOwnEncoding();
}

bool CDib::SetImageRepEncoded(const ImageRep* pImage, unsigned int format, int quality)
{
    if (pImage == nullptr)
        return false;
    // Copied before Clear, so pImage may be this bitmap's own image.
    auto copy = std::make_unique<ImageRep>();
    copy->CopyFrom(*pImage);
    Clear();
    if (!copy->IsValid())
        return false;
    image_ = copy.release();
    CountAlpha();
    auto encoded = std::make_unique<FileImage>();
    // A failed encoding still counts as success, because the pixels are there; EnsureFileImage can
    // make an encoding later.
    if (EncodeInto(*encoded, *image_, format, quality))
        file_image_ = encoded.release();
    return true;
}

bool CDib::Create(int width, int height, int bitsPerPixel, const void* pixels, double factor)
{
    int format;
    switch (bitsPerPixel)
    {
    case 32:
        format = ImageRep::kFormatRGBA;
        break;
    case 24:
        format = ImageRep::kFormatRGB;
        break;
    case 8:
        format = ImageRep::kFormatGrey;
        break;
    default:
        // Leaves before anything is changed, so an unsupported depth, or an invalid image below,
        // keeps the present picture.
        return false;
    }
    auto image = std::make_unique<ImageRep>();
    image->Create(width, height, format, 0, pixels);
    if (!image->IsValid())
        return false;
    if (factor != 1.0)
        image->Scale(factor);
    SetImageRep(image.release());
    return true;
}

CString CDib::GetResourceImageName(unsigned int id)
{
    return id == kNoStyleTemplateId ? CString(u"NoStyleTemplate") : CString();
}

bool CDib::LoadFromResource(unsigned int id)
{
    Clear();
    auto image = std::make_unique<ImageRep>();
    image->LoadNamedImage(ToUString(GetResourceImageName(id)));
    if (!image->IsValid())
        return false;
    image_ = image.release();
    CountAlpha();
    // Stored as BMP instead of through StoreOwnEncoding, so the pixels do not go through JPEG. If
    // that fails the bitmap keeps its pixels without encoded bytes.
    file_image_ = new FileImage;
    if (!EncodeInto(*file_image_, *image_, FileImage::kFormatBMP, 0))
    {
        delete file_image_;
        file_image_ = nullptr;
    }
    return true;
}

void CDib::EnsureFileImage()
{
    if (image_ != nullptr && file_image_ == nullptr)
        StoreOwnEncoding();
}

// ---- reading the picture

bool CDib::IsValid() const
{
    // A numeric comparison: it depends on kFormatPhotoshop being the highest accepted format
    // value. A format added after it is rejected here even if its pixels were decoded.
    if (file_image_ != nullptr && file_image_->format_ > FileImage::kFormatPhotoshop)
        return false;
    return image_ != nullptr;
}

int CDib::GetWidth() const
{
    return image_ != nullptr ? image_->GetWidth() : 0;
}

int CDib::GetHeight() const
{
    return image_ != nullptr ? image_->GetHeight() : 0;
}

unsigned char* CDib::GetPixelData() const
{
    return image_ != nullptr ? image_->GetPixelData() : nullptr;
}

int CDib::GetBitsPerPixel() const
{
    return image_ != nullptr ? image_->GetBytesPerPixel() * 8 : 0;
}

CColor CDib::GetAverageColor() const
{
    return image_ != nullptr ? image_->GetAverageColor() : CColor();
}

unsigned int CDib::GetFileFormat() const
{
    return file_image_ != nullptr ? file_image_->format_ : 0;
}

int CDib::GetFileQuality() const
{
    return file_image_ != nullptr ? file_image_->quality_ : 0;
}

bool CDib::IsSameImage(const CDib* pOther) const
{
    if (pOther == nullptr)
        return false;
    if (pOther == this)
        return true;
    // The encoded bytes are compared, never the pixels. Two bitmaps that both lack them count as
    // the same, and one with and one without count as different.
    if (file_image_ == nullptr || pOther->file_image_ == nullptr)
        return file_image_ == nullptr && pOther->file_image_ == nullptr;
    return file_image_->IsSame(pOther->file_image_);
}

bool CDib::CanSaveAs(const CString& extension) const
{
    if (image_ == nullptr)
        return false;
    const ustring ext = ToUString(extension);
    if (ImageRep::CanEncodeExtension(ext))
        return true;
    // The stored bytes can be written out unchanged, so a format without an encoder is still
    // possible when the picture came in that format.
    return file_image_ != nullptr && file_image_->IsFormat(ext);
}

// ---- alpha classification

bool CDib::IsOpaque() const
{
    // For 10000 pixels, counts of 10000 opaque and 0 clear pass; 9990 opaque and 10 partly
    // transparent fail the sum, and 10 clear pixels fail the first test. A bitmap without an image
    // passes, as 0 >= 0.
    return clear_count_ <= 0 && opaque_count_ + clear_count_ >= PixelCount();
}

bool CDib::HasPartialPixels() const
{
    // Whatever is neither opaque nor clear must be partial: 9990 opaque and 4 clear of 10000 leave
    // 6.
    return opaque_count_ + clear_count_ < PixelCount();
}

double CDib::GetClearFraction() const
{
    const int n = PixelCount();
    return n > 0 ? static_cast<double>(clear_count_) / n : 0.0;
}

double CDib::GetOpaqueFraction() const
{
    const int n = PixelCount();
    return n > 0 ? static_cast<double>(opaque_count_) / n : 0.0;
}

// ---- pixel copies and edits

namespace
{

unsigned char* CopyPixels(const ImageRep& image)
{
    const int size = image.GetImageSize();
    if (size <= 0)
        return nullptr;
    auto* pixels = new unsigned char[static_cast<size_t>(size)];
    std::memcpy(pixels, image.GetPixelData(), static_cast<size_t>(size));
    return pixels;
}

} // namespace

unsigned char* CDib::GetResizedPixels(int width, int height) const
{
    if (image_ == nullptr)
        return nullptr;
    // Works on a copy, so this bitmap's pixels and encoding stay as they are.
    ImageRep copy;
    if (!copy.CopyFrom(*image_) || !copy.Resize(width, height))
        return nullptr;
    return CopyPixels(copy);
}

CDib* CDib::CreateResizedCopy(int width, int height) const
{
    std::unique_ptr<unsigned char[]> pixels(GetResizedPixels(width, height));
    if (!pixels)
        return nullptr;
    auto* pDib = new CDib;
    // The factor 1.0 skips scaling, as the pixels already have the target size. Create encodes the
    // copy by its depth, so the source's file format is not carried over. The copy starts with
    // count 0 and belongs to the caller.
    if (!pDib->Create(width, height, GetBitsPerPixel(), pixels.get(), 1.0))
    {
        delete pDib;
        return nullptr;
    }
    return pDib;
}

unsigned char* CDib::GetOpaquePixels() const
{
    if (image_ == nullptr)
        return nullptr;
    // A fully opaque image is returned in its own layout, 1, 3 or 4 bytes per pixel; the other
    // branch returns 4. A caller has to work out which one applies before it indexes the array.
    if (clear_count_ == 0 && opaque_count_ + clear_count_ >= PixelCount())
        return CopyPixels(*image_);
    ImageRep copy;
    // The conversion must come before SetAllAlpha so that there is an alpha channel to fill.
    if (!copy.CopyFrom(*image_) || !copy.ConvertTo32Bit() || !copy.SetAllAlpha(1.0))
        return nullptr;
    return CopyPixels(copy);
}

bool CDib::Resize(int width, int height, bool bReencode)
{
    if (image_ == nullptr)
        return false;
    const bool bResized = image_->Resize(width, height);
    // Keeps the format and quality of the stored bytes, where StoreOwnEncoding would choose its
    // own. Without bReencode the stored bytes keep the old size, and SaveToFile prefers them.
    if (bReencode && file_image_ != nullptr)
        EncodeInto(*file_image_, *image_, file_image_->format_, file_image_->quality_);
    CountAlpha();
    return bResized;
}

// Writers save the stored bytes when they exist, so a bitmap that keeps them must keep them equal
// to the converted pixels.
void CDib::KeepEncodingInStep(bool bChanged)
{
    if (bChanged && file_image_ != nullptr)
        StoreOwnEncoding();
}

bool CDib::ConvertGreyToAlpha()
{
    if (image_ == nullptr)
        return false;
    const bool bDone = image_->ConvertGreyToAlpha();
    CountAlpha();
    // Re-encodes from the converted pixels, so the format follows their new depth: 4 bytes per
    // pixel become PNG, fewer JPEG.
    KeepEncodingInStep(bDone);
    return bDone;
}

bool CDib::ConvertAlphaToGrey()
{
    if (image_ == nullptr)
        return false;
    const bool bDone = image_->ConvertAlphaToGrey();
    CountAlpha();
    KeepEncodingInStep(bDone);
    return bDone;
}

// ---- writing files

bool CDib::SaveToFile(const CString& path) const
{
    try
    {
        const ustring upath = ToUString(path);
        if (file_image_ != nullptr && file_image_->IsValid() &&
            file_image_->format_ != FileImage::kFormatNone)
        {
            // Stored bytes are written unchanged when the extension names their format or none
            // that is known, which spares a JPEG a second lossy pass. Any other known extension,
            // or a failed write, falls through to encoding the pixels.
            const uint32_t format = FileImage::FormatFromExtension(ToUString(ExtensionOf(path)));
            if ((format == FileImage::kFormatNone || format == file_image_->format_) &&
                file_image_->WriteFile(upath))
                return true;
        }
        if (image_ != nullptr)
            return image_->SaveToFile(upath);
    }
    catch (CException* e)
    {
        // Exceptions end here and become a plain false; one caught by pointer must be freed with
        // Delete.
        e->Delete();
    }
    catch (...)
    {
    }
    return false;
}

bool CDib::SaveResizedToFile(const CString& path, int width, int height) const
{
    if (image_ == nullptr || !image_->IsValid())
        return false;
    // Starts from the pixels every time, as the stored bytes have the original size.
    ImageRep copy;
    if (!copy.CopyFrom(*image_) || !copy.Resize(width, height))
        return false;
    return copy.SaveToFile(ToUString(path));
}

// ---- stored form

void CDib::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        KV_ASSERT(file_image_ != NULL && file_image_->IsValid());
        EnsureFileImage();
        const int version = CVersionInfo::GetFileVersion();
        const bool bOld = version == KORVANTA3_0 || version == KORVANTA4_0 || version == KORVANTA5_0;
        const bool bCurrent = version == KORVANTA6_0 || version == KORVANTA7_0;
        std::unique_ptr<FileImage> converted;
        const FileImage* pOut = file_image_;
        // converted is declared outside this block because pOut may point into it until the bytes
        // are written. If the PNG encoding fails, the original bytes are stored.
        if (bOld && pOut != nullptr && image_ != nullptr &&
            (pOut->format_ == FileImage::kFormatTarga || pOut->format_ == FileImage::kFormatGIF))
        {
            // Older readers know neither format: they get the picture as PNG.
            converted = std::make_unique<FileImage>();
            if (converted->Encode(*image_, FileImage::kFormatPNG, kPNGLevel))
                pOut = converted.get();
        }
        // Without valid bytes the format and the length are both written as 0, which loading takes
        // as a bitmap without a picture.
        const bool bHasData = pOut != nullptr && pOut->IsValid();
        const DWORD format = bHasData ? pOut->format_ : 0;
        ar << format;
        if (!bOld && !bCurrent)
        {
            KV_ASSERT(0);
            return;
        }
        const DWORD length = bHasData ? pOut->length_ : 0;
        ar << length;
        if (length > 0)
            ar.Write(pOut->data_, length);
        // Old versions get no quality field. The loading side reads one for JPEG from schema 3 on,
        // so the two conditions must change together.
        if (bCurrent && format == FileImage::kFormatJPEG)
            ar << static_cast<LONG>(pOut->quality_);
        return;
    }

    Clear();
    CPictureReadScope::NoteFailure(this, 0);
    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CDib));
    if (schema == 0)
        return;
    // Schema 1 stores no format. The value only decides whether a quality follows; the decoder
    // works from the bytes themselves.
    DWORD format = FileImage::kFormatPNG;
    if (schema >= 2)
        ar >> format;
    DWORD length = 0;
    ar >> length;
    std::unique_ptr<unsigned char[]> bytes;
    if (length != 0)
    {
        // Checked before allocating, so a damaged length cannot ask for gigabytes that the archive
        // does not hold.
        if (length > ar.GetBytesLeft())
            AfxThrowArchiveException(CArchiveException::endOfFile);
        bytes.reset(new unsigned char[length]);
        if (ar.Read(bytes.get(), length) != length)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    LONG quality = 0;
    // Read before the return for an empty picture, because the field follows JPEG even at length 0
    // and skipping it would shift everything read afterwards.
    if (schema >= 3 && format == FileImage::kFormatJPEG)
        ar >> quality;
    if (length == 0)
        return;
    // The picture is decoded once, here; one that does not decode leaves the bitmap without a picture,
    // which its holder drops on its own, not the model.
    file_image_ = new FileImage;
    if (const int failure = ReadHeader(*file_image_, length, bytes.get(), quality); failure != 0)
    {
        delete file_image_;
        file_image_ = nullptr;
        CPictureReadScope::NoteFailure(this, failure);
        return;
    }
    // Frees this buffer before the decode allocates the pixels, which lowers the peak memory.
    bytes.reset();
    DecodeFileImage();
}
