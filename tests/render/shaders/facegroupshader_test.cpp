#include "render/shaders/facegroupshader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "foundation/materialnotification.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "render/builders/facebuilder.h"
#include "tests/render/faceframe_helpers.h"

namespace korvanta::graphics
{

namespace
{
using tavrel::utils::CColor;

const CColor kRed(255, 0, 0, 255);
const CColor kGreen(0, 255, 0, 255);
const CColor kBlue(0, 0, 255, 255);
const CColor kFront(200, 200, 200, 255);
const CColor kBack(0, 100, 160, 255);
const CColor kBlack(0, 0, 0, 255);

class FaceGroupShaderTest : public FaceFrameTest
{
protected:
    void SetUp() override
    {
        FaceFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetFaceFrontColor(kFront);
        options_->SetFaceBackColor(kBack);
        options_->SetHighlightColor(kGreen);
        factory_->InvalidateDefaultMaterials();
        factory_->InvalidateColor(kColorHighlight);
    }

    // The graph under an attribute set holding the attributes, as an enclosing shader pushes them.
    static Qon::qxSmartPointer<Qon::Sg::qxAttrSet> Under(Qon::Sg::qxNode* graph,
                                                         std::vector<Qon::Attrs::qxAttr*> attrs)
    {
        Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
        set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
        for (Qon::Attrs::qxAttr* attr : attrs)
            set->appendAttr(attr);
        set->appendChild(graph);
        return set;
    }
    static Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr> Fade(float weight, CColor colour)
    {
        Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr> fade;
        fade.adopt(Qon::korvanta::GeometryStateAttr::_instantiateFromPool(nullptr));
        fade->_state = Qon::korvanta::GEOMETRY_STATE_FADED;
        fade->_fadeWeight = weight;
        fade->_fadeColor = Qon::Math::qxVec4f(colour.GetRed() / 255.0f, colour.GetGreen() / 255.0f,
                                              colour.GetBlue() / 255.0f, 1.0f);
        return fade;
    }
    // A 2 x 2 checker of black and white texels over 10 x 10 model units.
    static CTexture* Checker()
    {
        std::vector<unsigned char> pixels(2 * 2 * 4, 255);
        for (int texel : {0, 3})
            for (int k = 0; k < 3; ++k)
                pixels[(size_t)texel * 4 + (size_t)k] = 0;
        auto* dib = new CDib;
        dib->Create(2, 2, 32, pixels.data(), 1.0);
        return new CTexture(CString(u"checker.png"), dib, 10, 10);
    }
    // A small group's side: one geometry.
    static Qon::Sg::qxGeometry* Geometry(Qon::korvanta::FaceGroup* group, int side)
    {
        return static_cast<Qon::Sg::qxGeometry*>(group->_bulkGeometry[side]);
    }
    // A square turned away from the viewer: its back side shows.
    CFace* AwaySquare(double x0, double y0, double side)
    {
        return Face({{x0, y0, 0}, {x0, y0 + side, 0}, {x0 + side, y0 + side, 0}, {x0 + side, y0, 0}}, nullptr,
                    tavrel::geometry::CPlane(0, 0, -1, 0));
    }
    // How many pixels of the square's inside have the colour.
    int Count(const std::vector<unsigned char>& image, double x0, double y0, double side, CColor colour)
    {
        int count = 0;
        for (double y = y0 + 1; y < y0 + side - 1; y += 1)
            for (double x = x0 + 1; x < x0 + side - 1; x += 1)
                count += ColourAt(image, P(x + 0.5, y + 0.5, 0), colour);
        return count;
    }
};
} // namespace

TEST_F(FaceGroupShaderTest, EachRenderModeGivesItsSidesTheirColours)
{
    CMaterial* red = NewMaterial(kRed);
    CMaterial* blue = NewMaterial(kBlue);
    CFace* own = Square(-50, -10, 20);
    own->SetMaterial(red);
    CFace* plain = Square(-10, -10, 20);
    CFace* away = AwaySquare(30, -10, 20);
    away->SetBackMaterial(blue);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({own, plain, away});
    struct Case
    {
        int mode;
        CColor own, plain, away;
    };
    const CColor background = options_->GetBackgroundColor();
    for (const Case& c :
         {Case{2, kRed, kFront, kBlue}, Case{3, kRed, kFront, kBlue}, Case{5, kFront, kFront, kBack},
          Case{1, background, background, background}, Case{0, kBlack, kBlack, kBlack}})
    {
        options_->SetRenderMode(c.mode);
        factory_->InvalidateMaterials();
        factory_->InvalidateDefaultMaterials();
        std::vector<unsigned char> image = Lit(graph);
        EXPECT_TRUE(ColourAt(image, P(-40, 0, 0), c.own)) << c.mode;
        EXPECT_TRUE(ColourAt(image, P(0, 0, 0), c.plain)) << c.mode;
        EXPECT_TRUE(ColourAt(image, P(40, 0, 0), c.away)) << c.mode;
    }
}

// Over one square, a face turned to the viewer and one turned away, at heights of their own: the
// nearer side shows, and where both lie at one depth the back side does, whichever face the group
// lists first (the two sides' draws decide such pixels by their order and depth tests).
TEST_F(FaceGroupShaderTest, TheNearerSideShowsAndAtOneDepthTheBackSide)
{
    struct Case
    {
        const char* name;
        double toward_z, away_z;
        bool away_listed_first;
        CColor shown;
    };
    for (const Case& c :
         {Case{"one depth", 0, 0, false, kBack}, Case{"one depth, away first", 0, 0, true, kBack},
          Case{"away nearer", 0, 5, false, kBack}, Case{"toward nearer", 5, 0, true, kFront}})
    {
        CFace* toward = Square(-10, -10, 20, c.toward_z);
        CFace* away =
            Face({{-10, -10, c.away_z}, {-10, 10, c.away_z}, {10, 10, c.away_z}, {10, -10, c.away_z}},
                 nullptr, tavrel::geometry::CPlane(0, 0, -1, c.away_z));
        Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build(
            c.away_listed_first ? std::vector<CFace*>{away, toward} : std::vector<CFace*>{toward, away});
        std::vector<unsigned char> image = Lit(graph);
        const double z = std::max(c.toward_z, c.away_z);
        EXPECT_EQ(Count(image, -10, -10, 20, c.shown), 18 * 18) << c.name;
        EXPECT_TRUE(ColourAt(image, P(20, 0, z), kBlack)) << c.name;
    }
}

TEST_F(FaceGroupShaderTest, FacesWithoutMaterialTakeTheEnclosingOneOrTheirLayers)
{
    CMaterial* blue = NewMaterial(kBlue);
    CLayer* layer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"L");
    layer->SetColor(kGreen);
    CFace* plain = Square(-30, -10, 20);
    CFace* layered = Square(10, -10, 20);
    layered->SetLayer(layer);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> graph =
        Under(Build({plain, layered}), {factory_->GetMaterial(blue)});
    options_->SetRenderMode(2);
    std::vector<unsigned char> image = Lit(graph);
    EXPECT_TRUE(ColourAt(image, P(-20, 0, 0), kBlue));
    EXPECT_TRUE(ColourAt(image, P(20, 0, 0), kBlue));

