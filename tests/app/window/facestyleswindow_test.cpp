// The face styles chosen one after another in one model window on an X server (ctest starts this
// program under xvfb-run), with the model's shadows on and off: "box.kvr" opens, and the View > Face
// Style menu's six items are chosen in a walk that takes every ordered pair of them once (X-ray,
// Monochrome, X-ray, Shaded first, the sequence that once left stippled faces behind). After each choice
// the pixels over the box equal those of a fresh window opened on a file saved in the style the window
// now shows: no style leaves state behind for the next one.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "geometry/point3d.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

// A namespace of its own: the window tests are compiled together.
namespace facestyleswindow
{

// The Face Style menu's items, in its order.
const std::vector<std::string> kStyles = {"Wireframe",  "Hidden Line", "Shaded", "Shaded with Textures",
                                          "Monochrome", "X-ray"};
constexpr int kXray = 5;

// What the window shows after a choice: the render mode, textures and X-ray.
struct Shown
{
    int mode = 2;
    bool bTexture = false;
    bool bXray = false;
    auto key() const { return std::make_tuple(mode, bTexture, bXray); }
    std::string name() const
    {
        return "mode " + std::to_string(mode) + (bTexture ? " textures" : "") + (bXray ? " x-ray" : "");
    }
};

// What the menu's item does to what the window shows.
Shown After(Shown shown, int style)
{
    switch (style)
    {
    case 0:
    case 1:
    case 4:
        shown.mode = style == 4 ? 5 : style;
        break;
    case 2:
    case 3:
        shown.mode = 2;
        shown.bTexture = style == 3;
        break;
    default:
        shown.bXray = !shown.bXray;
        break;
    }
    return shown;
}

// Every ordered pair of the styles once (a style after itself too) that the menu allows, starting
// with X-ray, Monochrome, X-ray, Shaded: an Euler path of the complete graph with loops, found by
// Hierholzer's walk. X-ray has nothing to show through in Wireframe, whose menu disables it: the walk
// ends there instead.
std::vector<int> PairWalk()
{
    const int n = static_cast<int>(kStyles.size());
    std::vector<std::vector<bool>> used(n, std::vector<bool>(n, false));
    used[0][kXray] = true;
    const std::vector<int> opening = {kXray, 4, kXray, 2};
    for (size_t i = 0; i + 1 < opening.size(); ++i)
        used[opening[i]][opening[i + 1]] = true;
    std::vector<int> stack = {opening.back()}, tail;
    while (!stack.empty())
    {
        const int at = stack.back();
        int next = -1;
        for (int j = 0; j < n && next < 0; ++j)
            if (!used[at][j])
                next = j;
        if (next < 0)
        {
            tail.push_back(at);
            stack.pop_back();
            continue;
        }
        used[at][next] = true;
        stack.push_back(next);
    }
    std::reverse(tail.begin(), tail.end());
    std::vector<int> walk(opening.begin(), opening.end() - 1);
    walk.insert(walk.end(), tail.begin(), tail.end());
    return walk;
}

// The view's pixels over the box (where the camera puts its corners), drawn now, rows bottom first.
struct Picture
{
    int width = 0, height = 0;
    int left = 0, right = 0, bottom = 0, top = 0;
    std::vector<unsigned char> rgba;
};

bool Take(KorvantaController& controller, Picture& picture)
{
    KorvantaGLView* pGLView = controller.mainView();
    CMacKorvantaView* pView = controller.GetMacView();
    if (pGLView == nullptr || pView == nullptr)
        return false;
    const double scale = pGLView->backingScaleFactor();
    picture.width = static_cast<int>(std::lround(pGLView->bounds().width * scale));
    picture.height = static_cast<int>(std::lround(pGLView->bounds().height * scale));
    double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
    for (int i = 0; i < 8; ++i)
    {
        CPoint3d s;
        if (!pView->ModelToScreen(CPoint3d((i & 1) != 0 ? kRedBoxSide : 0.0, (i & 2) != 0 ? kRedBoxSide : 0.0,
                                           (i & 4) != 0 ? kRedBoxSide : 0.0),
                                  &s))
            return false;
        left = std::min(left, s.m_x);
        right = std::max(right, s.m_x);
        bottom = std::min(bottom, s.m_y);
        top = std::max(top, s.m_y);
    }
    picture.left = std::clamp(static_cast<int>(left), 0, picture.width);
    picture.right = std::clamp(static_cast<int>(right) + 1, 0, picture.width);
    picture.bottom = std::clamp(static_cast<int>(bottom), 0, picture.height);
    picture.top = std::clamp(static_cast<int>(top) + 1, 0, picture.height);
    picture.rgba.assign(static_cast<size_t>(picture.width) * picture.height * 4, 0);
    pGLView->setKeepsPresentedFrame(true);
    return pGLView->displayGL() &&
           pGLView->readPixels({0.0, 0.0, double(picture.width), double(picture.height)}, picture.rgba.data(),
                               true) &&
           picture.right > picture.left && picture.top > picture.bottom;
}

// Empty when the box's pixels of the two pictures agree; else how many differ and the first.
std::string Compare(const Picture& seen, const Picture& fresh)
{
    if (seen.width != fresh.width || seen.height != fresh.height || seen.left != fresh.left ||
        seen.bottom != fresh.bottom)
        return "the fresh window's view differs in size or camera";
    int differ = 0;
    std::ostringstream first;
    for (int y = seen.bottom; y < seen.top; ++y)
        for (int x = seen.left; x < seen.right; ++x)
        {
            // The camera counts rows from the top, the picture from the bottom.
            const size_t i = (static_cast<size_t>(seen.height - 1 - y) * seen.width + x) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(seen.rgba[i + c]) - int(fresh.rgba[i + c])));
            if (most <= 2)
                continue;
            if (differ++ == 0)
                first << " first at " << x << "," << y << ": " << int(seen.rgba[i]) << " "
                      << int(seen.rgba[i + 1]) << " " << int(seen.rgba[i + 2]) << " against "
                      << int(fresh.rgba[i]) << " " << int(fresh.rgba[i + 1]) << " " << int(fresh.rgba[i + 2]);
        }
    return differ == 0 ? "" : std::to_string(differ) + " pixels differ," + first.str();
}

