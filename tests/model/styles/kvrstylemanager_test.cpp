/*
 * Tests how a model's style manager keeps an ordered list of styles, one selected style, and a
 * separate active copy. The active copy follows the model's rendering options, and the modified
 * flag tells whether it has drifted from the selection. Selecting a style pushes its settings out
 * to the model or to a scene, and updating carries the model's changes back into the selected
 * style and its scenes. The tests drive these paths through silhouette width, an easily read
 * setting, and watch the order of notifications through a log. Later tests cover storage, cloning,
 * validity, searches and the notification switch.
 */
#include "model/styles/kvrstylemanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/options/renderingoptions.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/style.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/model_helpers.h"
#include "xml/Variant.h"

using tavrel::Variant;

namespace
{

// Records the code and the style of each notification in two parallel lists, so entry i of one
// belongs to entry i of the other. The style pointers are borrowed and must not be followed once a
// style is erased.
class StyleManagerLog : public IObserver
{
public:
    StyleManagerLog() { CNotificationCenter::GetInstance()->AddObserver("Style Notification", this); }
    ~StyleManagerLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        const auto* pData = static_cast<const StyleNotificationData*>(data);
        codes.push_back(pData->code);
        styles.push_back(static_cast<CKvrStyle*>(pData->pObject));
    }
    std::vector<int> codes;
    std::vector<CKvrStyle*> styles;
};

// Makes a style on the heap whose item 1007 is the silhouette width, as the model's options show
// once the style is selected. The caller has to hand it to a manager or erase it.
CKvrStyle* NamedStyle(const char16_t* name, int silhouetteWidth = 3)
{
    auto* pStyle = new CKvrStyle;
    pStyle->SetName(CString(name));
    pStyle->GetStyle().SetItem(1007, Variant(silhouetteWidth));
    return pStyle;
}

// Lists the names in the manager's own order, so a comparison checks content and order at once.
std::vector<CString> Names(const CKvrStyleManager& manager)
{
    std::vector<CString> names;
    for (CKvrStyle* pStyle : manager.GetStyles())
        names.push_back(pStyle->GetName());
    return names;
}

class StyleManagerTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        // Borrowed from the model, which the base SetUp has to provide first.
        m_pManager = m_pModel->GetStyleManager();
    }

    CKvrStyleManager* m_pManager = nullptr;
};

} // namespace

TEST_F(StyleManagerTest, AModelStartsWithItsSettingsAsTheSelectedStyle)
{
    ASSERT_NE(m_pManager, nullptr);
    EXPECT_EQ(GetActiveStyleManager(), m_pManager);
    EXPECT_EQ(m_pManager->GetModel(), m_pModel);
    ASSERT_EQ(m_pManager->GetCount(), 1);
    CKvrStyle* pSelected = m_pManager->GetSelectedStyle();
    CKvrStyle* pActive = m_pManager->GetActiveStyle();
    ASSERT_NE(pSelected, nullptr);
    ASSERT_NE(pActive, nullptr);
    EXPECT_EQ(m_pManager->GetStyles()[0], pSelected);
    // The active style has the manager as its parent but is not in the list, so it adds nothing to
    // the count of 1.
    EXPECT_FALSE(m_pManager->HasStyle(pActive));
    EXPECT_EQ(pSelected->GetName(), CString(u"Default Style"));
    EXPECT_EQ(pActive->GetName(), pSelected->GetName());
    EXPECT_TRUE(pActive->IsSameStyle(*pSelected));
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());
    EXPECT_EQ(pSelected->GetParent(), m_pManager);
    EXPECT_EQ(pActive->GetParent(), m_pManager);
}

