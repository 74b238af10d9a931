/*
 * Tests the stroke settings of NPREdge: the limits of its setters, comparison, copying, the
 * preview picture, and reading and writing as XML with pictures in a package. MaskDib and
 * FillTwoByTwo supply images that can be told apart by their alpha, and Pixels compares them by
 * content. Reading is tried in two ways: ReadFromText parses a hand-written element, while the
 * NPREdgePackage fixture saves to a real file and loads it again. Stroke images form one flat
 * list, with the prototypes of the first length first, then those of the next. In memory they are
 * white with the shape in the alpha; in the package they are opaque grey, with grey = 255 - alpha.
 */
#include "model/styles/npredge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/materials/dib.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "tests/support/zippackage_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::NPREdge;

namespace
{

// A white alpha mask whose alpha runs from seed along the pixels.
CDib* MaskDib(int w, int h, int seed)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
        // Alpha is the pixel index times 13 plus the seed, cut to one byte. With seed 1 the first
        // pixels get 1 and 14, and pixel 20 wraps from 261 to 5. Different seeds already differ in
        // the first pixel.
        pixels[i + 3] = static_cast<unsigned char>(i / 4 * 13 + seed);
    }
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, pixels.data(), 1.0);
    // The caller passes the image on to SetStrokeImages; no test deletes one itself.
    return pDib;
}

// Lengths 64 and 128 with two prototypes each, every image distinct.
void FillTwoByTwo(NPREdge& edge, int w = 8, int h = 4)
{
    edge.SetLengths({64, 128});
    edge.SetNumProtos(2);
    // Seeds 1 and 2 belong to length 64, seeds 3 and 4 to length 128. An image's index is the
    // length's index times the number of prototypes, plus the prototype's.
    edge.SetStrokeImages({MaskDib(w, h, 1), MaskDib(w, h, 2), MaskDib(w, h, 3), MaskDib(w, h, 4)});
}

std::vector<unsigned char> Pixels(const CDib* pDib)
{
    const unsigned char* p = pDib->GetPixelData();
    // Counts 4 bytes a pixel with no padding between rows, so it fits 32-bit images: 8 x 4 pixels
    // give 128 bytes.
    return std::vector<unsigned char>(p, p + pDib->GetWidth() * pDib->GetHeight() * 4);
}

std::string NPRElement(const std::string& attributes, const std::string& body)
{
    // The namespace is declared as the default one, so the child elements in the body belong to it
    // without a prefix.
    return "<nprEdge xmlns=\"" + std::string(korvanta::kNPRNamespace) + "\" " + attributes + ">" + body +
           "</nprEdge>";
}

// Reads the settings from a hand-written element, outside any package.
bool ReadFromText(NPREdge& edge, const std::string& xml)
{
    auto in = kvtest::ReadXMLPart(xml);
    return in->ReadObject(&edge);
}

class NPREdgePackage : public ModelTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the path is built from its m_prefsDir.
        ModelTest::SetUp();
        m_path = (m_prefsDir / "strokes.kvm").string();
    }

    bool Save(NPREdge& edge)
    {
        kvtest::ScriptedPersister writer;
        writer.write = [&](tavrel::IXMLOutput& out) { out.WriteObject(&edge); };
        return writer.Save(ustring(m_path.c_str()));
    }

    bool Load(NPREdge& edge, bool& readOk)
    {
        kvtest::ScriptedPersister reader;
        reader.read = [&](tavrel::IXMLInput& in)
        {
            // The result of reading the element is handed out separately, and the callback returns
            // true regardless. A test can thus tell an incomplete element from a package that
            // failed to load.
            readOk = in.ReadObject(&edge);
            return true;
        };
        return reader.Load(ustring(m_path.c_str()));
    }

    std::string m_path;
};

} // namespace

