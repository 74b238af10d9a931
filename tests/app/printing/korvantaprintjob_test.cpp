// The print job: pages drawn on a model view of its own while the window's view stays as it was, the
// command line's choices made in the print panel (and kept there for later prints, not passed through
// the settings), the outcome it hands to the command line, for a document or for any client, and a
// print that outlives its document while it is sent.
#include "app/printing/korvantaprintjob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/printing/korvantaprintview.h"
#include "app/printing/printcommand.h"
#include "app/printing/printoptions.h"
#include "app/printing/printoptionscontroller.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/printing/printdestination.h"
#include "platform/printing/printing.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/gatedprinter_helpers.h"
#include "tests/support/renderengine_helpers.h"
#include "view/toolmanager.h"

namespace
{

namespace fs = std::filesystem;

// A clock that moves a twentieth of a second each time it is read, installed for the life of the
// scope: a print draws long enough to show its progress panel and turn the run loop, whatever the
// machine's speed.
class SteppingClock : public platform::Clock
{
public:
    SteppingClock() : m_previous(platform::setCurrentClock(this)) {}
    ~SteppingClock() override { platform::setCurrentClock(m_previous); }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;
    double wallTime() const override { return platform::VirtualClock::kDefaultWallTime + m_now; }
    double monotonicTime() const override { return m_now += 0.05; }

private:
    platform::Clock* m_previous;
    mutable double m_now = 0.0;
};

// Calls the probe on every turn of the run loop, in every mode, while it lives.
class TurnProbe
{
public:
    explicit TurnProbe(std::function<void()> probe) : m_probe(std::move(probe)) { arm(); }
    ~TurnProbe() { platform::RunLoop::main().cancelTimer(m_timer); }
    TurnProbe(const TurnProbe&) = delete;
    TurnProbe& operator=(const TurnProbe&) = delete;

private:
    void arm()
    {
        m_timer = platform::RunLoop::main().performAfterDelay(
            0.0,
            [this]
            {
                m_probe();
                arm();
            },
            platform::kCommonRunLoopModes);
    }
    std::function<void()> m_probe;
    platform::RunLoop::Id m_timer = 0;
};

// The print view of the page drawing now; null between pages and prints.
KorvantaPrintView* PageBeingPrinted()
{
    platform::PrintOperation* pOperation = platform::PrintOperation::currentOperation();
    return pOperation != nullptr ? dynamic_cast<KorvantaPrintView*>(pOperation->view()) : nullptr;
}

// What a print could change of a view definition: its viewport and its frustum.
std::vector<double> ShapeOf(const CViewDefinition& definition)
{
    int viewport[4];
    definition.GetViewport(viewport);
    double l = 0, r = 0, b = 0, t = 0;
    const bool bAdjusted = definition.GetFrustum(l, r, b, t);
    return {double(viewport[0]),
            double(viewport[1]),
            double(viewport[2]),
            double(viewport[3]),
            bAdjusted ? 1.0 : 0.0,
            l,
            r,
            b,
            t};
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixel width of the first picture a PDF file places; 0 for a page of lines and text only.
int PictureWidth(const std::string& pdf)
{
    const size_t image = pdf.find("/Subtype /Image");
    if (image == std::string::npos)
        return 0;
    const size_t start = pdf.rfind("<<", image);
    const size_t width = pdf.find("/Width ", start);
    return width != std::string::npos ? std::stoi(pdf.substr(width + 7)) : -1;
}

// Stores print options in the model that print the view at a size that needs more than one page,
// with that page count set (so no warning comes); answers the pages. The model keeps them, since the
// job loads its options from the model each time it hands them out.
int StorePagesOfTheView(KorvantaPrintJob::Client& client, const CViewDefinition& definition,
                        CKorvantaModel* pModel, float width, float height)
{
    CMacKorvantaView view(nullptr);
    view.CopyViewDefinition(definition);
    PrintOptions options = *client.printOptions();
    options.setFitToPage(false);
    options.setComputeSizeFromScale(false);
    options.setPrintWidth(width);
    options.setPrintHeight(height);
    PrintOptions probe = options;
    probe.makeConsistentWith(&view, client.printInfo().get());
    options.setNumberOfPages(probe.numberOfPagesFor(client.printInfo().get()));
    options.saveTo(pModel);
    *client.printOptions() = options;
    return options.numberOfPages();
}

class PrintJobTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::EnsureRenderEngine();
        kvtest::StartApplicationAfresh();
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        BuildIn(m_pDocument->GetModel());
        // A grid of faces, so that a hidden-line page takes a while and asks often whether to go on.
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 12; ++y)
                Face({P(x, y, 0), P(x + 1, y, 0), P(x + 1, y + 1, 0), P(x, y + 1, 0)});
        platform::UserDefaults::standard().removeKey(PrintOptionsController::kLineWeightKey);
    }
    void TearDown() override
    {
        platform::clearAlertAnswers();
        kvtest::LeaveApplication();
        kvtest::DocumentTest::TearDown();
    }
    // The model window's view; null without a GL context.
    CMacKorvantaView* WindowView() const { return m_pDocument->firstWindowController()->GetMacView(); }
    KorvantaPrintJob& Job() const { return m_pDocument->printJob(); }

    platform::VirtualClockScope m_clock;
    KorvantaDocument* m_pDocument = nullptr;
};

} // namespace

