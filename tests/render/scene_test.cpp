#include "render/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxSorter.h"
#include "foundation/foundationnotifications.h"
#include "foundation/materialnotification.h"
#include "foundation/notificationcenter.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/draw/drawnotifications.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/gl/glcontext.h"
#include "render/modellight.h"
#include "render/renderengine.h"
#include "render/scenegraph.h"
#include "render/shaders/edgegroupshaderfancy.h"
#include "render/shaders/edgegroupshadersimple.h"
#include "render/shaders/facegroupshader.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{
namespace
{

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

// Frames of a whole model drawn through a Scene on a 256 x 256 pbuffer, looking down -z at z = 0
// with one model unit per pixel: window x = x + 128.
class SceneTest : public PipelineTest
{
protected:
    static constexpr int kSize = 256;

    void SetUp() override
    {
        std::string why;
        setenv("LP_NUM_THREADS", "0", 0);
        if (!platform::gl::displayAvailable(&why))
            GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
        PipelineTest::SetUp();
        surface_ = std::make_unique<RenderSurface>();
        RenderSurface::Description description;
        description.width = kSize;
        description.height = kSize;
        ASSERT_TRUE(surface_->Create(description));
        surface_->SetViewport(0, 0, kSize, kSize);
        scene_ = std::make_unique<Scene>(m_pModel);
        // Eye at z = 100 looking down -z; orthographic, one unit per pixel.
        const double view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -100, 1};
        const double h = kSize / 2.0, n = 1, f = 200;
        const double projection[16] = {
            1 / h, 0, 0, 0, 0, 1 / h, 0, 0, 0, 0, -2 / (f - n), 0, 0, 0, -(f + n) / (f - n), 1};
        scene_->SetViewMatrix(view);
        scene_->SetProjectionMatrix(projection);
        scene_->SetFrameParameters(0x3FF, 0.0f);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        light_.reset();
        scene_.reset();
        surface_.reset();
        PipelineTest::TearDown();
    }

    // Clears to white, renders a frame in the view's passes and reads it back (rows from the bottom).
    std::vector<unsigned char> Frame(int transparency_pass = 0, int shadow_pass = 0)
    {
        Qon::Gfx::qxVisualContext* context = surface_->GetVisualContext();
        surface_->MakeCurrent();
        surface_->SetClearColor(1, 1, 1, 1);
        context->clearRenderDestination(Qon::Gfx::QX_GFX_CLEAR_COLOR | Qon::Gfx::QX_GFX_CLEAR_DEPTH);
        if (light_)
            light_->Apply(context);
        scene_->Render(surface_.get(), transparency_pass, shadow_pass);
        return ReadBack();
    }
    static tavrel::utils::CColor At(const std::vector<unsigned char>& image, double x, double y)
    {
        const int px = (int)(x + kSize / 2), py = (int)(y + kSize / 2);
        if (px < 0 || py < 0 || px >= kSize || py >= kSize || image.size() < (size_t)kSize * kSize * 4)
            return tavrel::utils::CColor(0, 0, 0, 0);
        const unsigned char* p = &image[((size_t)py * kSize + px) * 4];
        return tavrel::utils::CColor(p[0], p[1], p[2], p[3]);
    }
    // Whether a pixel within one of the model point has the colour (within 3 per channel).
    static bool Near(const std::vector<unsigned char>& image, double x, double y,
                     tavrel::utils::CColor colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                tavrel::utils::CColor c = At(image, x + dx, y + dy);
                if (std::abs(c.GetRed() - colour.GetRed()) <= 3 &&
                    std::abs(c.GetGreen() - colour.GetGreen()) <= 3 &&
                    std::abs(c.GetBlue() - colour.GetBlue()) <= 3)
                    return true;
            }
        return false;
    }
    CEdge* Line(CComponent* component, const CPoint3d& a, const CPoint3d& b)
    {
        auto* edge = new CEdge(new CVertex(a), new CVertex(b), false);
        component->AddElement(edge);
        return edge;
    }
    // A definition whose contents are one line from (0, 0) to (size, size).
    CComponentDefinition* Diagonal(const char16_t* name, double size)
    {
        CComponentDefinition* definition = m_pModel->CreateDefinition(name);
        Line(definition, CPoint3d(0, 0, 0), CPoint3d(size, size, 0));
        return definition;
    }
    CComponentInstance* Place(CComponentDefinition* definition, const CVector3d& offset)
    {
        CComponentInstance* instance = definition->CreateInstance();
        instance->SetTransform(CTransformation::Translation(offset));
        m_pModel->GetRootComponent()->AddElement(instance);
        return instance;
    }

    // A vertex per point, shared by the faces and edges that meet there.
    CVertex* V(CComponent* component, const CPoint3d& p)
    {
        for (const auto& [owner, vertex] : vertices_)
            if (owner == component && vertex->GetPosition() == p)
                return vertex;
        vertices_.push_back({component, new CVertex(p)});
        return vertices_.back().second;
    }
    CEdge* SharedEdge(CComponent* component, const CPoint3d& a, const CPoint3d& b)
    {
        CVertex* va = V(component, a);
        CVertex* vb = V(component, b);
        for (CEdge* e : edges_)
            if ((e->GetStart() == va && e->GetEnd() == vb) || (e->GetStart() == vb && e->GetEnd() == va))
                return e;
        edges_.push_back(new CEdge(va, vb, false));
        component->AddElement(edges_.back());
        return edges_.back();
    }
    // A planar face over the corners, counter-clockwise about its normal.
    CFace* Face(CComponent* component, const std::vector<CPoint3d>& corners,
                const tavrel::geometry::CPlane& plane)
    {
        std::vector<CEdge*> ring;
        for (size_t i = 0; i < corners.size(); ++i)
            ring.push_back(SharedEdge(component, corners[i], corners[(i + 1) % corners.size()]));
        auto* face = new CFace(static_cast<int>(ring.size()), ring.data(), plane);
        component->AddElement(face);
        return face;
    }
    CFace* Square(CComponent* component, double x0, double y0, double side, double z)
    {
        return Face(component,
                    {CPoint3d(x0, y0, z), CPoint3d(x0 + side, y0, z), CPoint3d(x0 + side, y0 + side, z),
                     CPoint3d(x0, y0 + side, z)},
                    tavrel::geometry::CPlane(0, 0, 1, -z));
    }
    // The six faces of a box; answers the top one.
    CFace* Box(CComponent* component, const CPoint3d& lo, const CPoint3d& hi)
    {
        const double x[2] = {lo.X(), hi.X()}, y[2] = {lo.Y(), hi.Y()}, z[2] = {lo.Z(), hi.Z()};
        auto c = [&](int i) { return CPoint3d(x[i & 1], y[(i >> 1) & 1], z[(i >> 2) & 1]); };
        struct Side
        {
            int corners[4];
            double n[3];
            double d;
        };
        const Side sides[] = {
            {{0, 2, 3, 1}, {0, 0, -1}, z[0]}, {{4, 5, 7, 6}, {0, 0, 1}, -z[1]},
            {{0, 1, 5, 4}, {0, -1, 0}, y[0]}, {{2, 6, 7, 3}, {0, 1, 0}, -y[1]},
            {{0, 4, 6, 2}, {-1, 0, 0}, x[0]}, {{1, 3, 7, 5}, {1, 0, 0}, -x[1]},
        };
        CFace* top = nullptr;
        for (const Side& side : sides)
        {
            CFace* face = Face(
                component, {c(side.corners[0]), c(side.corners[1]), c(side.corners[2]), c(side.corners[3])},
                tavrel::geometry::CPlane(side.n[0], side.n[1], side.n[2], side.d));
            if (side.n[2] > 0)
                top = face;
        }
        return top;
    }
    // A light along the view without ambient light: a face turned to the viewer shows its own colour.
    void LightAlongTheView()
    {
        light_ = std::make_unique<ModelLight>(m_pModel);
        light_->ambient_ = Qon::Math::qxVec4f(0, 0, 0, 1);
        light_->scene_ambient_ = Qon::Math::qxVec4f(0, 0, 0, 1);
        light_->diffuse_ = Qon::Math::qxVec4f(1, 1, 1, 1);
    }
    // The view's two passes of a frame with translucent geometry: opaque, then translucent.
    std::vector<unsigned char> TwoPassFrame()
    {
        Qon::Gfx::qxVisualContext* context = surface_->GetVisualContext();
        surface_->MakeCurrent();
        surface_->SetClearColor(1, 1, 1, 1);
        context->clearRenderDestination(Qon::Gfx::QX_GFX_CLEAR_COLOR | Qon::Gfx::QX_GFX_CLEAR_DEPTH);
        if (light_)
            light_->Apply(context);
        scene_->Render(surface_.get(), 1);
        scene_->Render(surface_.get(), 2);
        return ReadBack();
    }
    std::vector<unsigned char> ReadBack()
    {
        Qon::Gfx::qxVisualContext* context = surface_->GetVisualContext();
        Qon::qxSmartPointer<Qon::Gfx::qxImage> image;
        image.adopt(Qon::Gfx::qxImage::_instantiateFromPool(nullptr));
        std::vector<unsigned char> pixels;
        if (context->copyRenderDestinationToMemory(-1, image, 0, 0, kSize, kSize) == Qon::kSuccess)
            pixels.assign(image->getPixels(), image->getPixels() + (size_t)kSize * kSize * 4);
        return pixels;
    }

    std::unique_ptr<RenderSurface> surface_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<ModelLight> light_;
    std::vector<std::pair<CComponent*, CVertex*>> vertices_;
    std::vector<CEdge*> edges_;
};