TEST(NPREdge, DefaultsAndSetterLimits)
{
    NPREdge edge;
    EXPECT_EQ(edge.GetWidth(), 16);
    EXPECT_EQ(edge.GetNumProtos(), 0);
    EXPECT_TRUE(edge.GetUseHalo());
    EXPECT_EQ(edge.GetHaloLength(), 6);
    EXPECT_DOUBLE_EQ(edge.GetDropoutLength(), 0.01);
    EXPECT_DOUBLE_EQ(edge.GetFadeFactor(), 1.5);
    EXPECT_EQ(edge.GetPreviewImage(), nullptr);

    struct Case
    {
        bool dropout;
        double value;
        bool accepted;
    };
    // Dropout takes 0 to 1 with both ends included, fade takes 1 and above. NAN has its own rows
    // because it fails every ordered comparison: a check written as "refuse if below 0 or above 1"
    // would let it in.
    const Case cases[] = {{true, 1.0, true},      {true, 0.0, true},  {true, 1.0000001, false},
                          {true, -0.0001, false}, {true, NAN, false}, {false, 1.0, true},
                          {false, 0.999, false},  {false, 7.5, true}, {false, NAN, false}};
    for (const Case& c : cases)
    {
        // A new object per case, so that after a refused value the default must still be there:
        // 0.01 for dropout, 1.5 for fade.
        NPREdge e;
        bool ok = c.dropout ? e.SetDropoutLength(c.value) : e.SetFadeFactor(c.value);
        EXPECT_EQ(ok, c.accepted) << c.dropout << " " << c.value;
        double now = c.dropout ? e.GetDropoutLength() : e.GetFadeFactor();
        if (c.accepted)
            EXPECT_DOUBLE_EQ(now, c.value);
        else
            EXPECT_DOUBLE_EQ(now, c.dropout ? 0.01 : 1.5);
    }
}

TEST(NPREdge, PixelSettersGoThroughTheNominalDiagonal)
{
    NPREdge edge;
    // Pixels are divided by a fixed diagonal of 2200, so 2200 gives exactly 1.0 and 2201 lands
    // just above the limit. The refused call leaves the earlier 1.0 in place.
    EXPECT_TRUE(edge.SetDropoutLengthPixels(2200));
    EXPECT_DOUBLE_EQ(edge.GetDropoutLength(), 1.0);
    EXPECT_FALSE(edge.SetDropoutLengthPixels(2201));
    EXPECT_DOUBLE_EQ(edge.GetDropoutLength(), 1.0);

    ASSERT_TRUE(edge.SetDropoutLength(0.01));
    // The fade length is taken relative to the dropout length. A dropout of 0.01 is 22 pixels, so
    // 33 gives 33 / 22 = 1.5, while 21 gives about 0.95 and is refused.
    EXPECT_TRUE(edge.SetFadeLengthPixels(33));
    EXPECT_NEAR(edge.GetFadeFactor(), 1.5, 1e-12);
    EXPECT_FALSE(edge.SetFadeLengthPixels(21)); // factor below 1
    EXPECT_NEAR(edge.GetFadeFactor(), 1.5, 1e-12);

    ASSERT_TRUE(edge.SetDropoutLength(0.0));
    // With a dropout of zero there is no length to divide by, so any factor would be undefined and
    // the setter refuses.
    EXPECT_FALSE(edge.SetFadeLengthPixels(33));
}

TEST(NPREdge, EqualityIgnoresImagesAndToleratesSmallDistances)
{
    struct Case
    {
        const char* what;
        void (*change)(NPREdge&);
        bool equal;
    };
    // Distances may differ by about a thousandth: 0.0005 and 0.0009 pass, 0.002 does not. Such
    // equality does not chain, as two objects can both equal a third and still differ from each
    // other. The other values in the table must match exactly.
    const Case cases[] = {
        {"images only", [](NPREdge& e) { e.SetStrokeImages({MaskDib(2, 2, 9)}); }, true},
        {"dropout 0.0105", [](NPREdge& e) { e.SetDropoutLength(0.0105); }, true},
        {"dropout 0.012", [](NPREdge& e) { e.SetDropoutLength(0.012); }, false},
        {"fade 1.5009", [](NPREdge& e) { e.SetFadeFactor(1.5009); }, true},
        {"fade 1.502", [](NPREdge& e) { e.SetFadeFactor(1.502); }, false},
        {"width", [](NPREdge& e) { e.SetWidth(17); }, false},
        {"numProtos", [](NPREdge& e) { e.SetNumProtos(3); }, false},
        {"halo", [](NPREdge& e) { e.SetUseHalo(false); }, false},
        {"halo length", [](NPREdge& e) { e.SetHaloLength(7); }, false},
        {"length value",
         [](NPREdge& e) {
             e.SetLengths({64, 129});
         },
         false},
        {"length count", [](NPREdge& e) { e.SetLengths({64}); }, false},
    };
    for (const Case& c : cases)
    {
        NPREdge a;
        NPREdge b;
        // Both sides start with the same lengths, so the last two rows differ in one value or in
        // the count alone.
        a.SetLengths({64, 128});
        b.SetLengths({64, 128});
        c.change(b);
        EXPECT_EQ(a == b, c.equal) << c.what;
    }
}

