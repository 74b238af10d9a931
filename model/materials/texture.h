// CTexture: the picture of a textured material: a shared bitmap with its file name, the size of one
// repeat in model units and the colour that stands for the whole picture. It turns the bitmap into
// the image that is drawn (GL-sized, colourized, made translucent) and keeps one OpenGL texture of it
// in each GL context that draws it, held for it by the drawing layer.
#pragma once

#include "foundation/CString.h"
#include "foundation/color.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "xml/xmlio.h"

class CDib;
namespace tavrel::geometry
{
class CBoundingBox3d;
class CMatrix3x3;
} // namespace tavrel::geometry
namespace tavrel::imageutils
{
class ImageRep;
}

class CTexture : public CEntityInherit<CEntity, CTexture, KVR_Texture>, public tavrel::IXMLSerializableObject
{
    DECLARE_SERIAL(CTexture)
    friend CEntityInherit;

public:
    CTexture();
    CTexture(const CString& fileName, CDib* pDib, double xScale, double yScale);
    // The undo snapshot: entity part, scales, file name and average colour only.
    CTexture(const CTexture& other);
    // A copy with its own (or the model's identical) bitmap; the GL texture is not copied, and the
    // copy's own GL textures are let go of without being deleted.
    CTexture& operator=(const CTexture& other);
    ~CTexture() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    // The GL texture is let go of first, and the materials using the texture are told.
    void Swap(CEntity& other) override;

    virtual void SetXScale(double scale);
    virtual double GetXScale() const { return m_xScale; }
    virtual void SetYScale(double scale);
    virtual double GetYScale() const { return m_yScale; }
    virtual void SetDib(CDib* pDib);
    virtual CDib* GetDib() const { return m_pDib; }
    virtual CString GetFileName() const { return m_fileName; }
    // NULL when the name equals the current one ignoring case (nothing changes).
    virtual LPCTSTR SetFileName(LPCTSTR lpsz);
    virtual tavrel::utils::CColor GetAverageColor() const { return m_averageColor; }
    virtual void SetAverageColor(tavrel::utils::CColor color);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    // Set by the material; not recorded for undo. A colour of 0 means no colourizing.
    virtual void SetColorize(tavrel::utils::CColor color, bool bShiftHue, double transparency);
    virtual void ComputeColorizeOffsets(double& hue, double& saturation, double& lightness,
                                        tavrel::utils::CColor color, bool bShiftHue) const;
    KV_DRAW_LAYER virtual void ReleaseGLTexture();
    KV_DRAW_LAYER virtual void BindGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor);
    KV_DRAW_LAYER virtual void BeginTexGen(const double sPlane[4], const double tPlane[4]);
    KV_DRAW_LAYER virtual void EndTexGen();

    bool IsSameTexture(const CTexture* pOther) const;
    // The extension of the name's last component, without its dot; empty when there is none.
    static CString GetFileExtension(const CString& fileName);
    // The name for an exported texture file: kept when it names a JPEG, PNG or TIFF file, otherwise
    // given the extension png.
    static CString GetExportFileName(const CString& fileName);
    // Results of WriteTextureFile.
    enum
    {
        kTextureFileWritten = 0,
        kTextureFileWrongType = 1,
        kTextureFileFailed = 2
    };
    // Writes the picture to the path, as placed by the matrix (the identity when null) over the
    // rectangle of texture coordinates the bounds give (the whole picture when null); with
    // bPowerOfTwo the picture gets power-of-two sides.
    KV_DRAW_LAYER int WriteTextureFile(const CString& path, const tavrel::geometry::CMatrix3x3* pMatrix,
                                       const tavrel::geometry::CBoundingBox3d* pBounds, bool bPowerOfTwo);
    tavrel::utils::CColor GetColorizeColor() const { return m_colorizeColor; }
    bool GetShiftHue() const { return m_bShiftHue; }
    unsigned char GetAlpha() const { return m_alpha; }
    // The GL texture kept in the current context; 0 when there is none.
    KV_DRAW_LAYER unsigned int GetGLTexture() const;

    // The image to draw; the caller deletes it when bOwned comes back true. alpha -1 means the
    // texture's own opacity.
    KV_DRAW_LAYER tavrel::imageutils::ImageRep* GetPreparedImage(int alpha, bool bPowerOfTwo,
                                                                 bool& bOwned) const;
    // Makes the kept GL texture when there is none; false without bitmap.
    KV_DRAW_LAYER bool EnsureGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha, double factor);
    // A new GL texture the caller deletes; 0 without bitmap.
    KV_DRAW_LAYER unsigned int CreateGLTexture(bool bMipmap, bool bUseAlpha, bool bScaleAlpha,
                                               double factor) const;

    void NotifyMaterial(int kind);

    // The XML form inside a material file (texturexml.cpp); the picture goes to the package.
    const tavrel::XMLClassInfo* GetXMLClassInfo() override;
    bool WriteXML(tavrel::IXMLOutput& output) override;
    bool ReadXML(tavrel::IXMLInput& input) override;
    bool ShouldWrite(const ustring& context) override;
    static const tavrel::XMLClassInfo& GetXMLType();

private:
    void SwapOwn(CTexture& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Draws the rectangle (texture coordinates) of the placed picture into a width x height
    // off-screen context and writes what it shows to the path with the JPEG quality.
    KV_DRAW_LAYER int RenderTextureFile(const CString& path, const tavrel::geometry::CMatrix3x3& matrix,
                                        double left, double bottom, double right, double top, bool bBounded,
                                        int width, int height, int quality);
    // The GL textures are no longer this texture's: they are forgotten, not deleted.
    KV_DRAW_LAYER void ForgetGLTexture();
    void ReleaseDib();
    void AdoptDib(CDib* pDib);

    tavrel::utils::CColor m_colorizeColor;
    bool m_bShiftHue;
    unsigned char m_alpha;
    CString m_fileName;
    CDib* m_pDib;
    double m_xScale;
    double m_yScale;
    tavrel::utils::CColor m_averageColor;
};
