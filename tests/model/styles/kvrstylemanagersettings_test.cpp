// Styles and display settings: the item table in both directions and the active style following the
// model's changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "model/options/renderingoptions.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/style.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "xml/Variant.h"

using tavrel::Variant;
using tavrel::utils::CColor;

namespace
{

// The codes and styles of "Style Notification" while it lives.
class StyleNotificationLog : public IObserver
{
public:
    // The log sees nothing posted before it is built, so each test creates it after its set-up and
    // right before the changes it wants to observe.
    StyleNotificationLog() { CNotificationCenter::GetInstance()->AddObserver("Style Notification", this); }
    // Unregistering here ties the log to its scope: without it the centre would keep a pointer to
    // a dead object and call it at the next post.
    ~StyleNotificationLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        // The payload arrives untyped, so this cast holds only for the notification name
        // registered in the constructor. Observing another name as well would need a check of the
        // name first.
        const auto* pData = static_cast<const StyleNotificationData*>(data);
        codes.push_back(pData->code);
        // Both vectors grow together, so the last code and the last style belong to the same
        // notification.
        styles.push_back(static_cast<CKvrStyle*>(pData->pObject));
    }
    std::vector<int> codes;
    std::vector<CKvrStyle*> styles;
};

class StyleSettingsTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        // The base must run first, since m_pModel is read in the next two lines.
        UnrecordedModelTest::SetUp();
        m_pManager = m_pModel->GetStyleManager();
        m_pOptions = m_pModel->GetRenderingOptions();
    }

    // Asks for the active style on each call rather than keeping a pointer, and returns a copy, so
    // a value read before a change stays as it was for the later comparison.
    Variant Item(int id) const { return m_pManager->GetActiveStyle()->GetStyle().GetItem(id); }

    CKvrStyleManager* m_pManager = nullptr;
    CRenderingOptions* m_pOptions = nullptr;
};

// One rendering option per row: its item, a setter giving it a value unlike the default, and the
// value the item then holds.
struct OptionRow
{
    int id;
    std::function<void(CRenderingOptions&)> set;
    // An empty Variant marks a row that flips a bool, whose result depends on the value before;
    // Expected() works it out.
    Variant expected;
};

