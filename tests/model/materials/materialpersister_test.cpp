/*
 * Checks saving a material to a .kvm package, reading it back, adding it to a model and turning
 * colour-list text files into folders of such packages. The fixture gives each test a model, a
 * started Xerces, a package path and a host whose maker draws the thumbnail that a save needs.
 * Several tests write the material from NewOak; the file is then read by the functions under test
 * or, to check its layout, by ParsePlain and the zip helpers. Undo recording is suspended where
 * tests make and erase materials by hand, and stays on where undo steps matter. Loaded materials
 * belong to the test, which calls Erase on them.
 */
#include "model/materials/materialpersister.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "foundation/fileutils.h"
#include "model/components/component.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modelhost_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "tests/support/zippackage_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::utils::CColor;
namespace fs = std::filesystem;
namespace xc = XERCES_CPP_NAMESPACE;

namespace
{

// Oak: a colour and a 5 x 3 picture with alpha (stored as PNG, so it survives unchanged).
CMaterial* NewOak()
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(u"Oak");
    pMaterial->SetColor(CColor(120, 80, 40, 255));
    std::vector<unsigned char> pixels(5 * 3 * 4);
    // Every fourth byte is the alpha, fixed at 200; the others step by 13 and wrap at 256, so byte
    // 20 is 260 - 256 = 4. Varied bytes let the later memcmp notice swapped channels, swapped rows
    // or a lost alpha.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i % 4 == 3 ? 200 : i * 13);
    auto* pDib = new CDib;
    pDib->Create(5, 3, 32, pixels.data(), 1.0);
    // The path need not exist, because the pixels come from pDib. Its folder is there to be
    // dropped by a save. The two scales differ so that an exchange of x and y would show.
    pMaterial->SetTexture(new CTexture(u"/somewhere/oak.png", pDib, 12.0, 6.0));
    pMaterial->SetType(kMaterialTexture);
    return pMaterial;
}

// One element of a parsed part: its namespace, local name and attributes.
struct PlainElement
{
    std::string ns;
    std::string local;
    // Keyed by local name alone, or by namespace, a space and local name when the attribute has a
    // namespace.
    std::map<std::string, std::string> attributes;
    std::string text;
};

// Converts a Xerces string to the local code page. Xerces allocates the transcoded bytes, so they
// are copied and then given back through XMLString::release. Null becomes an empty string; Xerces
// gives null for the namespace of an attribute that has none.
std::string Str(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    char* bytes = xc::XMLString::transcode(text);
    std::string result(bytes);
    xc::XMLString::release(&bytes);
    return result;
}

// Every element of a part in document order, parsed by Xerces itself as a namespaced document.
std::vector<PlainElement> ParsePlain(const std::string& bytes)
{
    std::vector<PlainElement> elements;
    xc::XercesDOMParser parser;
    // Without namespace processing getNamespaceURI and getLocalName give null for parsed nodes,
    // and the names the tests compare would be empty.
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "part");
    parser.parse(source);
    EXPECT_EQ(parser.getErrorCount(), 0u);
    xc::DOMDocument* document = parser.getDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr)
        return elements;
    std::vector<xc::DOMElement*> stack{document->getDocumentElement()};
    while (!stack.empty())
    {
        xc::DOMElement* element = stack.back();
        stack.pop_back();
        PlainElement plain{Str(element->getNamespaceURI()),
                           Str(element->getLocalName()),
                           {},
                           Str(element->getTextContent())};
        xc::DOMNamedNodeMap* attributes = element->getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
        {
            xc::DOMNode* attribute = attributes->item(i);
            std::string name = Str(attribute->getNamespaceURI());
            name = (name.empty() ? "" : name + " ") + Str(attribute->getLocalName());
            plain.attributes[name] = Str(attribute->getNodeValue());
        }
        elements.push_back(plain);
        std::vector<xc::DOMElement*> children;
        for (xc::DOMElement* child = element->getFirstElementChild(); child;
             child = child->getNextElementSibling())
            children.push_back(child);
        // Pushed in reverse so that the first child is on top: for children a and b the stack ends
        // b, a, so a and its whole subtree come out before b.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return elements;
}

