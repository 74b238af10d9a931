// The picture `Korvanta --snapshot` writes, headless, read back where the camera puts what it draws.
#include "app/shell/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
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
