// tavrel::NPREdge: how a style draws edges as hand-drawn strokes. Stroke prototype images for
// several stroke lengths (white alpha masks in memory, grey pictures in files), the stroke width,
// the dropout and fade distances and the halo gap at stroke ends. A style holds it as its item 1013;
// the stroke drawing state makes and binds its GL textures.
#pragma once

#include <vector>

#include "model/entity/drawlayer.h"
#include "xml/xmlio.h"

class CDib;

// The drawing layer's GL size rule for pictures (model/draw/glimagehelper.h): replaces the sides by
// their GL size; true when either changed.
KV_DRAW_LAYER bool ComputeGLTextureSize(int& width, int& height);

namespace tavrel
{

class NPREdge : public XMLSerializableObjectBase
{
public:
    // Older documents gave distances in pixels of this nominal viewport diagonal.
    static constexpr double kNominalDiagonal = 2200.0;

    static XMLClassInfo classInfo;
    static IXMLSerializableObject* Create();

    NPREdge();
    // Copies the settings and every image; no preview, no textures.
    NPREdge(const NPREdge& other);
    NPREdge& operator=(const NPREdge&) = delete;
    ~NPREdge() override;

    // Dropout distance as a fraction of the viewport diagonal, 0 to 1.
    bool SetDropoutLength(double value);
    double GetDropoutLength() const { return m_dropoutLength; }
    // Fade distance as a multiple of the dropout distance, at least 1.
    bool SetFadeFactor(double value);
    double GetFadeFactor() const { return m_fadeFactor; }
    bool SetDropoutLengthPixels(int pixels);
    bool SetFadeLengthPixels(int pixels);

    void SetWidth(int width) { m_width = width; }
    int GetWidth() const { return m_width; }
    void SetUseHalo(bool bUseHalo) { m_useHalo = bUseHalo; }
    bool GetUseHalo() const { return m_useHalo; }
    void SetHaloLength(int length) { m_haloLength = length; }
    int GetHaloLength() const { return m_haloLength; }
    void SetNumProtos(int count) { m_numProtos = count; }
    int GetNumProtos() const { return m_numProtos; }
    void SetLengths(const std::vector<int>& lengths) { m_lengths = lengths; }
    const std::vector<int>& GetLengths() const { return m_lengths; }

    // Takes ownership of the images (length-major: prototype p of length k at k * numProtos + p).
    void SetStrokeImages(const std::vector<CDib*>& images);
    // Deletes the images, the preview and the GL textures.
    void ClearStrokeImages();
    int GetStrokeImageCount() const { return static_cast<int>(m_images.size()); }
    // NULL outside 0 .. count - 1.
    CDib* GetStrokeImage(int i) const;
    // Prototype 0 of the length nearest 256 pixels, as a grey picture; NULL without images.
    CDib* GetPreviewImage();

    // The GL side, kept for the settings by the drawing layer in each GL context (made with the
    // drawing context current). Textures exist only for a complete set of images: numProtos * number
    // of lengths.
    KV_DRAW_LAYER void CreateTextures();
    // The texture of the current context for a stroke of screenLength pixels; index picks among the
    // prototypes. 0 without textures.
    KV_DRAW_LAYER unsigned int GetStrokeTexture(double screenLength, unsigned index) const;
    // The textures of every context: deleted in the current one, in the others when they are current.
    KV_DRAW_LAYER void ReleaseTextures();
    // Whether the current context has the textures.
    KV_DRAW_LAYER bool HasTextures() const;

    // Settings equal, distances within the length tolerance; images are not compared.
    bool operator==(const NPREdge& other) const;
    bool operator!=(const NPREdge& other) const { return !(*this == other); }

    const XMLClassInfo* GetXMLClassInfo() override;
    bool WriteXML(IXMLOutput& output) override;
    // False for a missing width, numProtos or lengths or an unreadable image; keeps what it read.
    bool ReadXML(IXMLInput& input) override;

private:
    bool ReadLengthsXML(IXMLInput& input);
    bool ReadImagesXML(IXMLInput& input);
    int TextureCount() const;

    int m_width;
    std::vector<int> m_lengths;
    int m_numProtos;
    std::vector<CDib*> m_images;
    CDib* m_pPreview;
    bool m_useHalo;
    int m_haloLength;
    double m_dropoutLength;
    double m_fadeFactor;
};

} // namespace tavrel