    // By layer: the default layer's face keeps what the root pushed for its layer.
    options_->SetDisplayColorByLayer(true);
    image = Lit(graph);
    EXPECT_TRUE(ColourAt(image, P(-20, 0, 0), kBlue));
    EXPECT_TRUE(ColourAt(image, P(20, 0, 0), kGreen));
}

TEST_F(FaceGroupShaderTest, FadingMixesTheFadeColourWithTheSidesOwn)
{
    CMaterial* red = NewMaterial(kRed);
    CMaterial* textured = NewMaterial(kRed);
    textured->SetTexture(Checker());
    textured->SetType(kMaterialTexture);
    CFace* plain = Square(-30, -10, 20);
    plain->SetMaterial(red);
    CFace* pictured = Square(10, -10, 20);
    pictured->SetMaterial(textured);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> faces = Build({plain, pictured});
    options_->SetRenderMode(2);
    // Without its texture a textured material shows its display (average) colour.
    const CColor average = textured->GetDisplayColor();
    const CColor half(128, 0, 128, 255);
    const CColor half_average((average.GetRed() + 1) / 2, (average.GetGreen() + 1) / 2,
                              (average.GetBlue() + 256) / 2, 255);
    struct Case
    {
        float weight;
        CColor plain, pictured;
    };
    for (const Case& c : {Case{0, kBlue, kBlue}, Case{1, kRed, average}, Case{0.5f, half, half_average}})
    {
        Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr> fade = Fade(c.weight, kBlue);
        std::vector<unsigned char> image = Lit(Under(faces, {fade.get()}));
        EXPECT_TRUE(ColourAt(image, P(-20, 0, 0), c.plain)) << c.weight;
        EXPECT_TRUE(ColourAt(image, P(20, 0, 0), c.pictured)) << c.weight;
    }
    Qon::qxSmartPointer<Qon::korvanta::GeometryStateAttr> beyond = Fade(1.5f, kBlue);
    std::string out = CapturedOutput([&] { Lit(Under(faces, {beyond.get()})); });
    EXPECT_NE(out.find("failed assertion `fade_weight >= 0.0f && fade_weight <= 1.0f'"), std::string::npos);

    // Without the textures level of detail the picture shows its average colour too, unfaded.
    frame_info_.lod_flags_ = 1023 & ~4u;
    std::vector<unsigned char> image = Lit(faces);
    EXPECT_TRUE(ColourAt(image, P(20, 0, 0), average));
    // With them, the picture's own texels show: black or white, never the grey between.
    frame_info_.lod_flags_ = 1023;
    image = Lit(faces);
    EXPECT_TRUE(ColourAt(image, P(22.5, 2.5, 0), CColor(255, 255, 255, 255)) ||
                ColourAt(image, P(22.5, 2.5, 0), kBlack));
}