// The rows are applied one after another to the same options, so no row may disturb the result of
// an earlier one. Render mode is set to 3 for that reason among others: a mode below 2 would force
// the edge display mode to 1 and undo the 2 from the first row.
std::vector<OptionRow> OptionRows()
{
    // The lambdas capture the colour by value because they run after this function has returned; a
    // reference to it would dangle.
    const CColor c(10, 20, 30, 40);
    // The alpha of 40 is part of the expected value: storing an option in the style keeps the
    // alpha, although applying a style gives it back as 255.
    const Variant packed(CColor(10, 20, 30, 40));
    return {
        {1000, [](CRenderingOptions& o) { o.SetEdgeDisplayMode(2); }, Variant(2)},
        {1002, [](CRenderingOptions& o) { o.SetEdgeColorMode(2); }, Variant(2)},
        {1004, [](CRenderingOptions& o) { o.SetExtendLines(!o.GetExtendLines()); }, Variant()},
        {1005, [](CRenderingOptions& o) { o.SetLineExtension(17); }, Variant(17)},
        {1006, [](CRenderingOptions& o) { o.SetDrawSilhouettes(!o.GetDrawSilhouettes()); }, Variant()},
        {1007, [](CRenderingOptions& o) { o.SetSilhouetteWidth(5); }, Variant(5)},
        {1008, [](CRenderingOptions& o) { o.SetDrawDepthQue(!o.GetDrawDepthQue()); }, Variant()},
        {1009, [](CRenderingOptions& o) { o.SetDepthQueWidth(7); }, Variant(7)},
        {1010, [](CRenderingOptions& o) { o.SetDrawLineEnds(!o.GetDrawLineEnds()); }, Variant()},
        {1011, [](CRenderingOptions& o) { o.SetLineEndWidth(9); }, Variant(9)},
        {1012, [](CRenderingOptions& o) { o.SetJitterEdges(!o.GetJitterEdges()); }, Variant()},
        {1014, [c](CRenderingOptions& o) { o.SetForegroundColor(c); }, packed},
        {2001, [](CRenderingOptions& o) { o.SetRenderMode(3); }, Variant(3)},
        {2004, [](CRenderingOptions& o) { o.SetModelTransparency(!o.GetModelTransparency()); }, Variant()},
        {2005, [](CRenderingOptions& o) { o.SetMaterialTransparency(!o.GetMaterialTransparency()); },
         Variant()},
        {2006, [](CRenderingOptions& o) { o.SetTransparencySort(2); }, Variant(2)},
        {2007, [](CRenderingOptions& o) { o.SetTexture(!o.GetTexture()); }, Variant()},
        {2008, [](CRenderingOptions& o) { o.SetModelTransparencyAlpha(0.25); }, Variant(0.25)},
        {4000, [c](CRenderingOptions& o) { o.SetBackgroundColor(c); }, packed},
        {4001, [c](CRenderingOptions& o) { o.SetSkyColor(c); }, packed},
        {4002, [](CRenderingOptions& o) { o.SetDrawHorizon(!o.GetDrawHorizon()); }, Variant()},
        {4003, [c](CRenderingOptions& o) { o.SetGroundColor(c); }, packed},
        {4004, [](CRenderingOptions& o) { o.SetDrawGround(!o.GetDrawGround()); }, Variant()},
        {4005, [](CRenderingOptions& o) { o.SetGroundTransparency(42); }, Variant(42)},
        {4006, [](CRenderingOptions& o) { o.SetDrawUnderground(!o.GetDrawUnderground()); }, Variant()},
        {5000, [](CRenderingOptions& o) { o.SetDisplayWatermarks(!o.GetDisplayWatermarks()); }, Variant()},
        {7000, [c](CRenderingOptions& o) { o.SetHighlightColor(c); }, packed},
        {7001, [c](CRenderingOptions& o) { o.SetLockedColor(c); }, packed},
        {7002, [c](CRenderingOptions& o) { o.SetConstructionColor(c); }, packed},
        {7003, [c](CRenderingOptions& o) { o.SetSectionActiveColor(c); }, packed},
        {7004, [c](CRenderingOptions& o) { o.SetSectionInactiveColor(c); }, packed},
        {7005, [c](CRenderingOptions& o) { o.SetSectionDefaultCutColor(c); }, packed},
        {7008, [](CRenderingOptions& o) { o.SetDisplaySketchAxes(!o.GetDisplaySketchAxes()); }, Variant()},
        {7010, [](CRenderingOptions& o) { o.SetDrawHidden(!o.GetDrawHidden()); }, Variant()},
        {7011, [](CRenderingOptions& o) { o.SetDisplayColorByLayer(!o.GetDisplayColorByLayer()); },
         Variant()},
        {7012, [](CRenderingOptions& o) { o.SetHideConstructionGeometry(!o.GetHideConstructionGeometry()); },
         Variant()},
        {7013, [](CRenderingOptions& o) { o.SetSectionDisplayFlags(1); }, Variant(1)},
        {7014, [](CRenderingOptions& o) { o.SetSectionCutWidth(6); }, Variant(6)},
    };
}

// The bool rows expect the flipped default; the others their own value.
Variant Expected(const OptionRow& row, const Variant& before)
{
    // If a bool item held true before the setter ran, the row expects false. A row with its own
    // value ignores the earlier one, so line extension expects 17 whatever it was.
    return row.expected.GetType() == Variant::kVTypeEmpty ? Variant(!before.GetBool()) : row.expected;
}

} // namespace

