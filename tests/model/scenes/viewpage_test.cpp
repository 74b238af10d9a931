/*
 * Checks a scene page from three sides: what it captures from a model or view, what Activate gives
 * back to the model, and the bytes Serialize writes and reads. The capture tests fill a page
 * through UpdateFromModel or UpdateFromView, change the model and compare; the page's own flags
 * decide which parts take part. The record tests build expected bytes with the helpers below and
 * compare them with what is stored, or load them under a chosen schema. File version, class
 * schemas, version map, undo recording and the show-transition default are shared settings, so a
 * test that changes one has to put it back.
 */
#include "model/scenes/viewpage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/record_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "xml/Variant.h"

using kvtest::Bytes;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

// An archive string in the 16-bit form.
Bytes Text(const char16_t* text)
{
    // The three marker bytes are followed by a count of 16-bit units, not bytes: u"S" becomes FF
    // FE FF 01 53 00, and an empty text is the marker and a zero. The count is a single byte here,
    // so this helper suits short texts only.
    Bytes b = {0xFF, 0xFE, 0xFF, static_cast<BYTE>(std::char_traits<char16_t>::length(text))};
    for (const char16_t* p = text; *p; ++p)
    {
        // Low byte first, written by hand so that the result does not depend on the byte order of
        // the machine.
        b.push_back(static_cast<BYTE>(*p & 0xFF));
        b.push_back(static_cast<BYTE>(*p >> 8));
    }
    return b;
}

// The class record in front of the first object of a class.
Bytes NewClass(const char* name, WORD schema)
{
    // The tag FF FF announces a class not yet met in the archive. Schema and name length follow as
    // 16-bit values, then the name without its terminating zero: "CLayer" has the length 06 00 and
    // six characters.
    Bytes b = {0xFF, 0xFF};
    kvtest::Append(b, kvtest::LittleEndian(schema));
    kvtest::Append(b, kvtest::LittleEndian(static_cast<WORD>(std::strlen(name))));
    b.insert(b.end(), name, name + std::strlen(name));
    return b;
}

// The type of the argument sets how many bytes come out, which is why callers cast:
// LE(DWORD(0x30)) gives four bytes, LE(0.5) gives eight. Dropping a cast can change the length of
// an expected record.
template <class T> Bytes LE(T value)
{
    return kvtest::LittleEndian(value);
}

// Appends the parts in the order given, so a call reads like the layout of the record it
// describes.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& part : parts)
        kvtest::Append(b, part);
    return b;
}

class ViewPageTest : public UnrecordedModelTest
{
protected:
    // Store leaves the file version at whatever it was last given. Putting 7.0 back here keeps a
    // test that ended at 3.0 from changing what the next one writes.
    void TearDown() override
    {
        CVersionInfo::SetFileVersion(KORVANTA7_0);
        ModelTest::TearDown();
    }
    CLayer* AddLayer(const char16_t* name, DWORD pageFlags, bool bHidden)
    {
        CLayer* pLayer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(name);
        pLayer->SetPageFlags(pageFlags);
        pLayer->SetHidden(bHidden);
        return pLayer;
    }
    // The version has to be set before serializing, since the page picks its layout by it, and it
    // stays set afterwards. The page is passed as non-const because storing can change it: flags
    // of parts it does not hold are cleared.
    Bytes Store(CViewPage& page, int version)
    {
        CVersionInfo::SetFileVersion(version);
        return kvtest::Store([&](CArchive& ar) { page.Serialize(ar); });
    }
};

} // namespace

TEST_F(ViewPageTest, TransitionsAndTimesFollowTheOptions)
{
    struct Case
    {
        UINT flags;
        double transition;
        bool bShowTransitions;
        bool bHasTransition;
    };
    // Three things must agree: a part that can make a transition, an own time other than 0, and
    // the shared default. An own time of 2.0 does not win over a default that is off, while -1.0
    // stands for no own time and leaves the choice to the default. Axes, hidden geometry and
    // layers together give no transition even when it is on.
    const Case cases[] = {
        {kPageCamera, -1.0, true, true},
        {kPageCamera, 0.0, true, false}, // an own time of 0 shows no transition
        {kPageCamera, 2.0, false, false},
        {kPageShadows | kPageSectionPlanes, 2.0, true, true},
        {kPageAxes | kPageHiddenGeometry | kPageLayers, -1.0, true, false},
    };
    for (const Case& c : cases)
    {
        CViewPage page(u"P", u"", c.flags);
        page.SetTransitionTime(c.transition);
        CPageOptions::SetDefaultShowTransition(c.bShowTransitions);
        EXPECT_EQ(page.HasTransition(), c.bHasTransition) << c.flags << " " << c.transition;
        // The default is static and outlives the page, so it goes back to true before the next
        // row. EXPECT_EQ does not leave the function on failure, so this line is still reached.
        CPageOptions::SetDefaultShowTransition(true);
    }
    CViewPage page;
    // With no time of its own set, a page answers 1.5 for the transition and 1.0 for the delay.
    // The static form gives the same delay for a null page, so callers need not have one.
    EXPECT_EQ(page.GetTransitionTime(), 1.5);
    EXPECT_EQ(page.GetDelayTime(), 1.0);
    EXPECT_EQ(CViewPage::GetDelayTime(nullptr), 1.0);
    // Zero is a real value and not a mark for unset: the delay then reads 0.0, not the default
    // 1.0.
    page.SetDelayTime(0);
    page.SetTransitionTime(4);
    EXPECT_EQ(page.GetDelayTime(), 0.0);
    EXPECT_EQ(page.GetTransitionTime(), 4.0);
    EXPECT_EQ(page.GetEntityType(), 40);
}

