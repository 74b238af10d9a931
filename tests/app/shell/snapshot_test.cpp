// The picture `Korvanta --snapshot` writes, headless, read back where the camera puts what it draws.
#include "app/shell/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "platform/images/bitmapimagerep.h"
#include "tests/support/document_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

constexpr int kExtension = 8; // points
constexpr int kEndMark = 5;   // points

class SnapshotTest : public kvtest::DocumentTest
{
protected:
    // Two loose edges of 100 inches meeting at a right angle at the origin, seen from above by a
    // parallel camera 480 inches high: in the window's 640 x 480 points an inch is a point, and the
    // corner lies at the middle. Extensions and end marks on, profiles off.
    std::string WriteCorner()
    {
        const std::string path = (m_dir / "corner.kvr").string();
        auto* pModel = new CKorvantaModel(true);
        CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
        {
            CUndoSuspend suspend(true);
            CComponent* pRoot = pModel->GetRootComponent();
            auto* pCorner = new CVertex(CPoint3d(0, 0, 0));
            pRoot->AddEntity(new CEdge(pCorner, new CVertex(CPoint3d(100, 0, 0)), false));
            pRoot->AddEntity(new CEdge(pCorner, new CVertex(CPoint3d(0, 100, 0)), false));
            CCamera camera(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CUnitVector3d(0, 1, 0));
            camera.SetPerspective(false);
            camera.SetHeight(480);
            pModel->SetCamera(camera);
            CRenderingOptions* pOptions = pModel->GetRenderingOptions();
            pOptions->SetDrawSilhouettes(false);
            pOptions->SetExtendLines(true);
            pOptions->SetLineExtension(kExtension);
            pOptions->SetDrawLineEnds(true);
            pOptions->SetLineEndWidth(kEndMark);
        }
        EXPECT_TRUE(pModel->SaveFile(ustring(path).c_str()));
        CKorvantaModel::SetActiveModel(pPrevious);
        pModel->Release();
        return path;
    }

    // A box of 200 inches around the origin's vertical, from z = 0 up, its top left off when `bOpen`,
    // seen from above by a parallel camera 480 inches high: its walls edge-on, the top (or, past it,
    // the bottom's inside) filling the window's middle at a point an inch. Faces red in front and blue
    // behind, profiles off.
    std::string WriteBox(bool bOpen)
    {
        const std::string path = (m_dir / (bOpen ? "open.kvr" : "closed.kvr")).string();
        auto* pModel = new CKorvantaModel(true);
        CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
        {
            CUndoSuspend suspend(true);
            CComponent* pRoot = pModel->GetRootComponent();
            std::map<std::tuple<double, double, double>, CVertex*> vertices;
            std::map<std::pair<CVertex*, CVertex*>, CEdge*> edges;
            auto vertex = [&](const CPoint3d& p)
            {
                CVertex*& pVertex = vertices[{p.m_x, p.m_y, p.m_z}];
                if (pVertex == nullptr)
                    pVertex = new CVertex(p);
                return pVertex;
            };
            auto face = [&](std::vector<CPoint3d> corners, const tavrel::geometry::CPlane& plane)
            {
                std::vector<CEdge*> loop;
                for (size_t i = 0; i < corners.size(); ++i)
                {
                    CVertex* pA = vertex(corners[i]);
                    CVertex* pB = vertex(corners[(i + 1) % corners.size()]);
                    CEdge*& pEdge = edges[{std::min(pA, pB), std::max(pA, pB)}];
                    if (pEdge == nullptr)
                    {
                        pEdge = new CEdge(pA, pB, false);
                        pRoot->AddEntity(pEdge);
                    }
                    loop.push_back(pEdge);
                }
                pRoot->AddEntity(new CFace(static_cast<int>(loop.size()), loop.data(), plane));
            };
            const double a = 100, h = 100;
            face({{-a, -a, 0}, {-a, a, 0}, {a, a, 0}, {a, -a, 0}}, {0, 0, -1, 0});
            face({{-a, -a, 0}, {a, -a, 0}, {a, -a, h}, {-a, -a, h}}, {0, -1, 0, -a});
            face({{a, -a, 0}, {a, a, 0}, {a, a, h}, {a, -a, h}}, {1, 0, 0, -a});
            face({{a, a, 0}, {-a, a, 0}, {-a, a, h}, {a, a, h}}, {0, 1, 0, -a});
            face({{-a, a, 0}, {-a, -a, 0}, {-a, -a, h}, {-a, a, h}}, {-1, 0, 0, -a});
            if (!bOpen)
                face({{-a, -a, h}, {a, -a, h}, {a, a, h}, {-a, a, h}}, {0, 0, 1, -h});
            CCamera camera(CPoint3d(0, 0, 400), CPoint3d(0, 0, 0), CUnitVector3d(0, 1, 0));
            camera.SetPerspective(false);
            camera.SetHeight(480);
            pModel->SetCamera(camera);
            CRenderingOptions* pOptions = pModel->GetRenderingOptions();
            pOptions->SetDrawSilhouettes(false);
            pOptions->SetDrawHorizon(false);
            pOptions->SetDrawGround(false);
            pOptions->SetFaceFrontColor(tavrel::utils::CColor(255, 0, 0, 255));
            pOptions->SetFaceBackColor(tavrel::utils::CColor(0, 0, 255, 255));
        }
        EXPECT_TRUE(pModel->SaveFile(ustring(path).c_str()));
        CKorvantaModel::SetActiveModel(pPrevious);
        pModel->Release();
        return path;
    }
};

