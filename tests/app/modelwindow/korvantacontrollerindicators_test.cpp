/*
 * Checks the status indicators of a model window: which state gives which image or tool tip, and
 * which notifications make the controller announce a key as changed. The fixture opens an untitled
 * document and records the controller's will and did announcements in one list, which the tests
 * compare whole and clear between steps. Changes reach the controller through notifications posted
 * by hand or through the model itself, and one case needs a turn of the run loop before its effect
 * shows. The last test looks up the named transformers and uses no window.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/notificationcenter.h"
#include "model/components/componentdefinition.h"
#include "model/entity/attributenamed.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "platform/base/valuetransformer.h"
#include "platform/images/image.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tools/georeferencehelper.h"

namespace
{

class IndicatorsTest : public kvtest::DocumentTest
{
protected:
    // The application must be started before the document is opened through the shared controller,
    // and the observer goes on last, so announcements made during the opening are not recorded. A
    // failed ASSERT here keeps the test body from running with null pointers.
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        m_pController = KorvantaController::controllerForDocument(*m_pDocument);
        ASSERT_NE(m_pController, nullptr);
        m_pController->setKeyObserver([this](const std::string& key, bool bDid)
                                      { m_announced.push_back((bDid ? "did " : "will ") + key); });
    }
    void TearDown() override
    {
        // The observer set above captures the fixture, so the documents are closed while the
        // fixture still exists and before the base class takes its own set-up down.
        kvtest::CloseAllDocuments();
        kvtest::DocumentTest::TearDown();
    }
    CKorvantaModel* Model() { return m_pDocument->GetModel(); }
    CContributorManager* Contributors() { return Model()->GetContributorManager(); }
    void Post(const char* name, void* data)
    {
        CNotificationCenter::GetInstance()->PostNotification(name, data);
    }

    KorvantaDocument* m_pDocument = nullptr;
    KorvantaController* m_pController = nullptr;
    std::vector<std::string> m_announced;
};

TEST_F(IndicatorsTest, GeoImages)
{
    struct Row
    {
        const char* what;
        bool bGeo;
        const char* source; // null: as set up
        const char* image;
    };
    // The flag is weighed first: without it the source makes no difference. With it, "manual"
    // gives the plain active image and "Orvinia" the earth. The rows share one model, so a source
    // set by one row stays until a later row sets its own.
    const Row rows[] = {
        {"not placed", false, nullptr, "geo_inactive"},
        {"not placed, entered by hand", false, "Manual", "geo_inactive"},
        {"placed by hand", true, "manual", "geo_active"},
        {"placed from the globe", true, "Orvinia", "geo_earth"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        {
            // The location as a file brings it, outside any undo operation.
            CUndoSuspend suspend(true);
            SetUsesGeoReferencing(Model(), row.bGeo);
            if (row.source != nullptr)
                Model()->GetGeoReferenceDictionary()->SetValue(
                    CString(u"LocationSource"), tavrel::utils::CTypedValue(CString(row.source)));
        }
        EXPECT_EQ(m_pController->geoImage(), row.image);
    }
    // A controller without a model says so and shows the inactive image.
    KorvantaController bare;
    // Both streams are captured because the check accepts the message on either of them. Both
    // captures must be ended before the text is searched, and the text is printed if the search
    // fails.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(bare.geoImage(), "geo_inactive");
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("model != NULL"), std::string::npos) << said;
    EXPECT_EQ(m_pController->geoToolTip().utf8(), FormatModelLocation(Model()).utf8());
}

TEST_F(IndicatorsTest, ShadowAndInterfaceChangesAnnounceTheirKeys)
{
    Post("ShadowNotification", nullptr);
    EXPECT_EQ(m_announced, (std::vector<std::string>{"will geoImage", "did geoImage", "will geoToolTip",
                                                     "did geoToolTip"}));
    m_announced.clear();
    Post("Resynch UI Notification", nullptr);
    EXPECT_EQ(m_announced,
              (std::vector<std::string>{"will contributorToolTip", "did contributorToolTip", "will geoImage",
                                        "did geoImage", "will geoToolTip", "did geoToolTip"}));
}

TEST_F(IndicatorsTest, CreditsFollowTheContributorsOfThisWindowsModelOnly)
{
    EXPECT_FALSE(m_pController->persistentAttributionState());
    Contributors()->SetEnabled(true);
    ASSERT_TRUE(Model()->AddModelContributor(CString(u"u1"), CString(u"Ann")));
    EXPECT_TRUE(m_pController->persistentAttributionState());
    EXPECT_EQ(m_pController->contributorToolTip().utf8(), "Contributors: Ann\nComponent contributors: None");

    // Another model's manager: nothing changes here.
    m_pController->setPersistentAttributionState(false);
    m_announced.clear();
    CKorvantaModel other;
    CContributorNotification change{0, other.GetContributorManager()};
    Post(notification::kContributor, &change);
    EXPECT_TRUE(m_announced.empty());
    EXPECT_FALSE(m_pController->persistentAttributionState());
    // This model's, code 2: the tooltip is announced, the state stays.
    CContributorNotification own{2, Contributors()};
    Post(notification::kContributor, &own);
    EXPECT_EQ(m_announced, (std::vector<std::string>{"will contributorToolTip", "did contributorToolTip"}));
    EXPECT_FALSE(m_pController->persistentAttributionState());
    // The same structure is posted again with another code: 2 left the state false, 1 turns it on.
    own.m_code = 1;
    Post(notification::kContributor, &own);
    EXPECT_TRUE(m_pController->persistentAttributionState());
}

// The tool tip lists the names as the credits page does: its separator, a list too long for about 100
// characters cut with the number of the first name left out, and "None" for an empty list.
TEST_F(IndicatorsTest, TheContributorToolTipCutsItsListsAsTheCreditsPageDoes)
{
    Contributors()->SetEnabled(true);
    // The numbers are padded to two digits, so 4 gives Name04 and 12 gives Name12. Nine names fit,
    // Name12 down to Name04; the tenth in that order would be Name03, hence the 10 in the expected
    // text.
    for (int i = 1; i <= 12; ++i)
    {
        std::u16string name = u"Name";
        name += static_cast<char16_t>(u'0' + i / 10);
        name += static_cast<char16_t>(u'0' + i % 10);
        ASSERT_TRUE(Model()->AddModelContributor(CString(name.c_str()), CString(name.c_str())));
    }
    // The newest first, joined by a comma and a no-break space.
    EXPECT_EQ(m_pController->contributorToolTip().utf8(),
              "Contributors: Name12,\u00A0Name11,\u00A0Name10,\u00A0Name09,\u00A0Name08,\u00A0Name07,\u00A0"
              "Name06,\u00A0Name05,\u00A0Name04, and more (from no. 10)\nComponent contributors: None");
}

TEST_F(IndicatorsTest, ARemovedComponentCountsAfterTheRunLoopTurn)
{
    Contributors()->SetEnabled(true);
    ASSERT_TRUE(Model()->AddModelContributor(CString(u"u1"), CString(u"Ann")));
    struct Row
    {
        int code;
        bool bAtOnce;
        bool bAfterTurn;
    };
    // Codes 0 and 4 switch the state on before Post returns, code 1 only in the following turn of
    // the run loop, and codes 2 and 5 not at all. bAtOnce is compared before the loop runs and
    // bAfterTurn after it.
    const Row rows[] = {
        {0, true, true}, {4, true, true}, {1, false, true}, {2, false, false}, {5, false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        m_pController->setPersistentAttributionState(false);
        ComponentNotificationData data{row.code, nullptr, nullptr};
        Post(notification::kComponent, &data);
        EXPECT_EQ(m_pController->persistentAttributionState(), row.bAtOnce);
        platform::RunLoop::main().runUntilIdle();
        platform::RunLoop::main().advance(0.0);
        EXPECT_EQ(m_pController->persistentAttributionState(), row.bAfterTurn);
    }
    // A closed window hears nothing more, and its pending turn is dropped.
    m_pController->setPersistentAttributionState(false);
    ComponentNotificationData removed{1, nullptr, nullptr};
    Post(notification::kComponent, &removed);
    // Closing comes while the turn for code 1 is still pending. No expectation follows the
    // advance: the test passes if that step does no harm with the window closed, and m_pController
    // must not be used from here on.
    KorvantaDocumentController::shared().reset();
    platform::RunLoop::main().advance(0.0);
}

TEST_F(IndicatorsTest, StateTransformersByName)
{
    struct Row
    {
        const char* name;
        std::any value;
        const char* image;
    };
    const Row rows[] = {
        {"RUVOImageTransformer", std::any(true), "login_active"},
        {"RUVOImageTransformer", std::any(false), "login_inactive"},
        {"RUVOImageTransformer", std::any(), "login_inactive"},
        {"PAImageTransformer", std::any(1), "persistent_active"},
        {"PAImageTransformer", std::any(), "persistent_inactive"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.image);
        const std::shared_ptr<platform::ValueTransformer> transformer =
            platform::ValueTransformer::valueTransformerForName(row.name);
        ASSERT_NE(transformer, nullptr);
        EXPECT_FALSE(transformer->allowsReverseTransformation());
        // any_cast throws if the transformer hands back another type. The comparison below is of
        // pointers: the transformer must give the very object that imageNamed returns for the
        // name, not an equal copy.
        const auto image =
            std::any_cast<std::shared_ptr<platform::Image>>(transformer->transformedValue(row.value));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image, platform::Image::imageNamed(row.image));
        EXPECT_TRUE(image->isValid());
    }
}

} // namespace