// Settings pile up from row to row on one model, which is why the earlier value is read inside the
// loop, just before its setter.
TEST_F(StyleSettingsTest, EveryOptionChangeReachesItsItem)
{
    for (const OptionRow& row : OptionRows())
    {
        const Variant before = Item(row.id);
        // An empty item would mean the active style lacks this id, and flipping its bool would
        // give a meaningless expectation, so the test stops here.
        ASSERT_NE(before.GetType(), static_cast<uint32_t>(Variant::kVTypeEmpty)) << row.id;
        // A fresh log per row keeps the entries of earlier rows out of the checks on the last
        // entry.
        StyleNotificationLog log;
        row.set(*m_pOptions);
        EXPECT_EQ(Item(row.id), Expected(row, before)) << row.id;
        ASSERT_FALSE(log.codes.empty()) << row.id;
        EXPECT_EQ(log.codes.back(), kStyleChanged) << row.id;
        EXPECT_EQ(log.styles.back(), m_pManager->GetActiveStyle()) << row.id;
        EXPECT_TRUE(m_pManager->IsActiveStyleModified()) << row.id;
    }
}

TEST_F(StyleSettingsTest, FaceColoursShareOneChangeAndEdgeTypeIsTracked)
{
    m_pOptions->SetFaceFrontColor(CColor(1, 2, 3, 255));
    EXPECT_EQ(Item(2002), Variant(CColor(1, 2, 3, 255)));
    // Code 36 stores both face colours, whichever changed.
    CKvrStyle* pActive = m_pManager->GetActiveStyle();
    // Written straight into the style, past the options, so that the (4, 5, 6) found in item 2003
    // afterwards must come from the setter and not from an older value.
    pActive->GetStyle().SetItem(2003, Variant(CColor(9, 9, 9, 255)));
    m_pOptions->SetFaceBackColor(CColor(4, 5, 6, 255));
    EXPECT_EQ(Item(2002), Variant(CColor(1, 2, 3, 255)));
    EXPECT_EQ(Item(2003), Variant(CColor(4, 5, 6, 255)));
    // Item 1001 is checked here and not in the row table because its two directions differ:
    // tracking stores the current edge type, while a style made from settings holds 0 whatever the
    // options say.
    m_pOptions->SetEdgeType(1);
    EXPECT_EQ(Item(1001), Variant(1));
}

TEST_F(StyleSettingsTest, ChangesOutsideTheTableAreIgnored)
{
    // A copy, not a reference; otherwise the comparison at the end would set the style against
    // itself.
    const tavrel::Style before = m_pManager->GetActiveStyle()->GetStyle();
    StyleNotificationLog log;
    m_pOptions->SetDisplayFog(!m_pOptions->GetDisplayFog());
    m_pOptions->SetFogColor(CColor(1, 1, 1, 255));
    m_pOptions->SetDisplayText(!m_pOptions->GetDisplayText());
    m_pOptions->SetFaceColorMode(1);
    // The record names the model's own options, so it cannot be passed over as belonging to
    // another object. Code 0 alone has to lead to no update.
    RenderingOptionsChange all{0, m_pOptions};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &all);
    EXPECT_TRUE(log.codes.empty());
    EXPECT_TRUE(m_pManager->GetActiveStyle()->GetStyle() == before);
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());
}

// The modified flag follows content, not the fact that something was edited. With a width of 4,
// going to 7 sets it and going back to 4 clears it.
TEST_F(StyleSettingsTest, ASettingPutBackByHandClearsTheModifiedFlag)
{
    const int width = m_pOptions->GetSilhouetteWidth();
    m_pOptions->SetSilhouetteWidth(width + 3);
    EXPECT_TRUE(m_pManager->IsActiveStyleModified());
    m_pOptions->SetSilhouetteWidth(width);
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());
}

