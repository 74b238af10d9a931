/*
 * Checks how textures used by faces and layers are gathered into numbered records and written out
 * as picture files. A test builds a small model, adds its faces or layers to a table, and then
 * exports the table into a folder of its own and looks at the names and bytes found there. Uses
 * without perspective distortion share a record per texture, while distorted ones get a record per
 * placement with the extent of the faces using it. Record numbers start at 1 and 0 means no
 * texture, yet indexing the table itself starts at 0. Names are settled during export, because
 * they depend on what the folder already holds.
 */
#include "model/materials/exporttexturetable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/polygonmesh.h"
#include "image/fileimage.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using namespace tavrel::geometry;
namespace fs = std::filesystem;

namespace
{

// Binary mode keeps PNG and JPEG bytes untranslated on platforms that convert line ends. A file
// that can't be opened gives an empty string rather than an error, so a comparison with real
// picture bytes then fails.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A projective placement: its third column is not (0, 0, 1).
CMatrix3x3 Distorted(double k)
{
    CMatrix3x3 m;
    // Element 2 ends the first row, so the third column becomes (k, 0, 1). For a row vector (x, y,
    // 1) the divisor is k * x + 1: with k = 0.1 it is 1.1 at x = 1, which is what makes the
    // mapping projective.
    m[2] = k;
    return m;
}

class ExportTextureTableTest : public ModelTest
{
protected:
    // The base set-up has to come first, since the model and m_prefsDir are inherited from it.
    void SetUp() override
    {
        ModelTest::SetUp();
        m_folder = m_prefsDir / "export";
        fs::create_directories(m_folder);
    }
    CComponent* Root() { return m_pModel->GetRootComponent(); }
    // A material whose texture has the file name and a 4 x 4 bitmap; 32-bit bitmaps keep PNG bytes,
    // 24-bit ones JPEG bytes.
    static CTexture* NewTexture(const char16_t* fileName, int bits)
    {
        auto* pDib = new CDib;
        // The buffer holds 4 rows of 4 pixels: 64 bytes at 32 bits and 48 at 24 bits. A 24-bit row
        // is 12 bytes, already a multiple of four, so no row padding has to be added.
        std::vector<unsigned char> pixels(static_cast<size_t>(4 * 4 * bits / 8), 200);
        pDib->Create(4, 4, bits, pixels.data(), 1.0);
        return new CTexture(fileName, pDib, 0.5, 0.25);
    }
    // The material is added to the root component's manager, and faces made by Square can then
    // refer to it. The undo guard lasts to the end of the function and so covers the addition too.
    CMaterial* TexturedMaterial(const char16_t* fileName, int bits)
    {
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        // Named as its picture, as a model's materials are: no two of one model share a name.
        pMaterial->SetName(fileName);
        pMaterial->SetTexture(NewTexture(fileName, bits));
        Root()->GetMaterialManager()->AddMaterial(pMaterial);
        return pMaterial;
    }
    // A square of side s at (x0, y0) in z = 0 facing +z.
    CFace* Square(double x0, double y0, double s, CMaterial* pMaterial)
    {
        CUndoSuspend suspend(true);
        // Corners run anticlockwise seen from +z, in agreement with the normal (0, 0, 1) given to
        // the face below. Changing the order without the plane would make the two disagree.
        CVertex* v[4] = {new CVertex(CPoint3d(x0, y0, 0)), new CVertex(CPoint3d(x0 + s, y0, 0)),
                         new CVertex(CPoint3d(x0 + s, y0 + s, 0)), new CVertex(CPoint3d(x0, y0 + s, 0))};
        // Edge i starts at corner i, and the modulo closes the ring: edge 3 runs from v[3] back to
        // v[0].
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
            ring[i] = new CEdge(v[i], v[(i + 1) % 4], false);
        auto* pFace = new CFace(4, ring, CPlane(0, 0, 1, 0));
        std::vector<CEntity*> faces{pFace};
        Root()->AddEntities(faces);
        // The material goes on the front side, leaving the back without one. A null pMaterial
        // gives an untextured face.
        pFace->SetMaterial(pMaterial);
        return pFace;
    }
    // Places the texture on the front side, the one that carries the material. The matrix decides
    // whether the table later treats the use as affine or distorted.
    void Place(CFace* pFace, const CMatrix3x3& m)
    {
        CUndoSuspend suspend(true);
        CFaceTextureSide side;
        side.SetMatrix(m, true);
        CFaceTextureCoords::SetSide(pFace, true, &side);
    }
    std::vector<std::string> Names(const CExportTextureTable& table)
    {
        std::vector<std::string> names;
        // Export names are asked for by record number, hence 1 to size() inclusive instead of the
        // usual 0-based loop.
        for (int i = 1; i <= static_cast<int>(table.size()); ++i)
            names.push_back(table.GetExportName(i).ToUTF8());
        return names;
    }
    CString Folder() { return CString(m_folder.u16string().c_str()); }

