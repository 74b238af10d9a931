/*
 * Swaps the print destination for a recorder before a document opens, and on teardown leaves the
 * application before putting the old destination back.
 */
#include "tests/app/printing/printingdocument_helpers.h"

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/runloop.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/renderengine_helpers.h"
#include "view/toolmanager.h"

void PrintingDocumentTest::SetUp()
{
    kvtest::DocumentTest::SetUp();
    kvtest::EnsureRenderEngine();
    kvtest::StartApplicationAfresh();
    platform::clearAlertAnswers();
    // Nothing may reach a real printer.
    auto recorder = std::make_unique<platform::RecordingPrintDestination>();
    // Taken before the move on the next line, which leaves the unique_ptr null.
    m_pRecorder = recorder.get();
    m_previousDestination = platform::setPrinterDestination(std::move(recorder));
    m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
    // A failure here skips the test body, but TearDown still runs, so the previous destination is
    // already stored by now.
    ASSERT_NE(m_pDocument, nullptr);
    ASSERT_NE(KorvantaController::controllerForDocument(*m_pDocument), nullptr);
    BuildIn(m_pDocument->GetModel());
    Face({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)});
}

void PrintingDocumentTest::TearDown()
{
    platform::clearAlertAnswers();
    kvtest::LeaveApplication();
    // The returned recorder is dropped and destroyed here, so m_pRecorder must not be used
    // afterwards.
    platform::setPrinterDestination(std::move(m_previousDestination));
    kvtest::DocumentTest::TearDown();
}

// Callable only while the document still has its first window controller.
bool PrintingDocumentTest::HasModelView() const
{
    return m_pDocument->firstWindowController()->GetMacView() != nullptr;
}
