/*
 * Checks pictures placed in a model as instances of an image component: how the face is found, how
 * size and placement follow from texture and transform, and what archiving, drawing, exploding and
 * picking do with them. Most tests get a picture from the fixture's Image helper, given its pixel
 * size and sometimes a transform, and compare it with numbers worked out by hand. Tests that look
 * at undo switch the global g_bUndoRecording on around their operations and off again afterwards,
 * while set-up and clean-up elsewhere often run under CUndoSuspend.
 */
#include "model/materials/modelimage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/tolerance.h"
#include "model/algorithms/facetomesh.h"
#include "model/entity/relationship.h"
#include "model/undo/undooperation.h"
#include "tests/support/component_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using namespace tavrel::geometry;

namespace
{

class ImageTest : public kvtest::ComponentViewTest
{
public:
    CUndoManager* Undo() { return m_pModel->GetUndoManager(); }

    // The picture's texture is made when it is first drawn.
    kvtest::GLScope gl;
};

TEST_F(ImageTest, FaceIsFoundByTheDefinitionShape)
{
    struct Case
    {
        const char* name;
        int edgesBefore; // loose edges before the face's own four edges and the face
        bool bFace;
        bool bFound;
    };
    // With no loose edges the face's four edges take indices 0 to 3 and the face index 4; with two
    // loose edges it moves to index 6. An edgesBefore of -1 is no count but selects the triangle.
    const Case cases[] = {
        {"face at index 4", 0, true, true},
        {"face further on", 2, true, true},
        {"fewer than five elements", -1, true, false},
        {"no face at all", 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CComponentDefinition* pDefinition = Definition(u"Shape", CComponentDefinition::kImageComponent);
        CUndoSuspend suspend(true);
        for (int i = 0; i < c.edgesBefore; ++i)
            pDefinition->AddElement(new CEdge(new CVertex(P(i, 5, 0)), new CVertex(P(i, 6, 0)), false));
        CFace* pFace = nullptr;
        if (c.edgesBefore < 0)
        {
            // A triangle: three edges and the face, four elements.
            pFace = FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        }
        else if (c.bFace)
        {
            pFace = FaceIn(pDefinition, {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
        }
        else
        {
            // Five edges reach the count of five elements, so the search gets as far as index 4
            // and finds an edge there, with no face behind it.
            for (int i = 0; i < 5; ++i)
                pDefinition->AddElement(new CEdge(new CVertex(P(i, 0, 0)), new CVertex(P(i, 1, 0)), false));
        }
        const std::string out =
            CapturedOutput([&] { EXPECT_EQ(CImage::GetImageFace(pDefinition), c.bFound ? pFace : nullptr); });
        // Only the definition that is too short trips an assertion; one with enough elements but
        // no face gives null quietly.
        EXPECT_EQ(out.find("failed assertion") != std::string::npos, !c.bFound && c.edgesBefore < 0);
    }
    EXPECT_EQ(CImage::GetImageFace(nullptr), nullptr);
}

TEST_F(ImageTest, SizeComesFromTheTextureAndTheScales)
{
    CImage* pImage = Image(4, 2, T::Scaling(2.5, 3.0, 1.0));
    EXPECT_EQ(pImage->GetEntityType(), KVR_Image);
    EXPECT_FALSE(pImage->CastsShadows());
    EXPECT_EQ(pImage->GetPixelWidth(), 4);
    EXPECT_EQ(pImage->GetPixelHeight(), 2);
    // 4 pixels times 2.5 give 10, and 2 pixels times 3 give 6; the pixel sizes above stay free of
    // the scale.
    EXPECT_DOUBLE_EQ(pImage->GetWidth(), 10.0);
    EXPECT_DOUBLE_EQ(pImage->GetHeight(), 6.0);
    EXPECT_EQ(pImage->GetFileName(), CString(u"/photos/holiday.png"));

    // Without a face the picture has no size, and the failed assertions say why.
    CComponentDefinition* pEmpty = Definition(u"Empty", CComponentDefinition::kImageComponent);
    // The cast relies on the definition being of the image kind, which makes its instance a
    // CImage.
    auto* pBare = static_cast<CImage*>(pEmpty->CreateInstance());
    std::string out = CapturedOutput(
        [&]
        {
            EXPECT_EQ(pBare->GetPixelWidth(), 0);
            EXPECT_EQ(pBare->GetWidth(), 0.0);
            EXPECT_EQ(pBare->GetFileName(), CString());
        });
    EXPECT_NE(out.find("failed assertion `pTexture'"), std::string::npos);
    CUndoSuspend suspend(true);
    pBare->Erase();
}

TEST_F(ImageTest, PlacementAndSizeKeepTheOriginCorner)
{
    CImage* pImage = Image(4, 2);
    // Recording is on only for the operations below, so that they can be checked for being empty
    // and be undone.
    g_bUndoRecording = true;
    Undo()->StartOperation(1);
    // The last two arguments act as scales: 4 x 2 pixels become 8 x 4 in the model.
    pImage->SetPlacement(P(1, 2, 3), CUnitVector3d(0, 0, 1), M_PI / 2, 2.0, 2.0);
    Undo()->CommitOperation(3, true);
    EXPECT_TRUE(pImage->GetOrigin().IsEqual(P(1, 2, 3), 1e-9));
    EXPECT_NEAR(pImage->GetWidth(), 8.0, 1e-9);
    // The x axis turned a quarter turn: the far corner of the picture's x side lies along +y.
    EXPECT_TRUE((pImage->GetTransform() * P(4, 0, 0)).IsEqual(P(1, 10, 3), 1e-9));

    // The same size records nothing.
    Undo()->StartOperation(1);
    // The height differs from 4 by half the length tolerance, which has to count as no change. The
    // operation must still be open when it is asked whether it is empty.
    pImage->SetSize(8.0, 4.0 + g_lengthTolerance / 2);
    EXPECT_TRUE(Undo()->GetCurrentOperation()->IsEmpty());
    Undo()->AbortOperation(0, false);

    Undo()->StartOperation(1);
    // Width 4 and height 1 mean scales of 1 and 0.5. The quarter turn stays, so the far corner of
    // the x side moves from y = 2 + 8 to y = 2 + 4.
    pImage->SetSize(4.0, 1.0);
    Undo()->CommitOperation(3, true);
    EXPECT_NEAR(pImage->GetWidth(), 4.0, 1e-9);
    EXPECT_NEAR(pImage->GetHeight(), 1.0, 1e-9);
    EXPECT_TRUE(pImage->GetOrigin().IsEqual(P(1, 2, 3), 1e-9));
    EXPECT_TRUE((pImage->GetTransform() * P(4, 0, 0)).IsEqual(P(1, 6, 3), 1e-9));
    // One undo takes back the second size alone; the placement committed before it stays, so the
    // width is 8 again.
    Undo()->Undo();
    EXPECT_NEAR(pImage->GetWidth(), 8.0, 1e-9);
    g_bUndoRecording = false;

    pImage->SetOrigin(P(0, 0, 0));
    EXPECT_NEAR(pImage->GetWidth(), 8.0, 1e-9);
    EXPECT_TRUE(pImage->GetOrigin().IsEqual(P(0, 0, 0), 1e-9));
}

TEST_F(ImageTest, ReadingKeepsThePictureFlat)
{
    CImage* pImage = Image(4, 2);
    CComponentDefinition* pDefinition = pImage->GetDefinition();
    // The bytes below are laid out by hand for these schema numbers, so the scope and the order of
    // the writes have to change together.
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponentInstance), 4}, {RUNTIME_CLASS(CDrawingElement), 5}});
    for (bool bMirrored : {false, true})
    {
        SCOPED_TRACE(bMirrored);
        kvtest::ByteWriter w;
        w.Null().U8(0).Null(); // drawing element: material, hidden, layer
        w.Ref(1);              // the definition, mapped first
        // Axes scaled 2, 2 and 3, z skewed towards x; a mirrored one has its y axis reversed.
        const double y = bMirrored ? -2.0 : 2.0;
        // The numbers run row by row with the axes in the columns: x is (2, 0, 0), y is (0, y, 0)
        // and z is (1, 0, 3).
        const double m[9] = {2, 0, 1, 0, y, 0, 0, 0, 3};
        for (double e : m)
            w.F64(e);
        w.Point(5, 6, 7).F64(1.0);
        w.Str("Photo");
        auto* pRead = new CImage;
        LoadBytes(w.Bytes(),
                  [&](CArchive& ar)
                  {
                      // The definition has to be mapped before the picture is read, since the
                      // reference 1 in the bytes stands for the first mapped object.
                      ar.MapObject(pDefinition);
                      pRead->Serialize(ar);
                  });
        const CTransformation& t = pRead->GetTransform();
        EXPECT_NEAR(t.GetScales().m_z, 1.0, 1e-12);
        // The expected z is normal to x and y with length 1. Plain, (2, 0, 0) x (0, 2, 0) is (0,
        // 0, 4); mirrored, the factors are swapped and (0, -2, 0) x (2, 0, 0) is (0, 0, 4) too.
        // Both give (0, 0, 1), so the skew is gone but the mirroring is kept.
        CVector3d z =
            bMirrored ? CrossProduct(t.GetYAxis(), t.GetXAxis()) : CrossProduct(t.GetXAxis(), t.GetYAxis());
        z.Normalize();
        EXPECT_NEAR((CVector3d(t.GetZAxis()) - z).Length(), 0.0, 1e-12);
        EXPECT_EQ(t.IsMirrored(), bMirrored);
        EXPECT_TRUE(t.GetOrigin().IsEqual(P(5, 6, 7), 1e-12));
        EXPECT_EQ(pRead->GetMaterial(), nullptr);
        CUndoSuspend suspend(true);
        pRead->Erase();
    }
}

