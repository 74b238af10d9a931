/*
 * Keeps the stroke pictures and settings for hand-drawn edges and moves them to and from XML. The
 * pictures lie in one flat list addressed by length and prototype, so the lengths, the prototype
 * count and the list have to agree; TextureCount checks this before textures are made. ReadXML
 * empties the object first, then reads the attributes, the lengths and the pictures. In memory the
 * pictures are alpha masks, and they turn grey only while they are written or copied for the
 * preview. ClearStrokeImages is the one place where pictures, textures and preview are let go, and
 * replacing, reading and destroying all pass through it.
 */
#include "model/styles/npredge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/tolerance.h"
#include "model/materials/dib.h"
#include "model/materials/imagexml.h"
#include "xml/documentpersister.h"
#include "xml/xmlnamespaces.h"

namespace tavrel
{

namespace
{

// Element names carry the namespace prefix, while the attribute names below are used without one.
ustring NPRName(const char* local)
{
    return ustring(korvanta::kNPRNamespace) + ustring(":") + ustring(local);
}

const ustring kDropoutLength("dropoutLength");
const ustring kFadeFactor("fadeFactor");
const ustring kWidth("width");
const ustring kUseHalo("useHalo");
const ustring kHaloLength("haloLength");
const ustring kNumProtos("numProtos");
const ustring kMinLength("minLength");
const ustring kFadeLength("fadeLength");
const ustring kId("id");

// The preview shows the prototype whose length is nearest this many pixels.
constexpr int kPreviewLength = 256;

} // namespace

XMLClassInfo NPREdge::classInfo("NPREdge", "nprEdge", korvanta::kNPRNamespace, &NPREdge::Create);

IXMLSerializableObject* NPREdge::Create()
{
    return new NPREdge;
}

NPREdge::NPREdge()
    : m_width(16), m_numProtos(0), m_pPreview(nullptr), m_useHalo(true), m_haloLength(6),
      m_dropoutLength(0.01), m_fadeFactor(1.5)
{
}

// Each picture is copied because both objects delete their own in the destructor. A null entry
// stays null, so the later pictures keep their index.
NPREdge::NPREdge(const NPREdge& other)
    : XMLSerializableObjectBase(other), m_width(other.m_width), m_lengths(other.m_lengths),
      m_numProtos(other.m_numProtos), m_pPreview(nullptr), m_useHalo(other.m_useHalo),
      m_haloLength(other.m_haloLength), m_dropoutLength(other.m_dropoutLength),
      m_fadeFactor(other.m_fadeFactor)
{
    m_images.reserve(other.m_images.size());
    for (CDib* pImage : other.m_images)
    {
        CDib* pCopy = nullptr;
        if (pImage != nullptr)
        {
            pCopy = new CDib;
            pCopy->CopyFrom(*pImage);
        }
        m_images.push_back(pCopy);
    }
}

NPREdge::~NPREdge()
{
    ClearStrokeImages();
}

const XMLClassInfo* NPREdge::GetXMLClassInfo()
{
    return &classInfo;
}

bool NPREdge::SetDropoutLength(double value)
{
    // Written as a negated range test so that NaN is refused too: each comparison with it is
    // false. A refused value leaves the old one in place.
    if (!(value >= 0.0 && value <= 1.0))
        return false;
    m_dropoutLength = value;
    return true;
}

bool NPREdge::SetFadeFactor(double value)
{
    if (!(value >= 1.0))
        return false;
    m_fadeFactor = value;
    return true;
}

bool NPREdge::SetDropoutLengthPixels(int pixels)
{
    // The nominal diagonal is a double, so this is no integer division: 22 pixels give 22 / 2200 =
    // 0.01.
    return SetDropoutLength(pixels / kNominalDiagonal);
}

bool NPREdge::SetFadeLengthPixels(int pixels)
{
    // The factor is relative to the dropout distance, so that has to be set first and must not be
    // zero. With a dropout of 0.01, 33 pixels give 0.015 / 0.01 = 1.5, while 11 pixels give 0.5
    // and are refused by SetFadeFactor.
    if (m_dropoutLength == 0.0)
        return false;
    return SetFadeFactor(pixels / kNominalDiagonal / m_dropoutLength);
}

void NPREdge::SetStrokeImages(const std::vector<CDib*>& images)
{
    // The old pictures are deleted before the new list is stored, so the list must not contain a
    // picture this object already holds.
    ClearStrokeImages();
    m_images = images;
}

void NPREdge::ClearStrokeImages()
{
    for (CDib* pImage : m_images)
        delete pImage;
    m_images.clear();
    // Only the drawing layer makes textures; without it there are none to let go of.
    if (HasDrawingLayer())
        ReleaseTextures();
    delete m_pPreview;
    m_pPreview = nullptr;
}

CDib* NPREdge::GetStrokeImage(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_images.size()))
        return nullptr;
    return m_images[static_cast<size_t>(i)];
}