// The application makes the thumbnails; here a plain square of the material's colour does.
CDib* ColourSquare(CMaterial* pMaterial)
{
    const CColor color = pMaterial->GetColor();
    // Eight by eight opaque pixels of one colour, 256 bytes. A uniform picture has that colour as
    // its exact average, which the thumbnail test compares after reading the PNG back.
    std::vector<unsigned char> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = color.GetRed();
        pixels[i + 1] = color.GetGreen();
        pixels[i + 2] = color.GetBlue();
        pixels[i + 3] = 255;
    }
    auto* pDib = new CDib;
    pDib->Create(8, 8, 32, pixels.data(), 1.0);
    return pDib;
}

class MaterialPersisterTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Xerces counts Initialize and Terminate, so the two have to stay paired; a use of Xerces
        // elsewhere in the process then survives TearDown.
        xc::XMLPlatformUtils::Initialize();
        m_path = (m_prefsDir / "Oak.kvm").string();
        m_pHost = std::make_unique<kvtest::FunctionModelHost>(ColourSquare);
    }
    void TearDown() override
    {
        m_pHost.reset();
        xc::XMLPlatformUtils::Terminate();
        ModelTest::TearDown();
    }
    CString Path() const { return CString(m_path.c_str()); }
    CMaterialManager* Materials() const { return m_pModel->GetRootComponent()->GetMaterialManager(); }

    std::string m_path;
    std::unique_ptr<kvtest::FunctionModelHost> m_pHost;
};

} // namespace

TEST_F(MaterialPersisterTest, OakRoundTripsThroughAMaterialFile)
{
    CUndoSuspend suspend;
    CMaterial* pOak = NewOak();
    ASSERT_TRUE(SaveMaterialFile(pOak, Path()));
    EXPECT_TRUE(IsMaterialFile(Path()));
    CMaterial* pRead = LoadMaterialFile(Path());
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetName(), CString(u"Oak"));
    EXPECT_EQ(pRead->GetColor(), CColor(120, 80, 40, 255));
    EXPECT_EQ(pRead->GetType(), kMaterialTexture);
    ASSERT_NE(pRead->GetTexture(), nullptr);
    CDib* pDib = pRead->GetTexture()->GetDib();
    ASSERT_NE(pDib, nullptr);
    EXPECT_EQ(pDib->GetWidth(), 5);
    EXPECT_EQ(pDib->GetHeight(), 3);
    CDib* pOriginal = pOak->GetTexture()->GetDib();
    // An equal depth has to hold before the memcmp: it compares 5 x 3 x 4 = 60 bytes, the size of
    // a picture with 32 bits per pixel.
    ASSERT_EQ(pDib->GetBitsPerPixel(), pOriginal->GetBitsPerPixel());
    EXPECT_EQ(std::memcmp(pDib->GetPixelData(), pOriginal->GetPixelData(), 5 * 3 * 4), 0);
    EXPECT_DOUBLE_EQ(pRead->GetTexture()->GetXScale(), 12.0);
    EXPECT_EQ(pRead->GetTexture()->GetFileName(), CString(u"oak.png"));
    EXPECT_EQ(tavrel::DocumentPersister::GetCurrent(), nullptr);
    pRead->Erase();
    pOak->Erase();
}