TEST_F(StyleManagerTest, ScenesWithTheirOwnSettingsGetStylesOfTheirOwn)
{
    CPageList* pPages = m_pModel->GetPages();
    auto* pPlain = new CViewPage(u"Plain", u"", kPageCamera);
    auto* pSame = new CViewPage(u"Same", u"", kPageRenderingOptions);
    auto* pOwn = new CViewPage(u"Own", u"", kPageRenderingOptions);
    for (CViewPage* pPage : {pPlain, pSame, pOwn})
        pPages->InsertPage(pPage, -1);
    pSame->SetUsesRenderingOptions(true);
    pOwn->SetUsesRenderingOptions(true);
    // Three different settings now exist: the default width in "Same", 9 in "Own" and 7 in the
    // model. Only the two used by scenes become list entries; the model's 7 ends up in the active
    // style.
    pOwn->GetRenderingOptions()->SetSilhouetteWidth(9);
    pPages->SetSelectedPage(pOwn);
    m_pModel->GetRenderingOptions()->SetSilhouetteWidth(7); // unlike every scene

    m_pManager->CreateStylesFromSettings();
    ASSERT_EQ(m_pManager->GetCount(), 2);
    // A scene that stores only its camera has no rendering options of its own and gets no style.
    EXPECT_EQ(pPlain->GetStyle(), nullptr);
    EXPECT_EQ(Names(*m_pManager), (std::vector<CString>{u"Default Style", u"Default Style1"}));
    EXPECT_EQ(pSame->GetStyle(), m_pManager->GetStyles()[0]);
    EXPECT_EQ(pOwn->GetStyle(), m_pManager->GetStyles()[1]);
    // The selected scene decides which style is selected.
    EXPECT_EQ(m_pManager->GetSelectedStyle(), pOwn->GetStyle());
    // The active style is the model's settings, named after the selected one, and differs from it.
    EXPECT_EQ(m_pManager->GetActiveStyle()->GetStyle().GetItem(1007), Variant(7));
    EXPECT_EQ(m_pManager->GetActiveStyle()->GetName(), CString(u"Default Style1"));
    EXPECT_TRUE(m_pManager->IsActiveStyleModified());
}

TEST_F(StyleManagerTest, UniqueNamesCountUpFromTheBase)
{
    struct Case
    {
        std::vector<const char16_t*> existing;
        const char16_t* name;
        const char16_t* unique;
    };
    // Trailing digits are cut from the wanted name, then numbers are tried from 1 until one is
    // free, ignoring case. "Style4" becomes "Style", 1 is taken by "style1", so the answer is
    // "Style2". A number is added even when nothing clashes, as "Plan1" shows.
    const Case cases[] = {
        {{}, u"Style", u"Style1"},
        {{u"Style1", u"Style2"}, u"Style", u"Style3"},
        {{u"style1"}, u"Style4", u"Style2"},
        {{}, u"Plan12", u"Plan1"},
        {{u"*1"}, u"*", u"*2"},
    };
    for (const Case& c : cases)
    {
        m_pManager->RemoveAllStyles();
        for (const char16_t* name : c.existing)
            m_pManager->AddStyle(NamedStyle(name));
        EXPECT_EQ(m_pManager->MakeUniqueStyleName(CString(c.name)), CString(c.unique));
    }
    // Relies on the last case having left "*1" in the manager.
    EXPECT_EQ(m_pManager->MakeUniqueUnnamedStyleName(), CString(u"*2"));
}