TEST(NPREdge, CopyOwnsItsOwnImagesAndNoTextures)
{
    NPREdge edge;
    FillTwoByTwo(edge);
    NPREdge copy(edge);
    EXPECT_TRUE(copy == edge);
    // The reference count is not copied; the copy starts with no references of its own.
    EXPECT_EQ(copy.GetRefCount(), 0u);
    ASSERT_EQ(copy.GetStrokeImageCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Different pointers with equal pixels show a deep copy. Clearing the source's images at
        // the end must therefore leave the copy's four alone.
        EXPECT_NE(copy.GetStrokeImage(i), edge.GetStrokeImage(i));
        EXPECT_EQ(Pixels(copy.GetStrokeImage(i)), Pixels(edge.GetStrokeImage(i))) << i;
    }
    EXPECT_FALSE(copy.HasTextures());
    EXPECT_EQ(copy.GetStrokeImage(4), nullptr);
    EXPECT_EQ(copy.GetStrokeImage(-1), nullptr);
    edge.ClearStrokeImages();
    EXPECT_EQ(copy.GetStrokeImageCount(), 4);
}

TEST(NPREdge, PreviewIsTheGreyFirstPrototypeOfTheLengthNearest256)
{
    NPREdge edge;
    // Lengths 64 and 512 are 192 and 256 away from 256. With one prototype per length, the winner
    // at index 1 is image 1, made with seed 50.
    edge.SetLengths({64, 200, 312, 512}); // 200 and 312 tie at 56: the first wins
    edge.SetNumProtos(1);
    edge.SetStrokeImages({MaskDib(2, 1, 1), MaskDib(2, 1, 50), MaskDib(2, 1, 90), MaskDib(2, 1, 7)});
    CDib* pPreview = edge.GetPreviewImage();
    ASSERT_NE(pPreview, nullptr);
    // The second call returns the same picture, so the preview is kept and not built again.
    EXPECT_EQ(edge.GetPreviewImage(), pPreview);
    const unsigned char* p = pPreview->GetPixelData();
    // Image 1 has alphas 50 and 63: grey 205 and 192, opaque.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[7]}),
              (std::vector<int>{205, 205, 205, 255, 192, 255}));
}

TEST(NPREdge, LegacyPixelDistancesBecomeFractions)
{
    struct Case
    {
        const char* attributes;
        double dropout;
        double fade;
    };
    // Old pixel values are divided by 2200: 44 becomes 0.02. An old fade length is divided by the
    // old minimum length, as in 88 / 22 = 4; the row with 66 / 44 gives 1.5, which is the default
    // as well. Where new and old attributes both appear, the new ones win.
    const Case cases[] = {
        {"minLength=\"44\"", 0.02, 1.5},
        {"minLength=\"44\" fadeLength=\"66\"", 0.02, 1.5},
        {"minLength=\"22\" fadeLength=\"88\"", 0.01, 4.0},
        {"dropoutLength=\"0.3\" minLength=\"44\" fadeFactor=\"2\" fadeLength=\"99\"", 0.3, 2.0},
        {"", 0.01, 1.5},
        // Read values skip the setters' limits.
        {"dropoutLength=\"3\" fadeFactor=\"0.5\"", 3.0, 0.5},
    };
    for (const Case& c : cases)
    {
        NPREdge edge;
        // Width, numProtos and a length are always supplied, because the reader reports failure
        // when one of them is absent.
        EXPECT_TRUE(ReadFromText(edge, NPRElement(std::string("width=\"16\" numProtos=\"1\" ") + c.attributes,
                                                  "<lengths><length>32</length></lengths>")))
            << c.attributes;
        EXPECT_NEAR(edge.GetDropoutLength(), c.dropout, 1e-12) << c.attributes;
        EXPECT_NEAR(edge.GetFadeFactor(), c.fade, 1e-12) << c.attributes;
    }
}