TEST_F(ImageTest, ArchiveFormRoundTripsInEveryFileVersion)
{
    CImage* pImage = Image(4, 2, Move(1, 2, 0) * T::Scaling(3.0, 2.0, 1.0));
    for (int version : kvtest::kFileVersions)
    {
        SCOPED_TRACE(version);
        kvtest::FileVersionScope scope(version);
        const Bytes bytes = StoreBytes(
            [&](CArchive& ar)
            {
                // The definition is mapped ahead of the picture both here and in the read, so the
                // picture refers to it instead of carrying it along. Leaving it out on one side
                // would shift the numbering of the objects.
                ar.MapObject(pImage->GetDefinition());
                ar.WriteObject(pImage);
            });
        CObject* pObject = nullptr;
        LoadBytes(bytes,
                  [&](CArchive& ar)
                  {
                      ar.MapObject(pImage->GetDefinition());
                      pObject = ar.ReadObject(nullptr);
                  });
        // The read asks for no particular class, so this cast is what checks that a CImage came
        // back.
        auto* pRead = dynamic_cast<CImage*>(pObject);
        ASSERT_NE(pRead, nullptr);
        // The same pointer, not merely an equal definition, has to come back.
        EXPECT_EQ(pRead->GetDefinition(), pImage->GetDefinition());
        EXPECT_EQ(pRead->GetTransform(), pImage->GetTransform());
        // 4 pixels times the x scale of 3.
        EXPECT_DOUBLE_EQ(pRead->GetWidth(), 12.0);
        EXPECT_EQ(pRead->GetMaterial(), nullptr);
        CUndoSuspend suspend(true);
        pRead->Erase();
    }
}

