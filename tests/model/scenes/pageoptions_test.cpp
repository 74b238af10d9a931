/*
 * Checks two flag-and-time option classes through their common base, through the static accessors
 * that answer for the current set, and through an activated model, then the lookup from dash text
 * to stipple bits. The current set is state that outlives a single call, so the test that puts its
 * own sets in place also destroys them before it ends. The fixture-based test works on the option
 * sets a model owns; the others need no model.
 */
#include "model/scenes/pageoptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/unitsoptions.h"
#include "model/options/optionsmanager.h"
#include "model/scenes/slideshowoptions.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/notificationlog_helpers.h"

using tavrel::utils::CTypedValue;

namespace
{

// The two option sets as one table: which class, its keys and its built-in defaults.
struct OptionSet
{
    // Serves both as the expected GetName() and as the trace label that tells which row failed.
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. The caller owns the
    // result, so each row works on a fresh set still at its defaults.
    std::unique_ptr<CFlagAndTimeOptions> (*make)();
    const char16_t* flagKey;
    const char16_t* timeKey;
    double defaultTime;
    double (*currentTime)();
};

// The flag key is expected at index 0 and the time key at index 1, whichever class the row
// describes.
const OptionSet kSets[] = {
    {"PageOptions", [] { return std::unique_ptr<CFlagAndTimeOptions>(new CPageOptions); }, u"ShowTransition",
     u"TransitionTime", 1.5, &CPageOptions::GetDefaultTransitionTime},
    {"SlideshowOptions", [] { return std::unique_ptr<CFlagAndTimeOptions>(new CSlideshowOptions); },
     u"LoopSlideshow", u"SlideTime", 1.0, &CSlideshowOptions::GetDefaultSlideTime},
};

// The providers and keys of "Option Provider Changed" while it lives.
struct ChangeLog : kvtest::NotificationValues<OptionProviderChangedData, std::pair<void*, CString>>
{
    // The provider is kept as a bare pointer for identity checks only; the key is kept as a
    // CString, so it can be compared after the notification has ended.
    ChangeLog()
        : NotificationValues("Option Provider Changed", [](OptionProviderChangedData* pData)
                             { return std::make_pair(pData->pProvider, pData->key); })
    {
    }
};

using PageOptionsModelTest = ModelTest;

} // namespace

TEST(PageOptionsTest, WithoutACurrentSetTheBuiltInDefaultsAnswer)
{
    // Holds only while no set is current, so a test that leaves one behind would break these four
    // checks.
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 1.5);
    EXPECT_TRUE(CPageOptions::GetDefaultShowTransition());
    EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), 1.0);
    EXPECT_TRUE(CSlideshowOptions::GetDefaultLoopSlideshow());
}

TEST(PageOptionsTest, KeysValuesAndTheChangeNotice)
{
    for (const OptionSet& set : kSets)
    {
        SCOPED_TRACE(set.name);
        std::unique_ptr<CFlagAndTimeOptions> pOptions = set.make();
        EXPECT_EQ(pOptions->GetName(), CString(set.name));
        ASSERT_EQ(pOptions->GetCount(), 2);
        EXPECT_EQ(pOptions->GetKeyAt(0), CString(set.flagKey));
        EXPECT_EQ(pOptions->GetKeyAt(1), CString(set.timeKey));
        // One past the end and a negative index both give an empty key.
        EXPECT_TRUE(pOptions->GetKeyAt(2).IsEmpty());
        EXPECT_TRUE(pOptions->GetKeyAt(-1).IsEmpty());
        EXPECT_TRUE(pOptions->IsStoredInModel(CString(set.timeKey)));

        // The two keys are told apart by value type, 7 for the flag and 6 for the time; a key the
        // set does not know reads as type 0.
        EXPECT_EQ(pOptions->GetValue(CString(set.flagKey)).GetType(), 7);
        EXPECT_EQ(pOptions->GetValue(CString(set.timeKey)).GetType(), 6);
        EXPECT_EQ(pOptions->GetValue(CString(set.timeKey)).AsDouble(), set.defaultTime);
        // Keys compare exactly.
        CString lower(set.timeKey);
        lower.MakeLower();
        EXPECT_EQ(pOptions->GetValue(lower).GetType(), 0);

        // Listening starts after the reads, so the log must hold exactly the two writes below, in
        // the order they were made.
        ChangeLog log;
        // No clamp through the key: -2 stays -2.
        EXPECT_TRUE(pOptions->SetValue(CString(set.timeKey), CTypedValue(-2.0)));
        EXPECT_EQ(pOptions->GetTime(), -2.0);
        EXPECT_TRUE(pOptions->SetValue(CString(set.flagKey), CTypedValue(false)));
        EXPECT_FALSE(pOptions->GetFlag());
        ASSERT_EQ(log.values.size(), 2u);
        EXPECT_EQ(log.values[0].first, pOptions.get());
        EXPECT_EQ(log.values[0].second, CString(set.timeKey));
        EXPECT_EQ(log.values[1].second, CString(set.flagKey));

        // Unknown keys and values that do not convert change nothing and post nothing.
        log.values.clear();
        EXPECT_FALSE(pOptions->SetValue(lower, CTypedValue(3.0)));
        // Capture starts after the unknown-key call, so the assertion text must come from the text
        // that is no number.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pOptions->SetValue(CString(set.timeKey), CTypedValue(CString(u"soon"))));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
        EXPECT_EQ(pOptions->GetTime(), -2.0);
        EXPECT_TRUE(log.values.empty());

        // Starts from -2 and false, so both values really have to change back.
        pOptions->ResetToDefaults();
        EXPECT_EQ(pOptions->GetTime(), set.defaultTime);
        EXPECT_TRUE(pOptions->GetFlag());
    }
}