// A group's arrays keep texture coordinates only once a draw textures its faces, whether the texture
// is the faces' own or one they take from around them; the texels then land where the coordinates
// put them (a checker of 5-unit squares: the squares beside each other differ, those across a corner
// match).
TEST_F(FaceGroupShaderTest, FacesKeepTextureCoordinatesOnlyOnceADrawTexturesThem)
{
    CMaterial* textured = NewMaterial(kRed);
    textured->SetTexture(Checker());
    textured->SetType(kMaterialTexture);
    options_->SetRenderMode(2);
    auto format_of = [](Qon::korvanta::FaceGroup* group, int side)
    {
        auto* geometry = static_cast<Qon::Sg::qxGeometry*>(group->_bulkGeometry[side]);
        auto* attr = geometry && geometry->getGeometryAttrCount() > 0
                         ? static_cast<Qon::Attrs::qxGeometryAttr*>(geometry->getGeometryAttr(0))
                         : nullptr;
        return attr && attr->getVertexArray() ? (unsigned int)attr->getVertexArray()->getVertexFormat() : 0u;
    };
    auto checkered = [&](const std::vector<unsigned char>& image)
    {
        const CColor white(255, 255, 255, 255);
        for (bool black_first : {true, false})
        {
            const CColor& first = black_first ? kBlack : white;
            const CColor& other = black_first ? white : kBlack;
            if (ColourAt(image, P(12.5, 2.5, 0), first) && ColourAt(image, P(17.5, 7.5, 0), first) &&
                ColourAt(image, P(17.5, 2.5, 0), other) && ColourAt(image, P(12.5, 7.5, 0), other))
                return true;
        }
        return false;
    };
    // Untextured, the square's normals (0, 0, 1) are kept in bytes.
    constexpr unsigned int kUntextured = FaceBuilder::kPackedUntexturedVertexFormat, kTextured = 0x00010003u;
    struct Case
    {
        const char* name;
        bool own_texture, inherited_texture;
        unsigned int lod;    // the level of detail of the first frame
        unsigned int format; // after it
    };
    for (const Case& c :
         {Case{"plain", false, false, 1023, kUntextured}, Case{"inherited", false, true, 1023, kTextured},
          Case{"own, textures off", true, false, 1023 & ~4u, kUntextured},
          Case{"own", true, false, 1023, kTextured}})
    {
        CFace* face = Square(10, -10, 20);
        if (c.own_texture)
            face->SetMaterial(textured);
        Qon::qxSmartPointer<Qon::Sg::qxGroup> faces = Build({face});
        auto* group = static_cast<Qon::korvanta::FaceGroup*>(faces->getChild(0));
        Qon::qxSmartPointer<Qon::Sg::qxAttrSet> around;
        if (c.inherited_texture)
            around = Under(faces, {factory_->GetMaterial(textured)});
        Qon::Sg::qxNode* graph = around ? static_cast<Qon::Sg::qxNode*>(around.get()) : faces.get();
        frame_info_.lod_flags_ = c.lod;
        std::vector<unsigned char> image = Lit(graph);
        EXPECT_EQ(format_of(group, 0), c.format) << c.name;
        EXPECT_EQ(format_of(group, 1), c.format) << c.name;
        EXPECT_EQ(checkered(image), c.format == kTextured) << c.name;
        if (c.format == kUntextured)
        {
            // The front's colour (or the texture's average) all over, and the back shows the front's
            // vertices.
            const CColor colour = c.own_texture ? textured->GetDisplayColor() : kFront;
            EXPECT_EQ(Count(image, 10, -10, 20, colour), 18 * 18) << c.name;
            auto* back = static_cast<Qon::Attrs::qxGeometryAttr*>(Geometry(group, 1)->getGeometryAttr(0));
            auto* front = static_cast<Qon::Attrs::qxGeometryAttr*>(Geometry(group, 0)->getGeometryAttr(0));
            EXPECT_EQ(back->getVertexArray()->getNormalMirrorSource(), front->getVertexArray()) << c.name;
        }
        if (c.own_texture && c.format == kUntextured)
        {
            // Textures switched on: the next frame makes the arrays again with their coordinates.
            frame_info_.lod_flags_ = 1023;
            EXPECT_TRUE(checkered(Lit(graph))) << c.name;
            EXPECT_EQ(format_of(group, 0), kTextured) << c.name;
        }
        frame_info_.lod_flags_ = 1023;
    }
}

