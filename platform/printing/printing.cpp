#include "platform/printing/printing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/application/progresspanel.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/clock.h"
#include "platform/base/cores.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/printing/printdestination.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

struct Paper
{
    const char* name;
    double width;
    double height;
};

constexpr Paper kPapers[] = {
    {"Letter", 612.0, 792.0}, {"Legal", 612.0, 1008.0}, {"Tabloid", 792.0, 1224.0},
    {"A3", 842.0, 1191.0},    {"A4", 595.0, 842.0},     {"A5", 420.0, 595.0},
};

// Device units per point of a page as it is drawn: fine enough that cairo's fixed point (1/256 of a
// device unit) places a path within a thousandth of a point, coarse enough that its range (2^23 device
// units) still reaches far beyond any paper.
constexpr double kDeviceUnitsPerPoint = 8.0;
// A document drawn within this many seconds shows no progress panel; a longer one shows it this soon.
constexpr double kProgressPanelDelay = 0.3;
double s_progressPanelDelay = kProgressPanelDelay;
// Seconds between turns of the run loop while a page draws: often enough that the panel's bar and
// the windows keep up, seldom enough that the drawing loses little.
constexpr double kTurnInterval = 0.04;

// More pages than any printer takes in one job: a view this large is a mistake, not a print.
constexpr size_t kMaxPages = 10000;

// A page count along one side: whole pages, a last part page counting as one. A part thinner than a
// thousandth of a point is rounding, not a page.
size_t PagesAlong(double length, double page)
{
    const double count = std::ceil(length / page - 1e-3 / page);
    return count < 1.0 ? 1 : static_cast<size_t>(std::min(count, 1e12));
}

thread_local PrintOperation* t_current = nullptr;

struct PanelState
{
    std::unique_ptr<PrintPanelPresenter> presenter;
    int count = 0;
    View* lastAccessory = nullptr;
};