void Walk(bool bShadows)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_facestyleswindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    auto style = [bShadows](const Shown& shown)
    {
        RedBoxExtras extras;
        extras.more = [bShadows, shown](CKorvantaModel* pModel)
        {
            // Noon: the sun lights the front face the camera looks at, and its shadow falls behind.
            CShadowInfo* pShadows = pModel->GetShadowInfo();
            const int32_t t = pShadows->GetShadowTime_time_t();
            pShadows->SetShadowTime_time_t(t - t % 86400 + 12 * 3600);
            pShadows->SetDisplayShadows(bShadows);
            // From above the front right corner: the lit top and the shaded sides both in view.
            const double side = kRedBoxSide;
            CCamera camera(CPoint3d(2.5 * side, -2.0 * side, 2.2 * side),
                           CPoint3d(side / 2, side / 2, side / 2), CUnitVector3d(0, 0, 1));
            camera.SetPerspective(true);
            pModel->SetCamera(camera);
            CRenderingOptions* pOptions = pModel->GetRenderingOptions();
            pOptions->SetRenderMode(shown.mode);
            pOptions->SetTexture(shown.bTexture);
            pOptions->SetModelTransparency(shown.bXray);
        };
        return extras;
    };
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr", style(Shown{})));

    const std::vector<int> walk = PairWalk();
    std::vector<std::string> faults;
    int steps = 0;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            // The fresh window's picture of each style shown, opened once.
            std::map<std::tuple<int, bool, bool>, Picture> fresh;
            auto freshPicture = [&](const Shown& shown) -> const Picture*
            {
                auto found = fresh.find(shown.key());
                if (found != fresh.end())
                    return &found->second;
                const fs::path file = dir / ("style" + std::to_string(fresh.size()) + ".kvr");
                if (!WriteRedBox(file, style(shown)))
                    return nullptr;
                KorvantaDocument* pDocument =
                    KorvantaDocumentController::shared().openDocumentWithContentsOfFile(file, true);
                KorvantaController* pOther =
                    pDocument != nullptr ? KorvantaController::controllerForDocument(*pDocument) : nullptr;
                if (pOther == nullptr || pOther->window() == nullptr)
                    return nullptr;
                Settle();
                Picture picture;
                const bool bTaken = Take(*pOther, picture);
                pOther->window()->performClose(nullptr);
                Settle();
                controller.window()->makeKeyAndOrderFront(nullptr);
                Settle();
                return bTaken ? &(fresh[shown.key()] = std::move(picture)) : nullptr;
            };
            Shown shown;
            for (int item : walk)
            {
                if (!platform::qt::triggerShownMenuItem(*controller.window(), {"View", "Face Style"},
                                                        kStyles[item]))
                {
                    faults.push_back(kStyles[item] + " not chosen");
                    break;
                }
                Settle();
                ++steps;
                shown = After(shown, item);
                Picture seen;
                const Picture* pFresh = freshPicture(shown);
                if (!Take(controller, seen) || pFresh == nullptr)
                {
                    faults.push_back("no picture after " + kStyles[item]);
                    break;
                }
                const std::string difference = Compare(seen, *pFresh);
                if (!difference.empty())
                    faults.push_back("step " + std::to_string(steps) + ", " + kStyles[item] + " (" +
                                     shown.name() + "): " + difference);
            }
            // The styles are the model's settings: the window closes without asking about them.
            if (KorvantaDocument* pDocument = controller.korvantaDocument())
                pDocument->updateChangeCount(platform::kChangeCleared);
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_EQ(steps, static_cast<int>(walk.size()));
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

