#include "app/printing/korvantaprintjob.h"

#include <string>
#include <utility>
#include <vector>

#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/mackorvantaview.h"
#include "app/printing/korvantaprintview.h"
#include "app/printing/printoptions.h"
#include "app/printing/printoptionscontroller.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/alert.h"
#include "platform/application/document.h"
#include "platform/base/bundle.h"
#include "platform/printing/printing.h"

namespace
{

// Pages needed above this many warn even when the page count allows them.
constexpr int kPagesWithoutWarning = 9;

platform::String PrintWarningText(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key));
}

// The warning's text with the pages put in for "%d"; nothing else in it is read as a format, so a
// translation cannot make the formatting read arguments that are not there.
platform::String WithPagesFor(const platform::String& format, int pages)
{
    const std::u16string number = platform::String::fromUTF8(std::to_string(pages)).units();
    std::u16string text;
    const std::u16string& units = format.units();
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] == u'%' && i + 1 < units.size())
        {
            if (units[i + 1] == u'd')
            {
                text += number;
                ++i;
                continue;
            }
            if (units[i + 1] == u'%')
            {
                text += u'%';
                ++i;
                continue;
            }
        }
        text += units[i];
    }
    return platform::String(text.c_str(), text.size());
}

// The job's own model view over a copy of the view definition. It has no GL view: a raster page
// renders off screen on a context of its own, and a hidden-line page needs none. A view for the
// options' questions alone (the shape of the view) needs no model.
std::unique_ptr<CMacKorvantaView> MakeJobView(const CViewDefinition& definition, CKorvantaModel* pModel)
{
    auto view = std::make_unique<CMacKorvantaView>(nullptr);
    if (pModel != nullptr)
        view->SetModel(pModel);
    view->CopyViewDefinition(definition);
    return view;
}

} // namespace

// What a print operation keeps of the job's print until it has run: the job's model view, the print
// view over it and the accessory's controller (which saves the panel's choices as it goes). The view
// goes last.
struct KorvantaPrintJob::Context
{
    std::unique_ptr<CMacKorvantaView> view;
    std::unique_ptr<KorvantaPrintView> printView;
    std::unique_ptr<PrintOptionsController> optionsController;
};

namespace
{

// A job's pages are drawn before it is sent; while it is sent (a print server may take its time) its
// view still holds the model. When the document goes first, the view lets go of the model then, and
// the job goes on with the pages it has.
void LetGoOfModel(CMacKorvantaView* pView)
{
    if (pView != nullptr)
        pView->SetModel(nullptr);
}

} // namespace

// The command line's print under way: its choices and who waits for the outcome.
struct KorvantaPrintJob::CommandPrint
{
    Choices choices;
    OutcomeHandler handler;
};

KorvantaPrintJob::KorvantaPrintJob(Client& client) : m_client(client) {}

KorvantaPrintJob::~KorvantaPrintJob()
{
    letGoOfModel();
}

void KorvantaPrintJob::letGoOfModel()
{
    for (const std::weak_ptr<Context>& sending : m_sending)
        if (const std::shared_ptr<Context> context = sending.lock())
            LetGoOfModel(context->view.get());
    m_sending.clear();
}

std::shared_ptr<PrintOptions> KorvantaPrintJob::Client::printOptions()
{
    return printJob().printOptions();
}

void KorvantaPrintJob::Client::continuePrintOperation()
{
    printJob().continuePrintOperation();
}

KorvantaPrintJob::Client* KorvantaPrintJob::clientOf(platform::Document* pDocument)
{
    return dynamic_cast<Client*>(pDocument);
}

std::shared_ptr<PrintOptions> KorvantaPrintJob::printOptions()
{
    if (!m_printOptions)
        m_printOptions = std::make_shared<PrintOptions>();
    m_printOptions->setFrom(m_client.printModel());
    return m_printOptions;
}

void KorvantaPrintJob::release()
{
    letGoOfModel();
    m_printOptions.reset();
}

std::shared_ptr<platform::PrintInfo> KorvantaPrintJob::paginatedPrintInfo()
{
    const std::shared_ptr<platform::PrintInfo> info = m_client.printInfo();
    info->setHorizontalPagination(platform::kAutoPagination);
    info->setVerticalPagination(platform::kAutoPagination);
    return info;
}

bool KorvantaPrintJob::viewDefinition(CViewDefinition& definition)
{
    if (m_client.printViewDefinition(definition))
        return true;
    if (!m_pCommand)
        return false;
    definition = DocumentWindowController::firstViewDefinition(m_client.printModel());
    return true;
}