TEST_F(ImageTest, PolygonOffsetByGlueAndSide)
{
    KV_REQUIRE_GL(gl);
    struct Case
    {
        const char* name;
        bool bGlued;
        bool bFromFront;
        double offset;
    };
    // The offset is -1.5 exactly when bGlued and bFromFront agree, and 2.0 when they differ.
    const Case cases[] = {
        {"glued, seen from the front", true, true, -1.5},
        {"loose, seen from the front", false, true, 2.0},
        {"loose, seen from the back", false, false, -1.5},
        {"glued, seen from the back", true, false, 2.0},
    };
    CImage* pImage = Image(4, 2);
    CFace* pWall = Square(-10, -10, 30);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUndoSuspend suspend(true);
        CRelationshipMap* pMap = Root()->GetRelationships();
        // The root outlives each case, so glue left by the one before has to go, or a loose case
        // would still count as glued.
        while (pMap->GetCount() > 0)
            Root()->EraseRelationship(static_cast<CRelationship*>(pMap->GetAt(0)));
        if (c.bGlued)
        {
            auto* pGlue = new CRelationship;
            // The wall drives and the picture is driven: this direction is what makes the picture
            // glued to the wall.
            pGlue->SetDriving(pWall);
            pGlue->SetDriven(pImage);
            pMap->AddRelationship(pGlue);
        }
        // The eye looks straight at (2, 1), the middle of the 4 x 2 picture, from 10 above or
        // below its plane, so only the side changes between cases.
        viewDefinition.SetEyeTargetUp(P(2, 1, c.bFromFront ? 10 : -10), P(2, 1, 0), CVector3d(0, 1, 0));
        // The log is emptied so that the calls counted below come from this one draw.
        view.ClearLog();
        pImage->Draw(&view);
        const std::vector<kvtest::ViewCall> offsets = view.log.CallsOf("PushPolygonOffset");
        ASSERT_FALSE(offsets.empty());
        const std::string value = kvtest::FormatNumber(c.offset);
        EXPECT_EQ(offsets.front().args, "true, " + value + ", " + value);
        EXPECT_EQ(pImage->UsesNearOffset(), c.offset < 0);
        EXPECT_EQ(view.Count("PushPolygonOffset"), view.Count("PopPolygonOffset"));
    }
    // Drawing leaves the options as they were, and the picture's own face textured in render mode 2.
    EXPECT_EQ(options.GetRenderMode(), CRenderingOptions().GetRenderMode());
    // The last case left the picture glued and seen from the back, where the near offset is not
    // used, so the true below comes from this setting alone.
    pImage->SetAlwaysNear(true);
    EXPECT_TRUE(pImage->UsesNearOffset());
}

