// CDib: the program's reference-counted raster image. It keeps the encoded bytes of the image file as
// stored in the model file beside the decoded pixels, and classifies the pixels by alpha.
#pragma once

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/color.h"

#include <memory>

struct FileImage;
namespace platform
{
class BitmapImageRep;
}
namespace tavrel::imageutils
{
class ImageRep;
}

class CDib : public CObject
{
    DECLARE_SERIAL(CDib)

public:
    CDib();
    // Copies the file image, the image and the counters; the copy has no holders.
    CDib(const CDib& other);
    CDib& operator=(const CDib&) = delete;
    ~CDib() override;

    void Serialize(CArchive& ar) override;
    virtual int GetEntityType() const;

    CDib* AddReference();
    // The Release that takes the count from 1 to 0 deletes the bitmap.
    void Release();
    int GetReferenceCount() const { return reference_count_; }
    // A bitmap just read that its reader does not keep: freed when nobody holds it, and forgotten by the
    // archive so that later references to it in the stream read as null instead of a freed object.
    static void DropRead(CArchive& ar, CDib* pDib);
    // A bitmap for a reader that keeps it alone, without counting. One met for the first time is taken
    // from the archive, which forgets it so that nothing later in the stream can point at it; one met
    // before may be held by another reader and is copied (the copy has no holders).
    static CDib* ReadOwned(CArchive& ar);
    void Clear();
    // For bitmaps nobody holds yet: a copy of the other's pictures, count 0.
    void CopyFrom(const CDib& other);

    // Setting the picture; each starts from an empty bitmap and answers whether an image resulted.
    bool LoadFromFile(const CString& path);
    bool LoadFromMemory(unsigned int length, const unsigned char* bytes);
    bool SetFileImage(const FileImage* pFileImage);
    // Adopts the image and stores its own encoding.
    void SetImageRep(tavrel::imageutils::ImageRep* pImage);
    bool SetImageRepEncoded(const tavrel::imageutils::ImageRep* pImage, unsigned int format, int quality);
    // 32, 24 or 8 bits per pixel; pixels may be NULL; the image is scaled unless factor is exactly 1.
    bool Create(int width, int height, int bitsPerPixel, const void* pixels, double factor);
    bool LoadFromResource(unsigned int id);
    bool DecodeFileImage();
    void EnsureFileImage();

    bool HasImage() const { return image_ != nullptr; }
    tavrel::imageutils::ImageRep* GetImageRep() const { return image_; }
    const FileImage* GetFileImage() const { return file_image_; }
    bool IsValid() const;
    int GetWidth() const;
    int GetHeight() const;
    unsigned char* GetPixelData() const;
    int GetBitsPerPixel() const;
    tavrel::utils::CColor GetAverageColor() const;
    // The pixels as a platform bitmap for the user interface, made on first request and kept until the
    // picture is replaced; null without image.
    platform::BitmapImageRep* GetBitmapImageRep();
    unsigned int GetFileFormat() const;
    // The name the screen-image list uses for its format column.
    unsigned int GetImageFormat() const { return GetFileFormat(); }
    int GetFileQuality() const;
    bool IsSameImage(const CDib* pOther) const;
    bool CanSaveAs(const CString& extension) const;

    bool IsOpaque() const;
    bool HasPartialPixels() const;
    bool HasClearPixels() const { return clear_count_ > 0; }
    bool HasOpaquePixels() const { return opaque_count_ > 0; }
    double GetClearFraction() const;
    double GetOpaqueFraction() const;

    // New arrays owned by the caller (delete[]).
    unsigned char* GetResizedPixels(int width, int height) const;
    unsigned char* GetOpaquePixels() const;
    CDib* CreateResizedCopy(int width, int height) const;
    bool Resize(int width, int height, bool bReencode);
    bool ConvertGreyToAlpha();
    bool ConvertAlphaToGrey();

    bool SaveToFile(const CString& path) const;
    bool SaveResizedToFile(const CString& path, int width, int height) const;

    static CString GetResourceImageName(unsigned int id);

private:
    void CountAlpha();
    // PNG level 4 for images with alpha, JPEG quality 70 otherwise.
    bool StoreOwnEncoding();
    void KeepEncodingInStep(bool bChanged);
    int PixelCount() const;

    FileImage* file_image_;
    int reference_count_;
    tavrel::imageutils::ImageRep* image_;
    std::unique_ptr<platform::BitmapImageRep> bitmap_image_rep_;
    int opaque_count_;
    int clear_count_;
    int partial_count_;
};

CArchive& operator>>(CArchive& ar, CDib*& pDib);