PanelState& panelState()
{
    static PanelState s;
    return s;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The PDF's creation date from the platform clock, so that a virtual clock gives the same bytes.
std::string PdfDate()
{
    const std::time_t seconds = static_cast<std::time_t>(currentTime());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::shared_ptr<PrintInfo>& SharedInfoSlot()
{
    static std::shared_ptr<PrintInfo> shared = std::make_shared<PrintInfo>();
    return shared;
}

} // namespace

// ---- PrintInfo

PrintInfo::PrintInfo() = default;

std::shared_ptr<PrintInfo> PrintInfo::sharedPrintInfo()
{
    return SharedInfoSlot();
}

void PrintInfo::setSharedPrintInfo(std::shared_ptr<PrintInfo> printInfo)
{
    SharedInfoSlot() = printInfo ? std::move(printInfo) : std::make_shared<PrintInfo>();
}

bool PrintInfo::setPaperName(const std::string& name)
{
    for (const Paper& paper : kPapers)
    {
        if (name != paper.name)
            continue;
        m_paperName = name;
        m_paperSize = m_orientation == kLandscapeOrientation ? Size{paper.height, paper.width}
                                                             : Size{paper.width, paper.height};
        return true;
    }
    return false;
}

void PrintInfo::setPaperSize(Size size)
{
    m_paperSize = size;
    m_paperName.clear();
    for (const Paper& paper : kPapers)
    {
        const bool upright = size.width == paper.width && size.height == paper.height;
        const bool turned = size.width == paper.height && size.height == paper.width;
        if (upright || turned)
        {
            m_paperName = paper.name;
            break;
        }
    }
}

void PrintInfo::setOrientation(int orientation)
{
    if (orientation != kPortraitOrientation && orientation != kLandscapeOrientation)
        return;
    // A landscape paper is wider than high, a portrait one higher than wide.
    const bool wide = m_paperSize.width > m_paperSize.height;
    if ((orientation == kLandscapeOrientation) != wide && m_paperSize.width != m_paperSize.height)
        std::swap(m_paperSize.width, m_paperSize.height);
    m_orientation = orientation;
}

Rect PrintInfo::imageablePageBounds() const
{
    if (!m_bAnswersImageable)
        return {m_left, m_bottom, m_paperSize.width - m_left - m_right,
                m_paperSize.height - m_bottom - m_top};
    if (m_bHasImageable)
        return m_imageable;
    return {0.0, 0.0, m_paperSize.width, m_paperSize.height};
}

void PrintInfo::setImageablePageBounds(Rect bounds)
{
    m_imageable = bounds;
    m_bHasImageable = true;
}

void PrintInfo::setScalingFactor(double factor)
{
    if (factor > 0.0 && std::isfinite(factor))
        m_scaling = factor;
}

// ---- PrintOperation

PrintOperation::PrintOperation(View* view, std::shared_ptr<PrintInfo> printInfo)
    : m_pView(view), m_printInfo(std::move(printInfo))
{
}

PrintOperation::~PrintOperation()
{
    if (t_current == this)
        t_current = nullptr;
}

std::shared_ptr<PrintOperation> PrintOperation::printOperationWithView(View* view,
                                                                       std::shared_ptr<PrintInfo> printInfo)
{
    if (!printInfo)
        printInfo = std::make_shared<PrintInfo>(*PrintInfo::sharedPrintInfo());
    return std::shared_ptr<PrintOperation>(new PrintOperation(view, std::move(printInfo)));
}

PrintOperation* PrintOperation::currentOperation()
{
    return t_current;
}

std::vector<PrintPage> PrintOperation::paginate() const
{
    std::vector<PrintPage> pages;
    if (m_pView == nullptr)
        return pages;
    const PrintInfo& info = *m_printInfo;
    const Size paper = info.paperSize();
    const double printableWidth = paper.width - info.leftMargin() - info.rightMargin();
    const double printableHeight = paper.height - info.topMargin() - info.bottomMargin();
    if (!(printableWidth > 0.0) || !(printableHeight > 0.0))
        return pages;
    const auto place = [&](Rect rect, double scale, bool centreAcross, bool centreDown)
    {
        Point placement{info.leftMargin(), info.bottomMargin() + printableHeight - rect.height * scale};
        // Centred only where the page fits; a larger one starts at the margins.
        if (centreAcross && info.isHorizontallyCentered())
            placement.x = info.leftMargin() + std::max(0.0, (printableWidth - rect.width * scale) / 2.0);
        if (centreDown && info.isVerticallyCentered())
            placement.y = info.bottomMargin() + std::max(0.0, (printableHeight - rect.height * scale) / 2.0);
        return PrintPage{rect, placement, scale};
    };

    PageRange range;
    if (m_pView->knowsPageRange(range))
    {
        const double scale = info.scalingFactor();
        if (range.length < 0 || static_cast<size_t>(range.length) > kMaxPages)
            return pages;
        for (int page = range.location; page < range.location + range.length; ++page)
        {
            const Rect rect = m_pView->rectForPage(page);
            if (!rect.isEmpty())
                pages.push_back(place(rect, scale, true, true));
        }
        return pages;
    }

    const Rect bounds = m_pView->bounds();
    if (bounds.isEmpty() || !std::isfinite(bounds.width) || !std::isfinite(bounds.height))
        return pages;
    double scale = info.scalingFactor();
    // Fitting shrinks the view onto one page that way; it never enlarges it.
    if (info.horizontalPagination() == kFitPagination)
        scale = std::min(scale, printableWidth / bounds.width);
    if (info.verticalPagination() == kFitPagination)
        scale = std::min(scale, printableHeight / bounds.height);
    const double pageWidth = printableWidth / scale;
    const double pageHeight = printableHeight / scale;
    const size_t across =
        info.horizontalPagination() == kAutoPagination ? PagesAlong(bounds.width, pageWidth) : 1;
    const size_t down =
        info.verticalPagination() == kAutoPagination ? PagesAlong(bounds.height, pageHeight) : 1;
    if (across > kMaxPages || down > kMaxPages || across * down > kMaxPages)
        return pages;
    const bool flipped = m_pView->isFlipped();
    // The last row and column take what is left, a sliver within rounding included; clipping cuts
    // at the page.
    const bool clipAcross = info.horizontalPagination() == kClipPagination;
    const bool clipDown = info.verticalPagination() == kClipPagination;
    for (size_t row = 0; row < down; ++row)
    {
        const bool lastRow = row + 1 == down && !clipDown;
        // Rows from the top: y down in a flipped view, y up in a plain one.
        double y;
        double height;
        if (flipped)
        {
            y = bounds.y + static_cast<double>(row) * pageHeight;
            height = lastRow ? bounds.maxY() - y : std::min(pageHeight, bounds.maxY() - y);
        }
        else
        {
            const double top = bounds.maxY() - static_cast<double>(row) * pageHeight;
            y = lastRow ? bounds.y : std::max(bounds.y, top - pageHeight);
            height = top - y;
        }
        for (size_t column = 0; column < across; ++column)
        {
            const double x = bounds.x + static_cast<double>(column) * pageWidth;
            const double width = column + 1 == across && !clipAcross ? bounds.maxX() - x
                                                                     : std::min(pageWidth, bounds.maxX() - x);
            pages.push_back(place({x, y, width, height}, scale, across == 1, down == 1));
        }
    }
    return pages;
}

void PrintOperation::drawPage(cairo_t* cairo, const PrintPage& page, int number)
{
    const Size paper = m_printInfo->paperSize();
    View& view = *m_pView;
    m_pContext = cairo;
    m_currentPage = number;
    cairo_save(cairo);
    // Paper points with y up, as Cocoa's page is; PDF's is y down.
    cairo_translate(cairo, 0.0, paper.height);
    cairo_scale(cairo, 1.0, -1.0);
    view.beginPageInRect(page.rect, page.placement);
    cairo_save(cairo);
    cairo_translate(cairo, page.placement.x, page.placement.y);
    cairo_scale(cairo, page.scale, page.scale);
    // drawHierarchy wants the view's bottom-left corner at the origin, y up; a flipped view's page
    // rectangle counts from its top.
    const double bottom = view.isFlipped() ? view.bounds().height - page.rect.maxY() : page.rect.y;
    cairo_translate(cairo, -page.rect.x, -bottom);
    view.drawHierarchy(cairo, page.rect);
    cairo_restore(cairo);
    View::setDrawingContext(cairo);
    view.drawPageBorderWithSize(paper);
    View::setDrawingContext(nullptr);
    view.endPage();
    cairo_restore(cairo);
    m_pContext = nullptr;
    m_currentPage = 0;
}

bool PrintOperation::drawDocument(std::string& pdf)
{
    View& view = *m_pView;
    view.beginDocument();
    // The view may settle its size as the document begins: pages are counted after.
    const std::vector<PrintPage> pages = paginate();
    if (pages.empty())
    {
        view.endDocument();
        m_lastError = "There is nothing to print: the view has no pages, or more than 10000.";
        return false;
    }
    m_bCancelled = false;
    m_pageCount = static_cast<int>(pages.size());
    m_documentStart = monotonicTime();
    m_lastTurn = m_documentStart;
    const Size paper = m_printInfo->paperSize();
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(AppendToString, &pdf, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, m_jobTitle.utf8().c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Korvanta");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, PdfDate().c_str());
    cairo_t* cairo = cairo_create(surface);
    cairo_status_t recorded = CAIRO_STATUS_SUCCESS;
    // A printer makes the copies itself; a file holds them, each a whole set of the pages in order.
    const int copies = m_printInfo->jobDisposition() == kPrintSaveJob ? m_printInfo->copies() : 1;
    std::vector<cairo_surface_t*> kept;
    int number = 1;
    for (const PrintPage& page : pages)
    {
        // cairo keeps paths in 24.8 fixed point of device units, and a PDF surface's device unit is
        // the point: a stroke's end could miss its place by 1/512 pt. A page drawn on a recording with
        // finer device units and painted onto the PDF page keeps its ends within a thousandth of a
        // point, at the same paper size, text still text.
        const cairo_rectangle_t extents{0.0, 0.0, paper.width * kDeviceUnitsPerPoint,
                                        paper.height * kDeviceUnitsPerPoint};
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_surface_set_device_scale(recording, kDeviceUnitsPerPoint, kDeviceUnitsPerPoint);
        cairo_t* recorder = cairo_create(recording);
        m_currentPage = number;
        if (continuePage(0.0))
            drawPage(recorder, page, number);
        setPageInterlude(nullptr, nullptr);
        recorded = cairo_status(recorder);
        cairo_destroy(recorder);
        // A cancelled page is not whole: nothing of the document goes anywhere.
        if (m_bCancelled)
        {
            finishPageWork();
            cairo_surface_destroy(recording);
            break;
        }
        // A page that could not be drawn ends the document: the job fails below.
        if (recorded != CAIRO_STATUS_SUCCESS)
        {
            finishPageWork();
            cairo_surface_destroy(recording);
            break;
        }
        cairo_set_source_surface(cairo, recording, 0.0, 0.0);
        cairo_paint(cairo);
        if (m_pageObserver)
            m_pageObserver(number, paper, recording);
        if (copies > 1)
            kept.push_back(recording);
        else
            cairo_surface_destroy(recording);
        showPage(cairo);
        ++number;
    }
    if (!m_bCancelled && recorded == CAIRO_STATUS_SUCCESS && kept.size() == pages.size())
    {
        for (int copy = 1; copy < copies; ++copy)
        {
            for (cairo_surface_t* recording : kept)
            {
                cairo_set_source_surface(cairo, recording, 0.0, 0.0);
                cairo_paint(cairo);
                cairo_show_page(cairo);
            }
        }
    }
    for (cairo_surface_t* recording : kept)
        cairo_surface_destroy(recording);
    view.endDocument();
    m_progressPanel.reset();
    m_currentPage = 0;
    if (m_bCancelled)
    {
        cairo_destroy(cairo);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        pdf.clear();
        m_lastError.clear();
        return false;
    }
    const cairo_status_t drawn = recorded != CAIRO_STATUS_SUCCESS ? recorded : cairo_status(cairo);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    const cairo_status_t written = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : written;
    if (status != CAIRO_STATUS_SUCCESS)
    {
        m_lastError = std::string("The document could not be drawn: ") + cairo_status_to_string(status);
        pdf.clear();
        return false;
    }
    return true;
}

void PrintOperation::whileThePageIsWritten(std::function<void()> work)
{
    if (!work)
        return;
    if (m_currentPage == 0)
    {
        work();
        return;
    }
    m_pageWork.push_back(std::move(work));
}

void PrintOperation::finishPageWork()
{
    std::vector<std::function<void()>> work;
    work.swap(m_pageWork);
    for (const std::function<void()>& step : work)
        step();
}

void PrintOperation::showPage(cairo_t* cairo)
{
    if (m_pageWork.empty())
    {
        cairo_show_page(cairo);
        return;
    }
    // cairo writes the page into the document on its own (its paths' numbers formatted and
    // compressed, which takes as long as half a hidden-line run); what the page's drawing left, such
    // as freeing the run, is of this thread and needs nothing of the page. With no thread of the pool
    // free, both are done here one after the other.
    RunInParts(2, 2,
               [&](unsigned part, size_t, size_t)
               {
                   if (part == 0)
                       finishPageWork();
                   else
                       cairo_show_page(cairo);
               });
}

bool PrintOperation::prepareJob(PrintJob& job, bool& outcome)
{
    outcome = false;
    m_lastError.clear();
    if (m_pView == nullptr)
    {
        m_lastError = "There is no view to print.";
        return false;
    }
    PrintOperation* const outer = t_current;
    t_current = this;
    struct Restore
    {
        PrintOperation* outer;
        ~Restore() { t_current = outer; }
    } restore{outer};

    if (m_jobTitle.empty())
    {
        const Window* window = m_pView->window();
        m_jobTitle = window != nullptr && !window->title().empty() ? window->title() : String(u"Untitled");
    }
    if (m_bShowsPrintPanel)
    {
        PrintPanelRequest request{m_printInfo.get(), m_pAccessoryView, m_jobTitle};
        if (PrintPanel::runModal(request) != kOKButton)
            return false;
    }
    const PrintInfo& info = *m_printInfo;
    const std::string disposition = info.jobDisposition();
    if (disposition == kPrintCancelJob)
        return false;
    if (disposition == kPrintSaveJob && info.savePath().empty())
    {
        m_lastError = "There is no file to save the document to.";
        logLine("Print: " + m_lastError);
        return false;
    }
    std::string pdf;
    if (!drawDocument(pdf))
    {
        if (!m_bCancelled)
            logLine("Print: " + m_lastError);
        return false;
    }
    if (disposition == kPrintPreviewJob)
    {
        outcome = true;
        return false;
    }
    job = PrintJob{m_jobTitle.utf8(), info.printerName(), info.copies(), std::move(pdf)};
    return true;
}

bool PrintOperation::finishJob(bool done, const std::string& error)
{
    if (!done)
    {
        m_lastError = error;
        logLine("Print: " + m_lastError);
    }
    return done;
}

bool PrintOperation::runOperation()
{
    PrintJob job;
    bool outcome = false;
    if (!prepareJob(job, outcome))
        return outcome;
    std::string error;
    bool done;
    if (m_printInfo->jobDisposition() == kPrintSaveJob)
        done = PdfFileDestination(m_printInfo->savePath()).submit(job, error);
    else
        done = printerDestination().submit(job, error);
    return finishJob(done, error);
}

void PrintOperation::runOperationModalForWindow(
    Window*, std::function<void(PrintOperation& operation, bool success)> didRun)
{
    PrintJob job;
    bool outcome = false;
    if (!prepareJob(job, outcome))
    {
        if (didRun)
            didRun(*this, outcome);
        return;
    }
    if (m_printInfo->jobDisposition() == kPrintSaveJob)
    {
        std::string error;
        const bool done = finishJob(PdfFileDestination(m_printInfo->savePath()).submit(job, error), error);
        if (didRun)
            didRun(*this, done);
        return;
    }
    // A print server may take seconds to answer: the job is sent from a worker while the window
    // goes on, and the answer comes back on the run loop.
    struct Sent
    {
        bool done = false;
        std::string error;
    };
    auto sent = std::make_shared<Sent>();
    PrintDestination* destination = &printerDestination();
    BackgroundWork::start([destination, sent, job = std::move(job)]
                          { sent->done = destination->submit(job, sent->error); },
                          [self = shared_from_this(), sent, didRun = std::move(didRun)]
                          {
                              const bool done = self->finishJob(sent->done, sent->error);
                              if (didRun)
                                  didRun(*self, done);
                          });
}

bool PrintOperation::continuePage(double fraction)
{
    if (m_bCancelled)
        return false;
    if (!m_bShowsProgressPanel)
        return true;
    const double now = monotonicTime();
    if (!m_progressPanel)
    {
        if (now - m_documentStart < s_progressPanelDelay)
            return true;
        m_progressPanel = std::make_unique<ProgressPanel>();
        m_progressPanel->setTitle(String(u"Printing"));
        m_progressPanel->show();
    }
    else if (now - m_lastTurn < kTurnInterval)
    {
        return true;
    }
    m_lastTurn = now;
    const int pages = std::max(m_pageCount, 1);
    const int page = std::clamp(m_currentPage, 1, pages);
    m_progressPanel->setMessage(
        String::format(u"Printing \u201C%S\u201D (page %d of %d)", m_jobTitle.c_str(), page, pages));
    const double done = (page - 1 + std::clamp(fraction, 0.0, 1.0)) / pages;
    m_progressPanel->setPercentDone(100.0 * done);
    if (m_leavePage)
        m_leavePage();
    const bool goOn = m_progressPanel->turn();
    if (m_resumePage)
        m_resumePage();
    if (!goOn)
        m_bCancelled = true;
    return goOn;
}

void PrintOperation::setPageInterlude(std::function<void()> leave, std::function<void()> resume)
{
    m_leavePage = std::move(leave);
    m_resumePage = std::move(resume);
}

// ---- PrintPanel

int PrintPanel::runModal(PrintPanelRequest& request)
{
    PanelState& s = panelState();
    ++s.count;
    s.lastAccessory = request.accessoryView;
    int answer;
    // Answers queued for tests win over any dialog, as they do for alerts.
    if (s.presenter && !hasQueuedAlertAnswer())
    {
        answer = s.presenter->run(request);
    }
    else
    {
        AlertRequest alert;
        alert.title = String(u"Print");
        alert.message = request.jobTitle;
        alert.defaultButton = String(u"Print");
        alert.alternateButton = String(u"Cancel");
        answer = runAlert(alert) == AlertDefault ? kOKButton : kCancelButton;
    }
    PrintInfo* info = request.printInfo;
    if (answer != kOKButton || info == nullptr || info->jobDisposition() != kPrintSaveJob ||
        info->savePath().empty())
        return answer;
    std::error_code error;
    if (request.replaceConfirmed || !std::filesystem::exists(info->savePath(), error))
        return answer;
    // The safe answer is the default one: Return keeps the file, and no key but a click replaces it.
    AlertRequest replace;
    const std::string name = std::filesystem::path(info->savePath()).filename().string();
    replace.title = String::fromUTF8("\u201c" + name + "\u201d already exists. Do you want to replace it?");
    replace.message = String(u"A file with the same name already exists. Replacing it will overwrite its "
                             u"current contents.");
    replace.defaultButton = String(u"Cancel");
    replace.otherButton = String(u"Replace");
    replace.cancelAnswer = AlertDefault;
    return runAlert(replace) == AlertOther ? kOKButton : kCancelButton;
}

std::string PrintPanel::resolvedSavePath(const std::string& path)
{
    if (path.empty())
        return path;
    const std::filesystem::path homeFolder = homeDirectory();
    if (path == "~")
        return homeFolder.string();
    if (path.rfind("~/", 0) == 0)
        return (homeFolder / path.substr(2)).string();
    const std::filesystem::path given(path);
    return given.is_absolute() ? path : (homeFolder / given).string();
}

std::unique_ptr<PrintPanelPresenter> setPrintPanelPresenter(std::unique_ptr<PrintPanelPresenter> presenter)
{
    std::swap(panelState().presenter, presenter);
    return presenter;
}

double setProgressPanelDelay(double seconds)
{
    return std::exchange(s_progressPanelDelay, seconds);
}

int printPanelCount()
{
    return panelState().count;
}

View* lastPrintPanelAccessory()
{
    return panelState().lastAccessory;
}

} // namespace platform