// The package is an ordinary zip of well-formed namespaced XML, checked without our own readers.
TEST_F(MaterialPersisterTest, PackagesAreOrdinaryZipsOfNamespacedXML)
{
    CUndoSuspend suspend;
    CMaterial* pOak = NewOak();
    ASSERT_TRUE(SaveMaterialFile(pOak, Path()));
    pOak->Erase();
    auto names = kvtest::ZipEntryNames(m_path);
    // Compared as sets, so the order of the zip entries is free while a missing or extra entry
    // fails. The picture's entry joins the stem of its file name and the image's id: oak.png with
    // id 1 gives ref/oak_1.png.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"documentProperties.xml", "doc_thumbnail.png", "references.xml",
                                     "document.xml", "ref/oak_1.png"}));
    // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the substring
    // from 1.
    EXPECT_EQ(kvtest::ZipEntryBytes(m_path, "doc_thumbnail.png").substr(1, 3), "PNG");

    const std::string dp = tavrel::kDocumentPropertiesNamespace;
    auto properties = ParsePlain(kvtest::ZipEntryBytes(m_path, "documentProperties.xml"));
    // Eleven is the root and its ten children. The ASSERT guards the fixed indices below and the
    // order table, which has the same length.
    ASSERT_EQ(properties.size(), 11u);
    const char* const order[] = {"documentProperties", "title",          "description", "creator",
                                 "keywords",           "lastModifiedBy", "revision",    "created",
                                 "modified",           "thumbnail",      "generator"};
    for (size_t i = 0; i < properties.size(); ++i)
    {
        EXPECT_EQ(properties[i].ns, dp) << i;
        EXPECT_EQ(properties[i].local, order[i]) << i;
    }
    EXPECT_EQ(properties[0].attributes[std::string(tavrel::kXMLSchemaInstanceNamespace) + " schemaLocation"],
              dp + " " + dp + ".xsd");
    EXPECT_EQ(properties[1].text, "Oak");
    EXPECT_EQ(properties[6].text, "0");
    EXPECT_EQ(properties[9].text, "doc_thumbnail.png");
    // Twenty characters ending in Z fit a UTC time to the second, as in YYYY-MM-DDThh:mm:ssZ. The
    // moment itself differs from run to run and is not compared.
    EXPECT_EQ(properties[7].text.size(), 20u);
    EXPECT_EQ(properties[7].text.back(), 'Z');
    EXPECT_EQ(properties[10].attributes[dp + " name"], "Material");
    EXPECT_EQ(properties[10].attributes[dp + " version"], "1");

    auto references = ParsePlain(kvtest::ZipEntryBytes(m_path, "references.xml"));
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].ns, tavrel::kReferencesNamespace);
    EXPECT_EQ(references[0].local, "references");

    const std::string mat = korvanta::kMaterialNamespace;
    auto document = ParsePlain(kvtest::ZipEntryBytes(m_path, "document.xml"));
    // The list is flat and in document order, so these checks fix the sequence of the five
    // elements but not which one is nested in which.
    ASSERT_EQ(document.size(), 5u);
    EXPECT_EQ(document[0].local, "materialDocument");
    EXPECT_EQ(document[1].local, "material");
    EXPECT_EQ(document[1].attributes["name"], "Oak");
    EXPECT_EQ(document[1].attributes["colorRed"], "120");
    EXPECT_EQ(document[1].attributes["hasTexture"], "1");
    EXPECT_EQ(document[2].local, "texture");
    EXPECT_EQ(document[2].attributes["textureFilename"], "oak.png");
    EXPECT_EQ(document[2].attributes["xScale"], "12");
    EXPECT_EQ(document[3].local, "images");
    EXPECT_EQ(document[4].local, "image");
    EXPECT_EQ(document[4].attributes["id"], "1");
    EXPECT_EQ(document[4].attributes["path"], "oak_1.png");
    for (const PlainElement& element : document)
        EXPECT_EQ(element.ns, mat) << element.local;
}

// The generator name in the properties decides what counts as a material file, and its case is
// ignored: MATERIAL passes although a saved material writes Material. Loading asks for more, a
// material element in the document, so IsMaterialFile can be true for a file that LoadMaterialFile
// answers with null.
TEST_F(MaterialPersisterTest, OnlyMaterialGeneratorsAreMaterialFiles)
{
    CUndoSuspend suspend;
    kvtest::ScriptedPersister other;
    for (const char* generator : {"Style", "MATERIAL"})
    {
        other.GetProperties().generatorName = ustring(generator);
        ASSERT_TRUE(other.Save(ustring(m_path.c_str())));
        EXPECT_EQ(IsMaterialFile(Path()), std::string(generator) == "MATERIAL") << generator;
        // Either way its document holds no material element, so nothing loads.
        EXPECT_EQ(LoadMaterialFile(Path()), nullptr) << generator;
    }
    std::ofstream(m_path) << "not a package";
    EXPECT_FALSE(IsMaterialFile(Path()));
    EXPECT_EQ(LoadMaterialFile(Path()), nullptr);
    EXPECT_FALSE(IsMaterialFile(CString(u"/no/such/file.kvm")));
    EXPECT_FALSE(SaveMaterialFile(nullptr, Path()));
}

