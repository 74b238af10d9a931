// The document's print road through its print job: the print view over a copy of the window's model
// view, the operation with its panel and the accessory exactly when the options ask, the job at the
// printer destination, and the print context released after the run, printed or cancelled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/printing/printoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/printing/printdestination.h"
#include "platform/printing/printing.h"
#include "tests/app/printing/printingdocument_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/renderengine_helpers.h"
#include "view/toolmanager.h"

namespace
{

class DocumentPrintTest : public PrintingDocumentTest
{
};

// With the panel asked for, it shows with the accessory and its answer decides: Print sends the job to
// the printer, Cancel sends nothing and is no failure to report. Either way the accessory's controller
// goes after the run and saves the panel's choices. Without the panel the job goes at once.
TEST_F(DocumentPrintTest, ThePanelShowsWhenAskedAndItsAnswerDecides)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    const struct
    {
        const char* what;
        bool bPanel;
        int answer;
        bool bPrinted;
    } rows[] = {{"panel, Print", true, platform::AlertDefault, true},
                {"panel, Cancel", true, platform::AlertAlternate, false},
                {"no panel", false, platform::AlertDefault, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        platform::UserDefaults::standard().removeKey("Print.PixelsPerInch");
        // Hidden-line pages: the road is under test here, not the raster render (korvantaprintview_test).
        platform::UserDefaults::standard().setBool("Print.VectorMode", true);
        m_pDocument->printOptions()->setVectorMode(true);
        const size_t jobs = m_pRecorder->jobs().size();
        const int panels = platform::printPanelCount();
        m_pDocument->printOptions()->setShouldShowPanel(row.bPanel);
        m_pDocument->printInfo()->setJobDisposition(platform::kPrintSpoolJob);
        platform::pushAlertAnswer(row.answer);
        m_pDocument->continuePrintOperation();
        platform::BackgroundWork::finishAll(); // the printer's answer comes back from a worker
        platform::clearAlertAnswers();
        EXPECT_EQ(platform::printPanelCount(), panels + (row.bPanel ? 1 : 0));
        if (row.bPanel)
        {
            EXPECT_NE(platform::lastPrintPanelAccessory(), nullptr);
        }
        EXPECT_EQ(m_pDocument->printJob().lastOutcome().bPrinted, row.bPrinted);
        EXPECT_EQ(m_pDocument->printJob().lastOutcome().error, "");
        ASSERT_EQ(m_pRecorder->jobs().size(), jobs + (row.bPrinted ? 1 : 0));
        if (row.bPrinted)
        {
            EXPECT_EQ(m_pRecorder->jobs().back().pdf.compare(0, 5, "%PDF-"), 0);
            EXPECT_EQ(m_pDocument->printJob().lastOutcome().pages, 1);
        }
        // The accessory's controller saved the panel's choices as it went.
        EXPECT_EQ(platform::UserDefaults::standard().hasKey("Print.PixelsPerInch"), row.bPanel);
    }
}

// Without a model view (a window never built) printing does nothing: no panel, no job.
TEST_F(DocumentPrintTest, WithoutAModelViewNothingPrints)
{
    KorvantaDocument document;
    document.makeWindowControllers();
    ASSERT_EQ(document.firstWindowController()->GetMacView(), nullptr);
    const int panels = platform::printPanelCount();
    document.printOptions()->setShouldShowPanel(true);
    platform::pushAlertAnswer(platform::AlertDefault);
    document.continuePrintOperation();
    platform::clearAlertAnswers();
    EXPECT_EQ(platform::printPanelCount(), panels);
    EXPECT_TRUE(m_pRecorder->jobs().empty());
    EXPECT_FALSE(document.printJob().lastOutcome().bPrinted);
}

} // namespace
