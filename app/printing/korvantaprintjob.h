// KorvantaPrintJob: the print road of one document, from the print command to its outcome. It keeps the
// document's print options, puts up the print warning, runs the print operation on a print view with
// the print panel's accessory, and says how the print went. It prints from a model view of its own,
// made for each print with a copy of the view definition the document gives it: the model window's
// view is never changed by a print. The document is reached only through the Client interface, which
// it implements.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/string.h"

class CKorvantaModel;
class CViewDefinition;
class PrintOptions;
namespace platform
{
class Document;
class PrintInfo;
class PrintOperation;
class Window;
} // namespace platform

class KorvantaPrintJob
{
public:
    // What a print takes from its document, asked for again at every step of a print.
    class Client
    {
    public:
        virtual CKorvantaModel* printModel() = 0;
        // A copy of the view definition of the document's model view as a plain screen holds it (its
        // viewport in points, whatever the screen's density), which a print draws from; false when
        // the document has no model view.
        virtual bool printViewDefinition(CViewDefinition& definition) = 0;
        virtual std::shared_ptr<platform::PrintInfo> printInfo() = 0;
        // The window the warning's sheet and the print run on; null without one.
        virtual platform::Window* printWindow() = 0;
        virtual platform::String printJobTitle() = 0;
        // The warning's "Document Setup": the setup sheet, which goes on to print when accepted.
        virtual void runPrintSetup() = 0;
        virtual KorvantaPrintJob& printJob() = 0;

        // The document's print options and its print past the warning, as the document setup sheet
        // asks the document for them: both are the job's.
        std::shared_ptr<PrintOptions> printOptions();
        void continuePrintOperation();

    protected:
        ~Client() = default;
    };

    // How the last print went: printed, with its pages; or not, with the reason when there is one
    // (none after a cancel or a print that never ran).
    struct Outcome
    {
        bool bPrinted = false;
        std::string error;
        int pages = 0;
    };
    using OutcomeHandler = std::function<void(const Outcome& outcome)>;

    // The print panel's output choices, as the command line makes them; unset: as the panel last left
    // them.
    struct Choices
    {
        std::optional<bool> vectorMode;
        std::optional<int> pixelsPerInch;
    };

    explicit KorvantaPrintJob(Client& client);
    ~KorvantaPrintJob();
    KorvantaPrintJob(const KorvantaPrintJob&) = delete;
    KorvantaPrintJob& operator=(const KorvantaPrintJob&) = delete;

    // A document as printing reaches it; null for a document that does not print.
    static Client* clientOf(platform::Document* pDocument);

    // The print options, made on first use and loaded from the model on every call, so stored
    // "Print." settings replace edits that were not saved to the model.
    std::shared_ptr<PrintOptions> printOptions();
    // The options while they exist (null before the first use, and after release).
    const std::shared_ptr<PrintOptions>& currentPrintOptions() const { return m_printOptions; }
    // The options go, and prints still being sent let go of the model: the document is closing.
    void release();

    // Starts a print of the document's model view: the options made consistent with it and the paper,
    // then a sheet on the window warns first when the options cannot be kept or the page count is out
    // of the ordinary (its answer goes to printWarningDismissed); without a warning the print goes on at
    // once. Nothing happens without a model view.
    void printShowingPrintPanel(bool bShowPanel);
    // Continue (1) prints, Cancel (0) does nothing, Document Setup (-1) runs the setup sheet.
    void printWarningDismissed(int returnCode);
    // A warning's sheet is up and its answer has not come yet.
    bool isWarningPending() const { return m_bWarningPending; }
    // Prints: a print view over the job's own model view, a print operation that shows its panel
    // (with the accessory) exactly when the options ask, run modally for the window. The outcome
    // goes to printOperationDidRun.
    void continuePrintOperation();

    // The command line's print: the choices made in the panel, the panel answered by whoever answers it
    // now, the job written as a PDF file to the path. A document without a model view prints the view
    // a new model window would show. The handler hears the outcome once, also when nothing printed.
    void printToFile(const std::string& path, const Choices& choices, OutcomeHandler handler);

    const Outcome& lastOutcome() const { return m_lastOutcome; }

private:
    struct Context;
    struct CommandPrint;

    // Pagination of the print info, automatic both ways.
    std::shared_ptr<platform::PrintInfo> paginatedPrintInfo();
    // The view definition to print: the document's model view's, or for the command without one,
    // the one a new model window would show; false when there is none.
    bool viewDefinition(CViewDefinition& definition);
    void printOperationDidRun(platform::PrintOperation& operation, bool success, Context* pContext);
    // Records the outcome and hands it to the command waiting for it.
    void finish(const Outcome& outcome);
    // The views of prints under way stop holding the model, which may go before they do.
    void letGoOfModel();

    Client& m_client;
    std::shared_ptr<PrintOptions> m_printOptions;
    bool m_bWarningPending = false;
    Outcome m_lastOutcome;
    std::unique_ptr<CommandPrint> m_pCommand;
    // The prints under way: their views hold the model until their answer comes.
    std::vector<std::weak_ptr<Context>> m_sending;
    // Lets an answer that comes later find out whether the job still exists.
    std::shared_ptr<KorvantaPrintJob*> m_self = std::make_shared<KorvantaPrintJob*>(this);
};