// The model of the whole road: a box with a checkered top, a component placed once plainly and twice
// mirrored, a translucent face over a red one. Looking down -z, one model unit per pixel.
TEST_F(SceneTest, AModelDrawsItsFacesTexelsEdgesMirroredCopiesAndTranslucency)
{
    const tavrel::utils::CColor kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255);
    LightAlongTheView();
    CComponent* root = m_pModel->GetRootComponent();

    // A 2 x 2 checker of black and white texels over 40 x 40 units on the box's top (z = 20).
    std::vector<unsigned char> texels(2 * 2 * 4, 255);
    for (int texel : {0, 3})
        for (int k = 0; k < 3; ++k)
            texels[(size_t)texel * 4 + (size_t)k] = 0;
    auto* dib = new CDib;
    dib->Create(2, 2, 32, texels.data(), 1.0);
    CMaterial* checker = NewMaterial(tavrel::utils::CColor(128, 128, 128, 255));
    checker->SetTexture(new CTexture(CString(u"checker.png"), dib, 40, 40));
    checker->SetType(kMaterialTexture);
    CFace* top = Box(root, CPoint3d(-120, 40, 0), CPoint3d(-40, 120, 20));
    top->SetMaterial(checker);

    // The component: a green square with a blue back, placed plainly and mirrored in x and in y.
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"Tile");
    CFace* tile = Square(definition, 0, 0, 20, 0);
    tile->SetMaterial(NewMaterial(kGreen));
    tile->SetBackMaterial(NewMaterial(kBlue));
    Place(definition, CVector3d(-100, -100, 0));
    // Mirrored in x onto (-60..-40, -100..-80), in y onto (-20..0, -60..-40).
    for (const CTransformation& placement :
         {CTransformation::Translation(CVector3d(-40, -100, 0)) * CTransformation::Scaling(-1, 1, 1),
          CTransformation::Translation(CVector3d(-20, -40, 0)) * CTransformation::Scaling(1, -1, 1)})
    {
        CComponentInstance* instance = definition->CreateInstance();
        instance->SetTransform(placement);
        root->AddElement(instance);
    }

    // A red face, and over it a translucent blue one.
    Square(root, 40, -100, 40, 0)->SetMaterial(NewMaterial(kRed));
    CMaterial* glass = NewMaterial(kBlue);
    glass->SetTransparency(0.5);
    glass->SetUseTransparency(true);
    Square(root, 40, -100, 40, 10)->SetMaterial(glass);

    for (int sort : {0, 1, 2})
    {
        options_->SetTransparencySort(sort);
        std::vector<unsigned char> image = TwoPassFrame();
        // Texel centres of the top: one diagonal black, the other white.
        const tavrel::utils::CColor a = At(image, -110, 50), b = At(image, -90, 70);
        const tavrel::utils::CColor c = At(image, -90, 50), d = At(image, -110, 70);
        EXPECT_EQ(a.GetRGBA(), b.GetRGBA()) << sort;
        EXPECT_EQ(c.GetRGBA(), d.GetRGBA()) << sort;
        EXPECT_NE(a.GetRed() > 127, c.GetRed() > 127) << sort;
        // Black and white texels (filtered a little towards each other).
        const tavrel::utils::CColor dark = a.GetRed() < c.GetRed() ? a : c,
                                    light = a.GetRed() < c.GetRed() ? c : a;
        EXPECT_LT(dark.GetRed(), 20) << sort;
        EXPECT_GT(light.GetRed(), 235) << sort;
        // Edges of the top in the foreground colour at their midpoints.
        EXPECT_TRUE(Near(image, -80, 40, options_->GetForegroundColor())) << sort;
        EXPECT_TRUE(Near(image, -40, 80, options_->GetForegroundColor())) << sort;
        // The plain copy (-100..-80, -100..-80) and the mirrored ones show their front.
        EXPECT_TRUE(Near(image, -90, -90, kGreen)) << sort;
        EXPECT_TRUE(Near(image, -50, -90, kGreen)) << sort; // mirrored in x: -60..-40
        EXPECT_TRUE(Near(image, -10, -50, kGreen)) << sort; // mirrored in y: -20..0, -60..-40
        // Half of each colour through the glass.
        const tavrel::utils::CColor blend = At(image, 60, -80);
        EXPECT_NEAR(blend.GetRed(), 127.5, 2.5) << sort;
        EXPECT_NEAR(blend.GetGreen(), 0, 2) << sort;
        EXPECT_NEAR(blend.GetBlue(), 127.5, 2.5) << sort;
    }
}

