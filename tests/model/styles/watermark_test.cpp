#include "model/styles/watermark.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/entity/validitypass.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CColor;

namespace
{

// The codes of "Watermark Notification" and the count of "EntityChanged" while it lives.
class WatermarkLog : public IObserver
{
public:
    WatermarkLog()
    {
        CNotificationCenter::GetInstance()->AddObserver("Watermark Notification", this);
        CNotificationCenter::GetInstance()->AddObserver("EntityChanged", this);
    }
    ~WatermarkLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char* name, void* data) override
    {
        if (std::string(name) == "EntityChanged")
            ++changes;
        else
            codes.push_back(static_cast<WatermarkNotificationData*>(data)->code);
    }
    std::vector<int> codes;
    int changes = 0;
};

// A w x h picture of one colour per pixel, given by pixel(x, y).
CDib* Picture(int w, int h, const std::function<CColor(int, int)>& pixel)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            CColor c = pixel(x, y);
            unsigned char* p = &bytes[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.GetRed();
            p[1] = c.GetGreen();
            p[2] = c.GetBlue();
            p[3] = c.GetAlpha();
        }
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, bytes.data(), 1.0);
    return pDib;
}

const CColor kRed(255, 0, 0, 255);
const CColor kBlue(0, 0, 255, 255);
const CColor kWhite(255, 255, 255, 255);
const CColor kBlack(0, 0, 0, 255);

class WatermarkTest : public UnrecordedModelTest
{
};

} // namespace

TEST_F(WatermarkTest, SettersNotifyAndRecordAsTheyShould)
{
    auto* pWatermark = new CWatermark(u"Logo");
    EXPECT_FALSE(pWatermark->GetMaintainAspectRatio());
    EXPECT_TRUE(pWatermark->IsStretched());
    struct Case
    {
        const char* what;
        std::function<void(CWatermark&)> change;
        int changes;            // "EntityChanged" posts: the recorded changes
        std::vector<int> codes; // "Watermark Notification" codes
        std::function<bool(const CWatermark&)> holds;
    };
    const Case cases[] = {
        {"name in other case",
         [](CWatermark& w) { w.SetName(u"LOGO"); },
         0,
         {},
         [](auto& w) { return w.GetName() == CString(u"Logo"); }},
        {"new name",
         [](CWatermark& w) { w.SetName(u"Mark"); },
         1,
         {3},
         [](auto& w) { return w.GetName() == CString(u"Mark"); }},
        {"tiled clears stretched",
         [](CWatermark& w) { w.SetTiled(true); },
         1,
         {},
         [](auto& w) { return w.IsTiled() && !w.IsStretched(); }},
        {"not stretched while tiled",
         [](CWatermark& w) { w.SetStretched(false); },
         0,
         {},
         [](auto& w) { return w.IsTiled(); }},
        {"positioned",
         [](CWatermark& w) { w.SetPositioned(true); },
         1,
         {},
         [](auto& w) { return w.IsPositioned(); }},
        {"not positioned while positioned",
         [](CWatermark& w) { w.SetPositioned(false); },
         1,
         {},
         [](auto& w) { return w.IsPositioned(); }},
        {"background",
         [](CWatermark& w) { w.SetBackground(true); },
         1,
         {5},
         [](auto& w) { return w.IsBackground(); }},
        {"same background",
         [](CWatermark& w) { w.SetBackground(true); },
         0,
         {},
         [](auto& w) { return w.IsBackground(); }},
        {"alpha",
         [](CWatermark& w) { w.SetAlphaScale(0.5); },
         1,
         {},
         [](auto& w) { return w.GetAlphaScale() == 0.5; }},
        {"same alpha",
         [](CWatermark& w) { w.SetAlphaScale(0.5); },
         0,
         {},
         [](auto& w) { return w.GetAlphaScale() == 0.5; }},
        {"scale",
         [](CWatermark& w) { w.SetScale(0.25); },
         1,
         {},
         [](auto& w) { return w.GetScale() == 0.25; }},
        {"intensity",
         [](CWatermark& w) { w.SetIntensityForAlpha(true); },
         1,
         {},
         [](auto& w) { return w.GetIntensityForAlpha(); }},
        {"aspect",
         [](CWatermark& w) { w.SetMaintainAspectRatio(true); },
         1,
         {},
         [](auto& w) { return w.GetMaintainAspectRatio(); }},
        {"file name always",
         [](CWatermark& w) { w.SetFileName(u""); },
         1,
         {},
         [](auto& w) { return w.GetFileName().IsEmpty(); }},
        {"file info silently",
         [](CWatermark& w) { w.SetFileInfo(u"/p.png", true, CTime(5)); },
         0,
         {},
         [](auto& w) { return w.GetFileName() == CString(u"/p.png"); }},
        {"position silently",
         [](CWatermark& w) { w.SetPosition(7); },
         0,
         {},
         [](auto& w) { return w.GetPosition() == 7; }},
        {"picture",
         [](CWatermark& w) { w.SetDib(Picture(2, 2, [](int, int) { return kRed; })); },
         1,
         {4},
         [](auto& w) { return w.GetDib() != nullptr; }},
    };
    for (const Case& c : cases)
    {
        WatermarkLog log;
        c.change(*pWatermark);
        EXPECT_EQ(log.changes, c.changes) << c.what;
        EXPECT_EQ(log.codes, c.codes) << c.what;
        EXPECT_TRUE(c.holds(*pWatermark)) << c.what;
    }
    EXPECT_EQ(pWatermark->GetDib()->GetReferenceCount(), 1);
    // No holder yet: the first release erases it.
    EXPECT_EQ(pWatermark->Release(), 0u);
}

