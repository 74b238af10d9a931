#include "app/printing/printcommand.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/printing/korvantaprintjob.h"
#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/printing/printing.h"

namespace
{

// The command answers its own questions, with a display as without one: a print warning is said on
// the error stream in one line and answered "Continue", and the print panel is answered "Print".
class CommandAlerts : public platform::AlertPresenter
{
public:
    explicit CommandAlerts(std::ostream& err) : m_err(err) {}
    int run(const platform::AlertRequest& request) override
    {
        m_err << request.title.utf8() << ": " << request.message.utf8() << "\n";
        return platform::AlertDefault;
    }

private:
    std::ostream& m_err;
};

class CommandPrintPanel : public platform::PrintPanelPresenter
{
public:
    // The file named on the command line is the user's word for replacing it.
    int run(platform::PrintPanelRequest& request) override
    {
        request.replaceConfirmed = true;
        return platform::kOKButton;
    }
};

// The presenters and the log of the platform, the command's own while it prints.
class CommandAnswers
{
public:
    explicit CommandAnswers(std::ostream& err)
        : m_alerts(platform::setAlertPresenter(std::make_unique<CommandAlerts>(err))),
          m_panel(platform::setPrintPanelPresenter(std::make_unique<CommandPrintPanel>()))
    {
        platform::setLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    ~CommandAnswers()
    {
        platform::setLogSink({});
        platform::setAlertPresenter(std::move(m_alerts));
        platform::setPrintPanelPresenter(std::move(m_panel));
    }
    CommandAnswers(const CommandAnswers&) = delete;
    CommandAnswers& operator=(const CommandAnswers&) = delete;
    // The log lines of the print, but the one that says the error the command reports itself.
    void passLog(const std::string& reported)
    {
        // The lines go to the log as it was: this one stops catching them first.
        platform::setLogSink({});
        const std::vector<std::string> lines = std::move(m_log);
        m_log.clear();
        for (const std::string& line : lines)
            if (reported.empty() || line != "Print: " + reported + "\n")
                platform::logLine(line);
    }

private:
    std::unique_ptr<platform::AlertPresenter> m_alerts;
    std::unique_ptr<platform::PrintPanelPresenter> m_panel;
    std::vector<std::string> m_log;
};

} // namespace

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

int PrintDocumentToFile(KorvantaPrintJob& job, const PrintRequest& request, std::ostream& out,
                        std::ostream& err)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(request.output, error);
    KorvantaPrintJob::Choices choices;
    choices.vectorMode = request.vectorMode;
    choices.pixelsPerInch = request.pixelsPerInch;
    std::optional<KorvantaPrintJob::Outcome> outcome;
    {
        CommandAnswers answers(err);
        job.printToFile(error ? request.output : path.string(), choices,
                        [&outcome](const KorvantaPrintJob::Outcome& done) { outcome = done; });
        // The warning's answer comes from the run loop.
        while (!outcome)
            platform::RunLoop::main().runOnce(platform::kDefaultRunLoopMode, 0.1);
        answers.passLog(outcome->bPrinted ? std::string() : outcome->error);
    }
    if (!outcome->bPrinted)
    {
        err << "Could not write " << request.output;
        if (!outcome->error.empty())
            err << ": " << outcome->error;
        err << "\n";
        return 1;
    }
    out << request.output << ": " << outcome->pages << (outcome->pages == 1 ? " page\n" : " pages\n");
    return 0;
}