TEST_F(ViewPageTest, TabLabels)
{
    struct Case
    {
        bool bIncluded;
        bool b2d;
        const char16_t* label;
    };
    // The brackets for a page left out of the animation enclose the name alone, and the 2D mark
    // comes after them: "(Plan) (2D)", not "(Plan (2D))".
    const Case cases[] = {{true, false, u"Plan"},
                          {false, false, u"(Plan)"},
                          {true, true, u"Plan (2D)"},
                          {false, true, u"(Plan) (2D)"}};
    for (const Case& c : cases)
    {
        CViewPage page(u"Plan", u"", kPageCamera);
        page.m_bIncludeInAnimation = c.bIncluded;
        CCamera camera;
        // The label learns about 2D from the page's captured camera, so the camera has to be
        // switched before UpdateFromModel takes it.
        camera.Set2d(c.b2d, 1.0, 0, 0);
        page.UpdateFromModel(m_pModel, &camera, nullptr, kPageCamera, false);
        EXPECT_EQ(CString(page.GetTabLabel()), CString(c.label));
        // The description carries neither brackets nor the 2D mark, whatever the row says.
        EXPECT_EQ(CString(page.GetTabDescription()), CString(u"Plan"));
    }
}

TEST_F(ViewPageTest, PartSwitchesRecordAndEmptyTheirLists)
{
    CViewPage* pPage = new CViewPage(u"P", u"", kPageLayers | kPageSectionPlanes | kPageHiddenGeometry);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    CLayer* pLayer = AddLayer(u"L", 0, true);
    // The wide mask asks for more than the page uses; its own flags narrow the capture to three
    // parts. The layer is hidden although its page flags are 0, so it departs from its default and
    // is listed.
    pPage->UpdateFromModel(m_pModel, nullptr, nullptr, 0xfff, false);
    ASSERT_EQ(pPage->GetLayers().size(), 1u);

    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // Recording is a global switch. It is on just for the operation below and its undo, and goes
    // off again before the layer switch is tried.
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    pPage->SetUsesLayers(true); // already on: nothing
    EXPECT_TRUE(pUndo->GetCurrentOperation()->IsEmpty());
    // Unlike SetFlags, this switch also empties the list that belongs to the part, and the undo
    // has to bring back both.
    pPage->SetUsesLayers(false);
    pPage->SetUsesCamera(true);
    pUndo->CommitOperation(3, true);
    EXPECT_TRUE(pPage->GetLayers().empty());
    EXPECT_EQ(pPage->GetFlags(), UINT(kPageCamera | kPageSectionPlanes | kPageHiddenGeometry));
    // One undo reverts both switches of the operation: the camera flag goes, the layers flag
    // returns, and the list holds the very same layer again, not a copy.
    pUndo->Undo();
    EXPECT_EQ(pPage->GetFlags(), UINT(kPageLayers | kPageSectionPlanes | kPageHiddenGeometry));
    ASSERT_EQ(pPage->GetLayers().size(), 1u);
    EXPECT_EQ(pPage->GetLayers()[0], pLayer);
    g_bUndoRecording = false;

    // The layer switch: listed when it departs from the default, unlisted when it comes back.
    EXPECT_TRUE(pPage->SetLayerVisibleInPage(pLayer, true));
    EXPECT_TRUE(pPage->GetLayers().empty());
    EXPECT_TRUE(pPage->SetLayerVisibleInPage(pLayer, false));
    EXPECT_EQ(pPage->GetLayers().size(), 1u);
    // The result tells whether the switch was accepted: a null layer gives false, and so does a
    // page whose layers flag is off, as the last line of this test shows even for a layer still in
    // the list.
    EXPECT_FALSE(pPage->SetLayerVisibleInPage(nullptr, false));
    pPage->SetFlags(kPageLayers, false); // only the flag: the list stays
    EXPECT_EQ(pPage->GetLayers().size(), 1u);
    EXPECT_FALSE(pPage->SetLayerVisibleInPage(pLayer, true));
}