// A hidden-line print of several pages, its progress shown and the run loop turning while the pages
// draw: at every turn the page draws on the job's own view (narrowed to the page while it draws),
// while the window's view keeps its viewport and its frustum; so it does after the print.
TEST_F(PrintJobTest, PagesDrawOnTheJobsOwnViewWhileTheWindowsViewStaysAsItWas)
{
    CMacKorvantaView* pWindowView = WindowView();
    if (pWindowView == nullptr)
        GTEST_SKIP() << "no GL context";
    // Two pages side by side: each page is narrower than the viewport's shape.
    const int pages = StorePagesOfTheView(*m_pDocument, *pWindowView->GetViewDefinition(),
                                          m_pDocument->GetModel(), 12.0f, 9.0f);
    ASSERT_GE(pages, 2);
    Job().printOptions()->setVectorMode(true);
    Job().printOptions()->setShouldShowPanel(false);
    m_pDocument->printInfo()->setJobDisposition(platform::kPrintSaveJob);
    m_pDocument->printInfo()->setSavePath((m_dir / "pages.pdf").string());
    const std::vector<double> before = ShapeOf(*pWindowView->GetViewDefinition());

    struct Turn
    {
        std::vector<double> window;
        bool bOwnView;
        bool bNarrowed;
    };
    std::vector<Turn> turns;
    {
        TurnProbe probe(
            [&]
            {
                if (KorvantaPrintView* pPage = PageBeingPrinted())
                    turns.push_back({ShapeOf(*pWindowView->GetViewDefinition()),
                                     pPage->GetView() != pWindowView,
                                     pPage->GetView()->GetViewDefinition()->IsAdjustedFrustum()});
            });
        SteppingClock clock;
        Job().continuePrintOperation();
    }
    ASSERT_FALSE(turns.empty()) << "the run loop never turned while a page drew";
    int narrowed = 0;
    for (const Turn& turn : turns)
    {
        EXPECT_EQ(turn.window, before);
        EXPECT_TRUE(turn.bOwnView);
        narrowed += turn.bNarrowed ? 1 : 0;
    }
    // Between pages the job's view is whole again; while a page draws it is narrowed to the page.
    EXPECT_GT(narrowed, 0);
    EXPECT_EQ(ShapeOf(*pWindowView->GetViewDefinition()), before);
    EXPECT_TRUE(Job().lastOutcome().bPrinted) << Job().lastOutcome().error;
    EXPECT_GE(Job().lastOutcome().pages, pages);
}