    fs::path m_folder;
};

} // namespace

// Short names cut the stem to eight characters and turn jpeg, in either case, into jpg. Numbered
// names keep the extension as it is, and in short form the digits count towards the eight:
// "photograph" with 12 keeps six letters and becomes "photog12". Folders in the path are dropped.
TEST(ExportTextureNames, ShortAndNumbered)
{
    struct Case
    {
        const char16_t* path;
        const char* shortName;
        const char* numbered3;
        const char* shortNumbered12;
    };
    const Case cases[] = {
        {u"photograph.jpeg", "photogra.jpg", "photograph3.jpeg", "photog12.jpeg"},
        {u"/a/b/wood.png", "wood.png", "wood3.png", "wood12.png"},
        {u"texture.tiff2", "texture.tiff", "texture3.tiff2", "textur12.tiff2"},
        {u"noext", "noext", "noext3", "noext12"},
        {u"Brick.JPEG", "Brick.jpg", "Brick3.JPEG", "Brick12.JPEG"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shortName);
        EXPECT_EQ(MakeShortTextureName(c.path).ToUTF8(), c.shortName);
        EXPECT_EQ(MakeNumberedTextureName(c.path, false, 3).ToUTF8(), c.numbered3);
        EXPECT_EQ(MakeNumberedTextureName(c.path, true, 12).ToUTF8(), c.shortNumbered12);
    }
    // One digit leaves room for seven letters, so the full eight-letter stem loses its last one.
    EXPECT_EQ(MakeNumberedTextureName(u"photogra.jpg", true, 1).ToUTF8(), "photogr1.jpg");
}

TEST_F(ExportTextureTableTest, AffineUsesShareOneRecordWrittenOnceUnderItsOwnName)
{
    CMaterial* pWood = TexturedMaterial(u"/textures/wood.png", 32);
    CFace* pA = Square(0, 0, 1, pWood);
    CFace* pB = Square(2, 0, 1, pWood);
    Place(pB, CMatrix3x3()); // placed, but without distortion
    CFace* pPlain = Square(4, 0, 1, nullptr);

    CExportTextureTable table;
    // Looking up a texture must not add it: the result is 0 here, and the next call still gets
    // number 1.
    EXPECT_EQ(table.FindFaceTexture(pA, true), 0);
    EXPECT_EQ(table.AddFaceTexture(pA, true), 1);
    EXPECT_EQ(table.AddFaceTexture(pB, true), 1);
    EXPECT_EQ(table.AddFaceTexture(pPlain, true), 0);
    EXPECT_EQ(table.AddFaceTexture(pA, false), 0); // no back material
    EXPECT_EQ(table.FindFaceTexture(pPlain, true), 0);
    // The element calls take the face as a general entity and must end up at the same record as
    // the face calls.
    EXPECT_EQ(table.AddElementTexture(pA), 1);
    EXPECT_EQ(table.FindElementTexture(pB), 1);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.IsAffine(1));
    EXPECT_EQ(table.GetTexture(1), pWood->GetTexture());
    // Extents are gathered for distorted uses; an affine record keeps its bounds empty.
    EXPECT_TRUE(table[0].bounds.IsEmpty());

    testing::internal::CaptureStdout();
    EXPECT_TRUE(table.ExportAll(Folder(), false, false));
    // The progress line shows the texture's full path, although the file written takes just the
    // last part of it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "export to /textures/wood.png\n");
    EXPECT_EQ(Names(table), std::vector<std::string>{"wood.png"});
    // The stored PNG bytes, unchanged.
    const FileImage* pStored = pWood->GetTexture()->GetDib()->GetFileImage();
    EXPECT_EQ(ReadAll(m_folder / "wood.png"),
              std::string(reinterpret_cast<const char*>(pStored->data_), pStored->length_));
    // A single directory entry shows that two faces sharing a record caused one file, with no
    // temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);

    // Without overwrite an existing file makes the next name; with it the file is replaced.
    CExportTextureTable again;
    // A new table knows nothing of the earlier export, so the name clash can be noticed only by
    // looking in the folder.
    again.AddFaceTexture(pA, true);
    EXPECT_TRUE(again.ExportAll(Folder(), false, false));
    EXPECT_EQ(Names(again), std::vector<std::string>{"wood1.png"});
    // Replacing must also work on a file without write permission.
    fs::permissions(m_folder / "wood.png", fs::perms::owner_read);
    EXPECT_TRUE(again.ExportAll(Folder(), false, true));
    // The second export of the same table settles the name afresh, so wood1.png gives way to
    // wood.png.
    EXPECT_EQ(Names(again), std::vector<std::string>{"wood.png"});
    EXPECT_EQ(ReadAll(m_folder / "wood.png").size(), pStored->length_);
}