// A set whose images are not complete (a package may hold fewer) gets no textures: a stroke index
// must always find its texture.
int NPREdge::TextureCount() const
{
    if (m_numProtos < 1 || m_lengths.empty())
        return 0;
    const size_t count = static_cast<size_t>(m_numProtos) * m_lengths.size();
    if (count != m_images.size())
        return 0;
    for (CDib* pImage : m_images)
        if (pImage == nullptr || !pImage->HasImage() || pImage->GetBitsPerPixel() != 32)
            return 0;
    return static_cast<int>(count);
}

// The preview is made at the first call and kept until ClearStrokeImages deletes it. It stays
// owned by this object, so callers must not delete it.
CDib* NPREdge::GetPreviewImage()
{
    if (m_pPreview != nullptr)
        return m_pPreview;
    if (m_lengths.empty())
        return nullptr;
    size_t best = 0;
    // The strict comparison keeps the earlier length on a tie. For lengths 128, 300 and 512 the
    // distances from 256 are 128, 44 and 256, so best is 1.
    for (size_t k = 1; k < m_lengths.size(); ++k)
        if (std::abs(static_cast<long>(kPreviewLength) - m_lengths[k]) <
            std::abs(static_cast<long>(kPreviewLength) - m_lengths[best]))
            best = k;
    // Prototype 0 of a length starts its group: with best 1 and 4 prototypes this is picture 4.
    CDib* pSource = GetStrokeImage(static_cast<int>(best) * m_numProtos);
    if (pSource == nullptr)
        return nullptr;
    m_pPreview = new CDib;
    // The grey conversion works in place, so it is done on a copy and the stroke mask keeps its
    // alpha.
    m_pPreview->CopyFrom(*pSource);
    m_pPreview->ConvertAlphaToGrey();
    return m_pPreview;
}

bool NPREdge::operator==(const NPREdge& other) const
{
    return m_width == other.m_width && m_numProtos == other.m_numProtos && m_useHalo == other.m_useHalo &&
           m_haloLength == other.m_haloLength && m_lengths == other.m_lengths &&
           std::fabs(m_dropoutLength - other.m_dropoutLength) <= geometry::g_lengthTolerance &&
           std::fabs(m_fadeFactor - other.m_fadeFactor) <= geometry::g_lengthTolerance;
}

bool NPREdge::WriteXML(IXMLOutput& output)
{
    output.SetAttribute(kDropoutLength, m_dropoutLength);
    output.SetAttribute(kFadeFactor, m_fadeFactor);
    output.SetAttribute(kWidth, m_width);
    output.SetAttribute(kUseHalo, m_useHalo ? 1 : 0);
    output.SetAttribute(kHaloLength, m_haloLength);
    output.SetAttribute(kNumProtos, m_numProtos);

    const ustring lengths = NPRName("lengths");
    const ustring length = NPRName("length");
    if (output.BeginElement(lengths))
    {
        for (int value : m_lengths)
            output.WriteElement(length, value);
        output.EndElement(lengths);
    }

    const ustring images = NPRName("images");
    const ustring image = NPRName("image");
    if (output.BeginElement(images))
    {
        // Pictures are written length by length with the prototypes inside, the same order as the
        // flat list, because ReadImagesXML simply appends them as they come.
        for (size_t k = 0; k < m_lengths.size(); ++k)
        {
            for (int p = 0; p < m_numProtos; ++p)
            {
                CDib* pImage = GetStrokeImage(static_cast<int>(k) * m_numProtos + p);
                if (pImage == nullptr)
                    continue;
                char name[64];
                // The name holds the prototype first and then the length in pixels, not its index:
                // prototype 2 of length 256 becomes Stroke_2_256.png.
                std::snprintf(name, sizeof name, "Stroke_%d_%d.png", p, m_lengths[k]);
                // Files hold grey pictures, so the mask is converted in place for the write and
                // turned back right after it. Leaving out the second step would leave the object
                // without its alpha mask.
                pImage->ConvertAlphaToGrey();
                WriteImageXML(output, image, pImage, ustring(name));
                pImage->ConvertGreyToAlpha();
            }
        }
        output.EndElement(images);
    }
    return true;
}