TEST_F(ViewPageTest, CaptureNarrowsToThePagesPartsAndAppliesLayerOverrides)
{
    CKorvantaModel* pModel = m_pModel;
    // Both layers are visible in the model. Plain is listed because it is hidden by default and so
    // departs from that; Forced is listed only when the last argument of UpdateFromView is true.
    CLayer* pForced = AddLayer(u"Forced", kLayerForceHidden, false);
    CLayer* pPlain = AddLayer(u"Plain", kLayerHiddenByDefault, false);
    auto* pPoint = new CConstructionPoint(CPoint3d(1, 2, 3));
    pModel->GetRootComponent()->AddElement(pPoint);
    pPoint->SetHidden(true);

    CViewDefinition definition;
    CCamera camera(CPoint3d(9, 9, 9), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    definition.SetCamera(camera);
    // The view answers from the model and definition set up here and holds plain pointers to them,
    // so the definition is declared first and outlives it.
    kvtest::RecordingView view;
    view.answers.pModel = pModel;
    view.answers.pViewDefinition = &definition;
    view.answers.pRenderingOptions = pModel->GetRenderingOptions();

    CViewPage cameraOnly(u"C", u"", kPageCamera);
    // The mask asks for everything, yet the page takes its camera alone. The part pointers stay
    // null and the lists empty, which is how a reader of the page can tell that a part was not
    // captured.
    cameraOnly.UpdateFromView(&view, 0xfff, true);
    EXPECT_TRUE(cameraOnly.GetCamera().IsEqual(camera));
    EXPECT_EQ(cameraOnly.GetSketchCS(), nullptr);
    EXPECT_TRUE(cameraOnly.GetLayers().empty());
    EXPECT_TRUE(cameraOnly.GetHiddenElements().empty());

    CViewPage all(u"A", u"", kPageAxes | kPageHiddenGeometry | kPageLayers);
    all.UpdateFromView(&view, 0xfff, true);
    ASSERT_NE(all.GetSketchCS(), nullptr);
    EXPECT_EQ(all.GetHiddenElements().size(), 1);
    EXPECT_EQ(all.GetLayers(), (std::vector<CLayer*>{pForced, pPlain}));
    // A new capture replaces the list instead of adding to it: without the override Forced drops
    // out and Plain remains.
    all.UpdateFromView(&view, 0xfff, false);
    EXPECT_EQ(all.GetLayers(), (std::vector<CLayer*>{pPlain}));
    // A mask without the part leaves it alone.
    pPlain->SetHidden(true);
    // Plain is hidden now, just as its default says, so a capture of layers would take it off the
    // list. That it is still there shows the mask kept the layers untouched.
    all.UpdateFromModel(pModel, nullptr, nullptr, kPageAxes, false);
    EXPECT_EQ(all.GetLayers(), (std::vector<CLayer*>{pPlain}));
}

TEST_F(ViewPageTest, ActivationPutsThePartsBack)
{
    CKorvantaModel* pModel = m_pModel;
    CLayer* pLayer = AddLayer(u"L", 0, false);
    auto* pShown = new CConstructionPoint(CPoint3d(1, 0, 0));
    auto* pHidden = new CConstructionPoint(CPoint3d(2, 0, 0));
    pModel->GetRootComponent()->AddElement(pShown);
    pModel->GetRootComponent()->AddElement(pHidden);
    pHidden->SetHidden(true);
    auto* pPage = new CViewPage(u"P", u"", kPageCamera | kPageAxes | kPageHiddenGeometry | kPageLayers);
    pModel->GetPages()->InsertPage(pPage, -1);
    CCamera camera(CPoint3d(5, 0, 0), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    // The camera handed in is captured, not the model's own. The hidden point and the sketch axes
    // at the origin are taken from the model as they stand at this moment.
    pPage->UpdateFromModel(pModel, &camera, nullptr, 0xfff, false);
    // Edits the page alone, after the capture: the model still shows the layer. Activation must
    // therefore hide it, which tells the page's list apart from the model's state.
    pPage->SetLayerVisibleInPage(pLayer, false);

    // The model moves on.
    pHidden->SetHidden(false);
    // Each captured part is now moved away from what the page holds, the two points by swapping
    // their hidden flags. A part that activation left out would show up as a wrong value below.
    pShown->SetHidden(true);
    pModel->SetDefaultCamera();
    pModel->GetActiveSketchCS()->SetOrigin(CPoint3d(7, 7, 7));

    // Has to exist before Activate, or the notice would pass unheard.
    kvtest::NotificationLog activations("Activate Page");
    pPage->Activate();
    EXPECT_TRUE(pModel->GetCamera().IsEqual(camera));
    EXPECT_TRUE(pModel->GetActiveSketchCS()->GetOrigin().IsEqual(CPoint3d(0, 0, 0), 1e-9));
    EXPECT_TRUE(pHidden->IsHiddenFlag());
    // Activation works in both directions: it hides what the page lists and also shows what was
    // hidden since the capture.
    EXPECT_FALSE(pShown->IsHiddenFlag());
    EXPECT_TRUE(pLayer->IsHidden());
    ASSERT_EQ(activations.values.size(), 1u);
    EXPECT_EQ(activations.values[0], pPage);

    // Without a model nothing happens, not even the notice.
    CViewPage loose(u"L", u"", kPageCamera);
    loose.Activate();
    EXPECT_EQ(activations.values.size(), 1u);
    EXPECT_FALSE(loose.ApplyLayers());
}

TEST_F(ViewPageTest, ErasedEntitiesLeaveTheLists)
{
    CLayer* pListed = AddLayer(u"Listed", 0, true);
    CLayer* pOther = AddLayer(u"Other", 0, false);
    auto* pPage = new CViewPage(u"P", u"", kPageLayers);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->UpdateFromModel(m_pModel, nullptr, nullptr, 0xfff, false);
    ASSERT_EQ(pPage->GetLayers(), (std::vector<CLayer*>{pListed}));
    // The notice is sent by hand and the layers stay alive, so this tests the page's reaction by
    // itself. The page compares the entity with its list: the notice about Other removes nothing,
    // the one about Listed removes that entry.
    m_pModel->GetUndoManager()->NotifyListeners(kDBEntityErased, pOther, nullptr);
    EXPECT_EQ(pPage->GetLayers().size(), 1u);
    m_pModel->GetUndoManager()->NotifyListeners(kDBEntityErased, pListed, nullptr);
    EXPECT_TRUE(pPage->GetLayers().empty());
    pPage->SetLayerVisibleInPage(pOther, true);
    m_pModel->GetUndoManager()->NotifyListeners(kDBModelEvent, m_pModel, nullptr);
    EXPECT_TRUE(pPage->GetLayers().empty());
}

TEST_F(ViewPageTest, CopiesKeepTimesAndFlagsButNotTheListener)
{
    auto* pPage = new CViewPage(u"P", u"", kPageCamera | kPageAxes);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->UpdateFromModel(m_pModel, nullptr, nullptr, 0xfff, false);
    pPage->SetTransitionTime(3);
    pPage->SetDelayTime(4);
    // Clone returns a base pointer, and the caller owns the result. This copy is never inserted
    // into a page list, so the unique_ptr may delete it.
    std::unique_ptr<CViewPage> pCopy(static_cast<CViewPage*>(pPage->Clone()));
    EXPECT_EQ(pCopy->GetFlags(), pPage->GetFlags());
    EXPECT_EQ(pCopy->GetOwnTransitionTime(), 3.0);
    EXPECT_EQ(pCopy->GetOwnDelayTime(), 4.0);
    // The original listens to the model since it was inserted in its page list; the copy belongs
    // to no list and must not take that over.
    EXPECT_FALSE(pCopy->ListensToModel());
    EXPECT_EQ(pCopy->GetBackgroundImage(), nullptr);
    ASSERT_NE(pCopy->GetSketchCS(), nullptr);
    // The copy has sketch axes of its own. Sharing the pointer would let a change to one page
    // reach the other.
    EXPECT_NE(pCopy->GetSketchCS(), pPage->GetSketchCS());
}

TEST_F(ViewPageTest, StoringClearsMissingPartsAndFiltersLayersForVersion3)
{
    CLayer* pHiddenByDefault = AddLayer(u"H", kLayerHiddenByDefault, false);
    CLayer* pPlain = AddLayer(u"V", 0, true);
    CViewPage page(u"S", u"", kPageShadows | kPageLayers);
    // Both layers depart from their defaults, one shown though hidden by default, the other hidden
    // though shown by default, so the page lists two.
    page.SetLayerVisibleInPage(pHiddenByDefault, true);
    page.SetLayerVisibleInPage(pPlain, false);
    ASSERT_EQ(page.GetLayers().size(), 2u);
    page.AssignNewId();

    // Set before the layer is stored by itself, so that its bytes have the same 3.0 layout they
    // will have inside the page's record.
    CVersionInfo::SetFileVersion(KORVANTA3_0);
    const Bytes layer = kvtest::Store([&](CArchive& ar) { pHiddenByDefault->Serialize(ar); });
    // One of the two listed layers is written: the one shown against its default. The flags
    // already lack the shadow bit, since the page has no shadow settings to store. As this is the
    // first layer in the archive, its class record precedes it; the times of later versions are
    // absent.
    const Bytes expected = Join({Text(u"S"), Text(u""), LE(DWORD(kPageLayers)), LE(LONG(1)),
                                 NewClass("CLayer", WORD(RUNTIME_CLASS(CLayer)->m_wSchema & 0xFFFF)), layer,
                                 Bytes{0x01}, Bytes{0x01}});
    EXPECT_EQ(Store(page, KORVANTA3_0), expected);
    EXPECT_EQ(page.GetFlags(), UINT(kPageLayers)); // the shadow bit went with the missing settings
}

TEST_F(ViewPageTest, RecordsOfEachSchemaWithoutOwnedParts)
{
    // Flags 0x30 (no camera): version 4000 keeps the times; 6000 adds a null image, drops the watermark
    // byte.
    auto* pPage = new CViewPage(u"N", u"D", kPageHiddenGeometry | kPageLayers);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetTransitionTime(0.5);
    pPage->SetDelayTime(2.0);
    pPage->m_bIncludeInAnimation = false;
    // Two zero bytes, the name and description, the flags, then the counts of hidden elements and
    // layers. Both counts are written even when zero, because the flags 0x30 say that the lists
    // are present.
    const Bytes head =
        Join({Bytes{0x00, 0x00}, Text(u"N"), Text(u"D"), LE(DWORD(0x30)), LE(LONG(0)), LE(LONG(0))});
    // After the head come the byte for inclusion in the animation, here 0, the watermark byte, and
    // the two times as doubles. The 6.0 form leaves out the second byte and ends in a null image
    // reference of two bytes.
    const Bytes v4 = Join({head, Bytes{0x00}, Bytes{0x01}, LE(0.5), LE(2.0)});
    const Bytes v6 = Join({head, Bytes{0x00}, LE(0.5), LE(2.0), Bytes{0x00, 0x00}});
    EXPECT_EQ(Store(*pPage, KORVANTA4_0), v4);
    EXPECT_EQ(Store(*pPage, KORVANTA5_0), v4);
    EXPECT_EQ(Store(*pPage, KORVANTA6_0), v6);
    EXPECT_EQ(Store(*pPage, KORVANTA7_0), v6);

    struct Case
    {
        UINT schema;
        const Bytes* pBytes;
        double transition;
        double delay;
        bool bIncluded;
    };
    const Case cases[] = {{9, &v4, 0.5, 2.0, false}, {11, &v6, 0.5, 2.0, false}};
    for (const Case& c : cases)
    {
        // These bytes are the body of a page without a class record, so nothing in them names a
        // schema. The scope supplies it: with 9 the page reads the 4.0 layout, with 11 the 6.0
        // one.
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CViewPage), c.schema}});
        CViewPage read;
        kvtest::Load(*c.pBytes, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetName(), CString(u"N"));
        EXPECT_EQ(read.GetFlags(), 0x30u);
        EXPECT_EQ(read.GetOwnTransitionTime(), c.transition);
        EXPECT_EQ(read.GetOwnDelayTime(), c.delay);
        EXPECT_EQ(read.IsIncludedInAnimation(), c.bIncluded);
        // Every byte is needed.
        for (size_t cut = 1; cut <= 3; ++cut)
            EXPECT_TRUE(kvtest::LoadFails(Bytes(c.pBytes->begin(), c.pBytes->end() - static_cast<long>(cut)),
                                          [&](CArchive& ar)
                                          {
                                              // A fresh page for each cut, so that no value from
                                              // an earlier reading can stand in for one that was
                                              // not read.
                                              CViewPage again;
                                              again.Serialize(ar);
                                          }));
    }
    // Older schemas read no times.
    {
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CViewPage), 7}});
        const Bytes v7 = Join({head, Bytes{0x01}, Bytes{0x01}});
        CViewPage read;
        // Set beforehand so that the check means something: a record without times must reset the
        // page to -1, not leave the 5 in place.
        read.SetTransitionTime(5);
        kvtest::Load(v7, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetOwnTransitionTime(), -1.0);
        EXPECT_EQ(read.GetOwnDelayTime(), -1.0);
    }
}