std::unique_ptr<platform::BitmapImageRep> ReadPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::BitmapImageRep::fromData(bytes);
}

} // namespace

// A picture k times the window's size shows the window's picture k times finer: the edge along x
// reaches past the corner by its extension, drawn thick over its end mark's length from the tip and
// thin between the mark and the other edge's end mark, each length k times its points. Where the end
// marks widened with the lines but kept their lengths, the thick mark covered the thin part.
TEST_F(SnapshotTest, ExtensionsAndEndMarksKeepTheWindowsProportions)
{
    const std::string model = WriteCorner();
    const struct
    {
        const char* size;
        int k;
    } cases[] = {{"640x480", 1}, {"1280x960", 2}, {"1920x1440", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        platform::Application::shared().reset();
        platform::RunLoop::main().reset();
        const std::string png = (m_dir / (std::string(c.size) + ".png")).string();
        std::ostringstream out, err;
        ASSERT_EQ(RunCommandLine({"--snapshot", png, "--size", c.size, model}, out, err), 0) << err.str();
        const std::unique_ptr<platform::BitmapImageRep> picture = ReadPicture(png);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixelsWide(), 640 * c.k);
        const int k = c.k, cx = picture->pixelsWide() / 2, cy = picture->pixelsHigh() / 2;
        // Dark where an edge is drawn, on the white background elsewhere.
        const auto dark = [&picture](int x, int y)
        {
            const uint8_t* p =
                picture->bitmapData() + y * picture->bytesPerRow() + x * picture->samplesPerPixel();
            return p[0] < 128 && p[1] < 128 && p[2] < 128;
        };
        // Rows cy and cy + k: on the line only, and on its end mark (three times as wide) as well.
        const struct
        {
            const char* what;
            int x, y;
            bool bDark;
        } samples[] = {
            {"beyond the extension's tip", cx - kExtension * k - 2, cy, false},
            {"the extension's tip", cx - kExtension * k + 1, cy, true},
            {"the end mark over the extension", cx - 6 * k, cy + k, true},
            {"the thin extension", cx - 2 * k - 1, cy, true},
            {"beside the thin extension", cx - 2 * k - 1, cy + k, false},
            {"the edge's middle", cx + 50 * k, cy, true},
            {"beside the edge's middle", cx + 50 * k, cy + k, false},
        };
        for (const auto& s : samples)
            EXPECT_EQ(dark(s.x, s.y), s.bDark) << s.what << " at " << s.x << "," << s.y;
    }
}

// Past a missing face the picture shows the inside of the faces behind it in their back colour; a
// face over them hides it. The middle of the window is the box's axis, 60 inches off it still the box,
// 150 inches off the background.
TEST_F(SnapshotTest, BackSidesShowPastAMissingFaceAndNowhereElse)
{
    const struct
    {
        bool bOpen;
        bool bBlue; // red otherwise
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bOpen ? "open" : "closed");
        platform::Application::shared().reset();
        platform::RunLoop::main().reset();
        const std::string model = WriteBox(c.bOpen);
        const std::string png = (m_dir / (c.bOpen ? "open.png" : "closed.png")).string();
        std::ostringstream out, err;
        ASSERT_EQ(RunCommandLine({"--snapshot", png, "--size", "640x480", model}, out, err), 0) << err.str();
        const std::unique_ptr<platform::BitmapImageRep> picture = ReadPicture(png);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixelsWide(), 640);
        const int cx = picture->pixelsWide() / 2, cy = picture->pixelsHigh() / 2;
        const auto rgb = [&picture](int x, int y)
        {
            const uint8_t* p =
                picture->bitmapData() + y * picture->bytesPerRow() + x * picture->samplesPerPixel();
            return std::vector<int>{p[0], p[1], p[2]};
        };
        for (const auto& [x, y] :
             {std::pair{cx, cy}, std::pair{cx + 60, cy - 60}, std::pair{cx - 60, cy + 30}})
        {
            const std::vector<int> shown = rgb(x, y);
            const int own = c.bBlue ? shown[2] : shown[0];
            const int other = c.bBlue ? shown[0] : shown[2];
            EXPECT_GT(own, 128) << x << "," << y;
            EXPECT_LT(other, 64) << x << "," << y;
            EXPECT_LT(shown[1], 64) << x << "," << y;
        }
        const std::vector<int> outside = rgb(cx + 150, cy);
        EXPECT_GT(outside[1], 128) << "the background, not a face";
    }
}