TEST_F(StyleManagerTest, AddingNamesAndRenamesAndKeepsTheOrderOfAddition)
{
    m_pManager->RemoveAllStyles();
    StyleManagerLog log;
    CKvrStyle* pZ = NamedStyle(u"Zebra");
    CKvrStyle* pA = NamedStyle(u"style");
    CKvrStyle* pClash = NamedStyle(u"Style");
    auto* pUnnamed = new CKvrStyle;
    // pA comes twice, and the second time changes nothing: four names and four notifications
    // result. "Style" clashes with "style" despite the case and becomes "Style1", and the nameless
    // one receives the default name.
    for (CKvrStyle* pStyle : {pZ, pA, pClash, pUnnamed, pA})
        m_pManager->AddStyle(pStyle);
    EXPECT_EQ(Names(*m_pManager), (std::vector<CString>{u"Zebra", u"style", u"Style1", u"Default Style"}));
    EXPECT_EQ(log.codes, (std::vector<int>{kStyleAdded, kStyleAdded, kStyleAdded, kStyleAdded}));
    EXPECT_EQ(log.styles, (std::vector<CKvrStyle*>{pZ, pA, pClash, pUnnamed}));
    EXPECT_EQ(pClash->GetParent(), m_pManager);
    EXPECT_EQ(m_pManager->GetStyleByName(CString(u"ZEBRA")), pZ);
    EXPECT_EQ(m_pManager->GetStyleByName(CString()), nullptr);
    EXPECT_EQ(m_pManager->FindStyleByGuid(pA->GetGuid()), pA);
    EXPECT_EQ(m_pManager->GetOtherStyle(pZ), pA);

    // The iterator walks the same order.
    std::unique_ptr<IEntityIterator> it(m_pManager->CreateIterator());
    std::vector<CEntity*> walked;
    // Next fills p and returns false once the styles are used up, so the loop body never sees a
    // stale entry.
    for (CEntity* p = nullptr; it->Next(p);)
        walked.push_back(p);
    EXPECT_EQ(walked, (std::vector<CEntity*>{pZ, pA, pClash, pUnnamed}));

    log.codes.clear();
    // Removing unlinks the style without destroying it, so the test can still use pA and has to
    // erase it itself. The second attempt fails and posts nothing.
    EXPECT_TRUE(m_pManager->Remove(pA));
    EXPECT_FALSE(m_pManager->Remove(pA));
    EXPECT_EQ(pA->GetParent(), nullptr);
    EXPECT_EQ(log.codes, std::vector<int>{kStyleRemoved});
    pA->Erase();
    // Three styles remain, yet index 0 is refused: the call returns null and prints a message that
    // contains the index.
    EXPECT_NE(CapturedOutput([&] { EXPECT_EQ(m_pManager->GetAt(0), nullptr); }).find("0"), std::string::npos);
}

TEST_F(StyleManagerTest, SelectingMakesANewActiveCopy)
{
    CKvrStyle* pStyle = NamedStyle(u"Wide", 8);
    StyleManagerLog log;
    // Selecting a style the manager does not hold also adds it to the list, applies it to the
    // model and makes a fresh active copy.
    m_pManager->SelectStyle(pStyle, true);
    EXPECT_TRUE(m_pManager->HasStyle(pStyle));
    EXPECT_EQ(m_pManager->GetSelectedStyle(), pStyle);
    CKvrStyle* pActive = m_pManager->GetActiveStyle();
    ASSERT_NE(pActive, nullptr);
    EXPECT_NE(pActive, pStyle);
    EXPECT_TRUE(pActive->IsSameStyle(*pStyle));
    EXPECT_EQ(m_pModel->GetRenderingOptions()->GetSilhouetteWidth(), 8);
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());
    ASSERT_FALSE(log.codes.empty());
    // Only the last code is checked, since taking the style in may post codes of its own first.
    EXPECT_EQ(log.codes.back(), kStyleSelected);
    EXPECT_EQ(log.styles.back(), pStyle);

    log.codes.clear();
    // Selecting nothing drops the active copy too, and does so without a notification.
    m_pManager->SelectStyle(nullptr, true);
    EXPECT_EQ(m_pManager->GetSelectedStyle(), nullptr);
    EXPECT_EQ(m_pManager->GetActiveStyle(), nullptr);
    EXPECT_TRUE(log.codes.empty());
    // Without an active style nothing is tracked.
    m_pModel->GetRenderingOptions()->SetSilhouetteWidth(2);
    EXPECT_TRUE(log.codes.empty());
}

