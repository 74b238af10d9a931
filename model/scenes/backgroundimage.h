// CBackgroundImage: the photograph behind the model in a scene with a 2D camera. It keeps the image
// (whole, or a small proxy while the full image lives in its file), the offset of the camera's frame
// centre from the image centre, its visibility and opacity; the drawing layer keeps beside it the GL
// textures it was last drawn with in each GL context. The model root and every scene that shows it hold
// references; the last release erases it.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/ctime.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CArchive;
class CCamera;
class CDib;
class CViewDefinition;
class ISketchView;
namespace tavrel::geometry
{
class CTransformation;
}

// The path of the model file being read or written; stored image paths are relative to its folder.
extern CString g_referenceFilePath;

// "./" and the rest of the path when it lies in the reference folder, else the path unchanged.
CString MakeRelativeImagePath(const CString& path);
// Backslashes become slashes and a "./" path is taken from the reference folder.
CString ResolveImagePath(const CString& stored);

// The image, its proxy and the file it came from.
class CBackgroundImageSource
{
public:
    enum
    {
        kStoreImage = 1,
        kStoreProxy = 2
    };
    // The longer side of a proxy.
    static constexpr int kProxySize = 128;

    CBackgroundImageSource() = default;
    CBackgroundImageSource(const CBackgroundImageSource&) = delete;
    CBackgroundImageSource& operator=(const CBackgroundImageSource&) = delete;
    ~CBackgroundImageSource();

    void SetStorage(int kind);
    void UpdateProxy();
    // Path, full image (size taken from a non-null one) and storage; proxy as the storage asks.
    void Set(LPCTSTR path, CDib* pDib, int storage);
    // Replaces the full image, taking the size from a non-null one.
    void SetDib(CDib* pDib);
    // Forms 0 to 2 read a storage flag, form 3 a storage kind; from form 1 on the size follows, from
    // form 2 on the file time. Writing always uses form 3.
    void Serialize(CArchive& ar, int form);
    // A reduced copy whose longer side is at most kProxySize; null without image.
    static CDib* MakeProxyDib(const CDib* pDib);

    CString path_;
    int storage_ = 0;
    CDib* image_dib_ = nullptr;
    CDib* proxy_dib_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int image_extra_ = 0;
    CTime file_time_;
    CTime current_file_time_;
};

class CBackgroundImage : public CEntityInherit<CEntity, CBackgroundImage, KVR_BackgroundImage>
{
    DECLARE_SERIAL(CBackgroundImage)
    friend CEntityInherit;

public:
    using CPoint3d = tavrel::geometry::CPoint3d;
    using CVector3d = tavrel::geometry::CVector3d;

    CBackgroundImage();
    // The undo snapshot: settings, path, storage and holder count; no image, size or times. The count
    // is kept so that undoing a change leaves the holders' references counted.
    CBackgroundImage(const CBackgroundImage& other);
    CBackgroundImage& operator=(const CBackgroundImage&) = delete;
    ~CBackgroundImage() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    virtual int AddReference();
    // Erases the background when no holder is left (also when none was).
    virtual int Release();
    virtual int GetReferenceCount() const { return reference_count_; }

    CDib* GetDib() const { return source_.image_dib_; }
    CDib* GetProxyDib() const { return source_.proxy_dib_; }
    CString GetFilePath() const { return source_.path_; }
    int GetStorage() const { return source_.storage_; }
    bool StoresFullImage() const { return source_.storage_ != CBackgroundImageSource::kStoreProxy; }
    int GetWidth() const { return source_.width_; }
    int GetHeight() const { return source_.height_; }
    int GetImageExtra() const { return source_.image_extra_; }
    const CTime& GetFileTime() const { return source_.file_time_; }
    void SetFileTime(const CTime& time) { source_.file_time_ = time; }
    const CTime& GetCurrentFileTime() const { return source_.current_file_time_; }
    void SetCurrentFileTime(const CTime& time) { source_.current_file_time_ = time; }
    bool IsVisible() const { return visible_; }
    double GetOpacity() const { return opacity_; }
    double GetAuxiliaryValue() const { return auxiliary_value_; }
    const CVector3d& GetDelta() const { return delta_; }
    const std::vector<CPoint3d>& GetPoints() const { return points_; }

    // The frame aspect: image aspect widened by the offset.
    double GetAspectRatio() const;
    // The frame centre in image units.
    CPoint3d GetCenter() const;

    void SetVisible(bool bVisible);
    void SetOpacity(double opacity);
    void SetAuxiliaryValue(double value);
    void SetFilePath(LPCTSTR path);
    void SetDelta(const CVector3d& delta);
    void SetDelta(double dx, double dy);
    void SetCenter(double x, double y);
    void SetCenter(const CPoint3d& center);
    void SetStoreFullImage(bool bFull);
    void SetPoint(int i, const CPoint3d& point);
    void AddPoint(const CPoint3d& point);
    void ClearPoints();
    // Neither records a change: the image is no undoable state.
    void SetDib(CDib* pDib);
    void SetImage(LPCTSTR path, CDib* pDib, int storage);
    // The textures of every context: deleted in the current one, in the others when they are current.
    KV_DRAW_LAYER void ReleaseTexture();
    void UpdateProxy() { source_.UpdateProxy(); }

    void ApplyToCamera(CCamera& camera) const;

    // ---- geometry of the frame and drawing
    // Image units to frame coordinates, column-major.
    static void ComputeImageToFrameMatrix(double aspect, double dx, double dy, double m[16]);
    tavrel::geometry::CTransformation GetImageToFrameTransform() const;
    void GetViewportMapping(double viewAspect, double* scale, double* xCenter, double* yCenter) const;
    void GetDrawingExtents(const CViewDefinition& definition, double* l, double* r, double* b,
                           double* t) const;
    // The alpha byte the textures are made with.
    unsigned char GetAlphaByte() const;
    // Loads the textures of the current context when it has none.
    KV_DRAW_LAYER void PrepareTexture();
    KV_DRAW_LAYER void Draw(ISketchView* pView);
    // Whether the current context has the textures.
    KV_DRAW_LAYER bool HasTexture() const;

private:
    void SwapOwn(CBackgroundImage& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // The image aspect A, 1 without height.
    double GetImageAspect() const;
    KV_DRAW_LAYER void DrawNotice(int viewportWidth, int viewportHeight);

    int reference_count_;
    bool visible_;
    double opacity_;
    std::vector<CPoint3d> points_;
    CBackgroundImageSource source_;
    CVector3d delta_;
    double auxiliary_value_;
    // Erased and handed to an undo operation: a further release must not hand it over again.
    bool erased_ = false;
};

CArchive& operator>>(CArchive& ar, CBackgroundImage*& pImage);