// A camera given by its eye and the point it looks at: the view and projection OpenGL loads
// (column-major), and where it puts a model point in the window.
struct Camera
{
    double view[16];
    double projection[16];

    // Up is +y, or +z where the eye looks along y.
    static Camera Looking(const CPoint3d& eye, const CPoint3d& target, bool perspective)
    {
        Camera camera{};
        auto unit = [](double x, double y, double z)
        {
            const double length = std::sqrt(x * x + y * y + z * z);
            return std::array<double, 3>{x / length, y / length, z / length};
        };
        auto cross = [&](const std::array<double, 3>& a, const std::array<double, 3>& b)
        { return unit(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]); };
        const std::array<double, 3> f =
            unit(target.X() - eye.X(), target.Y() - eye.Y(), target.Z() - eye.Z());
        const std::array<double, 3> up =
            std::abs(f[1]) > 0.9 ? std::array<double, 3>{0, 0, 1} : std::array<double, 3>{0, 1, 0};
        const std::array<double, 3> s = cross(f, up), u = cross(s, f);
        const double e[3] = {eye.X(), eye.Y(), eye.Z()};
        auto dot = [&](const std::array<double, 3>& a) { return a[0] * e[0] + a[1] * e[1] + a[2] * e[2]; };
        const double rows[3][4] = {
            {s[0], s[1], s[2], -dot(s)}, {u[0], u[1], u[2], -dot(u)}, {-f[0], -f[1], -f[2], dot(f)}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                camera.view[c * 4 + r] = rows[r][c];
        camera.view[15] = 1;
        const double n = 1, far = 1000;
        if (perspective)
        {
            // 45 degrees top to bottom.
            const double cot = 1 / std::tan(M_PI / 8);
            camera.projection[0] = cot;
            camera.projection[5] = cot;
            camera.projection[10] = -(far + n) / (far - n);
            camera.projection[11] = -1;
            camera.projection[14] = -2 * far * n / (far - n);
        }
        else
        {
            // One model unit per pixel.
            const double h = kSceneSize / 2.0;
            camera.projection[0] = 1 / h;
            camera.projection[5] = 1 / h;
            camera.projection[10] = -2 / (far - n);
            camera.projection[14] = -(far + n) / (far - n);
            camera.projection[15] = 1;
        }
        return camera;
    }
    // The window pixel the point falls in, or false behind the eye.
    bool Pixel(const CPoint3d& p, int* x, int* y) const
    {
        double eye[4], clip[4];
        const double in[4] = {p.X(), p.Y(), p.Z(), 1};
        for (int r = 0; r < 4; ++r)
            eye[r] = view[r] * in[0] + view[4 + r] * in[1] + view[8 + r] * in[2] + view[12 + r] * in[3];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                      projection[12 + r] * eye[3];
        if (clip[3] <= 0)
            return false;
        *x = (int)std::floor((clip[0] / clip[3] + 1) * 0.5 * kSceneSize);
        *y = (int)std::floor((clip[1] / clip[3] + 1) * 0.5 * kSceneSize);
        return true;
    }
    static constexpr int kSceneSize = 256;
};