// The command line's choices are made in the print panel over what the panel starts from: the print
// follows them while the settings still hold what they held, and they stay the panel's once the print
// is over, as a user's choices in the panel do. A resolution the panel's menu lacks is kept all the
// same; without a choice the print is as the panel last left it.
TEST_F(PrintJobTest, TheCommandsChoicesAreMadeInThePanelAndStayItsChoices)
{
    if (WindowView() == nullptr)
        GTEST_SKIP() << "no GL context";
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const struct
    {
        const char* what;
        bool storedVector;
        double storedPpi;
        std::optional<bool> vector;
        std::optional<int> ppi;
        bool bVectorPrint;
        double ppiAfter;
    } rows[] = {
        {"--vector over a raster panel", false, 75, true, std::nullopt, true, 75},
        {"--raster --ppi 300 over a hidden-line panel", true, 150, false, 300, false, 300},
        {"--ppi 100, which the menu lacks", false, 75, std::nullopt, 100, false, 100},
        {"no choice", true, 300, std::nullopt, std::nullopt, true, 300},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        defaults.setBool(PrintOptionsController::kVectorModeKey, row.storedVector);
        defaults.setDouble(PrintOptionsController::kPixelsPerInchKey, row.storedPpi);
        PrintRequest request;
        request.output = (m_dir / "choices.pdf").string();
        request.vectorMode = row.vector;
        request.pixelsPerInch = row.ppi;
        // What a turn of the run loop sees while a hidden-line page draws: the print's choice, and the
        // settings' vector mode.
        std::vector<std::pair<bool, bool>> seen;
        std::ostringstream out, err;
        int status = -1;
        {
            TurnProbe probe(
                [&]
                {
                    if (KorvantaPrintView* pPage = PageBeingPrinted())
                        seen.emplace_back(pPage->printOptions()->vectorMode(),
                                          defaults.boolForKey(PrintOptionsController::kVectorModeKey));
                });
            SteppingClock clock;
            status = PrintDocumentToFile(Job(), request, out, err);
        }
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(out.str(), request.output + ": 1 page\n");
        const int width = PictureWidth(ReadAll(request.output));
        if (row.bVectorPrint)
        {
            EXPECT_EQ(width, 0);
            EXPECT_FALSE(seen.empty());
            for (const auto& [bPrinting, bStored] : seen)
            {
                EXPECT_TRUE(bPrinting);
                EXPECT_EQ(bStored, row.storedVector);
            }
        }
        else
        {
            // One picture across the fitted width at the print's resolution.
            EXPECT_NEAR(width, row.ppiAfter * Job().currentPrintOptions()->printWidth(), 1.0);
        }
        EXPECT_EQ(defaults.boolForKey(PrintOptionsController::kVectorModeKey), row.bVectorPrint);
        EXPECT_EQ(defaults.doubleForKey(PrintOptionsController::kPixelsPerInchKey), row.ppiAfter);
        EXPECT_EQ(defaults.doubleForKey(PrintOptionsController::kLineWeightKey), 0.5);
    }
}

namespace
{

// A client of the job that is no document and has no window: a model of its own and a print info.
class ModelClient : public KorvantaPrintJob::Client
{
public:
    explicit ModelClient(CKorvantaModel* pModel) : m_pModel(pModel) {}
    CKorvantaModel* printModel() override { return m_pModel; }
    // No model view: the command prints the view a new model window would show.
    bool printViewDefinition(CViewDefinition&) override { return false; }
    std::shared_ptr<platform::PrintInfo> printInfo() override { return m_info; }
    platform::Window* printWindow() override { return nullptr; }
    platform::String printJobTitle() override { return platform::String(u"box"); }
    void runPrintSetup() override { ++setups; }
    KorvantaPrintJob& printJob() override { return m_job; }

    int setups = 0;

private:
    CKorvantaModel* m_pModel;
    std::shared_ptr<platform::PrintInfo> m_info =
        std::make_shared<platform::PrintInfo>(*platform::PrintInfo::sharedPrintInfo());
    KorvantaPrintJob m_job{*this};
};

} // namespace