TEST_F(ImageTest, ExplodingReusesAMaterialOfTheSameBitmap)
{
    // Both passes share one root, so the material added in the first is still in the manager in
    // the second. It must not be taken there, as the second picture has to get a material of its
    // own.
    for (bool bExisting : {true, false})
    {
        SCOPED_TRACE(bExisting);
        CImage* pImage = Image(4, 2, T::Scaling(2.0, 3.0, 1.0));
        CMaterial* pImageMaterial = CImage::GetImageMaterial(pImage->GetDefinition());
        CMaterialManager* pManager = Root()->GetMaterialManager();
        CMaterial* pExisting = nullptr;
        if (bExisting)
        {
            CUndoSuspend suspend(true);
            pExisting = new CMaterial;
            pExisting->SetName(u"Existing");
            // Name and file name differ from the picture's, and the texture takes over the
            // picture's bitmap, so only the bitmap can make the match.
            auto* pTexture = new CTexture(u"other.png", nullptr, 1.0, 1.0);
            pTexture->SetDib(pImageMaterial->GetTexture()->GetDib());
            pExisting->SetTexture(pTexture);
            pManager->AddMaterial(pExisting);
        }
        // Face and count are taken before the explosion: the same face object is afterwards found
        // under the root, and the count shows whether a material was added.
        CFace* pFace = pImage->GetFace();
        const int before = pManager->GetCount();
        g_bUndoRecording = true;
        Undo()->StartOperation(1);
        CEntitySet result;
        pImage->Explode(&result);
        Undo()->CommitOperation(3, true);
        g_bUndoRecording = false;
        CMaterial* pMaterial = pFace->GetMaterial();
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pFace->GetBackMaterial(), pMaterial);
        EXPECT_NE(pMaterial, pImageMaterial);
        EXPECT_EQ(pFace->GetParent(), Root());
        if (bExisting)
        {
            EXPECT_EQ(pMaterial, pExisting);
            EXPECT_EQ(pManager->GetCount(), before);
        }
        else
        {
            // The name is that of the file /photos/holiday.png without its folder and extension.
            EXPECT_EQ(pMaterial->GetName(), CString(u"holiday"));
            EXPECT_EQ(pManager->GetCount(), before + 1);
            EXPECT_EQ(pMaterial->GetTexture()->GetDib(), pImageMaterial->GetTexture()->GetDib());
            // The new texture is as large as the picture in the model: 4 x 2 and 2 x 3 give 8 by
            // 6.
            EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetXScale(), 8.0);
            EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetYScale(), 6.0);
        }
        // Whatever the material's texture size, the picture covers the 8 x 6 face once, as it did
        // the image: its corners are the picture's corners.
        CFaceUVMapping mapping;
        // In the pass with the existing material the texture is 1 x 1, so without a mapping of its
        // own the face would show the picture repeated instead of once. Front and back are both
        // worked out because both carry the material.
        mapping.ComputeMappings(pFace, true, true, nullptr);
        for (const bool bFront : {true, false})
            for (const auto& [corner, uv] :
                 {std::pair{P(0, 0, 0), CPoint2d(0, 0)}, std::pair{P(8, 0, 0), CPoint2d(1, 0)},
                  std::pair{P(8, 6, 0), CPoint2d(1, 1)}})
            {
                const CPoint2d at = mapping.GetUV(bFront, corner);
                EXPECT_NEAR(at.x, uv.x, 1e-9) << bFront << " " << corner.m_x << " " << corner.m_y;
                EXPECT_NEAR(at.y, uv.y, 1e-9) << bFront << " " << corner.m_x << " " << corner.m_y;
            }
    }
}