// A group of a model's size is drawn in parts, each with its own bound: drawn whole it shows every
// face, and drawn as a tile of a larger picture (the window of the view the tile holds) it draws the
// pixels of the tile as the whole does, and leaves out the parts that reach no pixel of it.
TEST_F(FaceGroupShaderTest, ALargeGroupDrawsWholeAndATileOnlyThePartsThatReachIt)
{
    options_->SetRenderMode(2);
    // 8 x 8 blocks of 16 x 16 units over the frame (a unit a pixel), each of 20 x 16 faces, block after
    // block: 20,480 faces.
    CComponent* root = m_pModel->GetRootComponent();
    std::vector<CFace*> faces;
    auto rectangle = [&](double x, double y, double w, double h)
    {
        const P corners[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
        CVertex* vertices[4];
        for (int i = 0; i < 4; ++i)
            vertices[i] = new CVertex(corners[i]);
        CEdge* edges[4];
        for (int i = 0; i < 4; ++i)
            root->AddElement(edges[i] = new CEdge(vertices[i], vertices[(i + 1) % 4], false));
        auto* face = new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0));
        root->AddElement(face);
        return face;
    };
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 8; ++bx)
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < 20; ++column)
                    faces.push_back(rectangle(-64 + 16 * bx + 0.8 * column, -64 + 16 * by + row, 0.8, 1));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build(faces);
    ASSERT_EQ(graph->getChildCount(), 1);
    const std::vector<unsigned char> whole = Lit(graph);
    EXPECT_EQ(Count(whole, -64, -64, 128, kFront), 126 * 126);

    // The left half of the view: the blocks that lie wholly right of it are not drawn.
    ASSERT_TRUE(traversal_->setCullWindow(-1.0f, 0.0f, -1.0f, 1.0f));
    const std::vector<unsigned char> tile = Lit(graph);
    traversal_->clearCullWindow();
    int same = 0, left_out = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize / 2; ++x)
            same += At(tile, x, y) == At(whole, x, y);
        for (int x = kSize / 2 + 17; x < kSize; ++x)
            left_out += At(tile, x, y) == Pixel{0, 0, 0, 255};
    }
    EXPECT_EQ(same, kSize * kSize / 2);
    EXPECT_EQ(left_out, kSize * (kSize / 2 - 17));
}