TEST(NPREdge, ReaderReportsMissingPiecesButKeepsWhatItRead)
{
    struct Case
    {
        const char* attributes;
        const char* body;
        bool ok;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {"width=\"9\" numProtos=\"2\" useHalo=\"0\" haloLength=\"3\"",
         "<lengths><length>8</length><length>16</length></lengths>",
         true,
         {8, 16}},
        {"numProtos=\"2\"", "<lengths><length>8</length></lengths>", false, {8}},
        {"width=\"9\"", "<lengths><length>8</length></lengths>", false, {8}},
        {"width=\"9\" numProtos=\"2\"", "", false, {}},
        {"width=\"9\" numProtos=\"2\"", "<lengths></lengths>", false, {}},
        // Siblings of any name are read as lengths once the first length is found.
        {"width=\"9\" numProtos=\"2\"",
         "<lengths><length>8</length><other>5</other></lengths>",
         true,
         {8, 5}},
        // Outside a package an image cannot be found.
        {"width=\"9\" numProtos=\"1\"",
         "<lengths><length>8</length></lengths><images><image id=\"1\" path=\"a.png\"/></images>",
         false,
         {8}},
    };
    for (const Case& c : cases)
    {
        NPREdge edge;
        // Old lengths are put in first to show that reading replaces them even when it fails: the
        // rows without any length end up empty, not with 1, 2, 3.
        edge.SetLengths({1, 2, 3});
        EXPECT_EQ(ReadFromText(edge, NPRElement(c.attributes, c.body)), c.ok) << c.attributes << c.body;
        EXPECT_EQ(edge.GetLengths(), c.lengths) << c.body;
        EXPECT_EQ(edge.GetStrokeImageCount(), 0);
    }
    NPREdge edge;
    ASSERT_TRUE(ReadFromText(edge, NPRElement(cases[0].attributes, cases[0].body)));
    EXPECT_EQ(edge.GetWidth(), 9);
    EXPECT_EQ(edge.GetNumProtos(), 2);
    EXPECT_FALSE(edge.GetUseHalo());
    EXPECT_EQ(edge.GetHaloLength(), 3);
}

TEST_F(NPREdgePackage, ImagesAreWrittenLengthMajorAsGreyAndReadBackAsMasks)
{
    NPREdge edge;
    FillTwoByTwo(edge);
    // Dropout and width are moved off their defaults, so the equality after loading cannot hold
    // for an object that read nothing.
    ASSERT_TRUE(edge.SetDropoutLength(0.25));
    edge.SetWidth(12);
    ASSERT_TRUE(Save(edge));

    std::vector<std::string> images;
    // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
    // test.
    for (const std::string& name : kvtest::ZipEntryNames(m_path))
        if (name.rfind("ref/", 0) == 0)
            images.push_back(name);
    // Orders the names by the id after the last underscore, so the order inside the archive does
    // not matter. The ids compare as text, which is fine for 1 to 4, but "_10" would come before
    // "_2".
    std::sort(images.begin(), images.end(),
              [](const std::string& a, const std::string& b)
              { return a.substr(a.rfind('_')) < b.substr(b.rfind('_')); });
    EXPECT_EQ(images, (std::vector<std::string>{"ref/Stroke_0_64_1.png", "ref/Stroke_1_64_2.png",
                                                "ref/Stroke_0_128_3.png", "ref/Stroke_1_128_4.png"}));

    // The package holds opaque grey pictures, grey = 255 - alpha.
    std::string bytes = kvtest::ZipEntryBytes(m_path, "ref/Stroke_1_64_2.png");
    CDib stored;
    ASSERT_TRUE(stored.LoadFromMemory(static_cast<unsigned int>(bytes.size()),
                                      reinterpret_cast<const unsigned char*>(bytes.data())));
    std::vector<unsigned char> grey = Pixels(edge.GetStrokeImage(1));
    // The comma joins both lines into one loop body, and their order counts: the grey must be
    // taken from the alpha before 255 overwrites it.
    for (size_t i = 0; i < grey.size(); i += 4)
        grey[i] = grey[i + 1] = grey[i + 2] = static_cast<unsigned char>(255 - grey[i + 3]),
        grey[i + 3] = 255;
    EXPECT_EQ(Pixels(&stored), grey);
    // Writing left the masks as they were.
    EXPECT_EQ(Pixels(edge.GetStrokeImage(0))[3], 1);

    NPREdge read;
    bool readOk = false;
    ASSERT_TRUE(Load(read, readOk));
    EXPECT_TRUE(readOk);
    EXPECT_TRUE(read == edge);
    ASSERT_EQ(read.GetStrokeImageCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixels(read.GetStrokeImage(i)), Pixels(edge.GetStrokeImage(i))) << i;
}

