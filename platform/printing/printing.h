// Printing as Cocoa has it: the print info (paper, margins, pagination, where the job goes), the print
// operation that paginates a view and draws each page into a cairo PDF (vectors stay vectors, text
// stays text), and the print panel. The finished PDF goes to a destination
// (platform/printing/printdestination.h): a PDF file, a CUPS printer, or a recording one in tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform
{

class View;
class Window;
class ProgressPanel;
class PrintDestination;
struct PrintJob;

enum PrintingOrientation
{
    kPortraitOrientation = 0,
    kLandscapeOrientation = 1,
};

enum PrintingPaginationMode
{
    kAutoPagination = 0,
    kFitPagination = 1,
    kClipPagination = 2,
};

// Job dispositions (Cocoa's values).
inline constexpr const char* kPrintSpoolJob = "NSPrintSpoolJob";
inline constexpr const char* kPrintPreviewJob = "NSPrintPreviewJob";
inline constexpr const char* kPrintSaveJob = "NSPrintSaveJob";
inline constexpr const char* kPrintCancelJob = "NSPrintCancelJob";

class PrintInfo
{
public:
    // Letter paper (612 x 792 pt), portrait, Cocoa's margins (72 left and right, 90 top and bottom),
    // automatic pagination, scale 1, one copy, spooled to the default printer.
    PrintInfo();

    // The application's shared print info; documents start from a copy of it.
    static std::shared_ptr<PrintInfo> sharedPrintInfo();
    static void setSharedPrintInfo(std::shared_ptr<PrintInfo> printInfo);

    // A known paper name ("Letter", "Legal", "A4", "A3", "A5", "Tabloid") sets its size (turned for a
    // landscape orientation); an unknown name is refused (false) and changes nothing.
    const std::string& paperName() const { return m_paperName; }
    bool setPaperName(const std::string& name);
    // In points, as the orientation shows it; a size that matches no known paper clears the name.
    Size paperSize() const { return m_paperSize; }
    void setPaperSize(Size size);
    // A change of orientation turns the paper size.
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);

    double leftMargin() const { return m_left; }
    double rightMargin() const { return m_right; }
    double topMargin() const { return m_top; }
    double bottomMargin() const { return m_bottom; }
    void setLeftMargin(double margin) { m_left = margin; }
    void setRightMargin(double margin) { m_right = margin; }
    void setTopMargin(double margin) { m_top = margin; }
    void setBottomMargin(double margin) { m_bottom = margin; }

    // The part of the paper the destination can mark, in points from the paper's bottom-left corner:
    // the whole paper for a PDF file, the printer's hardware margins for a printer that reports them.
    // A print info that does not know it (answersImageablePageBounds false) answers the paper less
    // the margins, as Cocoa's callers expect of a print info without it.
    bool answersImageablePageBounds() const { return m_bAnswersImageable; }
    void setAnswersImageablePageBounds(bool answers) { m_bAnswersImageable = answers; }
    Rect imageablePageBounds() const;
    // Set by the destination chosen (and by tests); cleared back to the whole paper by clear.
    void setImageablePageBounds(Rect bounds);
    void clearImageablePageBounds() { m_bHasImageable = false; }

    int horizontalPagination() const { return m_horizontalPagination; }
    void setHorizontalPagination(int mode) { m_horizontalPagination = mode; }
    int verticalPagination() const { return m_verticalPagination; }
    void setVerticalPagination(int mode) { m_verticalPagination = mode; }
    // A page that is the only one across (or down) is centred in the margins that way.
    bool isHorizontallyCentered() const { return m_bHorizontallyCentered; }
    void setHorizontallyCentered(bool flag) { m_bHorizontallyCentered = flag; }
    bool isVerticallyCentered() const { return m_bVerticallyCentered; }
    void setVerticallyCentered(bool flag) { m_bVerticallyCentered = flag; }
    // The view's points per paper point; values of 0 or less are refused.
    double scalingFactor() const { return m_scaling; }
    void setScalingFactor(double factor);

    // Where the job goes: kPrintSpoolJob to the printer named (empty: the default one), kPrintSaveJob
    // to the PDF file at savePath, kPrintPreviewJob draws without sending anything anywhere.
    const std::string& jobDisposition() const { return m_jobDisposition; }
    void setJobDisposition(const std::string& disposition) { m_jobDisposition = disposition; }
    const std::string& printerName() const { return m_printerName; }
    void setPrinterName(const std::string& name) { m_printerName = name; }
    const std::string& savePath() const { return m_savePath; }
    void setSavePath(const std::string& path) { m_savePath = path; }
    int copies() const { return m_copies; }
    // Fewer than one copy is one.
    void setCopies(int copies) { m_copies = copies < 1 ? 1 : copies; }

private:
    std::string m_paperName = "Letter";
    Size m_paperSize{612.0, 792.0};
    int m_orientation = kPortraitOrientation;
    double m_left = 72.0;
    double m_right = 72.0;
    double m_top = 90.0;
    double m_bottom = 90.0;
    Rect m_imageable;
    bool m_bHasImageable = false;
    bool m_bAnswersImageable = true;
    int m_horizontalPagination = kAutoPagination;
    int m_verticalPagination = kAutoPagination;
    bool m_bHorizontallyCentered = true;
    bool m_bVerticallyCentered = true;
    double m_scaling = 1.0;
    std::string m_jobDisposition = kPrintSpoolJob;
    std::string m_printerName;
    std::string m_savePath;
    int m_copies = 1;
};