// A group of a model's size made row after row (each part's least faces reached long before its faces
// leave a cell) is drawn in no more than a hundred and twenty-eight draws (the side turned away from
// the camera draws nothing), and shows every face.
TEST_F(FaceGroupShaderTest, ALargeGroupInRowsIsDrawnInAFewDrawsAndShowsEveryFace)
{
    options_->SetRenderMode(2);
    // 320 rows of 256 faces of 0.5 x 0.4 units over the frame: 81,920 faces, some 285 parts of the
    // least size.
    CComponent* root = m_pModel->GetRootComponent();
    std::vector<CFace*> faces;
    for (int row = 0; row < 320; ++row)
        for (int column = 0; column < 256; ++column)
        {
            const double x = -64 + 0.5 * column, y = -64 + 0.4 * row;
            const P corners[4] = {{x, y, 0}, {x + 0.5, y, 0}, {x + 0.5, y + 0.4, 0}, {x, y + 0.4, 0}};
            CVertex* vertices[4];
            for (int i = 0; i < 4; ++i)
                vertices[i] = new CVertex(corners[i]);
            CEdge* edges[4];
            for (int i = 0; i < 4; ++i)
                root->AddElement(edges[i] = new CEdge(vertices[i], vertices[(i + 1) % 4], false));
            faces.push_back(new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0)));
            root->AddElement(faces.back());
        }
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build(faces);
    ASSERT_EQ(graph->getChildCount(), 1);
    std::vector<std::string> calls;
    surface_->GetVisualContext()->setCallTrace(
        [](void* user, const char* call) { static_cast<std::vector<std::string>*>(user)->push_back(call); },
        &calls);
    const std::vector<unsigned char> image = Lit(graph);
    surface_->GetVisualContext()->setCallTrace(nullptr, nullptr);
    const auto draws = std::count_if(calls.begin(), calls.end(),
                                     [](const std::string& call) { return call.rfind("draw(", 0) == 0; });
    EXPECT_GT(draws, 0);
    EXPECT_LE(draws, 128);
    EXPECT_EQ(Count(image, -64, -64, 128, kFront), 126 * 126);
}

// Faces of many corners, with a hole and with a notch draw every pixel they cover and none they do
// not, from the front and from the back, where the camera puts them.
TEST_F(FaceGroupShaderTest, FacesOfManyCornersHolesAndNotchesCoverWhatTheyEnclose)
{
    options_->SetRenderMode(5);
    auto disc = [](double cx, double cy, bool away)
    {
        std::vector<P> corners;
        for (int i = 0; i < 400; ++i)
        {
            const double turn = 2 * M_PI * i / 400;
            corners.emplace_back(cx + 20 * std::cos(turn), cy + 20 * (away ? -1 : 1) * std::sin(turn), 0);
        }
        return corners;
    };
    CFace* front_disc = Face(disc(-35, 25, false));
    CFace* back_disc = Face(disc(-35, -30, true), nullptr, tavrel::geometry::CPlane(0, 0, -1, 0));
    CFace* holed = Square(5, 5, 40);
    std::vector<CEdge*> hole;
    const P hole_corners[4] = {{15, 15, 0}, {15, 35, 0}, {35, 35, 0}, {35, 15, 0}};
    for (int i = 0; i < 4; ++i)
        hole.push_back(E(hole_corners[i], hole_corners[(i + 1) % 4]));
    holed->AddLoop(new CLoop(4, hole.data(), tavrel::geometry::CVector3d(0, 0, 1)));
    CFace* notched = Face({{5, -45, 0}, {45, -45, 0}, {45, -25, 0}, {25, -25, 0}, {25, -5, 0}, {5, -5, 0}});
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({front_disc, back_disc, holed, notched});
    ASSERT_EQ(graph->getChildCount(), 1);
    const std::vector<unsigned char> image = Lit(graph);

    // The frame is cleared to black.
    const CColor background = kBlack;
    // What covers a point, or nothing where a point lies within a unit and a half of an outline.
    auto expected = [&](double x, double y, CColor* colour)
    {
        auto inside = [](double v, double low, double high, double margin)
        { return v > low + margin && v < high - margin; };
        auto beside = [](double v, double at) { return std::fabs(v - at) < 1.5; };
        const double to_front = std::hypot(x + 35, y - 25), to_back = std::hypot(x + 35, y + 30);
        if (std::fabs(to_front - 20) < 1.5 || std::fabs(to_back - 20) < 1.5)
            return false;
        for (double edge : {5.0, 15.0, 25.0, 35.0, 45.0})
            if (beside(x, edge) || beside(y, edge) || beside(y, -edge))
                return false;
        if (to_front < 20)
            *colour = kFront;
        else if (to_back < 20)
            *colour = kBack;
        else if (inside(x, 5, 45, 0) && inside(y, 5, 45, 0))
            *colour = inside(x, 15, 35, 0) && inside(y, 15, 35, 0) ? background : kFront;
        else if (inside(x, 5, 45, 0) && inside(y, -45, -5, 0))
            *colour = x > 25 && y > -25 ? background : kFront;
        else
            *colour = background;
        return true;
    };
    int checked = 0, wrong = 0;
    for (double y = -60.5; y < 60; y += 1)
        for (double x = -60.5; x < 60; x += 1)
        {
            CColor colour;
            if (!expected(x, y, &colour))
                continue;
            ++checked;
            wrong += !ColourAt(image, P(x, y, 0), colour);
        }
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(wrong, 0);
}

