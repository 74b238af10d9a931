// CWatermark: a screen image, a picture drawn in screen space under the model (background) or over
// it (overlay): positioned in one of nine places, stretched over the view or tiled, with its own
// opacity. Holders share it by reference count; the last release erases it.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/ctime.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CArchive;
class CDib;
class ISketchView;

// The image file a picture came from; the screen image only keeps and passes it on.
struct CWatermarkFileInfo
{
    CString m_fileName;
    bool m_bFound = false;
    CTime m_modified;
};

// Codes of "Watermark Notification" (record: code, screen image or null).
enum
{
    kWatermarkErased = 1,
    kWatermarkChanged = 2,
    kWatermarkNameChanged = 3,
    kWatermarkDibChanged = 4,
    kWatermarkBackgroundChanged = 5,
    kWatermarkUndoRedo = 6,
    kWatermarkListReset = 7,
    kWatermarkEditConfirmed = 8,
    kWatermarkOrderChanged = 9
};

struct WatermarkNotificationData
{
    int code;
    class CWatermark* pWatermark;
};

void PostWatermarkNotification(CWatermark* pWatermark, int code);

class CWatermark : public CEntityInherit<CEntity, CWatermark, KVR_Watermark>
{
    DECLARE_SERIAL(CWatermark)
    friend CEntityInherit;

public:
    CWatermark();
    explicit CWatermark(LPCTSTR lpszName);
    // The undo snapshot: settings only, no picture, no GL data, no holders.
    CWatermark(const CWatermark& other);
    CWatermark& operator=(const CWatermark&) = delete;
    ~CWatermark() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    KV_DRAW_LAYER virtual void Draw(ISketchView* pView, bool bBackgroundPass);
    KV_DRAW_LAYER virtual void PrepareFadedTexture(double factor);
    virtual unsigned AddRef();
    // Erases the screen image when no holder is left (also when none was).
    virtual unsigned Release();
    virtual unsigned GetRefCount() const { return m_refCount; }

    const CString& GetName() const { return m_name; }
    void SetName(LPCTSTR lpszName);
    const CString& GetFileName() const { return m_fileInfo.m_fileName; }
    void SetFileName(LPCTSTR lpszFileName);
    void GetFileInfo(CString& fileName, bool& bFound, CTime& modified) const;
    void SetFileInfo(LPCTSTR lpszFileName, bool bFound, const CTime& modified);
    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    bool IsTiled() const { return m_bTiled; }
    void SetTiled(bool bTiled);
    bool IsStretched() const { return m_bStretched; }
    void SetStretched(bool bStretched);
    bool IsPositioned() const { return !m_bTiled && !m_bStretched; }
    void SetPositioned(bool bPositioned);
    bool GetMaintainAspectRatio() const { return m_bMaintainAspectRatio; }
    void SetMaintainAspectRatio(bool bMaintain);
    bool IsBackground() const { return m_bBackground; }
    void SetBackground(bool bBackground);
    double GetAlphaScale() const { return m_alphaScale; }
    void SetAlphaScale(double alphaScale);
    double GetScale() const { return m_scale; }
    void SetScale(double scale);
    bool GetIntensityForAlpha() const { return m_bIntensityForAlpha; }
    void SetIntensityForAlpha(bool bIntensity);
    CDib* GetDib() const { return m_pDib; }
    void SetDib(CDib* pDib);

    // Makes the texture of the current GL context when it has none; whether one exists. The drawing
    // layer keeps the textures, and the GL-sized picture they are made from, for the screen image.
    KV_DRAW_LAYER bool PrepareTexture(bool bOverrideAlpha, double alpha);
    // The texture of the current GL context; 0 when there is none.
    KV_DRAW_LAYER unsigned int GetTextureId() const;
    // The texture of every context: deleted in the current one, in the others when they are current.
    KV_DRAW_LAYER void ReleaseTexture();
    // The textures and the picture they are made from.
    void ReleaseGLResources();

    bool IsSameAs(const CWatermark* pOther) const;
    bool IsEquivalent(const CWatermark* pOther) const;

private:
    void SwapOwn(CWatermark& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    KV_DRAW_LAYER void DeleteTextureImage();
    KV_DRAW_LAYER void DrawPositioned(double z, double l, double r, double b, double t);
    KV_DRAW_LAYER void DrawStretched(double z, double l, double r, double b, double t);
    KV_DRAW_LAYER void DrawTiled(ISketchView* pView, double z, double l, double r, double b, double t);
    // One quad: upper left, upper right, lower right, lower left, texture from (0, 0) to (u, v).
    KV_DRAW_LAYER static void DrawQuad(double z, double l, double r, double b, double t, double u, double v);

    unsigned m_refCount;
    CWatermarkFileInfo m_fileInfo;
    CString m_name;
    int m_position;
    CDib* m_pDib;
    bool m_bTiled;
    bool m_bStretched;
    bool m_bMaintainAspectRatio;
    bool m_bBackground;
    double m_alphaScale;
    double m_scale;
    bool m_bIntensityForAlpha;
    // Erased and handed to an undo operation: a further release must not hand it over again.
    bool m_bErased = false;
};

// The cross-fade of screen images in a scene transition: those both pictures show stay, those only
// the present picture shows fade out, those only the target shows fade in. Every entry holds one
// reference on its screen image.
class CWatermarkTransition
{
public:
    // Null when both lists are empty. The caller owns the result.
    static CWatermarkTransition* Create(const std::vector<CWatermark*>& from,
                                        const std::vector<CWatermark*>& to);

    CWatermarkTransition(const std::vector<CWatermark*>& fadingOutBackground,
                         const std::vector<CWatermark*>& fadingInBackground,
                         const std::vector<CWatermark*>& commonBackground,
                         const std::vector<CWatermark*>& fadingOutOverlay,
                         const std::vector<CWatermark*>& fadingInOverlay,
                         const std::vector<CWatermark*>& commonOverlay);
    CWatermarkTransition(const CWatermarkTransition&) = delete;
    CWatermarkTransition& operator=(const CWatermarkTransition&) = delete;
    virtual ~CWatermarkTransition();

    // Progress t from 0 at the start towards 1.
    KV_DRAW_LAYER void SetWeight(double t);
    KV_DRAW_LAYER void Draw(ISketchView* pView, bool bBackgroundPass);
    // Deletes every texture, also the faded ones, and lets every screen image go.
    void ReleaseAll();

    std::vector<CWatermark*> m_fadingOutBackground;
    std::vector<CWatermark*> m_fadingInBackground;
    std::vector<CWatermark*> m_commonBackground;
    std::vector<CWatermark*> m_fadingOutOverlay;
    std::vector<CWatermark*> m_fadingInOverlay;
    std::vector<CWatermark*> m_commonOverlay;
};

// Whether the group of the list (background: up to the first divider; overlay: from there to the next
// divider or the end) holds a screen image that is the same as this one.
bool ContainsSameWatermark(CWatermark* pWatermark, const std::vector<CWatermark*>* pList,
                           bool bBackgroundGroup);
// Deletes the textures of the list's screen images, releases them and empties the list.
void ReleaseWatermarks(std::vector<CWatermark*>& list);