// The thumbnail is the application's picture of the material. Without a maker, or when the maker has
// none, no file is written; a bitmap someone holds survives being written.
TEST_F(MaterialPersisterTest, TheThumbnailComesFromTheApplicationsMaker)
{
    CUndoSuspend suspend;
    CMaterial* pOak = NewOak();
    ASSERT_TRUE(SaveMaterialFile(pOak, Path()));
    const std::string png = kvtest::ZipEntryBytes(m_path, "doc_thumbnail.png");
    CDib thumbnail;
    ASSERT_TRUE(thumbnail.LoadFromMemory(static_cast<unsigned int>(png.size()),
                                         reinterpret_cast<const unsigned char*>(png.data())));
    EXPECT_EQ(thumbnail.GetWidth(), 8);
    EXPECT_EQ(thumbnail.GetAverageColor().GetRGB(), CColor(120, 80, 40, 255).GetRGB());

    // Static, because the maker is a plain function pointer: the lambda that returns this bitmap
    // cannot capture anything, but it may name a static.
    static CDib* s_pHeld = nullptr;
    s_pHeld = ColourSquare(pOak)->AddReference();
    m_pHost->m_maker = [](CMaterial*) { return s_pHeld; };
    fs::remove(m_path);
    ASSERT_TRUE(SaveMaterialFile(pOak, Path()));
    EXPECT_EQ(s_pHeld->GetReferenceCount(), 1);
    s_pHeld->Release();

    // The unary plus turns the lambda into a function pointer; both entries of the list need that
    // one type for the loop to deduce it.
    for (kvtest::FunctionModelHost::ThumbnailMaker maker :
         {kvtest::FunctionModelHost::ThumbnailMaker(nullptr), +[](CMaterial*) -> CDib* { return nullptr; }})
    {
        m_pHost->m_maker = maker;
        // An earlier save left a file here, and the check that none exists says nothing unless it
        // is removed first.
        fs::remove(m_path);
        EXPECT_FALSE(SaveMaterialFile(pOak, Path()));
        EXPECT_FALSE(fs::exists(m_path));
    }
    pOak->Erase();
}

// Brackets round a whole name are taken off, while inside a name each becomes an underscore, as do
// the other characters in the second case. So [Brick] gives Brick.kvm, but m[n]o gives m_n_o.
// Spaces stay, and an empty name leaves just the extension.
TEST_F(MaterialPersisterTest, FileNames)
{
    CUndoSuspend suspend;
    struct Case
    {
        const char16_t* name;
        const char16_t* file;
    };
    const Case cases[] = {
        {u"Brick 2/3", u"Brick 2_3.kvm"},
        {u"a<b>c:d\"e/f\\g|h^i&j*k+l=m[n]o;p,q?r", u"a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r.kvm"},
        {u"[Brick]", u"Brick.kvm"},
        {u"[]", u".kvm"},
        {u"Plain", u"Plain.kvm"},
    };
    for (const Case& c : cases)
    {
        CMaterial material;
        material.SetName(c.name);
        EXPECT_EQ(MakeMaterialFileName(&material), CString(c.file)) << ustring(c.name).utf8();
    }
}

TEST_F(MaterialPersisterTest, AddingAFileToTheModel)
{
    {
        // The package is prepared with recording off, and the scope ends before the stack is
        // counted, so making and erasing Oak does not count as an undo step.
        CUndoSuspend suspend;
        CMaterial* pOak = NewOak();
        ASSERT_TRUE(SaveMaterialFile(pOak, Path()));
        pOak->Erase();
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    int steps = pUndo->GetUndoStackSize();
    CMaterial* pAdded = AddMaterialFileToModel(Path());
    ASSERT_NE(pAdded, nullptr);
    EXPECT_EQ(pAdded->GetName(), CString(u"Oak"));
    EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 1);
    EXPECT_EQ(Materials()->GetCount(), 1);

    // The same material again: nothing is added and no undo step is left.
    EXPECT_EQ(AddMaterialFileToModel(Path()), nullptr);
    EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 1);
    EXPECT_EQ(Materials()->GetCount(), 1);

    // Another material under a taken name gets a name of its own.
    {
        CUndoSuspend suspend;
        auto* pOther = new CMaterial;
        pOther->SetName(u"Oak");
        pOther->SetColor(CColor(1, 2, 3, 255));
        ASSERT_TRUE(SaveMaterialFile(pOther, Path()));
        pOther->Erase();
    }
    CMaterial* pRenamed = AddMaterialFileToModel(Path());
    ASSERT_NE(pRenamed, nullptr);
    EXPECT_NE(pRenamed->GetName(), CString(u"Oak"));
    EXPECT_EQ(Materials()->GetCount(), 2);
    EXPECT_EQ(AddMaterialFileToModel(CString(u"/no/such.kvm")), nullptr);
    EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 2);
}