void KorvantaPrintJob::printShowingPrintPanel(bool bShowPanel)
{
    const std::shared_ptr<platform::PrintInfo> info = paginatedPrintInfo();
    CViewDefinition definition;
    // A print that never runs must not report the last one's outcome.
    if (!viewDefinition(definition))
    {
        finish(Outcome{});
        return;
    }
    m_lastOutcome = Outcome{};
    const std::shared_ptr<PrintOptions> options = printOptions();
    options->setShouldShowPanel(bShowPanel);
    const std::unique_ptr<CMacKorvantaView> view = MakeJobView(definition, nullptr);
    const bool bConsistent = options->areConsistentWith(view.get());
    options->makeConsistentWith(view.get(), info.get());
    const int needed = options->numberOfPagesFor(info.get());
    const int set = options->numberOfPages();

    const char16_t* message = bConsistent ? nullptr : u"PrintOptionsMismatch";
    if (needed > set)
        message = u"PageCountMismatch";
    else if (needed > kPagesWithoutWarning)
        message = u"TooManyPageWarning";
    if (message == nullptr)
    {
        continuePrintOperation();
        return;
    }
    platform::AlertRequest request;
    request.title = PrintWarningText(u"Print Warning");
    request.message = WithPagesFor(PrintWarningText(message), needed);
    request.defaultButton = PrintWarningText(u"Continue");
    request.alternateButton = PrintWarningText(u"Cancel");
    request.otherButton = PrintWarningText(u"Document Setup");
    m_bWarningPending = true;
    std::weak_ptr<KorvantaPrintJob*> self = m_self;
    platform::runAlertSheet(m_client.printWindow(), request,
                            [self](int returnCode)
                            {
                                if (const std::shared_ptr<KorvantaPrintJob*> pAlive = self.lock())
                                    (*pAlive)->printWarningDismissed(returnCode);
                            });
}

void KorvantaPrintJob::printWarningDismissed(int returnCode)
{
    m_bWarningPending = false;
    if (returnCode == platform::AlertDefault)
    {
        continuePrintOperation();
        return;
    }
    // Nothing prints now: a setup sheet accepted later prints on its own.
    finish(Outcome{});
    if (returnCode == platform::AlertOther)
        m_client.runPrintSetup();
}

void KorvantaPrintJob::continuePrintOperation()
{
    m_lastOutcome = Outcome{};
    const std::shared_ptr<platform::PrintInfo> info = paginatedPrintInfo();
    CViewDefinition definition;
    if (!viewDefinition(definition))
    {
        finish(Outcome{});
        return;
    }
    const std::shared_ptr<PrintOptions> options = printOptions();
    auto context = std::make_shared<Context>();
    context->view = MakeJobView(definition, m_client.printModel());
    options->makeConsistentWith(context->view.get(), info.get());

    context->printView = std::make_unique<KorvantaPrintView>(context->view.get(), info.get(), options);
    const std::shared_ptr<platform::PrintOperation> operation =
        platform::PrintOperation::printOperationWithView(context->printView.get(), info);
    operation->setJobTitle(m_client.printJobTitle());
    operation->setShowsPrintPanel(options->shouldShowPanel());
    if (options->shouldShowPanel())
    {
        context->optionsController =
            std::make_unique<PrintOptionsController>(context->view.get(), options, info.get());
        platform::View* pAccessory = context->optionsController->accessoryView();
        // The command's choices are made in the panel, over what it starts from.
        if (m_pCommand)
            context->optionsController->choose(m_pCommand->choices.vectorMode,
                                               m_pCommand->choices.pixelsPerInch);
        operation->setAccessoryView(pAccessory);
    }
    // A job for a printer is answered later, on the run loop: the job may be gone by then, and so may
    // the document's model.
    std::weak_ptr<KorvantaPrintJob*> self = m_self;
    std::erase_if(m_sending, [](const std::weak_ptr<Context>& sending) { return sending.expired(); });
    m_sending.push_back(context);
    operation->runOperationModalForWindow(m_client.printWindow(),
                                          [self, context](platform::PrintOperation& op, bool success)
                                          {
                                              if (const std::shared_ptr<KorvantaPrintJob*> pAlive =
                                                      self.lock())
                                                  (*pAlive)->printOperationDidRun(op, success, context.get());
                                          });
}

void KorvantaPrintJob::printToFile(const std::string& path, const Choices& choices, OutcomeHandler handler)
{
    m_pCommand = std::make_unique<CommandPrint>(CommandPrint{choices, std::move(handler)});
    const std::shared_ptr<platform::PrintInfo> info = m_client.printInfo();
    info->setJobDisposition(platform::kPrintSaveJob);
    info->setSavePath(path);
    printShowingPrintPanel(true);
}

void KorvantaPrintJob::printOperationDidRun(platform::PrintOperation& operation, bool success,
                                            Context* pContext)
{
    Outcome outcome;
    outcome.bPrinted = success;
    outcome.error = success ? std::string() : operation.lastError();
    outcome.pages = success ? static_cast<int>(operation.paginate().size()) : 0;
    // The accessory's controller saves the panel's choices as it goes, also after a cancel.
    pContext->optionsController.reset();
    pContext->printView.reset();
    pContext->view.reset();
    finish(outcome);
}

void KorvantaPrintJob::finish(const Outcome& outcome)
{
    m_lastOutcome = outcome;
    if (const std::unique_ptr<CommandPrint> pCommand = std::move(m_pCommand); pCommand && pCommand->handler)
        pCommand->handler(outcome);
}