TEST_F(WatermarkTest, UndoGivesBackTheSettings)
{
    auto* pWatermark = new CWatermark;
    pWatermark->AddRef();
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pWatermark->SetAlphaScale(0.25);
    pWatermark->SetName(u"Faded");
    pUndo->CommitOperation(0);
    pUndo->Undo();
    EXPECT_EQ(pWatermark->GetAlphaScale(), 1.0);
    EXPECT_EQ(pWatermark->GetName(), CString());
    g_bUndoRecording = false;
    pWatermark->Release();
    pUndo->Reset();
}

// With undo recording on, the last release hands the screen image to the operation; a second release
// of the same screen image must not hand it over again (the operation would free it twice).
TEST_F(WatermarkTest, ReleasingTwiceHandsOverOnce)
{
    auto* pWatermark = new CWatermark(u"Twice");
    pWatermark->AddRef();
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    EXPECT_EQ(pWatermark->Release(), 0u);
    EXPECT_EQ(pWatermark->Release(), 0u);
    pUndo->CommitOperation(0);
    g_bUndoRecording = false;
    pUndo->Reset();
}

// The record, byte by byte as the stored form lays it out: entity part (no attributes), found, file
// name, time, position, five flags, alpha scale, scale, name, picture (none).
TEST_F(WatermarkTest, RecordMatchesItsLayoutBothWays)
{
    const Bytes golden = {
        0x00, 0x00,                                                             // attribute container: none
        0x01,                                                                   // found
        0xFF, 0xFE, 0xFF, 0x05, 'a',  0,    '.',  0,    'p', 0, 'n', 0, 'g', 0, // file name
        0x78, 0x56, 0x34, 0x12,                                                 // modified
        0x02, 0x00, 0x00, 0x00,                                                 // position
        0x00, 0x00, 0x01, 0x01, 0x01,                   // tiled, stretched, aspect, background, intensity
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, // alpha scale 0.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F, // scale 0.25
        0xFF, 0xFE, 0xFF, 0x01, 'M',  0,                // name
        0x00, 0x00,                                     // picture: null reference
    };
    CWatermark written(u"M");
    written.SetFileInfo(u"a.png", true, CTime(0x12345678));
    written.SetPosition(2);
    written.SetPositioned(true);
    written.SetMaintainAspectRatio(true);
    written.SetBackground(true);
    written.SetIntensityForAlpha(true);
    written.SetAlphaScale(0.5);
    written.SetScale(0.25);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { written.Serialize(ar); }), golden);

    CWatermark read;
    LoadBytes(golden, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_TRUE(read.IsSameAs(&written));
    CString fileName;
    bool bFound = false;
    CTime modified;
    read.GetFileInfo(fileName, bFound, modified);
    EXPECT_EQ(fileName, CString(u"a.png"));
    EXPECT_TRUE(bFound);
    EXPECT_EQ(modified.GetTime(), 0x12345678);
}

