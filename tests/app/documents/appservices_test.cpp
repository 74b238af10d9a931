// The services that reach the open documents act on the current one, and on nothing without one.
#include "app/documents/appservices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "foundation/CString.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"

namespace
{

// Checks that the app-level helper functions and the shared document controller agree on which
// document is current. The base fixture is set up before the application starts. The one test
// moves from no document, through a failed and a successful open, to the edited mark and then a
// deactivated application.
class AppServicesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the application ends while the base fixture still stands.
        kvtest::EndApplication();
        kvtest::DocumentTest::TearDown();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
    // application's start and end.
    platform::VirtualClockScope m_clock;
};

} // namespace

TEST_F(AppServicesTest, TheCurrentDocumentIsMarkedAndFound)
{
    EXPECT_EQ(GetActiveDocument(), nullptr);
    SetActiveDocumentModified(TRUE); // nothing to mark
    SetCurrentDocumentModified();

    // The sample is opened in place, not copied to m_dir; the test marks it edited but never saves
    // it.
    const std::filesystem::path box = std::filesystem::absolute("bin/Resources/Samples/red-box.kvr");
    EXPECT_FALSE(OpenDocumentAtPath(CString((m_dir / "missing.kvr").string().c_str())));
    ASSERT_TRUE(OpenDocumentAtPath(CString(box.string().c_str())));
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().currentDocument();
    ASSERT_NE(pDocument, nullptr);
    // The service answers the inner document from GetDoc(), not the KorvantaDocument that the
    // controller holds.
    EXPECT_EQ(GetActiveDocument(), pDocument->GetDoc());

    SetActiveDocumentModified(FALSE);
    EXPECT_FALSE(pDocument->isDocumentEdited());
    SetActiveDocumentModified(TRUE);
    EXPECT_TRUE(pDocument->isDocumentEdited());
    // Clears the mark set above; otherwise the next expectation would hold even if
    // SetCurrentDocumentModified did nothing.
    pDocument->updateChangeCount(platform::kChangeCleared);
    SetCurrentDocumentModified();
    EXPECT_TRUE(pDocument->isDocumentEdited());

    // In the background the application has no current document.
    platform::Application::shared().deactivate();
    // The document was not closed, so null here comes from the deactivation alone.
    EXPECT_EQ(GetActiveDocument(), nullptr);
}