TEST(PageOptionsTest, StaticAccessorsFollowTheCurrentSetAndFallBackWhenItGoes)
{
    auto pPage = std::make_unique<CPageOptions>();
    auto pSlides = std::make_unique<CSlideshowOptions>();
    // Two ways to put a set in place: MakeCurrent() for one class, Apply() for the other. The
    // accessors below follow both.
    pPage->MakeCurrent();
    pSlides->Apply();

    // The static setter writes into the current set and raises -2 to 0, while SetValue() with the
    // time key keeps a negative number.
    CPageOptions::SetDefaultTransitionTime(-2);
    EXPECT_EQ(pPage->GetTime(), 0.0); // the setter clamps
    CPageOptions::SetDefaultTransitionTime(4);
    CPageOptions::SetDefaultShowTransition(false);
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 4.0);
    EXPECT_FALSE(CPageOptions::GetDefaultShowTransition());
    CSlideshowOptions::SetDefaultSlideTime(-3);
    EXPECT_EQ(pSlides->GetTime(), -3.0); // no clamp here
    EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), -3.0);

    // A clone has the values but is not current.
    std::unique_ptr<CPageOptions> pClone(pPage->Clone());
    EXPECT_EQ(pClone->GetTime(), 4.0);
    // Destroying a set that is not current must leave the current one in place, so the accessor
    // still reads 4 from pPage.
    pClone.reset();
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 4.0);

    // Destroying the current sets is what brings the built-in defaults back; no explicit reset is
    // needed.
    pPage.reset();
    pSlides.reset();
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 1.5);
    EXPECT_TRUE(CPageOptions::GetDefaultShowTransition());
    EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), 1.0);
}

TEST_F(PageOptionsModelTest, PrototypesComeFirstInTheModelsOptionSets)
{
    COptionsManager* pPrototypes = COptionsManager::GetInstance();
    ASSERT_NE(pPrototypes, nullptr);
    // The model file keeps the sets in this order, whatever order the sources are linked in.
    ASSERT_GE(pPrototypes->GetProviderCount(), 4);
    // The count check above makes indexes 0 to 3 usable; further sets may follow them.
    EXPECT_EQ(pPrototypes->GetProvider(0)->GetName(), CString(u"PageOptions"));
    EXPECT_EQ(pPrototypes->GetProvider(1)->GetName(), CString(u"SlideshowOptions"));
    EXPECT_EQ(pPrototypes->GetProvider(2)->GetName(), CString(u"UnitsOptions"));
    EXPECT_EQ(pPrototypes->GetProvider(3)->GetName(), CString(u"NamedOptions"));

    // An activated model's sets answer the static accessors.
    m_pModel->Activate();
    COptionsManager* pOptions = m_pModel->GetOptionsManager();
    // Written by set name and key through the manager, read back through the static accessors. 2.5
    // and 7 differ from the defaults 1.5 and 1, so a fallback could not pass.
    pOptions->SetValue(u"PageOptions", CString(u"TransitionTime"), CTypedValue(2.5));
    pOptions->SetValue(u"SlideshowOptions", CString(u"SlideTime"), CTypedValue(7.0));
    EXPECT_EQ(CPageOptions::GetDefaultTransitionTime(), 2.5);
    EXPECT_EQ(CSlideshowOptions::GetDefaultSlideTime(), 7.0);
}

TEST(PageOptionsTest, StipplePatterns)
{
    // The whole text decides, not its first character: one or four dashes give 0x3333, five give
    // 0. Longer runs of underscores set longer runs of bits, from 0xF0F0 with four on and four off
    // up to 0xFFFF with all sixteen on. A result of 0 means there is no pattern for the text.
    const std::pair<const char*, uint16_t> cases[] = {
        {"-", 0x3333},   {"----", 0x3333}, {"...", 0x8888}, {"_", 0xF0F0},    {"__", 0xFF00},
        {"___", 0xFFF0}, {"____", 0xFFFF}, {"-.", 0xE4E4},  {"-.-.", 0xE4E4}, {"_._.", 0xF840},
        {"- -", 0xC0C0}, {"-.-", 0x1C47},  {". .", 0x8080}, {"-----", 0},     {"", 0},
        {"x", 0},        {"_-", 0},
    };
    // The quotes keep the empty text visible in a failure message.
    for (const auto& [text, bits] : cases)
        EXPECT_EQ(GetStipplePattern(text), bits) << '"' << text << '"';
    EXPECT_EQ(GetStipplePattern(nullptr), 0);
}