TEST_F(FaceGroupShaderTest, AMaterialsNewColourShowsInTheNextFrameWithoutRebuilding)
{
    CMaterial* material = NewMaterial(kRed);
    CFace* face = Square(-10, -10, 20);
    face->SetMaterial(material);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({face});
    options_->SetRenderMode(2);
    EXPECT_TRUE(ColourAt(Lit(graph), P(0, 0, 0), kRed));
    auto* group = static_cast<Qon::korvanta::FaceGroup*>(graph->getChild(0));
    Qon::Sg::qxNode* front = group->_bulkGeometry[0];
    ASSERT_NE(front, nullptr);

    material->SetColor(kGreen);
    // Kind 2: the material changed.
    const MaterialNotificationData notification{2, material, CString()};
    factory_->OnMaterialNotification(&notification);
    EXPECT_TRUE(ColourAt(Lit(graph), P(0, 0, 0), kGreen));
    EXPECT_EQ(graph->getChild(0), group);
    EXPECT_EQ(group->_bulkGeometry[0], front);
}

TEST_F(FaceGroupShaderTest, SelectedFacesShowTheirHighlightEvenInWireframe)
{
    CFace* selected = Square(-30, -10, 20);
    selected->SetSelectedFlag(true);
    CFace* plain = Square(10, -10, 20);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({selected, plain});
    for (int mode : {0, 2})
    {
        options_->SetRenderMode(mode);
        std::vector<unsigned char> image = Lit(graph);
        // A dotted pattern: some pixels in the highlight colour, most as they were.
        const int dots = Count(image, -30, -10, 20, kGreen);
        EXPECT_GT(dots, 0) << mode;
        EXPECT_LT(dots, 18 * 18 / 2) << mode;
        EXPECT_EQ(Count(image, 10, -10, 20, kGreen), 0) << mode;
        EXPECT_EQ(Count(image, 10, -10, 20, kFront), mode == 0 ? 0 : 18 * 18) << mode;
    }
}

TEST_F(FaceGroupShaderTest, HiddenFacesDrawStippledOnlyWhileHiddenGeometryShows)
{
    CFace* hidden = Square(-10, -10, 20);
    hidden->SetHidden(true);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({hidden});
    options_->SetRenderMode(2);
    EXPECT_EQ(Count(Lit(graph), -10, -10, 20, kFront), 0);
    options_->SetDrawHidden(true);
    const int drawn = Count(Lit(graph), -10, -10, 20, kFront);
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 18 * 18);
}