// A package put together by hand from the layout (tests/data/model/make_material_package.py).
TEST_F(MaterialPersisterTest, AHandMadePackageLoads)
{
    CUndoSuspend suspend;
    CString path((fs::path(KV_TEST_DATA) / "model" / "material_oak.kvm").c_str());
    EXPECT_TRUE(IsMaterialFile(path));
    CMaterial* pOak = LoadMaterialFile(path);
    ASSERT_NE(pOak, nullptr);
    EXPECT_EQ(pOak->GetName(), CString(u"Oak"));
    EXPECT_EQ(pOak->GetColor(), CColor(120, 80, 40, 255));
    EXPECT_DOUBLE_EQ(pOak->GetTransparency(), 0.5);
    ASSERT_NE(pOak->GetTexture(), nullptr);
    EXPECT_DOUBLE_EQ(pOak->GetTexture()->GetYScale(), 6.0);
    // This average does not follow from the picture: red, green, blue and near white pixels would
    // have a green mean near 127, not 76. It also differs from the material's own colour, whose
    // green is 80, so neither can stand in for the texture's average unnoticed.
    EXPECT_EQ(pOak->GetTexture()->GetAverageColor(), CColor(120, 76, 40, 255));
    CDib* pDib = pOak->GetTexture()->GetDib();
    ASSERT_NE(pDib, nullptr);
    ASSERT_EQ(pDib->GetWidth(), 2);
    ASSERT_EQ(pDib->GetHeight(), 2);
    // First row red, green; second row blue, near white.
    const unsigned char* bits = pDib->GetPixelData();
    // Three or four bytes per pixel are both accepted. bits[bytes + 1] is the green of the second
    // pixel: index 4 with 24 bits, 5 with 32.
    int bytes = pDib->GetBitsPerPixel() / 8;
    ASSERT_GE(bytes, 3);
    EXPECT_EQ(bits[0], 255);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[bytes + 1], 255);
    ASSERT_NE(pOak->GetAttributeContainer(), nullptr);
    auto* pInfo = dynamic_cast<CAttributeNamed*>(pOak->GetAttributeContainer()->GetAt(0));
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->GetValue(u"grain").AsString(), CString(u"fine <straight>"));
    EXPECT_EQ(pInfo->GetValue(u"year").AsInt(), 1999);
    pOak->Erase();
}

TEST_F(MaterialPersisterTest, BrokenPackagesFailCleanly)
{
    CUndoSuspend suspend;
    const fs::path invalid = fs::path(KV_TEST_DATA) / "invalid";
    // A file left by an earlier run would make the check after the loop fail for no reason of this
    // run.
    fs::remove("/tmp/absolute_from_package.txt");
    struct Case
    {
        const char* file;
        bool loads;
    };
    const Case cases[] = {
        {"material_truncated.kvm", false},
        {"material_no_document.kvm", false},
        {"material_malformed_document.kvm", false},
        // Entries leading out of the working folder are refused; the rest of the package is read.
        {"material_escaping_entries.kvm", false},
        // A picture named outside the reference folder is not opened: the texture has no image.
        {"material_picture_outside.kvm", false},
        // External entities are never loaded.
        {"material_external_entity.kvm", false},
    };
    for (const Case& c : cases)
    {
        CString path((invalid / c.file).c_str());
        CMaterial* pMaterial = LoadMaterialFile(path);
        EXPECT_EQ(pMaterial != nullptr, c.loads) << c.file;
        if (pMaterial != nullptr)
            pMaterial->Erase();
        // A load that fails halfway must also give up its place as the current persister, or the
        // next case would start with a stale one.
        EXPECT_EQ(tavrel::DocumentPersister::GetCurrent(), nullptr) << c.file;
    }
    EXPECT_FALSE(fs::exists("/tmp/absolute_from_package.txt"));
    EXPECT_FALSE(fs::exists(tavrel::utils::GetTempDirectory().utf8() + "/escaped_by_package.txt"));
    EXPECT_EQ(Materials()->GetCount(), 0);
}

// With undo recording on and no operation open, a material that failed to load is still deleted
// (the leak checker of the sanitizer build sees one left behind).
TEST_F(MaterialPersisterTest, AFailedLoadWhileRecordingLeavesNoMaterial)
{
    ASSERT_TRUE(g_bUndoRecording);
    const CString path((fs::path(KV_TEST_DATA) / "invalid" / "material_truncated.kvm").c_str());
    // Read inside an operation, as adding a material file reads it: the material is made there.
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    EXPECT_EQ(LoadMaterialFile(path), nullptr);
    // If the load switches recording off for its own work, it has to be on again by the time it
    // returns null.
    EXPECT_TRUE(g_bUndoRecording);
    pUndo->AbortOperation(3, true);
    EXPECT_EQ(pUndo->GetUndoStackSize(), 0);
}