// A stored picture without an image is dropped: the screen image stays, without a picture, which is
// no damage (a picture that does not decode is left out so, and the model opens with the rest). A
// picture that is there but not valid is reported.
TEST_F(WatermarkTest, APictureWithoutImageIsDroppedAndReported)
{
    CWatermark written(u"Empty");
    written.SetDib(new CDib);
    // The writer says it writes a bitmap without a picture.
    testing::internal::CaptureStderr();
    Bytes bytes = StoreBytes([&](CArchive& ar) { written.Serialize(ar); });
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "failed assertion `file_image_ != NULL && file_image_->IsValid()'"),
              std::string::npos);
    CWatermark read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetDib(), nullptr);

    ClearMessageLog();
    EXPECT_EQ(read.CheckValidity(0, nullptr), 0);
    EXPECT_EQ(GetMessageLog(), CString());
    CWatermark imageless(u"Imageless");
    imageless.SetDib(new CDib);
    EXPECT_EQ(imageless.CheckValidity(0, nullptr), 2);
    CString logged = GetMessageLog();
    EXPECT_EQ(logged, MessageText(21860u, static_cast<LPCTSTR>(GetEntityDescription(&imageless))));

    // In fix mode a position beyond the nine places becomes the last one.
    CWatermark placed;
    placed.SetDib(Picture(2, 2, [](int, int) { return kRed; }));
    placed.SetPosition(12);
    EXPECT_EQ(placed.CheckValidity(0, nullptr), 1);
    EXPECT_EQ(placed.GetPosition(), 12);
    EXPECT_EQ(placed.CheckValidity(1, nullptr), 0);
    EXPECT_EQ(placed.GetPosition(), 8);
}

class WatermarkDrawTest : public WatermarkTest
{
protected:
    // An 800 x 600 view whose frustum is 8 by 6 units (100 pixels a unit), cleared to white.
    bool Ready()
    {
        if (!m_view.IsReady())
            return false;
        m_definition.SetAdjustedFrustum(true, -4.0, 4.0, -3.0, 3.0);
        m_view.answers.pViewDefinition = &m_definition;
        m_view.answers.viewportWidth = 800;
        m_view.answers.viewportHeight = 600;
        m_view.BeginFrame(kWhite);
        return true;
    }
    void Expect(CWatermark& w, int left, int top, int right, int bottom, const char* what)
    {
        m_view.BeginFrame(kWhite);
        w.Draw(&m_view, false);
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_TRUE(m_view.InkBox(kWhite, l, t, r, b)) << what;
        EXPECT_EQ(l, left) << what;
        EXPECT_EQ(t, top) << what;
        EXPECT_EQ(r, right) << what;
        EXPECT_EQ(b, bottom) << what;
    }

    kvtest::GLTestView m_view{800, 600};
    CViewDefinition m_definition;
};