TEST_F(StyleSettingsTest, SuspensionWindowsKeepChangesOut)
{
    struct Window
    {
        const char* name;
        int open;
        std::vector<int> inside; // codes that leave the window open
        int close;
    };
    // Codes have a meaning per notification name: 1 closes the page activation window but leaves
    // the animation window open, which closes with 2.
    const Window windows[] = {{"Page Activation Notification", 0, {}, 1},
                              {"Animation Notification", 0, {1}, 2}};
    for (const Window& w : windows)
    {
        // Read anew for each window, since the first one ends with a different width than it
        // started with.
        const Variant before = Item(1007);
        int code = w.open;
        CNotificationCenter::GetInstance()->PostNotification(w.name, &code);
        EXPECT_TRUE(m_pManager->IsTrackingSuspended()) << w.name;
        for (int inside : w.inside)
        {
            code = inside;
            CNotificationCenter::GetInstance()->PostNotification(w.name, &code);
        }
        // The option itself does change; just the item stays behind. The two differ until tracking
        // resumes.
        m_pOptions->SetSilhouetteWidth(m_pOptions->GetSilhouetteWidth() + 1);
        EXPECT_EQ(Item(1007), before) << w.name;
        code = w.close;
        CNotificationCenter::GetInstance()->PostNotification(w.name, &code);
        EXPECT_FALSE(m_pManager->IsTrackingSuspended()) << w.name;
        // The item takes the option's present value, not the size of the step, so the change
        // missed in the window is caught up as well. From a width of 4: the option goes to 5 while
        // the item stays 4, then both are 6.
        m_pOptions->SetSilhouetteWidth(m_pOptions->GetSilhouetteWidth() + 1);
        EXPECT_EQ(Item(1007), Variant(m_pOptions->GetSilhouetteWidth())) << w.name;
    }
    // Without a record the window is left as it is.
    std::string printed = CapturedOutput(
        [] { CNotificationCenter::GetInstance()->PostNotification("Animation Notification", nullptr); });
    // A null record is reported by a message naming the failed condition, and it neither opens a
    // window nor counts as code 0.
    EXPECT_NE(printed.find("notification != NULL"), std::string::npos);
    EXPECT_FALSE(m_pManager->IsTrackingSuspended());
}

TEST_F(StyleSettingsTest, AStylesOwnSettingsAreNotTheModels)
{
    auto* pPage = new CViewPage(u"Scene", u"", kPageCamera | kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetUsesRenderingOptions(true);
    ASSERT_NE(pPage->GetRenderingOptions(), nullptr);
    StyleNotificationLog log;
    // The same setter that is tracked on the model's options is used on the page's, so the manager
    // has to tell the two apart by the object that changed.
    pPage->GetRenderingOptions()->SetSilhouetteWidth(11);
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());
    EXPECT_TRUE(log.codes.empty());
}

TEST_F(StyleSettingsTest, AStyleMadeFromSettingsHoldsTheTable)
{
    // These options belong to no model, so the style made from them can get its values from
    // nowhere but the arguments.
    CRenderingOptions options;
    std::vector<std::pair<int, Variant>> expected;
    for (const OptionRow& row : OptionRows())
    {
        // This throwaway style is made just to learn the value before the row's setter runs. The
        // style under test is made once, after all rows, and must hold all their results together.
        CKvrStyle* pDefault = m_pManager->CreateStyleFromSettings(&options, m_pModel->GetWatermarkManager());
        const Variant before = pDefault->GetStyle().GetItem(row.id);
        pDefault->Erase();
        row.set(options);
        expected.emplace_back(row.id, Expected(row, before));
    }
    options.SetEdgeType(1);
    options.SetFaceFrontColor(CColor(1, 2, 3, 100));
    options.SetFaceBackColor(CColor(4, 5, 6, 255));
    options.SetDisplayFog(true);
    CKvrStyle* pStyle = m_pManager->CreateStyleFromSettings(&options, m_pModel->GetWatermarkManager());
    const tavrel::Style& style = pStyle->GetStyle();
    for (const auto& [id, value] : expected)
        EXPECT_EQ(style.GetItem(id), value) << id;
    EXPECT_EQ(style.GetItem(1001), Variant(0)); // never the current edge type
    EXPECT_EQ(style.GetItem(2002), Variant(CColor(1, 2, 3, 100)));
    EXPECT_EQ(style.GetItem(2003), Variant(CColor(4, 5, 6, 255)));
    // The list of screen images is an item too. Together with 1001, 2002 and 2003 it accounts for
    // the 4 added below: 38 rows give 42 items, so an item for the fog set above would show up in
    // the count.
    EXPECT_NE(tavrel::GetStyleWatermarkList(&style), nullptr);
    // The table and the screen images, nothing else.
    EXPECT_EQ(style.GetItems().size(), expected.size() + 4);
    // The new style has neither name nor parent, so nothing else disposes of it and the test
    // erases it itself.
    EXPECT_TRUE(pStyle->GetName().IsEmpty());
    EXPECT_EQ(pStyle->GetParent(), nullptr);
    pStyle->Erase();
}