TEST_F(NPREdgePackage, ImagesAreFittedToTextureSizes)
{
    NPREdge edge;
    edge.SetLengths({100});
    edge.SetNumProtos(2);
    // One image needs resizing and one does not: 100 x 30 becomes 128 x 32, while 64 and 1 are
    // already powers of two and stay.
    edge.SetStrokeImages({MaskDib(100, 30, 0), MaskDib(64, 1, 0)});
    ASSERT_TRUE(Save(edge));
    NPREdge read;
    bool readOk = false;
    ASSERT_TRUE(Load(read, readOk));
    EXPECT_TRUE(readOk);
    ASSERT_EQ(read.GetStrokeImageCount(), 2);
    EXPECT_EQ(read.GetStrokeImage(0)->GetWidth(), 128);
    EXPECT_EQ(read.GetStrokeImage(0)->GetHeight(), 32);
    EXPECT_EQ(read.GetStrokeImage(1)->GetWidth(), 64);
    EXPECT_EQ(read.GetStrokeImage(1)->GetHeight(), 1);
    // Resized masks stay white.
    std::vector<unsigned char> pixels = Pixels(read.GetStrokeImage(0));
    // The three colour bytes can add up to 765 only if each is 255, so one sum checks them all.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i] + pixels[i + 1] + pixels[i + 2], 3 * 255) << i;
}

TEST_F(NPREdgePackage, ReusedImageIdIsReadOnceAndMissingFilesFail)
{
    // A crafted package naming one picture twice, and one that is not there.
    NPREdge edge;
    edge.SetLengths({4});
    edge.SetNumProtos(1);
    edge.SetStrokeImages({MaskDib(4, 4, 3)});
    ASSERT_TRUE(Save(edge));
    std::string document = kvtest::ZipEntryBytes(m_path, "document.xml");
    ASSERT_FALSE(document.empty());

    kvtest::ScriptedPersister reader;
    NPREdge twice;
    NPREdge missing;
    // Both flags start as true, so the checks for false cannot pass if the callback never ran.
    bool twiceOk = true;
    bool missingOk = true;
    reader.read = [&](tavrel::IXMLInput& in)
    {
        // This nested read runs while the package is open, which lets the hand-written element
        // find its picture. The repeated id adds no second image and makes the read report
        // failure, yet the first image is kept.
        twiceOk = ReadFromText(twice, NPRElement("width=\"1\" numProtos=\"1\"",
                                                 "<lengths><length>4</length></lengths><images>"
                                                 "<image id=\"1\" path=\"Stroke_0_4_1.png\"/>"
                                                 "<image id=\"1\" path=\"Stroke_0_4_1.png\"/></images>"));
        missingOk = ReadFromText(missing, NPRElement("width=\"1\" numProtos=\"1\"",
                                                     "<lengths><length>4</length></lengths><images>"
                                                     "<image id=\"7\" path=\"gone.png\"/></images>"));
        return true;
    };
    ASSERT_TRUE(reader.Load(ustring(m_path.c_str())));
    EXPECT_FALSE(twiceOk);
    EXPECT_EQ(twice.GetStrokeImageCount(), 1);
    EXPECT_FALSE(missingOk);
    EXPECT_EQ(missing.GetStrokeImageCount(), 0);
    // A picture that cannot be found fails the read, but the lengths read before it remain.
    EXPECT_EQ(missing.GetLengths(), std::vector<int>{4});
}
