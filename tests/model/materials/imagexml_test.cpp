/*
 * Bitmaps are written as XML elements that point to picture entries in a package, then read back.
 * The tests script a persister with a write callback, save to m_path, and load the same file with
 * a read callback; two of them also look at the raw zip entries in between. Pointer comparisons
 * show when elements share one bitmap and when the reader hands out the one the model already
 * holds. That also decides whether the test has to delete what it read.
 */
#include "model/materials/imagexml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "tests/support/zippackage_helpers.h"
#include "xml/xmlnamespaces.h"

namespace
{

// Joins the material namespace, a colon and the local name into the qualified name that the
// element calls expect.
ustring Mat(const char* local)
{
    return ustring(korvanta::kMaterialNamespace) + ustring(":") + ustring(local);
}

// A bitmap of w x h opaque pixels in a pattern that depends on seed.
CDib* PatternDib(int w, int h, int seed)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3));
    // The sum is cut to one byte: with seed 1, byte 36 is 253 and byte 37 is 260 - 256 = 4.
    // Different seeds therefore give different pictures.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + seed);
    auto* pDib = new CDib;
    pDib->Create(w, h, 24, pixels.data(), 1.0);
    // No reference has been added yet; the caller adds its own or hands the bitmap to a texture.
    return pDib;
}

// Gives the tests a package path in the preferences folder. The base class is set up first, as the
// path is built from its m_prefsDir.
class ImageXMLTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        m_path = (m_prefsDir / "images.kvm").string();
    }

    std::string m_path;
};

} // namespace

TEST_F(ImageXMLTest, OneImageOfTwoElementsIsStoredOnceAndReadOnce)
{
    CDib* pDib = PatternDib(8, 4, 1);
    // This reference keeps the bitmap alive through both persisters, until the Release at the end.
    pDib->AddReference();
    kvtest::ScriptedPersister writer;
    writer.write = [&](tavrel::IXMLOutput& out)
    {
        // The same bitmap goes out under two file names. The first one wins: it gets id 1 and
        // wood_1.png, and the second element repeats both, so other.png is never used. The null
        // bitmap still gets an element with id 2 and a path, but no picture entry.
        WriteImageXML(out, Mat("first"), pDib, ustring("wood.png"));
        WriteImageXML(out, Mat("second"), pDib, ustring("other.png"));
        WriteImageXML(out, Mat("none"), nullptr, ustring("none.png"));
    };
    ASSERT_TRUE(writer.Save(ustring(m_path.c_str())));
    auto names = kvtest::ZipEntryNames(m_path);
    // Put into a set, so the order of the entries in the package does not matter.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"documentProperties.xml", "references.xml", "document.xml",
                                     "ref/wood_1.png"}));
    std::string document = kvtest::ZipEntryBytes(m_path, "document.xml");
    EXPECT_NE(document.find("first id=\"1\" path=\"wood_1.png\""), std::string::npos) << document;
    EXPECT_NE(document.find("second id=\"1\" path=\"wood_1.png\""), std::string::npos) << document;
    EXPECT_NE(document.find("none id=\"2\" path=\"none_2.png\""), std::string::npos) << document;

    CDib* pFirst = nullptr;
    CDib* pSecond = nullptr;
    kvtest::ScriptedPersister reader;
    reader.read = [&](tavrel::IXMLInput& in)
    {
        pFirst = ReadImageElementXML(in, Mat("first"));
        pSecond = ReadImageElementXML(in, Mat("second"));
        // Null is the expected answer both for an element whose picture entry is absent and for an
        // element that does not exist.
        return ReadImageElementXML(in, Mat("none")) == nullptr &&
               ReadImageElementXML(in, Mat("absent")) == nullptr;
    };
    ASSERT_TRUE(reader.Load(ustring(m_path.c_str())));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(pFirst->GetWidth(), 8);
    EXPECT_EQ(pFirst->GetHeight(), 4);
    // No reference was taken on the bitmap that was read, so it is deleted directly, and only once
    // because both pointers are the same.
    delete pFirst;
    pDib->Release();
}

TEST_F(ImageXMLTest, MissingFilesAndUnsafeNamesGiveNoImage)
{
    kvtest::ScriptedPersister writer;
    writer.write = [&](tavrel::IXMLOutput& out)
    {
        // Two elements share id 4, so the second read meets an id whose picture could not be found
        // before.
        for (const char* name : {"a", "b"})
            if (out.BeginElement(Mat(name)))
            {
                out.SetAttribute(ustring("id"), 4u);
                out.SetAttribute(ustring("path"), ustring("gone_4.png"));
                out.EndElement(Mat(name));
            }
        // From the ref folder this path leads to an entry that the package does contain, and the
        // answer must still be null.
        if (out.BeginElement(Mat("escape")))
        {
            out.SetAttribute(ustring("id"), 5u);
            out.SetAttribute(ustring("path"), ustring("../documentProperties.xml"));
            out.EndElement(Mat("escape"));
        }
    };
    ASSERT_TRUE(writer.Save(ustring(m_path.c_str())));
    // Counted so that the test cannot pass when the read callback never ran or stopped early.
    int reads = 0;
    kvtest::ScriptedPersister reader;
    reader.read = [&](tavrel::IXMLInput& in)
    {
        for (const char* name : {"a", "b", "escape"})
        {
            EXPECT_EQ(ReadImageElementXML(in, Mat(name)), nullptr) << name;
            ++reads;
        }
        return true;
    };
    ASSERT_TRUE(reader.Load(ustring(m_path.c_str())));
    EXPECT_EQ(reads, 3);
}

TEST_F(ImageXMLTest, PixelsTheModelHoldsResolveToTheModelsImage)
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(u"Held");
    CDib* pHeld = PatternDib(6, 6, 9);
    pMaterial->SetTexture(new CTexture(u"held.jpg", pHeld, 1.0, 1.0));
    m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);

    // Another bitmap object with the same encoded picture.
    CDib* pCopy = new CDib(*pHeld);
    pCopy->AddReference();
    kvtest::ScriptedPersister writer;
    writer.write = [&](tavrel::IXMLOutput& out)
    { WriteImagesXML(out, CTexture::GetXMLType(), pCopy, ustring("held.jpg")); };
    ASSERT_TRUE(writer.Save(ustring(m_path.c_str())));
    std::string document = kvtest::ZipEntryBytes(m_path, "document.xml");
    EXPECT_NE(document.find("<mat:images>"), std::string::npos) << document;
    // The id goes between the stem and the extension: held.jpg with id 1 becomes held_1.jpg.
    EXPECT_NE(document.find("<mat:image id=\"1\" path=\"held_1.jpg\"/>"), std::string::npos) << document;
    CDib* pRead = nullptr;
    kvtest::ScriptedPersister reader;
    reader.read = [&](tavrel::IXMLInput& in)
    {
        pRead = ReadImagesXML(in, CTexture::GetXMLType());
        return true;
    };
    ASSERT_TRUE(reader.Load(ustring(m_path.c_str())));
    // The result is the model's own bitmap, so unlike in the first test it must not be deleted
    // here.
    EXPECT_EQ(pRead, pHeld);
    pCopy->Release();
}