TEST_F(WatermarkDrawTest, CoveredRectanglesFollowThePlacement)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    CWatermark wide(u"Wide");
    wide.SetDib(Picture(200, 100, [](int, int) { return kRed; }));
    wide.SetPositioned(true);
    // Landscape at scale 0.5: half the width (4 units = 400 pixels), centred.
    wide.SetPosition(4);
    Expect(wide, 200, 200, 599, 399, "centre");
    wide.SetPosition(8);
    Expect(wide, 400, 400, 799, 599, "bottom right");
    wide.SetPosition(0);
    Expect(wide, 0, 0, 399, 199, "top left");

    CWatermark square(u"Square");
    square.SetDib(Picture(100, 100, [](int, int) { return kRed; }));
    square.SetPositioned(true);
    square.SetPosition(8);
    // Not wider than high: half the height (300 pixels) at the bottom right.
    Expect(square, 500, 300, 799, 599, "square");
    square.SetStretched(true);
    square.SetMaintainAspectRatio(true);
    Expect(square, 100, 0, 699, 599, "stretched, aspect kept");
    square.SetMaintainAspectRatio(false);
    Expect(square, 0, 0, 799, 599, "stretched");
    // Lighting goes off through the view for the quad and back on after it.
    m_view.log.Clear();
    square.Draw(&m_view, true);
    EXPECT_EQ(m_view.log.Log({"SetLighting"}), "SetLighting(false)\nSetLighting(true)");
}

TEST_F(WatermarkDrawTest, TilesRepeatFromTheUpperLeft)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    // 100 x 50: top half red left and blue right, bottom half black.
    CWatermark tiles(u"Tiles");
    tiles.SetDib(Picture(100, 50, [](int x, int y) { return y >= 25 ? kBlack : (x < 50 ? kRed : kBlue); }));
    tiles.SetTiled(true);
    tiles.SetScale(1.0);
    m_view.BeginFrame(kWhite);
    tiles.Draw(&m_view, true);
    // u = 800 / 100 = 8 copies across, v = 600 / 50 = 12 down.
    for (int copyX : {0, 3, 7})
        for (int copyY : {0, 5, 11})
        {
            int x = copyX * 100;
            int y = copyY * 50;
            EXPECT_EQ(m_view.ReadPixel(x + 25, y + 12), kRed) << copyX << "," << copyY;
            EXPECT_EQ(m_view.ReadPixel(x + 75, y + 12), kBlue) << copyX << "," << copyY;
            EXPECT_EQ(m_view.ReadPixel(x + 25, y + 37), kBlack) << copyX << "," << copyY;
        }
}

TEST_F(WatermarkDrawTest, AlphaScaleAndIntensityGiveTheirPixels)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    CWatermark faded(u"Faded");
    faded.SetDib(Picture(8, 8, [](int, int) { return kRed; }));
    faded.SetMaintainAspectRatio(false);
    faded.SetAlphaScale(0.5);
    m_view.BeginFrame(kWhite);
    faded.Draw(&m_view, false);
    CColor mixed = m_view.ReadPixel(400, 300);
    EXPECT_EQ(mixed.GetRed(), 255);
    EXPECT_NEAR(mixed.GetGreen(), 128, 2);
    EXPECT_NEAR(mixed.GetBlue(), 128, 2);

    // Black becomes opaque, white clear, both in the model's background colour.
    m_pModel->GetRenderingOptions()->SetBackgroundColor(kBlue);
    CWatermark mask(u"Mask");
    mask.SetDib(Picture(8, 8, [](int x, int) { return x < 4 ? kBlack : kWhite; }));
    mask.SetMaintainAspectRatio(false);
    mask.SetIntensityForAlpha(true);
    m_view.BeginFrame(kWhite);
    mask.Draw(&m_view, false);
    EXPECT_EQ(m_view.ReadPixel(100, 300), kBlue);
    EXPECT_EQ(m_view.ReadPixel(700, 300), kWhite);
}

TEST_F(WatermarkDrawTest, WithoutPictureNothingChanges)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    auto state = []
    {
        GLint mode = 0, env = 0, bound = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return std::vector<int>{glIsEnabled(GL_TEXTURE_2D),
                                glIsEnabled(GL_BLEND),
                                glIsEnabled(GL_DEPTH_TEST),
                                glIsEnabled(GL_LIGHTING),
                                mode,
                                env,
                                bound};
    };
    CWatermark empty(u"Empty");
    auto before = state();
    m_view.log.Clear();
    empty.Draw(&m_view, true);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(m_view.log.Calls().empty());
    int l, t, r, b;
    EXPECT_FALSE(m_view.InkBox(kWhite, l, t, r, b));
}