TEST_F(StyleSettingsTest, ApplyingWritesTheOptionsInItemOrder)
{
    auto* pStyle = new CKvrStyle;
    tavrel::Style& style = pStyle->GetStyle();
    // Item 1000 writes 2 first, and item 2001 then sets mode 1, which pulls the edge display mode
    // down to 1. Written the other way round, the 2 would survive and the check below would fail.
    style.SetItem(1000, Variant(2));
    style.SetItem(1001, Variant(1));
    style.SetItem(2001, Variant(1)); // a mode below 2 forces edge display mode 1 afterwards
    style.SetItem(4001, Variant(CColor(10, 20, 30, 40)));
    style.SetItem(2008, Variant(0.75));
    style.SetItem(7014, Variant(7));
    style.SetItem(9999, Variant(5)); // not a rendering option
    CRenderingOptions options;
    m_pManager->ApplyStyle(pStyle, &options, nullptr);
    EXPECT_EQ(options.GetRenderMode(), 1);
    EXPECT_EQ(options.GetEdgeDisplayMode(), 1);
    EXPECT_EQ(options.GetEdgeType(), 1);
    // Colours do not survive a full round trip: an alpha of 40 is kept in the item but lost on the
    // way back to the options.
    EXPECT_EQ(options.GetSkyColor(), CColor(10, 20, 30, 255)); // alpha comes back 255
    EXPECT_DOUBLE_EQ(options.GetModelTransparencyAlpha(), 0.75);
    EXPECT_EQ(options.GetSectionCutWidth(), 7);
    pStyle->Erase();
}

TEST_F(StyleSettingsTest, ApplyingKeepsTheTrackingWindowItFound)
{
    auto* pStyle = m_pManager->CreateStyleFromSettings(m_pOptions, m_pModel->GetWatermarkManager());
    // Two more than the current width, so that applying the style really changes a tracked option.
    pStyle->GetStyle().SetItem(1007, Variant(m_pOptions->GetSilhouetteWidth() + 2));
    int code = 0;
    CNotificationCenter::GetInstance()->PostNotification("Animation Notification", &code);
    // Applying must leave suspension in the state it found. If it ended by switching tracking on,
    // the rest of the animation would leak into the active style.
    m_pManager->ApplyStyleToModel(pStyle, m_pModel);
    // Still inside the animation: a change now stays out of the active style.
    EXPECT_TRUE(m_pManager->IsTrackingSuspended());
    const Variant before = Item(1007);
    m_pOptions->SetSilhouetteWidth(m_pOptions->GetSilhouetteWidth() + 1);
    EXPECT_EQ(Item(1007), before);
    code = 2;
    CNotificationCenter::GetInstance()->PostNotification("Animation Notification", &code);
    // The opposite case: with no window open, applying must not leave tracking suspended behind
    // it.
    m_pManager->ApplyStyleToModel(pStyle, m_pModel);
    EXPECT_FALSE(m_pManager->IsTrackingSuspended());
    pStyle->Erase();
}

