// The material's element in material files: nine attributes, the texture and the attribute
// dictionaries as child elements.
#include "model/entity/attributecontainer.h"
#include "model/entity/attributexml.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "xml/stringconversion.h"
#include "xml/xmlclassinfo.h"
#include "xml/xmlnamespaces.h"

namespace
{

// Takes no arguments, so the material it makes holds defaults until ReadXML fills it in.
tavrel::IXMLSerializableObject* CreateXMLMaterial()
{
    return new CMaterial;
}

const tavrel::XMLClassInfo s_materialXMLInfo("CMaterial", "material", korvanta::kMaterialNamespace,
                                             CreateXMLMaterial);

} // namespace

const tavrel::XMLClassInfo& CMaterial::GetXMLType()
{
    return s_materialXMLInfo;
}

const tavrel::XMLClassInfo* CMaterial::GetXMLClassInfo()
{
    return &GetXMLType();
}

// Answers true whatever string is passed, so no value is held back for being a default. ReadXML
// counts a missing attribute as a failure and relies on this.
bool CMaterial::ShouldWrite(const ustring&)
{
    return true;
}

bool CMaterial::WriteXML(tavrel::IXMLOutput& output)
{
    output.WriteStringAttribute(ustring("name"), CStringToUString(m_name));
    output.WriteIntAttribute(ustring("type"), m_type);
    // The three channels go out without the colour's alpha; ReadXML puts 255 in its place.
    output.WriteIntAttribute(ustring("colorRed"), static_cast<int>(m_color.GetRed()));
    output.WriteIntAttribute(ustring("colorGreen"), static_cast<int>(m_color.GetGreen()));
    output.WriteIntAttribute(ustring("colorBlue"), static_cast<int>(m_color.GetBlue()));
    output.WriteIntAttribute(ustring("colorizeType"), m_colorizeType);
    output.WriteDoubleAttribute(ustring("trans"), m_trans);
    output.WriteBoolAttribute(ustring("useTrans"), m_bUseTrans);
    // Tells the reader whether a texture element follows, so it has to test the same condition as
    // the WriteObject call below.
    output.WriteBoolAttribute(ustring("hasTexture"), m_pTexture != nullptr);
    if (m_pTexture != nullptr)
        output.WriteObject(m_pTexture);
    if (CAttributeContainer* pAttributes = GetAttributeContainer();
        pAttributes != nullptr && pAttributes->GetCount() != 0)
        WriteAttributeDictionariesXML(output, pAttributes);
    return true;
}

// Reads on after a failure and reports it at the end: each read stands to the left of "&& ok", so
// it runs even when ok is already false. A false result can therefore leave the material partly
// updated.
bool CMaterial::ReadXML(tavrel::IXMLInput& input)
{
    bool ok = true;
    ustring name;
    if (input.ReadStringAttribute(ustring("name"), name))
        m_name = UStringToCString(name);
    else
        ok = false;
    ok = input.ReadIntAttribute(ustring("type"), m_type) && ok;
    int red = 0;
    int green = 0;
    int blue = 0;
    ok = input.ReadIntAttribute(ustring("colorRed"), red) && ok;
    ok = input.ReadIntAttribute(ustring("colorGreen"), green) && ok;
    ok = input.ReadIntAttribute(ustring("colorBlue"), blue) && ok;
    m_color = tavrel::utils::CColor(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                    static_cast<unsigned char>(blue), static_cast<unsigned char>(255));
    ok = input.ReadIntAttribute(ustring("colorizeType"), m_colorizeType) && ok;
    ok = input.ReadDoubleAttribute(ustring("trans"), m_trans) && ok;
    ok = input.ReadBoolAttribute(ustring("useTrans"), m_bUseTrans) && ok;
    int hasTexture = 0;
    ok = input.ReadIntAttribute(ustring("hasTexture"), hasTexture) && ok;
    if (hasTexture == 0)
    {
        SetTexture(nullptr);
    }
    else
    {
        // The guard lasts to the end of this block, so it covers the reading of the texture and
        // also the SetTexture or Erase that follows.
        CUndoSuspend suspend(true);
        auto* pTexture = new CTexture;
        if (input.ReadObject(pTexture))
        {
            SetTexture(pTexture);
        }
        else
        {
            // The new texture was not handed to the material, so it is disposed of here and the
            // material keeps the texture it had.
            pTexture->Erase();
            ok = false;
        }
    }
    // Dictionaries from the file replace the old ones instead of merging with them. The container
    // is detached before it is erased so that the material does not point at an erased object.
    if (CAttributeContainer* pOld = GetAttributeContainer())
    {
        SetAttributeContainer(nullptr);
        pOld->Erase();
    }
    return ReadAttributeDictionariesXML(input, this) && ok;
}
