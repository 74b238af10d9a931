// The texture's element inside a material's element; its picture travels as a package file.
#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "model/materials/dib.h"
#include "model/materials/imagexml.h"
#include "model/materials/texture.h"
#include "xml/stringconversion.h"
#include "xml/xmlclassinfo.h"
#include "xml/xmlnamespaces.h"

namespace
{

// Writes a texture as attributes plus an image and builds it again from them. The class info names
// the "texture" element in the material namespace and holds CreateXMLTexture, which makes an empty
// CTexture whose members ReadXML then fills. Both directions use the same attribute names, so a
// change to one needs the same change in the other.
tavrel::IXMLSerializableObject* CreateXMLTexture()
{
    return new CTexture;
}

const tavrel::XMLClassInfo s_textureXMLInfo("CTexture", "texture", korvanta::kMaterialNamespace,
                                            CreateXMLTexture);

} // namespace

const tavrel::XMLClassInfo& CTexture::GetXMLType()
{
    return s_textureXMLInfo;
}

const tavrel::XMLClassInfo* CTexture::GetXMLClassInfo()
{
    return &GetXMLType();
}

bool CTexture::ShouldWrite(const ustring&)
{
    return true;
}

bool CTexture::WriteXML(tavrel::IXMLOutput& output)
{
    ustring fileName = tavrel::utils::GetFileName(CStringToUString(m_fileName), true);
    output.WriteStringAttribute(ustring("textureFilename"), fileName);
    output.WriteDoubleAttribute(ustring("xScale"), m_xScale);
    output.WriteDoubleAttribute(ustring("yScale"), m_yScale);
    output.WriteUnsignedAttribute(ustring("avgColor"), static_cast<unsigned long>(m_averageColor.GetRGB()));
    if (m_pDib != nullptr)
    {
        // The image name can differ from the textureFilename attribute: when the bitmap cannot be
        // saved under the extension of wall.xyz, the image goes out as wall.png while the
        // attribute keeps wall.xyz.
        ustring imageName = fileName;
        if (!m_pDib->CanSaveAs(UStringToCString(tavrel::utils::GetFileExtension(fileName))))
            imageName =
                tavrel::utils::AppendExtension(tavrel::utils::GetFileName(fileName, false), ustring("png"));
        WriteImagesXML(output, GetXMLType(), m_pDib, imageName);
    }
    return true;
}

bool CTexture::ReadXML(tavrel::IXMLInput& input)
{
    ustring fileName;
    bool ok = input.ReadStringAttribute(ustring("textureFilename"), fileName);
    if (ok)
        m_fileName = UStringToCString(fileName);
    // The read stands before "&& ok" so that it still runs after an earlier attribute has failed.
    ok = input.ReadDoubleAttribute(ustring("xScale"), m_xScale) && ok;
    ok = input.ReadDoubleAttribute(ustring("yScale"), m_yScale) && ok;
    unsigned long average = 0;
    if (input.ReadUnsignedAttribute(ustring("avgColor"), average))
        m_averageColor.SetRGB(static_cast<uint32_t>(average));
    else
        ok = false;
    CDib* pDib = ReadImagesXML(input, GetXMLType());
    // Without a picture the read fails, but the attributes read above stay set.
    if (pDib == nullptr)
        return false;
    SetDib(pDib);
    return ok;
}