// One page as the operation lays it out: the view's rectangle (in the view's own coordinates, y down
// for a flipped view) and where its bottom-left corner lands on the paper (points from the paper's
// bottom-left corner, y up), with the view's scale on the paper.
struct PrintPage
{
    Rect rect;
    Point placement;
    double scale = 1.0;
};

class PrintOperation : public std::enable_shared_from_this<PrintOperation>
{
public:
    // A print operation of the view with the print info (null: a copy of the shared one).
    static std::shared_ptr<PrintOperation>
    printOperationWithView(View* view, std::shared_ptr<PrintInfo> printInfo = nullptr);
    ~PrintOperation();
    PrintOperation(const PrintOperation&) = delete;
    PrintOperation& operator=(const PrintOperation&) = delete;

    // The operation running on this thread (between beginDocument and endDocument); null otherwise.
    static PrintOperation* currentOperation();

    View* view() const { return m_pView; }
    PrintInfo& printInfo() const { return *m_printInfo; }
    const std::shared_ptr<PrintInfo>& sharedInfo() const { return m_printInfo; }
    bool showsPrintPanel() const { return m_bShowsPrintPanel; }
    void setShowsPrintPanel(bool flag) { m_bShowsPrintPanel = flag; }
    // A document that takes more than a moment to draw shows the progress panel (the page it is on,
    // how far it has come, Cancel) while it draws. On by default.
    bool showsProgressPanel() const { return m_bShowsProgressPanel; }
    void setShowsProgressPanel(bool flag) { m_bShowsProgressPanel = flag; }
    // Shown inside the print panel; not owned.
    View* accessoryView() const { return m_pAccessoryView; }
    void setAccessoryView(View* view) { m_pAccessoryView = view; }
    // The job's name at the destination; empty: the window's title, else "Untitled".
    const String& jobTitle() const { return m_jobTitle; }
    void setJobTitle(const String& title) { m_jobTitle = title; }

    // The pages of the view as the print info lays them out: the view's own page range and
    // rectangles when it knows them, else its bounds cut by the printable page (the paper less the
    // margins, over the scale), rows from the top, left to right.
    std::vector<PrintPage> paginate() const;

    // Shows the panel when asked (Cancel: no job), draws the pages into a PDF and hands it to the
    // destination. True when the job was printed (saved, previewed or spooled).
    bool runOperation();
    // The same, then the callback hears the outcome: from within this call, except for a job spooled
    // to a printer, which is sent from a worker (the window goes on meanwhile) and heard on the run
    // loop once the printer has answered.
    void runOperationModalForWindow(Window* window,
                                    std::function<void(PrintOperation& operation, bool success)> didRun);

    // While a page draws: the cairo context of the page (as View::drawingContext), the page number
    // (from 1); null and 0 otherwise.
    cairo_t* context() const { return m_pContext; }
    int currentPage() const { return m_currentPage; }
    // The message of the last failed run (panel cancelled: empty).
    const std::string& lastError() const { return m_lastError; }

