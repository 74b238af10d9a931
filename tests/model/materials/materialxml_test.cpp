/*
 * Checks the XML form of a material in both directions. MaterialElement writes a material inside a
 * doc element and hands back the text, which the tests search as a string; ReadMaterial parses an
 * element written by hand into a material, whose getters are then compared. The two directions do
 * not feed each other: the read side starts from literal attributes, so a mistake made alike in
 * writing and reading still shows.
 */
#include "model/materials/material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::utils::CColor;

namespace
{

// Lets a test keep a material as a local variable: leaving the scope runs DiscardOwnedObjects, so
// tests that hand over a texture or attributes made with new need no call of their own.
struct LocalMaterial : CMaterial
{
    ~LocalMaterial() override { DiscardOwnedObjects(true); }
};

// The material's element as the XML writer gives it.
std::string MaterialElement(CMaterial& material)
{
    return kvtest::WriteXMLPart("doc", korvanta::kMaterialNamespace,
                                [&](tavrel::IXMLOutput& out) { out.WriteObject(&material); });
}

// Reads the material element of a document written by hand.
bool ReadMaterial(CMaterial& material, const std::string& attributes)
{
    std::string ns = korvanta::kMaterialNamespace;
    // The namespace is bound twice, as the default for doc and to the prefix mat for the material,
    // so both elements resolve to the same namespace.
    std::string xml =
        "<doc xmlns=\"" + ns + "\" xmlns:mat=\"" + ns + "\"><mat:material " + attributes + "/></doc>";
    auto in = kvtest::ReadXMLPart(xml);
    // The reader has to be inside doc before it can read the material as its child. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(in->BeginElement(ustring("doc")));
    return in->ReadObject(&material);
}

const char* const kNineAttributes =
    "name=\"Rust\" type=\"2\" colorRed=\"200\" colorGreen=\"100\" colorBlue=\"50\" "
    "colorizeType=\"1\" trans=\"0.25\" useTrans=\"1\" hasTexture=\"0\"";

class MaterialXMLTest : public UnrecordedModelTest
{
};

} // namespace

TEST_F(MaterialXMLTest, WritesTheNineAttributesAndReadsThemBack)
{
    LocalMaterial material;
    material.SetName(u"Rust");
    // The alpha of 128 has no attribute to carry it, which is why the material read back below is
    // compared with an alpha of 255.
    material.SetColor(CColor(200, 100, 50, 128));
    material.SetType(2);
    material.SetColorizeType(1);
    material.SetTransparency(0.25);
    material.SetUseTransparency(true);
    std::string xml = MaterialElement(material);
    // The XML layer orders attributes its own way: each is looked up on its own, and nothing else is there.
    for (const char* attribute :
         {"name=\"Rust\"", "type=\"2\"", "colorRed=\"200\"", "colorGreen=\"100\"", "colorBlue=\"50\"",
          "colorizeType=\"1\"", "trans=\"0.25\"", "useTrans=\"1\"", "hasTexture=\"0\""})
        EXPECT_NE(xml.find(attribute), std::string::npos) << attribute << xml;
    size_t open = xml.find("<material ");
    ASSERT_NE(open, std::string::npos) << xml;
    // Only the material's own tag is kept, up to its first closing bracket, so the namespace
    // declaration on doc does not enter the count of equals signs. No value here holds an equals
    // sign, so nine of them mean nine attributes.
    std::string element = xml.substr(open, xml.find('>', open) - open + 1);
    EXPECT_EQ(std::count(element.begin(), element.end(), '='), 9) << element;
    // An element that closes itself has no children: neither a texture nor dictionaries were
    // written.
    EXPECT_EQ(element.substr(element.size() - 2), "/>") << element;

    LocalMaterial read;
    ASSERT_TRUE(ReadMaterial(read, kNineAttributes));
    EXPECT_EQ(read.GetName(), CString(u"Rust"));
    EXPECT_EQ(read.GetColor(), CColor(200, 100, 50, 255));
    EXPECT_EQ(read.GetType(), 2);
    EXPECT_EQ(read.GetColorizeType(), 1);
    EXPECT_DOUBLE_EQ(read.GetTransparency(), 0.25);
    EXPECT_TRUE(read.GetUseTransparency());
    EXPECT_EQ(read.GetTexture(), nullptr);

    material.SetTransparency(1.0 / 3.0);
    // The closing quote belongs to the searched text, so it also pins where the digits stop.
    EXPECT_NE(MaterialElement(material).find("trans=\"0.3333333333333\""), std::string::npos);
}

TEST_F(MaterialXMLTest, ReadingEdgeCases)
{
    // Colour values keep their low byte.
    LocalMaterial green;
    EXPECT_TRUE(ReadMaterial(green, "name=\"G\" type=\"0\" colorRed=\"1\" colorGreen=\"300\" colorBlue=\"2\" "
                                    "colorizeType=\"0\" trans=\"0\" useTrans=\"0\" hasTexture=\"0\""));
    // 300 is 256 + 44, so the low byte is 44; a clamped value would be 255.
    EXPECT_EQ(green.GetColor().GetGreen(), 44);

    // hasTexture 0 erases a texture the material had.
    LocalMaterial textured;
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(4 * 4 * 3, 90);
    pDib->Create(4, 4, 24, pixels.data(), 1.0);
    textured.SetTexture(new CTexture(u"t.jpg", pDib, 1.0, 1.0));
    EXPECT_TRUE(ReadMaterial(textured, kNineAttributes));
    EXPECT_EQ(textured.GetTexture(), nullptr);

    // A missing attribute fails the read; a texture announced but absent too.
    LocalMaterial broken;
    // Only name and type are given, so the read has to fail on the colours or on what follows
    // them.
    EXPECT_FALSE(ReadMaterial(broken, "name=\"B\" type=\"0\""));
    LocalMaterial announced;
    // All nine attributes are present, so the failure can only come from hasTexture being 1 while
    // the element has no child.
    EXPECT_FALSE(ReadMaterial(announced,
                              "name=\"A\" type=\"0\" colorRed=\"1\" colorGreen=\"1\" colorBlue=\"2\" "
                              "colorizeType=\"0\" trans=\"0\" useTrans=\"0\" hasTexture=\"1\""));
    EXPECT_EQ(announced.GetTexture(), nullptr);
}

TEST_F(MaterialXMLTest, DictionariesOnlyWhenThereAreAttributes)
{
    LocalMaterial material;
    material.SetName(u"Plain");
    EXPECT_EQ(MaterialElement(material).find("AttributeDictionaries"), std::string::npos);
    // A container that is present but empty writes nothing either.
    auto* pDictionary = new CAttributeNamed(u"gone");
    material.AddAttribute(pDictionary);
    material.GetAttributeContainer()->RemoveAttribute(pDictionary);
    // Removing the last dictionary must leave the container in place, or the check after it would
    // only repeat the case of a material without one.
    ASSERT_NE(material.GetAttributeContainer(), nullptr);
    ASSERT_EQ(material.GetAttributeContainer()->GetCount(), 0);
    EXPECT_EQ(MaterialElement(material).find("AttributeDictionaries"), std::string::npos);

    auto* pKept = new CAttributeNamed(u"kept");
    pKept->SetValue(u"k", tavrel::utils::CTypedValue(7));
    material.AddAttribute(pKept);
    // The positive case also guards the two searches above: with a misspelt element name they
    // would pass whatever was written.
    std::string xml = MaterialElement(material);
    EXPECT_NE(xml.find("AttributeDictionaries"), std::string::npos) << xml;
}