// The command line hears how the print went from the job, with no document or window behind it: the
// pages printed, a warning said and answered Continue on the way, a file that cannot be written named
// with the reason. What it says is what the job's outcome says.
TEST_F(PrintJobTest, TheOutcomeReachesTheCommandLineFromTheJob)
{
    auto* pModel = new CKorvantaModel;
    ASSERT_TRUE(pModel->LoadFile(u"bin/Resources/Samples/red-box.kvr"));
    const CViewDefinition definition = KorvantaController::firstViewDefinition(pModel);
    const std::string good = (m_dir / "box.pdf").string();
    const std::string nowhere = (m_dir / "nowhere" / "box.pdf").string();
    const struct
    {
        const char* what;
        bool bPages;  // a size of several pages, else fit to the page
        int pagesSet; // 0: as many as the print needs
        std::string path;
        int status;
    } rows[] = {
        {"fit to the page", false, 0, good, 0},
        {"several pages", true, 0, good, 0},
        {"more pages than set", true, 1, good, 0},
        {"a folder that is not there", false, 0, nowhere, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ModelClient client(pModel);
        KorvantaPrintJob& job = client.printJob();
        int needed = 1;
        if (row.bPages)
            needed = StorePagesOfTheView(client, definition, pModel, 12.0f, 9.0f);
        const std::shared_ptr<PrintOptions> options = job.printOptions();
        options->setFitToPage(!row.bPages);
        if (row.pagesSet > 0)
            options->setNumberOfPages(row.pagesSet);
        options->saveTo(pModel);
        PrintRequest request;
        request.output = row.path;
        request.vectorMode = true;
        std::ostringstream out, err;
        EXPECT_EQ(PrintDocumentToFile(job, request, out, err), row.status);
        EXPECT_EQ(client.setups, 0);
        const KorvantaPrintJob::Outcome& outcome = job.lastOutcome();
        EXPECT_EQ(outcome.bPrinted, row.status == 0);
        if (row.status == 0)
        {
            EXPECT_EQ(outcome.pages > 1, row.bPages);
            EXPECT_EQ(out.str(), row.path + ": " + std::to_string(outcome.pages) +
                                     (outcome.pages == 1 ? " page\n" : " pages\n"));
            // The warning, said in one line and answered Continue.
            EXPECT_EQ(err.str(), row.pagesSet > 0
                                     ? "Print Warning: This print needs " + std::to_string(needed) +
                                           " pages, more than the page count set in Document "
                                           "Setup.\n"
                                     : "");
            EXPECT_EQ(ReadAll(row.path).compare(0, 5, "%PDF-"), 0);
        }
        else
        {
            EXPECT_EQ(out.str(), "");
            EXPECT_FALSE(outcome.error.empty());
            EXPECT_EQ(err.str(), "Could not write " + row.path + ": " + outcome.error + "\n");
            EXPECT_FALSE(fs::exists(row.path));
        }
    }
    pModel->Release();
}

// A document closed while its print is still being sent (the printer has not answered): the pages are
// drawn already and go out all the same, and nothing of the print reaches for the document's model
// after the document is gone (the sanitizers see every touch of freed memory).
TEST_F(PrintJobTest, ADocumentClosedWhileItsPrintIsSentLeavesThePrintWithoutItsModel)
{
    auto gated = std::make_unique<GatedPrintDestination>();
    GatedPrintDestination* server = gated.get();
    std::unique_ptr<platform::PrintDestination> previous = platform::setPrinterDestination(std::move(gated));
    Job().printOptions()->setVectorMode(true);
    Job().printOptions()->setShouldShowPanel(false);
    Job().continuePrintOperation();
    ASSERT_EQ(platform::BackgroundWork::pendingCount(), 1);

    m_pDocument->close();
    // The closed document is destroyed with its model while the printer still holds the job.
    KorvantaDocumentController::shared().reset();
    m_pDocument = nullptr;
    EXPECT_EQ(platform::BackgroundWork::pendingCount(), 1);

    server->open();
    platform::BackgroundWork::finishAll();
    EXPECT_EQ(platform::BackgroundWork::pendingCount(), 0);
    ASSERT_EQ(server->jobs().size(), 1u);
    EXPECT_EQ(server->jobs()[0].pdf.compare(0, 5, "%PDF-"), 0);
    platform::setPrinterDestination(std::move(previous));
}