TEST_F(StyleManagerTest, UpdatingTheSelectedStyleCarriesItToItsScenes)
{
    CKvrStyle* pSelected = m_pManager->GetSelectedStyle();
    auto* pPage = new CViewPage(u"Scene", u"", kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetUsesRenderingOptions(true);
    pPage->SetStyle(pSelected);
    // The change reaches the active copy at once, while the selected style and the scene still
    // hold the old width.
    m_pModel->GetRenderingOptions()->SetSilhouetteWidth(6);
    EXPECT_TRUE(m_pManager->IsActiveStyleModified());
    // Created only now, so that the log holds nothing but the codes of the update.
    StyleManagerLog log;
    // Copies the active settings into the selected style and from there into the scene that uses
    // it; the modified flag then clears.
    m_pManager->UpdateSelectedStyle();
    EXPECT_FALSE(m_pManager->IsActiveStyleModified());
    EXPECT_EQ(pSelected->GetStyle().GetItem(1007), Variant(6));
    EXPECT_EQ(pPage->GetRenderingOptions()->GetSilhouetteWidth(), 6);
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.back(), kStyleChanged);
    EXPECT_EQ(log.styles.back(), pSelected);
}

TEST_F(StyleManagerTest, UseCountsComeFromScenesAndTheSelection)
{
    CKvrStyle* pSelected = m_pManager->GetSelectedStyle();
    CKvrStyle* pUsed = NamedStyle(u"Used");
    CKvrStyle* pUnused = NamedStyle(u"Unused");
    m_pManager->AddStyle(pUsed);
    m_pManager->AddStyle(pUnused);
    auto* pPage = new CViewPage(u"Scene", u"", kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetStyle(pUsed);
    // One use comes from the selection and one from the scene; the third style has neither.
    EXPECT_EQ(m_pManager->GetUsedStyleCount(), 2);
    EXPECT_TRUE(m_pManager->HasUnusedStyles());
    EXPECT_EQ(pSelected->GetRefCount(), 1);
    // Drops the style without a use and leaves the others in their order.
    m_pManager->PurgeUnusedStyles();
    EXPECT_EQ(m_pManager->GetStyles(), (std::vector<CKvrStyle*>{pSelected, pUsed}));
    EXPECT_FALSE(m_pManager->HasUnusedStyles());
    // The scene still refers to pUsed, yet its count becomes 0: the counts are a tally taken on
    // request and do not control how long a style lives.
    m_pManager->ClearStyleUseCounts();
    EXPECT_EQ(pUsed->GetRefCount(), 0);
}

TEST_F(StyleManagerTest, FileRoundTripKeepsOrderSelectionAndFlag)
{
    m_pManager->RemoveAllStyles();
    CKvrStyle* pB = NamedStyle(u"B", 4);
    CKvrStyle* pA = NamedStyle(u"A", 5);
    m_pManager->AddStyle(pB);
    m_pManager->AddStyle(pA);
    m_pManager->SelectStyle(pA, false);
    m_pModel->GetRenderingOptions()->SetSilhouetteWidth(9); // tracked: modified
    ASSERT_TRUE(m_pManager->IsActiveStyleModified());

    Bytes bytes = StoreBytes([&](CArchive& ar) { m_pManager->Serialize(ar); });
    CKvrStyleManager read(m_pModel);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    // B was added before A, so this order shows that the list is stored as added and not sorted by
    // name.
    EXPECT_EQ(Names(read), (std::vector<CString>{u"B", u"A"}));
    ASSERT_NE(read.GetSelectedStyle(), nullptr);
    // The selection must come back as the very entry in the list, not as a second object with
    // equal content.
    EXPECT_EQ(read.GetSelectedStyle(), read.GetStyles()[1]);
    ASSERT_NE(read.GetActiveStyle(), nullptr);
    EXPECT_FALSE(read.HasStyle(read.GetActiveStyle()));
    // The list entry was made with width 5, while the active copy was stored with the tracked 9;
    // the flag records that difference.
    EXPECT_EQ(read.GetActiveStyle()->GetStyle().GetItem(1007), Variant(9));
    EXPECT_TRUE(read.IsActiveStyleModified());
    EXPECT_TRUE(read.GetStyles()[0]->IsSameStyle(*pB));
    read.RemoveAllStyles();
}

TEST_F(StyleManagerTest, AnEmptyManagerWritesItsCountAloneAndIsRebuiltOnReading)
{
    CKvrStyleManager empty;
    Bytes bytes = StoreBytes([&](CArchive& ar) { empty.Serialize(ar); });
    // Writing the base part alone gives a size to compare with; the 4 bytes beyond it are the
    // count, with no selection, active style or flag after it.
    Bytes entityOnly = StoreBytes([&](CArchive& ar) { empty.CEntity::Serialize(ar); });
    ASSERT_EQ(bytes.size(), entityOnly.size() + 4);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0, 0, 0, 0}));

    CKvrStyleManager read(m_pModel);
    // A count of zero makes the reader build a style from the model's current settings, and the
    // width of 8 shows where they came from.
    m_pModel->GetRenderingOptions()->SetSilhouetteWidth(8);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetSelectedStyle()->GetStyle().GetItem(1007), Variant(8));
    read.RemoveAllStyles();
}