TEST_F(FaceGroupShaderTest, FacesThatTakeNoShadowLeaveTheStencilTestOfTheShadowPass)
{
    CFace* receiving = Square(-30, -10, 20);
    receiving->SetReceivesShadows(true);
    CFace* unshadowed = Square(10, -10, 20);
    unshadowed->SetReceivesShadows(false);
    // A stencil test that nothing passes, as where the shadow pass masks the shadowed pixels.
    Qon::qxSmartPointer<Qon::Attrs::qxStencilStateAttr> stencil;
    stencil.adopt(Qon::Attrs::qxStencilStateAttr::_instantiateFromPool(nullptr));
    stencil->setState(true);
    Qon::qxSmartPointer<Qon::Attrs::qxStencilFunctionAttr> never;
    never.adopt(Qon::Attrs::qxStencilFunctionAttr::_instantiateFromPool(nullptr));
    never->setFunction(Qon::Gfx::QX_GFX_STENCIL_FUNCTION_NEVER);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> graph =
        Under(Build({receiving, unshadowed}), {stencil.get(), never.get()});
    options_->SetRenderMode(2);
    struct Case
    {
        int pass;
        int unshadowed;
    };
    for (const Case& c : {Case{2, 18 * 18}, Case{1, 0}, Case{0, 0}})
    {
        frame_info_.shadow_pass_ = c.pass;
        std::vector<unsigned char> image = Lit(graph);
        EXPECT_EQ(Count(image, -30, -10, 20, kFront), 0) << c.pass;
        EXPECT_EQ(Count(image, 10, -10, 20, kFront), c.unshadowed) << c.pass;
    }
}

TEST_F(FaceGroupShaderTest, OtherComponentsFacesWaitForTheirLevelOfDetail)
{
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    CFace* face = Square(-10, -10, 20, 0, definition);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({face}, definition);
    options_->SetRenderMode(2);
    frame_info_.lod_flags_ = 1;
    EXPECT_EQ(Count(Lit(graph), -10, -10, 20, kFront), 0);
    frame_info_.lod_flags_ = 3;
    EXPECT_EQ(Count(Lit(graph), -10, -10, 20, kFront), 18 * 18);
}

TEST_F(FaceGroupShaderTest, SortedTransparencyDrawsClustersOnlyWhereTheSorterNeedsThem)
{
    struct Case
    {
        unsigned int lod;
        int sort;
        bool nicer;
        bool clustered;
    };
    const Case cases[] = {
        {1023, 0, true, false}, {1023, 1, false, true}, {1023, 1, true, true}, {1023, 2, false, false},
        {1023, 2, true, true},  {1023, 3, true, true},  {511, 1, true, false}, {511, 2, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaceGroupShader::UseClusteredGeometry(c.lod, c.sort, c.nicer), c.clustered)
            << c.lod << " " << c.sort << " " << c.nicer;

    // The first group drawn in clusters measures the model's visible bounds for the frame.
    CFace* a = Square(-30, -10, 20);
    CFace* b = Square(10, -10, 20);
    b->SetHidden(true);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = Build({a, b});
    options_->SetRenderMode(2);
    options_->SetDrawHidden(true);
    options_->SetTransparencySort(1);
    frame_info_.InvalidateModelVisibleBounds();
    std::vector<unsigned char> image = Lit(graph);
    EXPECT_EQ(Count(image, -30, -10, 20, kFront), 18 * 18);
    Qon::Math::qxVec3f low, high;
    ASSERT_TRUE(frame_info_.GetModelVisibleBounds(&low, &high));
    EXPECT_EQ(low, Qon::Math::qxVec3f(-30, -10, 0));
    EXPECT_EQ(high, Qon::Math::qxVec3f(30, 10, 0));
    for (int i = 0; i < 2; ++i)
    {
        auto* group = static_cast<Qon::korvanta::FaceGroup*>(graph->getChild(i));
        EXPECT_EQ(group->_bulkGeometry[0], nullptr);
        ASSERT_NE(group->_clusteredGeometry[0], nullptr);
        EXPECT_GT(group->_clusteredGeometry[0]->getChildCount(), 0);
    }

    // Bounds already measured in the frame are taken as they are.
    frame_info_.SetModelVisibleBounds(Qon::Math::qxVec3f(-100, -100, -100),
                                      Qon::Math::qxVec3f(100, 100, 100));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> again = Build({a});
    EXPECT_EQ(Count(Lit(again), -30, -10, 20, kFront), 18 * 18);
    ASSERT_TRUE(frame_info_.GetModelVisibleBounds(&low, &high));
    EXPECT_EQ(low, Qon::Math::qxVec3f(-100, -100, -100));
}

} // namespace korvanta::graphics