TEST_F(StyleSettingsTest, ScreenImagesComeFromItem5001)
{
    CWatermarkManager* wm = m_pModel->GetWatermarkManager();
    auto* pMark = new CWatermark(u"Logo");
    wm->AddWatermark(pMark);
    // One screen image is there before the test adds its own, hence 2.
    ASSERT_EQ(wm->GetCount(), 2);
    // Code 2 rebuilt the active style's list from the model's.
    CWatermarkList* pList = tavrel::GetStyleWatermarkList(&m_pManager->GetActiveStyle()->GetStyle());
    ASSERT_NE(pList, nullptr);
    EXPECT_TRUE(pList->Contains(pMark));
    EXPECT_TRUE(m_pManager->IsActiveStyleModified());

    // This style holds a width and no list of screen images, the case the counts below depend on.
    auto* pBare = new CKvrStyle;
    pBare->GetStyle().SetItem(1007, Variant(3));
    auto* pPage = new CViewPage(u"Scene", u"", kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetUsesRenderingOptions(true);
    // With both flags off, the page's own options are written, but the model's screen images and
    // the page's style stay untouched. With both on, further down, the two change together, so
    // these calls do not tell which flag does which.
    m_pManager->ApplyStyleToPage(pBare, pPage, false, false);
    EXPECT_EQ(wm->GetCount(), 2); // a scene's own settings only
    EXPECT_EQ(pPage->GetRenderingOptions()->GetSilhouetteWidth(), 3);
    EXPECT_EQ(pPage->GetStyle(), nullptr);
    m_pManager->ApplyStyleToPage(pBare, pPage, true, true);
    EXPECT_EQ(wm->GetCount(), 0); // no list: no screen images
    EXPECT_EQ(pPage->GetStyle(), pBare);
    // The page lets go of the style before it is erased, so it is not left pointing at it.
    pPage->SetStyle(nullptr);
    pBare->Erase();
}

TEST_F(StyleSettingsTest, WatermarkCodesOnlyTouchWhatTheStyleHolds)
{
    CWatermarkManager* wm = m_pModel->GetWatermarkManager();
    auto* pMark = new CWatermark(u"Logo");
    wm->AddWatermark(pMark);
    // Adding the mark had modified the active style. This takes the present state over as the
    // selected style's, so the flag starts out clear.
    m_pManager->UpdateSelectedStyle();
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());

    auto* pStranger = new CWatermark(u"Other");
    // The test's own reference keeps the mark alive through the posts, as no manager holds it; the
    // Release at the end matches it.
    pStranger->AddRef();
    StyleNotificationLog log;
    PostWatermarkNotification(pStranger, kWatermarkNameChanged); // not in the style's list
    PostWatermarkNotification(pMark, kWatermarkListReset);
    // A record without a mark and, further down, no record at all are separate cases, and neither
    // may reach the log.
    PostWatermarkNotification(nullptr, kWatermarkListReset);
    EXPECT_TRUE(log.codes.empty());
    CNotificationCenter::GetInstance()->PostNotification("Watermark Notification", nullptr);
    EXPECT_TRUE(log.codes.empty());

    // Other models' managers may answer too (they follow the active model's screen images).
    CKvrStyle* pActive = m_pManager->GetActiveStyle();
    // The log is captured by reference, so each call counts afresh over all entries so far. The
    // expected 1 and 2 are therefore running totals.
    const auto ours = [&] { return std::count(log.styles.begin(), log.styles.end(), pActive); };
    PostWatermarkNotification(pMark, kWatermarkNameChanged);
    EXPECT_EQ(ours(), 1);
    EXPECT_EQ(log.codes.back(), kStyleChanged);
    // An erased mark is reported without a pointer, so there is no membership to check and the
    // active style is updated anyway.
    PostWatermarkNotification(nullptr, kWatermarkErased);
    EXPECT_EQ(ours(), 2);
    pStranger->Release();
}