TEST_F(ViewPageTest, SectionPlaneRowsBySchema)
{
    // Adding the plane to the root component gives it a parent, and this is what decides whether
    // the page takes it.
    auto* pPlane = new CSectionPlane;
    m_pModel->GetRootComponent()->AddElement(pPlane);
    CSectionPlane loose; // no parent: not taken
    const Bytes head = Join({Bytes{0x00, 0x00}, Text(u"S"), Text(u""), LE(DWORD(kPageSectionPlanes))});
    // The planes stand in the archive's table as objects 1 and 2, read earlier in the file.
    const auto read = [&](UINT schema, const Bytes& bytes)
    {
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CViewPage), schema}});
        CViewPage page;
        kvtest::Load(bytes,
                     [&](CArchive& ar)
                     {
                         // The order of these two calls fixes the numbers used in the records: 01
                         // 00 refers to the plane with a parent, 02 00 to the loose one.
                         ar.MapObject(pPlane);
                         ar.MapObject(&loose);
                         page.Serialize(ar);
                         // A plane that is skipped must still be read past. Checking that nothing
                         // remains catches a page that stops early or misreads the row's length.
                         EXPECT_EQ(ar.GetBytesLeft(), 0u);
                     });
        return page.GetSectionPlanes();
    };
    using Planes = std::vector<CSectionPlane*>;
    // Schema 4: one reference without a count.
    EXPECT_EQ(read(4, Join({head, Bytes{0x01, 0x00}, Bytes{0x01}})), Planes{pPlane});
    EXPECT_EQ(read(4, Join({head, Bytes{0x02, 0x00}, Bytes{0x01}})), Planes{});
    // Schema 5: a count, then references; null ones and planes without parent are skipped.
    EXPECT_EQ(read(5, Join({head, LE(LONG(3)), Bytes{0x00, 0x00, 0x02, 0x00, 0x01, 0x00}, Bytes{0x01}})),
              Planes{pPlane});
    // Schema 3 has no plane row.
    EXPECT_EQ(read(3, Join({head, Bytes{0x01}})), Planes{});
    // A reference that cannot be read fails the whole record.
    EXPECT_TRUE(kvtest::LoadFails(
        Join({head, LE(LONG(1)), Bytes{0x09, 0x00}, Bytes{0x01}}),
        [&](CArchive& ar)
        {
            // Nothing is mapped into this archive beforehand, so index 9 names no object and the
            // reading has to fail instead of skipping the entry.
            kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CViewPage), 5}});
            CViewPage page;
            page.Serialize(ar);
        }));
}