// ---- the cross-fade of a scene transition

namespace
{

// Screen images by name for the sorting table: each is held once, as a manager holds its list.
class TransitionCast
{
public:
    TransitionCast()
    {
        m_pPicture = Picture(4, 4, [](int, int) { return kRed; });
        m_pPicture->AddReference();
    }
    ~TransitionCast()
    {
        for (auto& [name, pWatermark] : m_made)
            pWatermark->Release();
        m_pPicture->Release();
    }
    // A new screen image of that name on the shared picture, alpha scale as given.
    CWatermark* Make(const char16_t* name, double alpha = 1.0)
    {
        auto* pWatermark = new CWatermark(name);
        pWatermark->SetDib(m_pPicture);
        pWatermark->SetAlphaScale(alpha);
        pWatermark->AddRef();
        m_made.emplace_back(CString(name).ToUTF8(), pWatermark);
        return pWatermark;
    }
    static std::string Names(const std::vector<CWatermark*>& list)
    {
        std::string names;
        for (CWatermark* p : list)
            names += (names.empty() ? "" : " ") + CString(p->GetName()).ToUTF8();
        return names;
    }

private:
    CDib* m_pPicture;
    std::vector<std::pair<std::string, CWatermark*>> m_made;
};

} // namespace

TEST_F(WatermarkTest, TransitionSortsScreenImagesIntoTheirSixLists)
{
    EXPECT_EQ(CWatermarkTransition::Create({}, {}), nullptr);

    TransitionCast cast;
    CWatermark* a = cast.Make(u"A");
    CWatermark* aAgain = cast.Make(u"a"); // the same as A: names match in any letter case
    CWatermark* a2 = cast.Make(u"A");
    CWatermark* fainter = cast.Make(u"A", 0.5);
    CWatermark* b = cast.Make(u"B");
    CWatermark* cw = cast.Make(u"C");
    struct Case
    {
        const char* what;
        std::vector<CWatermark*> from, to;
        // fading out, fading in, common: background, then overlay
        const char* lists[6];
    };
    const Case cases[] = {
        {"equal in both stays, from the present list",
         {a, nullptr},
         {aAgain, nullptr},
         {"", "", "A", "", "", ""}},
        {"another alpha scale fades out and in",
         {a, nullptr},
         {fainter, nullptr},
         {"A", "A", "", "", "", ""}},
        {"background here, overlay there", {a, nullptr}, {nullptr, aAgain}, {"A", "", "", "", "a", ""}},
        {"two matches for one target", {a, a2, nullptr}, {aAgain, nullptr}, {"", "", "A A", "", "", ""}},
        {"a target without divider has no overlays", {nullptr, b}, {b}, {"", "B", "", "B", "", ""}},
        {"only new ones", {}, {b, nullptr, cw}, {"", "B", "", "", "C", ""}},
        {"only old ones", {nullptr, cw}, {}, {"", "", "", "C", "", ""}},
        {"order kept", {cw, b, a, nullptr}, {a, nullptr}, {"C B", "", "A", "", "", ""}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CWatermarkTransition> transition(CWatermarkTransition::Create(c.from, c.to));
        ASSERT_NE(transition, nullptr) << c.what;
        const std::vector<CWatermark*>* lists[6] = {
            &transition->m_fadingOutBackground, &transition->m_fadingInBackground,
            &transition->m_commonBackground,    &transition->m_fadingOutOverlay,
            &transition->m_fadingInOverlay,     &transition->m_commonOverlay};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(TransitionCast::Names(*lists[i]), c.lists[i]) << c.what << ", list " << i;
    }
    // The common list holds the present picture's objects.
    std::unique_ptr<CWatermarkTransition> transition(
        CWatermarkTransition::Create({a, nullptr}, {aAgain, nullptr}));
    EXPECT_EQ(transition->m_commonBackground.front(), a);
}

TEST_F(WatermarkTest, TransitionHoldsItsScreenImagesUntilItLetsGo)
{
    TransitionCast cast;
    CWatermark* kept = cast.Make(u"Kept");
    // Only the transition will hold this one after the model drops it.
    auto* pDropped = new CWatermark(u"Dropped");
    pDropped->SetDib(Picture(2, 2, [](int, int) { return kBlue; }));
    pDropped->AddRef();
    std::unique_ptr<CWatermarkTransition> transition(
        CWatermarkTransition::Create({kept, pDropped, nullptr}, {}));
    EXPECT_EQ(kept->GetRefCount(), 2u);
    EXPECT_EQ(pDropped->Release(), 1u);
    transition->ReleaseAll();
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_TRUE(transition->m_fadingOutBackground.empty());
    // The destructor finds nothing left to release (the dropped one is gone already).
    transition.reset();
    EXPECT_EQ(kept->GetRefCount(), 1u);
}

// At progress 0.25 a going screen image of alpha scale 0.8 shows at 0.6 and a coming one of alpha
// scale 1 at 0.25; one both pictures show stays whole. After ReleaseAll they draw at their own scales.
TEST_F(WatermarkDrawTest, TransitionFadesByProgress)
{
    if (!Ready())
        GTEST_SKIP() << m_view.Why();
    auto make = [](const char16_t* name, CColor color, double alpha, bool bBackground)
    {
        auto* p = new CWatermark(name);
        p->SetDib(Picture(4, 4, [color](int, int) { return color; }));
        p->SetAlphaScale(alpha);
        p->SetMaintainAspectRatio(false);
        p->SetBackground(bBackground);
        p->AddRef();
        return p;
    };
    CWatermark* going = make(u"Going", kRed, 0.8, false);
    CWatermark* coming = make(u"Coming", kBlue, 1.0, false);
    CWatermark* staying = make(u"Staying", kBlack, 1.0, true);
    std::unique_ptr<CWatermarkTransition> transition(
        CWatermarkTransition::Create({staying, nullptr, going}, {staying, nullptr, coming}));
    transition->SetWeight(0.25);
    auto drawnAlone = [&](CWatermark* p, bool bBackground)
    {
        m_view.BeginFrame(kWhite);
        p->Draw(&m_view, bBackground);
        return m_view.ReadPixel(400, 300);
    };
    auto expectAlpha = [](CColor pixel, CColor color, double alpha, const char* what)
    {
        auto over = [alpha](int c) { return c * alpha + 255 * (1 - alpha); };
        EXPECT_NEAR(pixel.GetRed(), over(color.GetRed()), 2) << what;
        EXPECT_NEAR(pixel.GetGreen(), over(color.GetGreen()), 2) << what;
        EXPECT_NEAR(pixel.GetBlue(), over(color.GetBlue()), 2) << what;
    };
    expectAlpha(drawnAlone(going, false), kRed, 0.6, "going");
    expectAlpha(drawnAlone(coming, false), kBlue, 0.25, "coming");
    expectAlpha(drawnAlone(staying, true), kBlack, 1.0, "staying");
    // The overlay pass draws the coming one over the going one; the background pass only the staying one.
    m_view.BeginFrame(kWhite);
    transition->Draw(&m_view, false);
    CColor both = m_view.ReadPixel(400, 300);
    const double red = 255 * 0.6 + 255 * 0.4, afterRed = 0.4 * 255;
    EXPECT_NEAR(both.GetRed(), 0.75 * red, 3);
    EXPECT_NEAR(both.GetGreen(), 0.75 * afterRed, 3);
    EXPECT_NEAR(both.GetBlue(), 0.75 * afterRed + 0.25 * 255, 3);
    m_view.BeginFrame(kWhite);
    transition->Draw(&m_view, true);
    EXPECT_EQ(m_view.ReadPixel(400, 300), kBlack);

    transition->ReleaseAll();
    EXPECT_EQ(going->GetTextureId(), 0u);
    expectAlpha(drawnAlone(going, false), kRed, 0.8, "going after the transition");
    for (CWatermark* p : {going, coming, staying})
        p->Release();
}