TEST_F(StyleManagerTest, ASelectionTheListLacksIsTakenIn)
{
    // Count 1 with style S, then a selected style T that the list does not hold and S again as the
    // active style: T joins the set, the active style becomes a copy of its own.
    m_pManager->RemoveAllStyles();
    CKvrStyle* pS = NamedStyle(u"S");
    CKvrStyle* pT = NamedStyle(u"T");
    Bytes bytes = StoreBytes(
        [&](CArchive& ar)
        {
            // Builds the record by hand in the order the reader expects: base part, count, listed
            // styles, selected style, active style, modified flag.
            m_pManager->CEntity::Serialize(ar);
            ar << static_cast<LONG>(1);
            ar.WriteObject(pS);
            ar.WriteObject(pT);
            // The archive writes an object it has already stored as a reference to the first one.
            // The reader therefore gets the listed S again as its active style and has to copy it
            // to keep the two apart.
            ar.WriteObject(pS);
            ar << true;
        });
    // Neither style was given to a manager, so the test frees them once the bytes exist.
    pS->Erase();
    pT->Erase();
    CKvrStyleManager read(m_pModel);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(Names(read), (std::vector<CString>{u"S", u"T"}));
    EXPECT_EQ(read.GetSelectedStyle(), read.GetStyles()[1]);
    ASSERT_NE(read.GetActiveStyle(), nullptr);
    EXPECT_FALSE(read.HasStyle(read.GetActiveStyle()));
    read.RemoveAllStyles();
}

TEST_F(StyleManagerTest, CloneAndSwapCarryTheSelectionOnly)
{
    CKvrStyle* pSelected = m_pManager->GetSelectedStyle();
    // The clone points to the same selected style but holds no list, so its count is 0.
    std::unique_ptr<CEntity> pClone(m_pManager->Clone());
    auto* pCopy = dynamic_cast<CKvrStyleManager*>(pClone.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetSelectedStyle(), pSelected);
    EXPECT_EQ(pCopy->GetCount(), 0);
    CKvrStyle* pOther = NamedStyle(u"Other");
    m_pManager->SelectStyle(pOther, false);
    // Only the selections trade places: the manager gets its first style back and the clone now
    // points to pOther.
    m_pManager->Swap(*pCopy);
    EXPECT_EQ(m_pManager->GetSelectedStyle(), pSelected);
    EXPECT_EQ(pCopy->GetSelectedStyle(), pOther);
    CRenderingOptions notAManager;
    // Swap accepts an entity of any type at compile time, so the wrong type is noticed at run time
    // and reported with the name pSM.
    EXPECT_NE(CapturedOutput([&] { m_pManager->Swap(notAManager); }).find("pSM"), std::string::npos);
}