TEST_F(ViewPageTest, TheBackgroundImageReferenceIsHeldAndSetsUpTheCamera)
{
    // Schema 11, flags 0: the image reference stands last; here it names object 1, read earlier.
    const Bytes head =
        Join({Bytes{0x00, 0x00}, Text(u"S"), Text(u""), LE(DWORD(0)), Bytes{0x01}, LE(-1.0), LE(-1.0)});
    kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CViewPage), 11}});
    auto* pImage = new CBackgroundImage;
    // The test's own reference keeps the image alive after the page is gone, so its count can
    // still be read. It goes 1, then 2 while the page holds the image, then 1 again.
    pImage->AddReference();
    {
        // The inner block ends the page's life before the count is checked for the second time.
        CViewPage read;
        kvtest::Load(Join({head, Bytes{0x01, 0x00}}),
                     [&](CArchive& ar)
                     {
                         ar.MapObject(pImage);
                         read.Serialize(ar);
                     });
        EXPECT_EQ(read.GetBackgroundImage(), pImage);
        EXPECT_EQ(pImage->GetReferenceCount(), 2);
        // The flags hold no camera part, so the 2D camera comes from the image alone.
        EXPECT_TRUE(read.GetCamera().Is2d());
        CViewPage none;
        kvtest::Load(Join({head, Bytes{0x00, 0x00}}), [&](CArchive& ar) { none.Serialize(ar); });
        EXPECT_EQ(none.GetBackgroundImage(), nullptr);
    }
    EXPECT_EQ(pImage->GetReferenceCount(), 1);
    pImage->Release();
    // An object of another class where the image stands fails the record.
    EXPECT_TRUE(kvtest::LoadFails(Join({head, NewClass("CSketchCS", 0), Bytes(100, 0)}),
                                  [&](CArchive& ar)
                                  {
                                      CViewPage again;
                                      again.Serialize(ar);
                                  }));
}