    // A page whose drawing takes long calls this now and then with how far it has come (0..1). Once
    // the document has drawn for a moment the progress panel shows, and every few hundredths of a
    // second the run loop takes a turn in the panel's modal session, so the windows go on drawing and
    // Cancel is heard. False once the user cancelled: the page should stop drawing, and the run ends
    // without output (lastError empty, as for a cancelled print panel).
    bool continuePage(double fraction);
    bool isCancelled() const { return m_bCancelled; }
    // What the page drawing now sets aside before a turn of the run loop and takes again after it
    // (state it changed that the windows draw from); empty functions for none. Cleared after each page.
    void setPageInterlude(std::function<void()> leave, std::function<void()> resume);
    // The progress panel while it is up; null otherwise.
    ProgressPanel* progressPanel() const { return m_progressPanel.get(); }
    // Work of this thread that the page drawing leaves behind and the page no longer needs (letting
    // go of what drew it): done on this thread while the page is written into the document, which
    // then waits for no more than the longer of the two, and always before the next page draws or
    // the run ends. Outside a page it is done at once.
    void whileThePageIsWritten(std::function<void()> work);

    // Tests and readers of the drawing: each page is drawn on a cairo recording surface before it goes
    // into the PDF, and the hook hears the page number, the paper size and that recording, drawn in
    // paper points (y down, as PDF shows it). Its device units are finer than a point (its device
    // scale says how many to the point), and its ink extents come in them.
    using PageObserver = std::function<void(int page, Size paper, cairo_surface_t* recording)>;
    void setPageObserver(PageObserver observer) { m_pageObserver = std::move(observer); }

private:
    PrintOperation(View* view, std::shared_ptr<PrintInfo> printInfo);
    // The panel and the drawing: true with the job to send; false when there is none, with the
    // outcome (a preview succeeds without one).
    bool prepareJob(PrintJob& job, bool& outcome);
    // Notes the destination's answer (logged when it failed) and answers it.
    bool finishJob(bool done, const std::string& error);
    bool drawDocument(std::string& pdf);
    void drawPage(cairo_t* cairo, const PrintPage& page, int number);
    // Ends the page on the document's context: its writing on the pool beside the work its drawing
    // left (whileThePageIsWritten) on this thread.
    void showPage(cairo_t* cairo);
    // The work the page drawing left, done now.
    void finishPageWork();

    View* m_pView = nullptr;
    std::shared_ptr<PrintInfo> m_printInfo;
    View* m_pAccessoryView = nullptr;
    String m_jobTitle;
    cairo_t* m_pContext = nullptr;
    int m_currentPage = 0;
    std::string m_lastError;
    PageObserver m_pageObserver;
    bool m_bShowsPrintPanel = true;
    bool m_bShowsProgressPanel = true;
    bool m_bCancelled = false;
    int m_pageCount = 0;
    double m_documentStart = 0.0;
    double m_lastTurn = 0.0;
    std::unique_ptr<ProgressPanel> m_progressPanel;
    std::function<void()> m_leavePage;
    std::function<void()> m_resumePage;
    std::vector<std::function<void()>> m_pageWork;
};

// What a print panel shows: the print info it edits (printer or PDF file, copies) and the accessory.
struct PrintPanelRequest
{
    PrintInfo* printInfo = nullptr;
    View* accessoryView = nullptr;
    String jobTitle;
    // The presenter has the user's word for replacing the PDF file (a save panel asked, or the user
    // named the file outright); otherwise an existing file is replaced only after a question.
    bool replaceConfirmed = false;
};

class PrintPanelPresenter
{
public:
    virtual ~PrintPanelPresenter() = default;
    // Shows the panel; kOKButton (the print info then holds the choices) or kCancelButton.
    virtual int run(PrintPanelRequest& request) = 0;
};

class PrintPanel
{
public:
    // Headless (and whenever an alert answer is queued) the panel is an alert: AlertDefault prints,
    // any other answer cancels. With a display the presenter's dialog shows. A PDF file there already
    // is replaced only when the user says so (the default answer cancels), unless the presenter asked.
    static int runModal(PrintPanelRequest& request);
    // The save path as the panel takes it typed: "~" and a relative path resolved against the home
    // folder.
    static std::string resolvedSavePath(const std::string& path);
};

// Replaces the presenter (null: the headless one) and answers the previous.
std::unique_ptr<PrintPanelPresenter> setPrintPanelPresenter(std::unique_ptr<PrintPanelPresenter> presenter);
// Replaces how long a document draws before its progress panel shows (0.3 s), answering the previous.
// A test through the window sets none, so that the panel comes up at the page's first turn and the print
// is still on its way however fast the machine draws.
double setProgressPanelDelay(double seconds);
// How many print panels ran since the start, and the last request's accessory view (tests read these).
int printPanelCount();
View* lastPrintPanelAccessory();

} // namespace platform

using NSPrintInfo = platform::PrintInfo;
using NSPrintOperation = platform::PrintOperation;
using NSPrintPanel = platform::PrintPanel;
