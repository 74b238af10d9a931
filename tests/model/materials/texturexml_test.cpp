/*
 * Saves a texture into a zip package through a scripted persister, then checks the entries of that
 * package and reads the texture back. SavedDocument writes the package at m_path and returns the
 * text of document.xml. The tests then look in the same package for the stored picture, or load it
 * through a second persister. A package therefore has to be saved before anything reads m_path.
 */
#include "model/materials/texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/materials/dib.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "tests/support/zippackage_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::utils::CColor;

namespace
{

class TextureXMLTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        m_path = (m_prefsDir / "texture.kvm").string();
    }

    // The document part of a package holding the texture's element.
    std::string SavedDocument(CTexture& texture)
    {
        // The persister does no more than its callback tells it, so the package holds this one
        // texture and what the texture itself stores.
        kvtest::ScriptedPersister writer;
        writer.write = [&](tavrel::IXMLOutput& out) { out.WriteObject(&texture); };
        EXPECT_TRUE(writer.Save(ustring(m_path.c_str())));
        return kvtest::ZipEntryBytes(m_path, "document.xml");
    }

    std::string m_path;
};

CDib* JpegDib()
{
    auto* pDib = new CDib;
    EXPECT_TRUE(
        pDib->LoadFromFile(CString((std::filesystem::path(KV_TEST_DATA) / "image" / "rgb.jpg").c_str())));
    return pDib;
}

} // namespace

TEST_F(TextureXMLTest, ImageNamesFollowWhatTheBitmapCanBeSavedAs)
{
    struct Case
    {
        const char16_t* fileName;
        const char* stored;
    };
    // The bitmap is the same JPEG in each case and only the name varies: .jpg and .bmp keep their
    // extension, while .gif is stored as .png.
    const Case cases[] = {
        {u"/textures/oak.jpg", "ref/oak_1.jpg"},
        {u"oak.bmp", "ref/oak_1.bmp"},
        {u"oak.gif", "ref/oak_1.png"},
    };
    CDib* pDib = JpegDib();
    // The test holds a reference of its own, so the one bitmap can serve textures that are
    // destroyed at the end of each pass. Release gives it back.
    pDib->AddReference();
    for (const Case& c : cases)
    {
        CTexture texture(c.fileName, pDib, 1.0 / 12.0, 2.0);
        texture.SetAverageColor(CColor(255, 0, 0, 255));
        std::string document = SavedDocument(texture);
        EXPECT_NE(kvtest::ZipEntryBytes(m_path, c.stored), "") << c.stored;
        // Cuts off "ref/", since the path attribute names the entry without its folder:
        // "ref/oak_1.jpg" is looked for as path="oak_1.jpg".
        std::string stored = std::string(c.stored).substr(4);
        EXPECT_NE(document.find("path=\"" + stored + "\""), std::string::npos) << document;
        // The closing quote belongs to the search, so the number of digits written for 1/12 is
        // checked as well.
        EXPECT_NE(document.find("xScale=\"0.08333333333333\""), std::string::npos) << document;
        // Opaque red comes out as 255: red sits in the lowest byte, and the alpha of 255 adds
        // nothing to the number.
        EXPECT_NE(document.find("avgColor=\"255\""), std::string::npos) << document;
        // Stops at the dot to fit all three extensions; it also shows that "/textures/" is dropped
        // from the name.
        EXPECT_NE(document.find("textureFilename=\"oak."), std::string::npos) << document;
    }
    // The stored JPEG bytes go into the package unchanged.
    CTexture texture(u"oak.jpg", pDib, 1.0, 1.0);
    SavedDocument(texture);
    std::string stored = kvtest::ZipEntryBytes(m_path, "ref/oak_1.jpg");
    std::ifstream original(std::filesystem::path(KV_TEST_DATA) / "image" / "rgb.jpg", std::ios::binary);
    EXPECT_EQ(stored,
              std::string(std::istreambuf_iterator<char>(original), std::istreambuf_iterator<char>()));
    pDib->Release();
}

TEST_F(TextureXMLTest, ReadsBackWithItsPictureAndFailsWithoutOne)
{
    CDib* pDib = JpegDib();
    CTexture texture(u"oak.jpg", pDib, 0.5, 0.25);
    texture.SetAverageColor(CColor(255, 0, 0, 255));
    SavedDocument(texture);

    CTexture read;
    bool ok = false;
    kvtest::ScriptedPersister reader;
    reader.read = [&](tavrel::IXMLInput& in)
    {
        // The callback returns true whatever ReadObject answers, so a texture that fails to read
        // shows up in ok and not as a failed load.
        ok = in.ReadObject(&read);
        return true;
    };
    ASSERT_TRUE(reader.Load(ustring(m_path.c_str())));
    EXPECT_TRUE(ok);
    EXPECT_EQ(read.GetFileName(), CString(u"oak.jpg"));
    EXPECT_DOUBLE_EQ(read.GetXScale(), 0.5);
    EXPECT_DOUBLE_EQ(read.GetYScale(), 0.25);
    EXPECT_EQ(read.GetAverageColor(), CColor(255, 0, 0, 255));
    ASSERT_NE(read.GetDib(), nullptr);
    EXPECT_TRUE(read.GetDib()->IsSameImage(pDib));

    // Without its image list the texture is not read.
    std::string ns = korvanta::kMaterialNamespace;
    auto in = kvtest::ReadXMLPart("<doc xmlns=\"" + ns + "\" xmlns:mat=\"" + ns +
                                  "\"><mat:texture textureFilename=\"a.jpg\" xScale=\"1\" yScale=\"1\" "
                                  "avgColor=\"255\"/></doc>");
    ASSERT_TRUE(in->BeginElement(ustring("doc")));
    kvtest::ScriptedPersister current;
    // The local persister is current only for this read. The previous one has to be put back
    // before current goes out of scope, or a dangling pointer would stay behind.
    tavrel::DocumentPersister* pPrevious = tavrel::DocumentPersister::SetCurrent(&current);
    CTexture bare;
    EXPECT_FALSE(in->ReadObject(&bare));
    tavrel::DocumentPersister::SetCurrent(pPrevious);
}