// Which of the planes' colours the window pixel holds: 'f' green (front), 'b' blue (back), 'w' the
// white background, '?' anything else.
char Shown(const std::vector<unsigned char>& image, int x, int y, int size)
{
    if (x < 0 || y < 0 || x >= size || y >= size || image.size() < (size_t)size * size * 4)
        return '?';
    const unsigned char* p = &image[((size_t)y * size + x) * 4];
    if (p[0] > 240 && p[1] > 240 && p[2] > 240)
        return 'w';
    if (p[1] > 60 && p[0] < 30 && p[2] < 30)
        return 'f';
    if (p[2] > 60 && p[0] < 30 && p[1] < 30)
        return 'b';
    return '?';
}

// Two grids of 4 x 4 squares in z = 0, green in front and blue behind: one in the model facing +z
// (x from -60 to -20), one placed mirrored in z (x from 20 to 60), whose fronts therefore face -z.
// Whichever way the camera looks at them, each square shows the side the camera sees, the background
// shows around them, and where every square of a grid faces the camera one way, the pass of the other
// side is left out; nearly edge-on both passes draw.
TEST_F(SceneTest, APlanarGridShowsTheSideTheCameraSeesAndLeavesOutTheOthersPass)
{
    LightAlongTheView();
    CComponent* root = m_pModel->GetRootComponent();
    CMaterial* green = NewMaterial(tavrel::utils::CColor(0, 255, 0, 255));
    CMaterial* blue = NewMaterial(tavrel::utils::CColor(0, 0, 255, 255));
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"Grid");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            for (CComponent* owner : {root, static_cast<CComponent*>(definition)})
            {
                CFace* face = Square(owner, (owner == root ? -60 : 20) + 10 * i, -20 + 10 * j, 10, 0);
                face->SetMaterial(green);
                face->SetBackMaterial(blue);
            }
        }
    CComponentInstance* mirrored = definition->CreateInstance();
    mirrored->SetTransform(CTransformation::Scaling(1, 1, -1));
    root->AddElement(mirrored);

    auto* shader = dynamic_cast<FaceGroupShader*>(
        Qon::korvanta::ShaderLibrary::GetShaderLibrary(scene_->GetTraversal())->face_group_shader_);
    ASSERT_NE(shader, nullptr);
    struct Case
    {
        const char* name;
        CPoint3d eye;
        bool perspective;
        // The side each grid shows: the model's, the mirrored one's.
        char plain, mirror;
        int left_out;
    };
    const Case cases[] = {
        {"orthographic from above", CPoint3d(0, 0, 100), false, 'f', 'b', 2},
        {"orthographic from below", CPoint3d(0, 0, -100), false, 'b', 'f', 2},
        {"perspective from above", CPoint3d(10, 5, 200), true, 'f', 'b', 2},
        {"perspective from below", CPoint3d(-10, 5, -200), true, 'b', 'f', 2},
        {"perspective from low above", CPoint3d(0, -150, 40), true, 'f', 'b', 2},
        {"nearly edge-on", CPoint3d(0, -250, 1), true, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Camera camera = Camera::Looking(c.eye, CPoint3d(0, 0, 0), c.perspective);
        scene_->SetViewMatrix(camera.view);
        scene_->SetProjectionMatrix(camera.projection);
        const long long before = shader->GetPassesLeftOut();
        const std::vector<unsigned char> image = Frame();
        EXPECT_EQ(shader->GetPassesLeftOut() - before, c.left_out) << c.name;
        if (!c.plain)
            continue;
        int x = 0, y = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (const auto& [x0, side] : {std::pair{-60.0, c.plain}, std::pair{20.0, c.mirror}})
                {
                    ASSERT_TRUE(camera.Pixel(CPoint3d(x0 + 10 * i + 5, -20 + 10 * j + 5, 0), &x, &y))
                        << c.name;
                    EXPECT_EQ(Shown(image, x, y, kSize), side)
                        << c.name << " square " << i << ", " << j << " at x " << x0;
                }
        for (const CPoint3d& outside : {CPoint3d(0, 0, 0), CPoint3d(-40, 40, 0), CPoint3d(40, -40, 0)})
        {
            ASSERT_TRUE(camera.Pixel(outside, &x, &y)) << c.name;
            EXPECT_EQ(Shown(image, x, y, kSize), 'w') << c.name << " beside the grids";
        }
    }
}

// One group of squares in two parallel planes, z = 0 and z = 35, both facing +z (x from -40 to 40, y
// from 20 to 140), seen from between them at z = 25 looking along +y and down a little: the lower
// plane shows its front, the upper its back (dark: the light along the view reaches only its front),
// so both passes draw.
TEST_F(SceneTest, ParallelPlanesSeenFromBetweenThemDrawBothSides)
{
    LightAlongTheView();
    CComponent* root = m_pModel->GetRootComponent();
    CMaterial* green = NewMaterial(tavrel::utils::CColor(0, 255, 0, 255));
    CMaterial* blue = NewMaterial(tavrel::utils::CColor(0, 0, 255, 255));
    for (double z : {0.0, 35.0})
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 6; ++j)
            {
                CFace* face = Square(root, -40 + 20 * i, 20 + 20 * j, 20, z);
                face->SetMaterial(green);
                face->SetBackMaterial(blue);
            }
    auto* shader = dynamic_cast<FaceGroupShader*>(
        Qon::korvanta::ShaderLibrary::GetShaderLibrary(scene_->GetTraversal())->face_group_shader_);
    ASSERT_NE(shader, nullptr);
    const Camera camera = Camera::Looking(CPoint3d(0, 0, 25), CPoint3d(0, 100, 0), true);
    scene_->SetViewMatrix(camera.view);
    scene_->SetProjectionMatrix(camera.projection);
    const long long before = shader->GetPassesLeftOut();
    const std::vector<unsigned char> image = Frame();
    EXPECT_EQ(shader->GetPassesLeftOut() - before, 0);
    int x = 0, y = 0;
    struct Sample
    {
        double along, z;
        char side;
    };
    ASSERT_TRUE(camera.Pixel(CPoint3d(0, 1000, 25), &x, &y));
    EXPECT_EQ(Shown(image, x, y, kSize), 'w') << "between the planes, far off";
    for (const Sample& sample : {Sample{70, 0, 'f'}, Sample{90, 0, 'f'}, Sample{110, 0, 'f'},
                                 Sample{90, 35, 'b'}, Sample{110, 35, 'b'}, Sample{130, 35, 'b'}})
    {
        ASSERT_TRUE(camera.Pixel(CPoint3d(10, sample.along, sample.z), &x, &y));
        const char shown = Shown(image, x, y, kSize);
        if (sample.side == 'f')
            EXPECT_EQ(shown, 'f') << "z " << sample.z << ", y " << sample.along;
        else
            EXPECT_TRUE(shown == 'b' || shown == '?')
                << "z " << sample.z << ", y " << sample.along << ": " << shown;
    }
}