TEST_F(ViewPageTest, ValidityOfCameraAndTimes)
{
    CViewPage page(u"P", u"", kPageCamera);
    page.AssignNewId();
    EXPECT_EQ(page.CheckValidity(0, nullptr), 0);
    struct Case
    {
        double transition;
        int status;
    };
    // -1.0 is valid as the mark for unset, and 0.0 is a real time. A tiny negative such as -0.0005
    // is let through as rounding near zero, while -0.5, -2.0 and a NaN are reported with status 1.
    const Case cases[] = {{-1.0, 0}, {0.0, 0}, {-0.0005, 0}, {-2.0, 1}, {-0.5, 1}, {std::nan(""), 1}};
    for (const Case& c : cases)
    {
        page.SetTransitionTime(c.transition);
        EXPECT_EQ(page.CheckValidity(0, nullptr), c.status) << c.transition;
    }
    // The page still holds the NaN of the last row. With a first argument of 1 the check repairs
    // it: the time goes back to the unset -1.0 and the status is 0.
    EXPECT_EQ(page.CheckValidity(1, nullptr), 0);
    EXPECT_EQ(page.GetOwnTransitionTime(), -1.0);
    ClearMessageLog();
}

TEST_F(ViewPageTest, StoredFixturesReadAtTheirVersions)
{
    struct Case
    {
        const char* file;
        const CRuntimeClass* pClass;
        int version;
        int entities; // alive after reading: the record and what it made
    };
    const Case cases[] = {
        {"viewpage_schema11_lists.bin", RUNTIME_CLASS(CViewPage), KORVANTA7_0, 1},
        {"viewpage_schema9_camera.bin", RUNTIME_CLASS(CViewPage), KORVANTA4_0, 1},
        {"viewpage_schema6_legacy.bin", RUNTIME_CLASS(CViewPage), KORVANTA3_0, 1},
        {"pagelist_two_scenes.bin", RUNTIME_CLASS(CPageList), KORVANTA6_0, 3},
        {"korvantapage_schema1.bin", RUNTIME_CLASS(CKorvantaPage), KORVANTA5_0, 1},
    };
    for (const Case& c : cases)
    {
        const Bytes record = ReadFixture(c.file);
        // ASSERT, not EXPECT: the cut below steps seven bytes back from the end, which an empty
        // record does not have.
        ASSERT_FALSE(record.empty()) << c.file;
        const kvtest::RecordReading reading =
            kvtest::ReadRecordInput(kvtest::RecordInput(c.pClass, c.version, record));
        EXPECT_FALSE(reading.m_bRefused) << c.file;
        EXPECT_EQ(reading.m_entities, c.entities) << c.file;
        // Cut short, the record fails cleanly.
        const Bytes cut(record.begin(), record.end() - 7);
        EXPECT_TRUE(kvtest::ReadRecordInput(kvtest::RecordInput(c.pClass, c.version, cut)).m_bRefused)
            << c.file;
    }
}