namespace
{

CDib* TestThumbnail(CMaterial*)
{
    std::vector<unsigned char> pixels(4 * 4 * 3, 128);
    auto* pDib = new CDib;
    pDib->Create(4, 4, 24, pixels.data(), 1.0);
    return pDib;
}

// A global because ResolveSlate is passed as a plain function and cannot carry a path. The test
// has to set it before the conversion runs.
fs::path g_resolvedTexture;

// Plays the application's search for a missing texture. For a path containing slate.png it puts
// the found file in path and returns true; for others it returns false and leaves path as it was,
// so Lost stays without a texture.
bool ResolveSlate(CString& path)
{
    if (path.Find(u"slate.png") < 0)
        return false;
    path = CString(g_resolvedTexture.c_str());
    return true;
}

void WriteTestPicture(const fs::path& path)
{
    std::vector<unsigned char> pixels(2 * 2 * 3, 90);
    CDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 24, pixels.data(), 1.0));
    ASSERT_TRUE(dib.SaveToFile(CString(path.c_str())));
}

} // namespace

// The colour-list file (tests/data/model/colors_library.txt, written by hand) holds a built-in name,
// textures missing everywhere, beside the file and found by the application's search; a nameless
// entry takes the file's name.
TEST_F(MaterialPersisterTest, ColourFilesBecomeFoldersOfMaterialFilesOnce)
{
    const fs::path colors = m_prefsDir / "Colors";
    fs::create_directories(colors);
    fs::copy_file(fs::path(KV_TEST_DATA) / "model" / "colors_library.txt", colors / "list.txt");
    WriteTestPicture(colors / "oak.png");
    {
        std::ofstream nameless(colors / "plain.txt");
        nameless << "4\n0\n0,255,0,0,0.5,0\n";
    }
    g_resolvedTexture = m_prefsDir / "slate.png";
    WriteTestPicture(g_resolvedTexture);
    kvtest::FunctionModelHost host(TestThumbnail, ResolveSlate);

    const CString path((colors / "list.txt").c_str());
    EXPECT_TRUE(ConvertMaterialDescriptionFile(path));
    // Only the conversion runs while recording: the reads below are not the model's.
    CUndoSuspend suspend;
    std::map<std::u16string, std::pair<int, bool>> made; // name: type, textured
    // Counted apart from the map, which would merge two files holding the same material name.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(colors / "list"))
    {
        ++files;
        CMaterial* pMaterial = LoadMaterialFile(CString(entry.path().c_str()));
        ASSERT_NE(pMaterial, nullptr) << entry.path();
        // Keyed by the name inside the file, since file names lose their outer brackets while
        // [Wood] keeps them here.
        made[pMaterial->GetName().GetString()] = {pMaterial->GetType(), pMaterial->GetTexture() != nullptr};
        pMaterial->Erase();
    }
    const std::map<std::u16string, std::pair<int, bool>> expected = {
        {u"[Wood]", {kMaterialColor, false}},
        {u"Lost", {kMaterialColor, false}},
        {u"Beside", {kMaterialTexture, true}},
        {u"Found", {kMaterialTexture, true}},
    };
    // A texture that is not found turns its entry into a plain colour material, as with Lost, and
    // the conversion still returns true.
    EXPECT_EQ(made, expected);
    EXPECT_EQ(files, 4);
    EXPECT_TRUE(ConvertMaterialDescriptionFile(CString((colors / "plain.txt").c_str())));
    // Folder, file and nameless material all take the name of plain.txt without its extension,
    // which gives plain/plain.kvm.
    CMaterial* pPlain = LoadMaterialFile(CString((colors / "plain" / "plain.kvm").c_str()));
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(pPlain->GetName(), CString(u"plain"));
    pPlain->Erase();

    // Converted once: the folder exists, nothing changes.
    const auto stamp = fs::last_write_time(colors / "list");
    EXPECT_FALSE(ConvertColorFileToMaterials(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(colors / "list"), fs::directory_iterator()), 4);
    // A folder's time changes when entries are added or removed, so this can catch files deleted
    // and written again even though the count is back at 4.
    EXPECT_EQ(fs::last_write_time(colors / "list"), stamp);
    EXPECT_FALSE(ConvertColorFileToMaterials(CString((colors / "missing.txt").c_str())));

    EXPECT_EQ(Materials()->GetCount(), 0);
}