// A 10 x 20 face painted with an 8-pixel checker of 2 x 2-pixel blocks whose texture is 12 units
// across, seen from above at 8 pixels per unit. Without a placement of its own the picture repeats
// every 12 units: blocks of 3. Placed as a picture at its own size (the placement takes the texture
// into the plane at 8 / 12 of its length, as an image placed one pixel a unit gets it), each pixel
// covers one unit: blocks of 2. Block by block the colours alternate like a checker's. The two faces
// stand side by side, at x = 0 and x = 12.
TEST_F(SceneTest, ATexturedFaceShowsTheCheckerBlocksItsPlacementPredicts)
{
    struct Case
    {
        const char* name;
        bool bPlaced;
        double x0;
        double block;
    };
    const Case cases[] = {{"no placement", false, 0.0, 3.0},
                          {"placed at the picture's size", true, 12.0, 2.0}};
    constexpr double kPixelsPerUnit = 8.0, kCx = 11.0, kCy = 10.0;
    const double view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -kCx, -kCy, -100, 1};
    const double h = kSize / 2.0 / kPixelsPerUnit, n = 1, f = 200;
    const double projection[16] = {
        1 / h, 0, 0, 0, 0, 1 / h, 0, 0, 0, 0, -2 / (f - n), 0, 0, 0, -(f + n) / (f - n), 1};
    scene_->SetViewMatrix(view);
    scene_->SetProjectionMatrix(projection);
    LightAlongTheView();

    std::vector<unsigned char> texels(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x / 2 + y / 2) % 2 == 0)
                for (int k = 0; k < 3; ++k)
                    texels[(size_t)(y * 8 + x) * 4 + (size_t)k] = 0;
    auto* dib = new CDib;
    dib->Create(8, 8, 32, texels.data(), 1.0);
    CMaterial* checker = NewMaterial(tavrel::utils::CColor(128, 128, 128, 255));
    checker->SetTexture(new CTexture(CString(u"checker.png"), dib, 12, 12));
    checker->SetType(kMaterialTexture);
    for (const Case& c : cases)
    {
        CFace* face = Face(m_pModel->GetRootComponent(),
                           {CPoint3d(c.x0, 0, 0), CPoint3d(c.x0 + 10, 0, 0), CPoint3d(c.x0 + 10, 20, 0),
                            CPoint3d(c.x0, 20, 0)},
                           tavrel::geometry::CPlane(0, 0, 1, 0));
        face->SetMaterial(checker);
        if (c.bPlaced)
        {
            tavrel::geometry::CMatrix3x3 placement;
            placement.SetScale(8.0 / 12.0, 8.0 / 12.0);
            CFaceTextureSide side;
            side.SetMatrix(placement, true);
            CFaceTextureCoords::SetSide(face, true, &side);
        }
    }

    // The colour under a model point of the plane z = 0 (rows from the bottom).
    const auto colourAt = [&](const std::vector<unsigned char>& image, double x, double y)
    {
        const int px = (int)std::floor((x - kCx) * kPixelsPerUnit + kSize / 2.0);
        const int py = (int)std::floor((y - kCy) * kPixelsPerUnit + kSize / 2.0);
        const unsigned char* p = &image[((size_t)py * kSize + px) * 4];
        return (int)p[0];
    };
    const std::vector<unsigned char> image = Frame();
    ASSERT_EQ(image.size(), (size_t)kSize * kSize * 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every whole block inside the face: dark or light at its centre, the neighbours across
        // each side the other one, a quarter block from the centre still its own colour.
        int dark = -1, blocks = 0;
        for (int by = 0; (by + 1) * c.block <= 20.0; ++by)
            for (int bx = 0; (bx + 1) * c.block <= 10.0; ++bx)
            {
                const double x = c.x0 + (bx + 0.5) * c.block, y = (by + 0.5) * c.block;
                const int red = colourAt(image, x, y);
                ASSERT_TRUE(red < 40 || red > 215) << bx << " " << by << ": " << red;
                const int parity = (bx + by) % 2;
                if (dark < 0)
                    dark = red < 128 ? parity : 1 - parity;
                EXPECT_EQ(red < 128, parity == dark) << bx << " " << by << ": " << red;
                for (const double d : {-0.25, 0.25})
                {
                    EXPECT_EQ(colourAt(image, x + d * c.block, y) < 128, red < 128) << bx << " " << by;
                    EXPECT_EQ(colourAt(image, x, y + d * c.block) < 128, red < 128) << bx << " " << by;
                }
                ++blocks;
            }
        EXPECT_GE(blocks, 18);
    }
}

TEST_F(SceneTest, EdgeGroupShaderFollowsTheFrameFlagsAndEdgeSettings)
{
    struct Case
    {
        unsigned int lod;
        int color_mode;
        bool fancy;
    };
    const Case cases[] = {
        {0x0FF, 2, false}, // no 0x100: always simple
        {0x0FF, 0, false},
        {0x1FF, 2, true}, // colour by axis asks for the effects path even without an edge effect
    };
    for (const Case& c : cases)
    {
        options_->SetEdgeColorMode(c.color_mode);
        scene_->SetFrameParameters(c.lod, 0.0f);
        Frame();
        Qon::korvanta::EdgeGroupShader* shader = scene_->GetShaderLibrary()->edge_group_shader_;
        EXPECT_EQ(dynamic_cast<EdgeGroupShaderFancy*>(shader) != nullptr, c.fancy)
            << c.lod << " " << c.color_mode;
        EXPECT_EQ(dynamic_cast<EdgeGroupShaderSimple*>(shader) != nullptr, !c.fancy);
    }
}