bool NPREdge::ReadXML(IXMLInput& input)
{
    ClearStrokeImages();
    m_lengths.clear();

    // The dropout distance is read before the fade factor because an older fade length in pixels
    // is divided by it. A minLength of 22 gives 0.01, and a fadeLength of 33 then gives 0.015 /
    // 0.01 = 1.5. When neither form is present, the value the object had stays.
    if (!input.GetAttribute(kDropoutLength, m_dropoutLength))
    {
        int minLength = 0;
        if (input.GetAttribute(kMinLength, minLength))
            m_dropoutLength = minLength / kNominalDiagonal;
    }
    if (!input.GetAttribute(kFadeFactor, m_fadeFactor))
    {
        int fadeLength = 0;
        if (input.GetAttribute(kFadeLength, fadeLength))
            m_fadeFactor = fadeLength / kNominalDiagonal / m_dropoutLength;
    }
    // The results are kept in variables and judged later, so a missing width does not stop the
    // rest from being read.
    const bool hasWidth = input.GetAttribute(kWidth, m_width);
    input.GetAttribute(kUseHalo, m_useHalo);
    input.GetAttribute(kHaloLength, m_haloLength);
    const bool hasNumProtos = input.GetAttribute(kNumProtos, m_numProtos);

    bool result = ReadLengthsXML(input) && hasWidth && hasNumProtos;
    // Called outside the condition above, so the pictures are read even when the lengths or an
    // attribute are missing.
    if (!ReadImagesXML(input))
        result = false;
    return result;
}

// True when at least one length was read.
bool NPREdge::ReadLengthsXML(IXMLInput& input)
{
    const ustring lengths = NPRName("lengths");
    if (!input.BeginElement(lengths))
        return false;
    if (input.BeginElement(NPRName("length")))
    {
        do
        {
            int value = 0;
            // A value that cannot be read is left out without failing the list, as long as at
            // least one other length is read.
            if (input.GetValue(value))
                m_lengths.push_back(value);
        } while (input.NextElement());
        // The reader may stand on a sibling of another name now.
        input.EndElement(ustring());
    }
    input.EndElement(lengths);
    return !m_lengths.empty();
}

// False when an image element gives no picture; a missing list is no failure.
bool NPREdge::ReadImagesXML(IXMLInput& input)
{
    const ustring images = NPRName("images");
    if (!input.BeginElement(images))
        return true;
    bool ok = true;
    if (input.BeginElement(NPRName("image")))
    {
        DocumentPersister* persister = DocumentPersister::GetCurrent();
        do
        {
            unsigned int id = 0;
            const bool hasId = input.GetAttribute(kId, id);
            CDib* pRead = ReadImageXML(input);
            if (pRead == nullptr)
            {
                ok = false;
                // In a do loop, continue goes on to the NextElement test, so reading moves to the
                // next picture. The unreadable one leaves no gap in the list; a set that ends up
                // short gets no textures from TextureCount.
                continue;
            }
            // The masks are changed in place and deleted with these settings: a picture someone
            // else holds (the model's shared copy) is copied, and a new one is taken over, so the
            // package no longer hands it out for its id.
            CDib* pImage = pRead;
            if (pRead->GetReferenceCount() > 0)
            {
                pImage = new CDib;
                pImage->CopyFrom(*pRead);
            }
            else if (hasId && persister != nullptr)
            {
                persister->SetReadReference(id, nullptr);
            }
            int width = pImage->GetWidth();
            int height = pImage->GetHeight();
            // A program without drawing keeps the stroke images at the size they were read.
            if (HasDrawingLayer() && ComputeGLTextureSize(width, height))
                pImage->Resize(width, height, false);
            pImage->ConvertGreyToAlpha();
            m_images.push_back(pImage);
        } while (input.NextElement());
        input.EndElement(ustring());
    }
    input.EndElement(images);
    return ok;
}

} // namespace tavrel