TEST_F(ViewPageTest, FixtureFieldsReadBack)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    // The camera is read as part of the page, so its schema has to be given along with the page's.
    // The schemas decide the layout here even though the file version is 7.0.
    kvtest::SchemaScope schemas(
        {{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CViewPage), 9}, {RUNTIME_CLASS(CCamera), 4}});
    CViewPage page;
    kvtest::Load(ReadFixture("viewpage_schema9_camera.bin"), [&](CArchive& ar) { page.Serialize(ar); });
    EXPECT_EQ(page.GetName(), CString(u"Front"));
    EXPECT_EQ(page.GetFlags(), UINT(kPageCamera));
    EXPECT_TRUE(page.GetCamera().GetEye().IsEqual(CPoint3d(1, 2, 3), 1e-12));
    EXPECT_EQ(page.GetOwnTransitionTime(), -1.0);
}

TEST_F(ViewPageTest, AnUnreadablePlaneReferenceFailsTheReading)
{
    const kvtest::RecordReading reading = kvtest::ReadRecordInput(kvtest::RecordInput(
        RUNTIME_CLASS(CViewPage), KORVANTA7_0, kvtest::ReadInvalidInput("viewpage_unreadable_plane.bin")));
    EXPECT_TRUE(reading.m_bRefused);
    // The cause separates a bad reference from a record that merely ends too soon. The entity
    // count of 0 then shows that the page begun for this record did not stay behind.
    EXPECT_EQ(reading.m_cause, CArchiveException::badIndex);
    EXPECT_EQ(reading.m_entities, 0);
}

namespace
{

// The names of the notifications of a scene change, in the order they came.
class SequenceLog : public IObserver
{
public:
    // The notification centre keeps the bare pointer, so the destructor must take it out again;
    // otherwise a later notice would call a dead object.
    SequenceLog()
    {
        for (const char* name : {"Page Activation Notification", "Rendering Options Change",
                                 "ShadowNotification", "Activate Page"})
            CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~SequenceLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char* name, void* data) override
    {
        std::string entry = name;
        // This notice alone has its data read, as an int: 0 and 1 become "... Notification 0" and
        // "... Notification 1", so the log can tell the two apart.
        if (entry == "Page Activation Notification")
            entry += " " + std::to_string(*static_cast<int*>(data));
        // Repeats in a row count as one entry: A A B A is kept as A B A. The log thus fixes the
        // order of the notices, not how often each was posted.
        if (m_names.empty() || m_names.back() != entry)
            m_names.push_back(entry);
    }