TEST_F(SceneTest, TilesOfOnePictureShareTheEdgeShaderAndItsKeptLines)
{
    options_->SetEdgeColorMode(2);
    scene_->SetFrameParameters(0x1FF, 0.0f);
    struct Case
    {
        unsigned int picture;
        bool sameShader;
        bool keeps;
    };
    // In order: a window frame, the first and second tiles of picture 7, a tile of picture 8, a
    // window frame again.
    const Case cases[] = {
        {0, false, false}, {7, false, true}, {7, true, true}, {8, false, true}, {0, false, false},
    };
    Qon::korvanta::EdgeGroupShader* before = nullptr;
    for (const Case& c : cases)
    {
        scene_->SetPicture(c.picture);
        Frame();
        Qon::korvanta::EdgeGroupShader* shader = scene_->GetShaderLibrary()->edge_group_shader_;
        auto* fancy = dynamic_cast<EdgeGroupShaderFancy*>(shader);
        ASSERT_NE(fancy, nullptr) << c.picture;
        EXPECT_EQ(shader == before, c.sameShader) << c.picture;
        EXPECT_EQ(fancy->keeps_lines(), c.keeps) << c.picture;
        before = shader;
    }
}

// The shadow pass comes with each frame, and only the traversal of that frame sees it: the frame
// information is back at no pass once the frame is drawn.
TEST_F(SceneTest, SorterModeFollowsTransparencySortShadowPassAndFlags)
{
    struct Case
    {
        int sort;
        int shadow_pass;
        unsigned int lod;
        bool allowed;
        int mode;
    };
    const Case cases[] = {
        {2, 0, 0x3FF, true, 16}, {1, 0, 0x3FF, true, 4},  {0, 0, 0x3FF, true, 1},
        {2, 1, 0x3FF, true, 1},  {2, 2, 0x3FF, true, 16}, {2, 1, 0x3FF, true, 1},
        {2, 0, 0x3FF, true, 16}, {2, 0, 0x1FF, true, 1},  {2, 0, 0x3FF, false, 1},
    };
    for (const Case& c : cases)
    {
        options_->SetTransparencySort(c.sort);
        scene_->SetFrameParameters(c.lod, 0.0f);
        scene_->SetSortTransparency(c.allowed);
        Frame(0, c.shadow_pass);
        const int mode = scene_->GetTraversal()->getSorter()->getMode() & (1 | 4 | 16);
        EXPECT_EQ(mode, c.mode) << c.sort << " " << c.shadow_pass << " " << c.lod << " " << c.allowed;
        EXPECT_EQ(scene_->GetFrameInfo()->shadow_pass_, 0);
    }
}

// Whether the finer transparency sort is left to the Scene comes from its view with every frame, for
// that Scene's faces alone: another Scene's frame does not change it.
TEST_F(SceneTest, TheNicerTransparencySwitchComesWithEachFrame)
{
    auto faces = [](Scene& scene)
    { return dynamic_cast<FaceGroupShader*>(scene.GetShaderLibrary()->face_group_shader_); };
    Scene other(m_pModel);
    ASSERT_NE(faces(*scene_), nullptr);
    ASSERT_NE(faces(other), nullptr);
    scene_->SetFrameParameters(0x3FF, 0.0f, true);
    Frame();
    EXPECT_TRUE(faces(*scene_)->GetNicerTransparency());
    other.SetFrameParameters(0x3FF, 0.0f, false);
    other.Render(surface_.get());
    EXPECT_FALSE(faces(other)->GetNicerTransparency());
    EXPECT_TRUE(faces(*scene_)->GetNicerTransparency());
    scene_->SetFrameParameters(0x3FF, 0.0f);
    Frame();
    EXPECT_FALSE(faces(*scene_)->GetNicerTransparency());
}

TEST_F(SceneTest, SecondTransparencyPassReusesTheFirstPassesOutput)
{
    Line(m_pModel->GetRootComponent(), CPoint3d(-50, 0, 0), CPoint3d(50, 0, 0));
    Frame();
    const int frame = scene_->GetFrameInfo()->frame_number_;
    Qon::korvanta::EdgeGroupShader* shader = scene_->GetShaderLibrary()->edge_group_shader_;
    Frame(2);
    EXPECT_EQ(scene_->GetFrameInfo()->frame_number_, frame);
    EXPECT_EQ(scene_->GetShaderLibrary()->edge_group_shader_, shader);
    Frame();
    EXPECT_EQ(scene_->GetFrameInfo()->frame_number_, frame + 1);
}

TEST_F(SceneTest, EdgesDrawInTheForegroundColourAtTheirProjectedMidpoints)
{
    Line(m_pModel->GetRootComponent(), CPoint3d(-50, 10, 0), CPoint3d(50, 10, 0));
    Line(m_pModel->GetRootComponent(), CPoint3d(20, -60, 0), CPoint3d(20, -20, 0));
    std::vector<unsigned char> image = Frame();
    const tavrel::utils::CColor foreground = options_->GetForegroundColor();
    EXPECT_TRUE(Near(image, 0, 10, foreground));
    EXPECT_TRUE(Near(image, 20, -40, foreground));
    EXPECT_TRUE(Near(image, -30, -40, tavrel::utils::CColor(255, 255, 255, 255)));
}