TEST_F(ImageTest, PickDepthIsTheDistanceToThePicturesPlane)
{
    CImage* pImage = Image(4, 2, Move(0, 0, 3));
    kvtest::RecordingPickHelper pick(&view);
    // The ray starts at z = 10 and runs straight down to the picture at z = 3, so the depth is 7.
    // A flat picture has no thickness, hence near and far are equal.
    pick.answers.worldRay = CRay3d(P(1, 1, 10), CUnitVector3d(0, 0, -1));
    // -1 cannot be a depth found along the ray, so it shows whether the call wrote an answer.
    double dNear = -1.0;
    double dFar = -1.0;
    EXPECT_TRUE(pImage->GetPickDepth(pick, dNear, dFar));
    EXPECT_DOUBLE_EQ(dNear, 7.0);
    EXPECT_DOUBLE_EQ(dFar, 7.0);
    // Along the picture's plane there is no depth, and the answers stay as they were.
    pick.answers.worldRay = CRay3d(P(1, 1, 3), CUnitVector3d(1, 0, 0));
    dNear = dFar = -1.0;
    EXPECT_FALSE(pImage->GetPickDepth(pick, dNear, dFar));
    EXPECT_EQ(dNear, -1.0);
}

TEST_F(ImageTest, FileStatusOfAMissingFile)
{
    const ImageFileStatus missing(u"/nonexistent/picture.png");
    EXPECT_FALSE(missing.bExists);
    // The path is kept even though there is no such file.
    EXPECT_EQ(missing.path, CString(u"/nonexistent/picture.png"));
}

} // namespace