TEST_F(ExportTextureTableTest, LayersAndShortNames)
{
    CLayer* pLayer = nullptr;
    {
        CUndoSuspend suspend(true);
        pLayer = Root()->GetLayerManager()->AddLayer(u"Photos");
        pLayer->SetColor(tavrel::utils::CColor(10, 20, 30, 255));
        pLayer->GetMaterial()->SetTexture(NewTexture(u"photograph.jpeg", 24));
    }
    CExportTextureTable table;
    EXPECT_EQ(table.FindLayerTexture(pLayer), 0);
    EXPECT_EQ(table.AddLayerTexture(pLayer), 1);
    EXPECT_EQ(table.FindLayerTexture(pLayer), 1);
    // Both null calls must return 0 and report. The checks below look for one message at the very
    // start of the output and another after a line break.
    const std::string out = CapturedOutput(
        [&]
        {
            EXPECT_EQ(table.AddLayerTexture(nullptr), 0);
            EXPECT_EQ(table.AddElementTexture(nullptr), 0);
        });
    EXPECT_EQ(out.rfind("model/facetomesh:", 0), 0u);
    EXPECT_NE(out.find("\nmodel/facetomesh:"), std::string::npos);
    EXPECT_NE(out.find(": failed assertion `0'"), std::string::npos);

    // A file of the short name exists: the numbered short name follows.
    std::ofstream(m_folder / "photogra.jpg") << "x";
    testing::internal::CaptureStdout();
    // The name photograph.jpeg shortens to photogra.jpg, which is taken, so the number 1 replaces
    // the eighth letter.
    EXPECT_TRUE(table.ExportAll(Folder(), true, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Names(table), std::vector<std::string>{"photogr1.jpg"});
    EXPECT_TRUE(fs::exists(m_folder / "photogr1.jpg"));
}

TEST_F(ExportTextureTableTest, DistortedPlacementsGetRecordsWithBoundsAndNumberedNames)
{
    CMaterial* pWood = TexturedMaterial(u"wood.png", 32);
    CFace* pA = Square(0, 0, 1, pWood);
    CFace* pB = Square(3, 1, 2, pWood);
    CFace* pC = Square(10, 0, 1, pWood);
    Place(pA, Distorted(0.1));
    Place(pB, Distorted(0.1 + 1e-9)); // the same placement within the tolerance
    Place(pC, Distorted(0.3));

    CExportTextureTable table;
    EXPECT_EQ(table.AddFaceTexture(pA, true), 1);
    // The 1e-9 difference from the first matrix is within tolerance and reuses record 1, widening
    // its bounds. The 0.3 of the third face is far outside it and opens record 2.
    EXPECT_EQ(table.AddFaceTexture(pB, true), 1);
    EXPECT_EQ(table.AddFaceTexture(pC, true), 2);
    EXPECT_EQ(table.FindFaceTexture(pC, true), 2);
    EXPECT_FALSE(table.IsAffine(1));
    // The union of both faces' extents in the plane's frame: 5 wide and 3 high.
    const CBoundingBox3d& bounds = table[0].bounds;
    // The first face spans 0 to 1 both ways; the second spans 3 to 5 in x and 1 to 3 in y.
    // Together they cover 0 to 5 by 0 to 3.
    EXPECT_NEAR(bounds.GetMax().m_x - bounds.GetMin().m_x, 5, 1e-9);
    EXPECT_NEAR(bounds.GetMax().m_y - bounds.GetMin().m_y, 3, 1e-9);
    EXPECT_NEAR(bounds.GetMax().m_z, 0, 1e-12);

    // The normalizing matrix maps the bounds onto the unit square.
    const CMatrix3x3 n = table.GetNormalizingMatrix(1);
    for (const auto& [corner, expected] :
         {std::pair{bounds.GetMin(), CPoint3d(0, 0, 1)}, std::pair{bounds.GetMax(), CPoint3d(1, 1, 1)}})
    {
        // Points are row vectors multiplied from the left, with 1 as the homogeneous part. The
        // third result must stay 1, so the normalizing step adds no distortion of its own.
        const double xy1[3] = {corner.m_x, corner.m_y, 1};
        double uvw[3];
        CMatrix3x3::Multiply(xy1, n, uvw);
        EXPECT_NEAR(uvw[0], expected.m_x, 1e-12);
        EXPECT_NEAR(uvw[1], expected.m_y, 1e-12);
        EXPECT_NEAR(uvw[2], 1, 1e-12);
    }
    // The table has two records, so number 3 is out of range: it is reported and answered with the
    // identity.
    const std::string out = CapturedOutput([&] { EXPECT_TRUE(table.GetNormalizingMatrix(3).IsIdentity()); });
    EXPECT_NE(out.find("model/facetomesh:"), std::string::npos);

    // The export mapping puts a distorted face's corners into the unit square of its picture.
    CFaceUVMapping mapping;
    mapping.SetupMappings(pB, true, false, &table, 0);
    // The point (5, 3) is the far corner of the second face and also the maximum of the shared
    // bounds, hence (1, 1).
    const CPoint2d far = mapping.GetUV(true, CPoint3d(5, 3, 0));
    EXPECT_NEAR(far.X(), 1, 1e-9);
    EXPECT_NEAR(far.Y(), 1, 1e-9);
    // Without a table the mapping falls back to the face's ordinary UV matrix.
    CFaceUVMapping plain;
    plain.SetupMappings(pB, true, false, nullptr, 0);
    EXPECT_TRUE(plain.GetMatrix(true).IsEqual(GetUVMatrix(pB, true, nullptr), 1e-12));

    testing::internal::CaptureStdout();
    table.ExportAll(Folder(), false, false);
    testing::internal::GetCapturedStdout();
    // Distorted records are numbered from 1 even in an empty folder, so no plain wood.png appears.
    EXPECT_EQ(Names(table), (std::vector<std::string>{"wood1.png", "wood2.png"}));
}

TEST_F(ExportTextureTableTest, FailuresAreReportedAndTheRestIsWritten)
{
    CMaterial* pWood = TexturedMaterial(u"wood.png", 32);
    CMaterial* pStone = TexturedMaterial(u"stone.png", 32);
    CExportTextureTable table;
    // A distorted record whose faces have no extent is not written.
    CExportTexture empty;
    empty.pTexture = pWood->GetTexture();
    empty.bAffine = 0;
    empty.matrix = Distorted(0.2);
    table.push_back(empty);
    table.AddElementTexture(Square(0, 0, 1, pStone));
    // One failed record makes the whole result false but must not stop the loop, so the later
    // stone.png is still written.
    std::string out = CapturedOutput([&] { EXPECT_FALSE(table.ExportAll(Folder(), false, false)); });
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_folder / "wood1.png"));
    EXPECT_TRUE(fs::exists(m_folder / "stone.png"));

    out = CapturedOutput(
        [&]
        {
            // Record number 0, a null path and an empty path are each refused with 2 and one line
            // of output, which gives the three line breaks counted below.
            EXPECT_EQ(table.ExportTexture(0, u"/tmp/x.png", false, 0), 2);
            EXPECT_EQ(table.ExportTexture(2, nullptr, false, 0), 2);
            EXPECT_EQ(table.ExportTexture(2, u"", false, 0), 2);
        });
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
}