TEST_F(SceneTest, SelectedInstanceGetsAHighlightBoxAndSmallComponentsDrawAsTheirBox)
{
    CComponentDefinition* big = Diagonal(u"Big", 40);
    CComponentInstance* selected = Place(big, CVector3d(-80, -80, 0));
    selected->SetSelectedFlag(true);
    CComponentDefinition* small = Diagonal(u"Small", 4);
    Place(small, CVector3d(60, 60, 0));
    // Threshold 10 pixels: the small one (diagonal under 6) gives way to its box; the big one not.
    scene_->SetFrameParameters(0x3FF, 10.0f);
    std::vector<unsigned char> image = Frame();
    const tavrel::utils::CColor highlight = options_->GetHighlightColor();
    // Box sides of the selected instance: x = -80 and y = -40 (its box is (-80..-40)).
    EXPECT_TRUE(Near(image, -80, -60, highlight));
    EXPECT_TRUE(Near(image, -60, -40.5, highlight));
    // The small component: its box sides, in the foreground colour; its box corner (64, 60) is lit
    // although its diagonal never passes there.
    EXPECT_TRUE(Near(image, 63.5, 60, options_->GetForegroundColor()));
}

TEST_F(SceneTest, EditingAComponentFadesTheRestAndHidesSiblingsWhenAsked)
{
    Line(m_pModel->GetRootComponent(), CPoint3d(-100, -100, 0), CPoint3d(-100, 100, 0));
    CComponentDefinition* definition = Diagonal(u"D", 30);
    CComponentInstance* edited = Place(definition, CVector3d(0, 0, 0));
    Place(definition, CVector3d(50, -90, 0));
    m_pModel->PushEditingPath(edited);
    options_->SetInstanceHidden(true);
    std::vector<unsigned char> image = Frame();
    const tavrel::utils::CColor foreground = options_->GetForegroundColor();
    const tavrel::utils::CColor background = options_->GetBackgroundColor();
    const double w = options_->GetInactiveFade();
    const tavrel::utils::CColor faded(
        (int)(foreground.GetRed() * w + background.GetRed() * (1 - w) + 0.5),
        (int)(foreground.GetGreen() * w + background.GetGreen() * (1 - w) + 0.5),
        (int)(foreground.GetBlue() * w + background.GetBlue() * (1 - w) + 0.5), 255);
    EXPECT_TRUE(Near(image, 15, 15, foreground));
    EXPECT_TRUE(Near(image, -100, 0, faded)) << w;
    // The other instance of the edited definition is hidden.
    EXPECT_TRUE(Near(image, 65, -75, tavrel::utils::CColor(255, 255, 255, 255)));
    m_pModel->ClearEditingPath();
}

TEST_F(SceneTest, MaterialColourChangeRecoloursTheNextFrameWithoutRebuilding)
{
    options_->SetEdgeColorMode(0);
    CMaterial* material = NewMaterial(tavrel::utils::CColor(255, 0, 0, 255));
    CEdge* edge = Line(m_pModel->GetRootComponent(), CPoint3d(-50, 0, 0), CPoint3d(50, 0, 0));
    edge->SetMaterial(material);
    EXPECT_TRUE(Near(Frame(), 0, 0, tavrel::utils::CColor(255, 0, 0, 255)));
    ComponentGraph& graph = scene_->GetSceneGraph().component_graph();
    Qon::Sg::qxNode* root = graph.FindNode(m_pModel->GetRootComponent());

    material->SetColor(tavrel::utils::CColor(0, 0, 255, 255));
    EXPECT_TRUE(Near(Frame(), 0, 0, tavrel::utils::CColor(0, 0, 255, 255)));
    EXPECT_EQ(graph.FindNode(m_pModel->GetRootComponent()), root);
    EXPECT_FALSE(graph.Update());
}

// Faces that all face along an axis, drawn from normals kept in bytes, are lit as the light predicts,
// and so is the same group once an edit slants one of them after the first frame: the slanted face
// takes the light's share along its new normal, its neighbours keep theirs.
TEST_F(SceneTest, AFaceSlantedAfterTheFirstFrameTakesTheLightOfItsNewNormal)
{
    options_->SetEdgeColorMode(0);
    LightAlongTheView();
    CComponent* root = m_pModel->GetRootComponent();
    Box(root, CPoint3d(-60, -20, -20), CPoint3d(-20, 20, 0));
    CFace* face = Square(root, 20, -20, 40, 0);
    const tavrel::utils::CColor front = options_->GetFaceFrontColor();
    auto lit = [&](double share)
    {
        return tavrel::utils::CColor((int)(front.GetRed() * share + 0.5),
                                     (int)(front.GetGreen() * share + 0.5),
                                     (int)(front.GetBlue() * share + 0.5), 255);
    };
    std::vector<unsigned char> image = Frame();
    EXPECT_TRUE(Near(image, -40, 0, lit(1.0)));
    EXPECT_TRUE(Near(image, 40, 0, lit(1.0)));

    // The square's far side raised by 0.75 of its width: its normal (0, -0.6, 0.8) takes 0.8 of the
    // light along the view.
    g_bUndoRecording = true;
    CUndoManager* undo = m_pModel->GetUndoManager();
    undo->StartOperation(1);
    for (CVertex* vertex : {V(root, CPoint3d(20, 20, 0)), V(root, CPoint3d(60, 20, 0))})
        vertex->SetPosition(CPoint3d(vertex->GetPosition().X(), 20, 30));
    face->SetPlane(tavrel::geometry::CPlane(0, -0.6, 0.8, -12));
    undo->CommitOperation(0);
    g_bUndoRecording = false;
    image = Frame();
    EXPECT_TRUE(Near(image, 40, 0, lit(0.8)));
    EXPECT_FALSE(Near(image, 40, 0, lit(1.0)));
    EXPECT_TRUE(Near(image, -40, 0, lit(1.0)));
}