TEST_F(StyleManagerTest, ValidityReportsStylesThatAreNoStyles)
{
    CValidityStatusMap statuses;
    EXPECT_EQ(m_pManager->CheckValidity(0, &statuses), 0);
    CKvrStyle* pNameless = NamedStyle(u"X");
    m_pManager->AddStyle(pNameless);
    // The name is cleared after adding, because AddStyle would give a nameless style a default
    // name.
    pNameless->GetStyle().SetName(ustring());
    statuses.clear();
    EXPECT_EQ(m_pManager->CheckValidity(0, &statuses), 2); // a style without a name is damaged
    // The damage of one style is also recorded against the manager that holds it.
    EXPECT_EQ(statuses[m_pManager], 2);
}

TEST_F(StyleManagerTest, FindingByContentAndByFirstName)
{
    // "beta" goes in first so that the order of the list and the order by name differ.
    m_pManager->RemoveAllStyles();
    CKvrStyle* pB = NamedStyle(u"beta", 4);
    CKvrStyle* pA = NamedStyle(u"Alpha", 5);
    CKvrStyle* pA2 = NamedStyle(u"alpha", 5);
    for (CKvrStyle* pStyle : {pB, pA, pA2})
        m_pManager->AddStyle(pStyle);
    EXPECT_EQ(pA2->GetName(), CString(u"alpha1")); // shown like Alpha

    CKvrStyle probe;
    probe.GetStyle().SetItem(1007, Variant(5));
    probe.SetName(CString(u"whatever"));
    // The name is ignored here, and of the two styles with width 5 the first in the list wins.
    // FindEqualStyle wants the name to match as well, so it finds nothing until the probe is
    // called "alpha1".
    EXPECT_EQ(m_pManager->FindStyleWithSameSettings(&probe), pA);
    EXPECT_EQ(m_pManager->FindEqualStyle(&probe), nullptr);
    probe.SetName(CString(u"alpha1"));
    EXPECT_EQ(m_pManager->FindEqualStyle(&probe), pA2);

    // Picks "Alpha" although "beta" heads the list, and applies its width of 5 to the model.
    m_pManager->SelectFirstStyleByName();
    EXPECT_EQ(m_pManager->GetSelectedStyle(), pA);
    EXPECT_EQ(m_pModel->GetRenderingOptions()->GetSilhouetteWidth(), 5);

    // Selecting for a scene applies to the scene, not to the model.
    auto* pPage = new CViewPage(u"Scene", u"", kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    pPage->SetUsesRenderingOptions(true);
    m_pManager->SelectStyleForPage(pB, pPage, true);
    EXPECT_EQ(m_pManager->GetSelectedStyle(), pB);
    EXPECT_EQ(pPage->GetStyle(), pB);
    EXPECT_EQ(pPage->GetRenderingOptions()->GetSilhouetteWidth(), 4);
    // The scene took beta's 4, while the model keeps the 5 from the selection before.
    EXPECT_EQ(m_pModel->GetRenderingOptions()->GetSilhouetteWidth(), 5);
}

TEST_F(StyleManagerTest, SuppressedNotificationsAreSkippedEverywhere)
{
    StyleManagerLog log;
    // The call returns the previous state, false here and true when the switch is turned back. The
    // switch is static and shared by all managers, so leaving it on would silence later tests.
    EXPECT_FALSE(CKvrStyleManager::SuppressStyleNotifications(true));
    CKvrStyle* pStyle = NamedStyle(u"Quiet");
    m_pManager->AddStyle(pStyle);
    pStyle->SetName(CString(u"Hush")); // the style's own posting goes through the manager's switch
    m_pManager->SelectStyle(pStyle, false);
    EXPECT_TRUE(log.codes.empty());
    EXPECT_TRUE(CKvrStyleManager::SuppressStyleNotifications(false));
    pStyle->SetName(CString(u"Loud"));
    // What happened while the switch was on is not posted afterwards; only the new rename appears.
    EXPECT_EQ(log.codes, std::vector<int>{kStyleChanged});
}