// The whole view compared, not the box alone: a model of the program's samples is drawn around it.
void WholeView(Picture& picture)
{
    picture.left = picture.bottom = 0;
    picture.right = picture.width;
    picture.top = picture.height;
}

// Each style chosen, then the model reverted to its saved bytes: the view is drawn as the window drew
// it when it opened, whatever the style chosen before left in the view's drawing. The red box, or one
// of the program's samples (components placed several times) copied from the build.
void RevertAfterEachStyle(const fs::path& sample)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_facestylesrevert_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    if (sample.empty())
        ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    else
        fs::copy_file(sample, dir / "box.kvr", fs::copy_options::overwrite_existing);
    const bool bWhole = !sample.empty();
    std::vector<std::string> faults;
    int reverted = 0;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            Settle();
            Picture opened;
            KorvantaDocument* pDocument = controller.korvantaDocument();
            if (pDocument == nullptr || !Take(controller, opened))
            {
                faults.push_back("no picture of the opened model");
                return;
            }
            if (bWhole)
                WholeView(opened);
            for (const std::string& style : kStyles)
            {
                if (!platform::qt::triggerShownMenuItem(*controller.window(), {"View", "Face Style"}, style))
                {
                    faults.push_back(style + " not chosen");
                    continue;
                }
                Settle();
                // Drawn in the style first, as the window shows it before the user reverts.
                Picture chosen;
                if (!Take(controller, chosen))
                {
                    faults.push_back(style + ": no picture");
                    continue;
                }
                if (!pDocument->revertToSaved())
                {
                    faults.push_back(style + ": not reverted");
                    continue;
                }
                Settle();
                ++reverted;
                Picture seen;
                if (!Take(controller, seen))
                {
                    faults.push_back(style + ": no picture after the revert");
                    continue;
                }
                if (bWhole)
                    WholeView(seen);
                const std::string difference = Compare(seen, opened);
                if (!difference.empty())
                    faults.push_back(style + ", reverted: " + difference);
            }
            pDocument->updateChangeCount(platform::kChangeCleared);
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_EQ(reverted, static_cast<int>(std::size(kStyles)));
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

} // namespace facestyleswindow

using namespace facestyleswindow;

TEST(FaceStylesWindowTest, TheWalkTakesEveryOrderedPairOnce)
{
    const std::vector<int> walk = PairWalk();
    // 35 pairs need 36 choices; the walk begins with the sequence it was found by.
    ASSERT_EQ(walk.size(), 36u);
    const std::vector<int> opening(walk.begin(), walk.begin() + 4);
    EXPECT_EQ(opening, (std::vector<int>{5, 4, 5, 2}));
    std::set<std::pair<int, int>> pairs;
    for (size_t i = 0; i + 1 < walk.size(); ++i)
        pairs.insert({walk[i], walk[i + 1]});
    EXPECT_EQ(pairs.size(), 35u);
    EXPECT_EQ(pairs.count({0, 5}), 0u);
}

TEST(FaceStylesWindowTest, WithShadowsOn)
{
    Walk(true);
}

TEST(FaceStylesWindowTest, WithShadowsOff)
{
    Walk(false);
}

TEST(FaceStylesWindowTest, ARevertDrawsTheSavedStyleWhicheverWasChosen)
{
    {
        SCOPED_TRACE("the red box");
        RevertAfterEachStyle({});
    }
    {
        SCOPED_TRACE("the components sample");
        RevertAfterEachStyle("bin/Resources/Samples/components.kvr");
    }
}