TEST_F(SceneTest, ACameraFacingComponentTurnsWithoutAnUndoStepOrARebuild)
{
    CComponentDefinition* definition = Diagonal(u"Sign", 10);
    definition->GetBehavior()->SetAlwaysFaceCamera(true);
    CComponentInstance* instance = Place(definition, CVector3d(0, 0, 0));
    // Looking along +y (from y = -100), the sign's y axis should turn to point away from the eye.
    const double view[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -100, 1};
    scene_->SetViewMatrix(view);
    instance->SetTransform(
        CTransformation::Rotation(CPoint3d(0, 0, 0), tavrel::geometry::CUnitVector3d(0, 0, 1), 1.0));
    // With recording on and no operation open, any recorded change would be reported.
    g_bUndoRecording = true;
    CUndoManager* undo = m_pModel->GetUndoManager();
    const int steps = undo->GetUndoStackSize();
    const std::string printed = CapturedOutput([&] { Frame(); });
    EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << printed;
    EXPECT_EQ(undo->GetUndoStackSize(), steps);
    EXPECT_FALSE(scene_->GetSceneGraph().component_graph().Update());
    const tavrel::geometry::CUnitVector3d y = instance->GetTransform().GetYAxis();
    EXPECT_NEAR(y.Y(), 1.0, 1e-6);
    g_bUndoRecording = false;
}

TEST_F(SceneTest, NotificationsOfOtherModelsAndNullDataChangeNothing)
{
    Line(m_pModel->GetRootComponent(), CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    Frame();
    ComponentGraph& graph = scene_->GetSceneGraph().component_graph();
    CRenderingOptions other;
    RenderingOptionsChange change{16, &other};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change);
    MaterialNotificationData nothing{0, nullptr, CString()};
    CNotificationCenter::GetInstance()->PostNotification("Material Notification", &nothing);
    EXPECT_FALSE(graph.Update());
    RenderingOptionsChange own{16, options_};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &own);
    EXPECT_TRUE(graph.Update());
}

TEST_F(SceneTest, ModelEditsWithUndoAndRedoDrawWithoutReadingFreedEntities)
{
    g_bUndoRecording = true;
    CUndoManager* undo = m_pModel->GetUndoManager();
    ASSERT_NE(undo, nullptr);
    undo->StartOperation(1);
    CComponentDefinition* definition = Diagonal(u"D", 20);
    CComponentInstance* instance = Place(definition, CVector3d(0, 0, 0));
    CEdge* edge = Line(m_pModel->GetRootComponent(), CPoint3d(-60, 0, 0), CPoint3d(-20, 0, 0));
    undo->CommitOperation(0);
    EXPECT_TRUE(Near(Frame(), -40, 0, options_->GetForegroundColor()));

    undo->StartOperation(1);
    edge->EraseFrom(m_pModel->GetRootComponent());
    instance->EraseFrom(m_pModel->GetRootComponent());
    undo->CommitOperation(0);
    std::vector<unsigned char> image = Frame();
    EXPECT_TRUE(Near(image, -40, 0, tavrel::utils::CColor(255, 255, 255, 255)));
    EXPECT_TRUE(Near(image, 10, 10, tavrel::utils::CColor(255, 255, 255, 255)));
    undo->Undo();
    EXPECT_TRUE(Near(Frame(), -40, 0, options_->GetForegroundColor()));
    undo->Redo();
    EXPECT_TRUE(Near(Frame(), -40, 0, tavrel::utils::CColor(255, 255, 255, 255)));
    g_bUndoRecording = false;
}

// A destroyed scene leaves no listener with the undo manager and no observer with the notification
// centre (the posts and the undone operation below would otherwise reach freed memory).
TEST_F(SceneTest, ADestroyedSceneHearsNothingMore)
{
    CUndoManager* undo = m_pModel->GetUndoManager();
    CDBTalker* listeners = undo->GetListeners();
    ASSERT_NE(listeners, nullptr);
    const Scene* destroyed = scene_.get();
    EXPECT_TRUE(listeners->HasListener(scene_.get()));
    const int count = listeners->GetListenerCount();
    scene_.reset();
    EXPECT_FALSE(listeners->HasListener(const_cast<Scene*>(destroyed)));
    EXPECT_EQ(listeners->GetListenerCount(), count - 1);
    // A scene made and destroyed again leaves the centre's names as they were without one.
    CNotificationCenter* centre = CNotificationCenter::GetInstance();
    const char* names[] = {notification::kComponent,
                           notification::kEntityChanged,
                           notification::kRenderingOptionsChange,
                           notification::kMaterial,
                           notification::kLayerChanged,
                           notification::kModelMipmapChanged,
                           notification::kMaxTextureSizeChanged};
    std::vector<bool> observed;
    for (const char* name : names)
        observed.push_back(centre->HasObservers(name));
    std::make_unique<Scene>(m_pModel).reset();
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(centre->HasObservers(names[i]), observed[i]) << names[i];
    Line(m_pModel->GetRootComponent(), CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    RenderingOptionsChange own{16, options_};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &own);
    g_bUndoRecording = true;
    undo->StartOperation(1);
    Line(m_pModel->GetRootComponent(), CPoint3d(0, 5, 0), CPoint3d(10, 5, 0));
    undo->CommitOperation(0);
    g_bUndoRecording = false;
}

TEST_F(SceneTest, SceneGraphDumpWritesIntoTheWorkingFolder)
{
    Line(m_pModel->GetRootComponent(), CPoint3d(0, 0, 0), CPoint3d(10, 0, 0));
    Frame();
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv_scene_dump";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    scene_->GetSceneGraph().Dump(true);
    scene_->GetSceneGraph().Dump(false);
    std::filesystem::current_path(before);
    EXPECT_GT(std::filesystem::file_size(folder / "korvanta_model.qxa"), 0u);
    EXPECT_GT(std::filesystem::file_size(folder / "korvanta_model.qxb"), 0u);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korvanta::graphics