    std::vector<std::string> m_names;
};

TEST_F(ViewPageTest, ApplyStyleRefreshesTheDisplaySettingsFromTheStyle)
{
    auto* pStyle = new CKvrStyle;
    // The 3 stored under this item is the silhouette width expected after ApplyStyle.
    pStyle->GetStyle().SetItem(1007, tavrel::Variant(3));
    auto* pPage = new CViewPage(u"Scene", u"", kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->UpdateFromModel(m_pModel, nullptr, nullptr, 0xfff, false);
    ASSERT_NE(pPage->GetRenderingOptions(), nullptr);
    pPage->SetStyle(pStyle);
    // Differs from the style's 3, so that a refresh can be told from settings left alone.
    pPage->GetRenderingOptions()->SetSilhouetteWidth(1);
    // Without the display part nothing is refreshed.
    pPage->SetFlags(kPageRenderingOptions, false);
    pPage->ApplyStyle();
    EXPECT_EQ(pPage->GetRenderingOptions()->GetSilhouetteWidth(), 1);
    pPage->SetFlags(kPageRenderingOptions, true);
    pPage->ApplyStyle();
    EXPECT_EQ(pPage->GetRenderingOptions()->GetSilhouetteWidth(), 3);
    // The style stays the scene's.
    EXPECT_EQ(pPage->GetStyle(), pStyle);
    // A scene saved with the model's selected style keeps what it saved: the style's working copy is
    // how the view shows the model now, not how the scene was saved.
    CKvrStyle* pSelected = m_pModel->GetStyleManager()->GetSelectedStyle();
    ASSERT_NE(pSelected, nullptr);
    pPage->SetStyle(pSelected);
    // Set after the style was assigned, so the 5 is the page's own saved value and must survive
    // ApplyStyle.
    pPage->GetRenderingOptions()->SetSilhouetteWidth(5);
    pPage->ApplyStyle();
    EXPECT_EQ(pPage->GetRenderingOptions()->GetSilhouetteWidth(), 5);
    pPage->SetStyle(nullptr);
    pStyle->Erase();
}

} // namespace

TEST_F(ViewPageTest, DisplayAndShadowPartsAreCapturedAndGivenBackInOrder)
{
    CKorvantaModel* pModel = m_pModel;
    pModel->GetRenderingOptions()->SetBackgroundColor(tavrel::utils::CColor(10, 20, 30, 255));
    pModel->GetShadowInfo()->SetLatitude(51.5);
    auto* pPage = new CViewPage(u"P", u"", kPageCamera);
    pModel->GetPages()->InsertPage(pPage, -1);
    // Switching a part on through this call captures the model's settings at once, with no
    // UpdateFromModel; SetFlags changes the bit alone.
    pPage->SetUsesRenderingOptions(true);
    pPage->SetUsesShadows(true);
    ASSERT_NE(pPage->GetRenderingOptions(), nullptr);
    ASSERT_NE(pPage->GetShadowInfo(), nullptr);
    EXPECT_EQ(pPage->GetRenderingOptions()->GetBackgroundColor().GetRGBA(),
              tavrel::utils::CColor(10, 20, 30, 255).GetRGBA());
    EXPECT_EQ(pPage->GetShadowInfo()->GetLatitude(), 51.5);
    EXPECT_EQ(pPage->GetRenderingOptions()->GetModel(), nullptr); // no owner: its setters post nothing

    // Off keeps the objects; the flag alone goes.
    pPage->SetFlags(kPageRenderingOptions, false);
    EXPECT_NE(pPage->GetRenderingOptions(), nullptr);
    pPage->SetFlags(kPageRenderingOptions, true);

    pModel->GetRenderingOptions()->SetBackgroundColor(tavrel::utils::CColor(200, 200, 200, 255));
    pModel->GetShadowInfo()->SetLatitude(10.0);
    pModel->GetShadowInfo()->SetDisplayShadows(true);
    // Created after the model's setters have run, so that their notices stay out of the expected
    // sequence.
    SequenceLog log;
    pPage->Activate();
    EXPECT_EQ(pModel->GetRenderingOptions()->GetBackgroundColor().GetRGBA(),
              tavrel::utils::CColor(10, 20, 30, 255).GetRGBA());
    EXPECT_FALSE(pModel->GetShadowInfo()->GetDisplayShadows());
    EXPECT_EQ(pModel->GetShadowInfo()->GetLatitude(), 10.0); // the place stays the model's
    // The display settings change between the notices 0 and 1, the shadows after both, and
    // "Activate Page" closes the sequence once everything is in place. Observers can rely on this
    // order, so moving a step in Activate shows up here.
    EXPECT_EQ(log.m_names, (std::vector<std::string>{
                               "Page Activation Notification 0", "Rendering Options Change",
                               "Page Activation Notification 1", "ShadowNotification", "Activate Page"}));

    // A copy owns copies of both.
    std::unique_ptr<CViewPage> pCopy(static_cast<CViewPage*>(pPage->Clone()));
    EXPECT_NE(pCopy->GetRenderingOptions(), pPage->GetRenderingOptions());
    // The copy has the latitude the page captured, 51.5, not the 10.0 the model has by now.
    EXPECT_EQ(pCopy->GetShadowInfo()->GetLatitude(), 51.5);
}

TEST_F(ViewPageTest, OlderFilesShowTheirWatermarks)
{
    auto* pPage = new CViewPage(u"W", u"", kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetUsesRenderingOptions(true);
    pPage->GetRenderingOptions()->SetDisplayWatermarks(false);
    struct Case
    {
        int version;
        bool bShown;
    };
    // The page is stored with watermarks off each time. Read back from 4.0 or 5.0 they are on,
    // whatever was set; from 6.0 onwards the stored setting counts.
    for (const Case c : {Case{KORVANTA4_0, true}, Case{KORVANTA5_0, true}, Case{KORVANTA6_0, false},
                         Case{KORVANTA7_0, false}})
    {
        const Bytes stored = Store(*pPage, c.version);
        // The reader takes the class schemas from the current map, so it must match the version
        // Store has just used.
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(c.version)));
        CViewPage read;
        kvtest::Load(stored, [&](CArchive& ar) { read.Serialize(ar); });
        // Cleared ahead of the ASSERT, which leaves the function on failure and would keep this
        // version's map in force for later tests.
        CVersionMap::SetCurrentMap(nullptr);
        ASSERT_NE(read.GetRenderingOptions(), nullptr) << c.version;
        EXPECT_EQ(read.GetRenderingOptions()->GetDisplayWatermarks(), c.bShown) << c.version;
    }
}
