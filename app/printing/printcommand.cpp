#include "app/printing/printcommand.h"

#include <filesystem>
#include <ostream>

#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/printing/printoptions.h"
#include "app/printing/printoptionscontroller.h"
#include "platform/application/alert.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/printing/printing.h"

bool ParsePixelsPerInch(const std::string& text, int& pixelsPerInch)
{
    if (text.empty() || text.size() > 4)
        return false;
    int value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < PrintRequest::kMinPixelsPerInch || value > PrintRequest::kMaxPixelsPerInch)
        return false;
    pixelsPerInch = value;
    return true;
}

int PrintDocumentToFile(KorvantaDocument& document, const PrintRequest& request, std::ostream& out,
                        std::ostream& err)
{
    // The print panel's accessory starts from the user defaults and writes them back as it goes:
    // the command's choices are made there, as the user would make them in the panel.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (request.vectorMode)
        defaults.setBool(PrintOptionsController::kVectorModeKey, *request.vectorMode);
    if (request.pixelsPerInch)
        defaults.setDouble(PrintOptionsController::kPixelsPerInchKey, *request.pixelsPerInch);
    const std::shared_ptr<PrintOptions> options = document.printOptions();
    if (request.vectorMode)
        options->setVectorMode(*request.vectorMode);
    if (request.pixelsPerInch)
        options->setPixelsPerInch(static_cast<float>(*request.pixelsPerInch));
    options->setShouldShowPanel(true);

    const std::shared_ptr<platform::PrintInfo> info = document.printInfo();
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(request.output, error);
    info->setJobDisposition(platform::kPrintSaveJob);
    info->setSavePath(error ? request.output : path.string());

    // Without a display the window is built all the same: the print road starts from its view.
    if (KorvantaController* pController = document.firstController(); pController && !pController->window())
        pController->showWindow();
    // A print warning, when one is due, is answered "Continue"; then the panel is shown and answered
    // "Print", with a display as without one.
    platform::pushAlertAnswer(platform::AlertDefault);
    platform::pushAlertAnswer(platform::AlertDefault);
    document.printShowingPrintPanel(true);
    // The warning's answer comes from the run loop.
    while (document.isPrintWarningPending())
        platform::RunLoop::main().runOnce(platform::kDefaultRunLoopMode, 0.1);
    // Answers nobody took (no warning, nothing to print) must not answer a later alert.
    platform::clearAlertAnswers();
    if (!document.lastPrintSucceeded())
    {
        err << "Could not write " << request.output;
        if (!document.lastPrintError().empty())
            err << ": " << document.lastPrintError();
        err << "\n";
        return 1;
    }
    const int pages = document.lastPrintPageCount();
    out << request.output << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
    return 0;
}
