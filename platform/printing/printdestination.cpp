/*
 * Delivers finished PDF jobs to a file, to CUPS or to an in-memory recording, and holds the
 * replaceable destination used for printers. The CUPS methods first go through CupsLibrary::load,
 * which binds the library once and answers null when it cannot be used. printerDestination creates
 * the CUPS destination on demand, and the two fetch functions query it from a worker, then pass
 * the result to a callback through shared storage. Those workers hold a plain pointer to the
 * destination, so setPrinterDestination waits for background work before it swaps.
 */
#include "platform/printing/printdestination.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <type_traits>

#include "platform/base/atomicfile.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/files.h"
#include "platform/base/sharedlibrary.h"

namespace platform
{

namespace
{

// Takes the reason from errno at the time of the call, so the caller has to put the right error
// there first.
std::string SystemError(const std::string& what, const std::filesystem::path& path)
{
    return what + " \"" + path.string() + "\": " + std::strerror(errno);
}

struct State
{
    std::unique_ptr<PrintDestination> printer;
};

State& state()
{
    static State s;
    return s;
}

// libcups, loaded when a printer is first asked for: most runs print to none, and it brings Avahi,
// GnuTLS and Kerberos that start-up would otherwise load.
struct CupsLibrary
{
    // The pointer types are taken from the CUPS header, so calls are checked against the real
    // signatures, while decltype alone creates no link dependency on the library.
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetDests2) getDests = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&cupsGetDestMediaBySize) getDestMediaBySize = nullptr;
    decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;

    // Null when the library or any of these functions is missing: then there is no printer.
    static const CupsLibrary* load()
    {
        // The initializer runs once, even with several threads asking, and a failure is remembered
        // too: after a null answer later calls do not try again.
        static const CupsLibrary* s_api = []() -> const CupsLibrary*
        {
            // Static, so the library stays loaded while the function pointers taken from it are in
            // use.
            static std::unique_ptr<SharedLibrary> cups = SharedLibrary::openInstalled(KV_CUPS_LIBRARY);
            if (!cups)
                return nullptr;
            static CupsLibrary api;
            bool all = true;
            auto bind = [&all](auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(cups->symbol(name));
                // One missing symbol makes the whole table unusable, so callers need to test only
                // the table pointer and not each function.
                all = all && function != nullptr;
            };
            bind(api.getNamedDest, "cupsGetNamedDest");
            bind(api.getDests, "cupsGetDests2");
            bind(api.freeDests, "cupsFreeDests");
            bind(api.addOption, "cupsAddOption");
            bind(api.freeOptions, "cupsFreeOptions");
            bind(api.createJob, "cupsCreateJob");
            bind(api.startDocument, "cupsStartDocument");
            bind(api.writeRequestData, "cupsWriteRequestData");
            bind(api.finishDocument, "cupsFinishDocument");
            bind(api.cancelJob, "cupsCancelJob2");
            bind(api.lastErrorString, "cupsLastErrorString");
            bind(api.copyDestInfo, "cupsCopyDestInfo");
            bind(api.getDestMediaBySize, "cupsGetDestMediaBySize");
            bind(api.freeDestInfo, "cupsFreeDestInfo");
            return all ? &api : nullptr;
        }();
        return s_api;
    }
};

} // namespace

bool PdfFileDestination::submit(const PrintJob& job, std::string& error)
{
    // A path ending in a slash, such as "/tmp/out/", has an empty filename and is refused before a
    // writer is made.
    if (m_path.empty() || m_path.filename().empty())
    {
        error = "There is no file to save the document to.";
        return false;
    }
    // Every PDF begins so: what a dead save of this file left is told from other programs' files by it.
    AtomicFileWriter writer(m_path, false, "%PDF-");
    if (writer.write(job.pdf) && writer.commit(false, false))
        return true;
    // Hands the writer's stored error to SystemError, which reads errno. The wording then tells a
    // failed rename from a failure in an earlier step.
    errno = writer.error();
    error = SystemError(writer.failedStep() == AtomicFileStep::Rename ? "Could not save the document as"
                                                                      : "Could not write the document to",
                        m_path);
    return false;
}

bool CupsPrinterDestination::submit(const PrintJob& job, std::string& error)
{
    const CupsLibrary* cups = CupsLibrary::load();
    if (cups == nullptr)
    {
        error = "The printing system (CUPS) is not installed.";
        return false;
    }
    std::string printer = job.printer;
    if (printer.empty())
    {
        // A null name asks CUPS for the default destination.
        cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (dest == nullptr)
        {
            error = "There is no default printer.";
            return false;
        }
        // Copied into our own string first, because freeing the destination releases its name.
        printer = dest->name;
        cups->freeDests(1, dest);
    }
    cups_option_t* options = nullptr;
    int count = 0;
    // Counts below one are sent as one: 0 and -3 both become "1".
    const std::string copies = std::to_string(job.copies < 1 ? 1 : job.copies);
    // CUPS may reallocate the array, so both the pointer and the returned count must be kept for
    // createJob and freeOptions.
    count = cups->addOption("copies", copies.c_str(), count, &options);
    // CUPS answers 0 when no job was created; then there is nothing to finish or cancel.
    const int id = cups->createJob(CUPS_HTTP_DEFAULT, printer.c_str(), job.name.c_str(), count, options);
    bool ok = id > 0;
    if (ok)
    {
        // The final 1 marks this as the job's last document, so CUPS does not wait for more.
        ok = cups->startDocument(CUPS_HTTP_DEFAULT, printer.c_str(), id, job.name.c_str(), CUPS_FORMAT_PDF,
                                 1) == HTTP_STATUS_CONTINUE;
        // Nothing is written when the document could not be started.
        ok = ok && cups->writeRequestData(CUPS_HTTP_DEFAULT, job.pdf.data(), job.pdf.size()) ==
                       HTTP_STATUS_CONTINUE;
        // The document is finished even after a failed write, so the job does not hang in the queue.
        const ipp_status_t finished = cups->finishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
        // The IPP success statuses are the lowest values and end with this one, so a job accepted
        // with ignored or substituted attributes still counts as taken.
        ok = ok && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
        // The job already exists on the server at this point, so a failed one is cancelled instead
        // of being left with an incomplete document.
        if (!ok)
            cups->cancelJob(CUPS_HTTP_DEFAULT, printer.c_str(), id, 0);
    }
    cups->freeOptions(count, options);
    if (!ok)
        error = "The printer \"" + printer + "\" did not take the document: " + cups->lastErrorString();
    return ok;
}

std::vector<std::string> CupsPrinterDestination::printerNames() const
{
    const CupsLibrary* cups = CupsLibrary::load();
    if (cups == nullptr)
        return {};
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
    {
        // An instance is a saved set of options for a queue that is also listed by itself; keeping
        // it would repeat the printer's name.
        if (dests[i].instance != nullptr)
            continue;
        // Puts the default first and keeps the others in order: a, b (default), c becomes b, a, c.
        if (dests[i].is_default)
            names.insert(names.begin(), dests[i].name);
        else
            names.emplace_back(dests[i].name);
    }
    cups->freeDests(count, dests);
    return names;
}

// Finds the paper in the printer's media list and subtracts that medium's margins. Letter, 612 by
// 792 points, is looked up as 21590 by 27940; margins of 635 on all sides are 18 points each and
// give {18, 18, 576, 756}. Callers must go by the result, since bounds may have been written even
// when it is false.
bool CupsPrinterDestination::imageableBounds(const std::string& printer, Size paper, Rect& bounds) const
{
    const CupsLibrary* cups = CupsLibrary::load();
    if (cups == nullptr)
        return false;
    cups_dest_t* dest =
        cups->getNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr);
    if (dest == nullptr)
        return false;
    bool found = false;
    if (cups_dinfo_t* info = cups->copyDestInfo(CUPS_HTTP_DEFAULT, dest))
    {
        // CUPS measures in hundredths of a millimetre.
        const auto toCups = [](double points)
        { return static_cast<int>(std::lround(points * 2540.0 / 72.0)); };
        const auto toPoints = [](int hundredths) { return hundredths * 72.0 / 2540.0; };
        cups_size_t size{};
        if (cups->getDestMediaBySize(CUPS_HTTP_DEFAULT, dest, info, toCups(paper.width), toCups(paper.height),
                                     CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0)
        {
            const double left = toPoints(size.left);
            const double bottom = toPoints(size.bottom);
            bounds = {left, bottom, paper.width - left - toPoints(size.right),
                      paper.height - bottom - toPoints(size.top)};
            // Margins that leave no printable area count as no answer.
            found = !bounds.isEmpty();
        }
        cups->freeDestInfo(info);
    }
    cups->freeDests(1, dest);
    return found;
}

// The margins are packed into a Rect, with width holding the right margin and height the top one.
// Margins 10, 20, 30, 40 (left, bottom, right, top) on a 612 by 792 paper give {10, 20, 572, 732}.
bool RecordingPrintDestination::imageableBounds(const std::string&, Size paper, Rect& bounds) const
{
    if (!m_bHasMargins)
        return false;
    bounds = {m_margins.x, m_margins.y, paper.width - m_margins.x - m_margins.width,
              paper.height - m_margins.y - m_margins.height};
    return true;
}

bool RecordingPrintDestination::submit(const PrintJob& job, std::string& error)
{
    if (m_bFails)
    {
        error = "The printer is out of order.";
        return false;
    }
    // Keeps a full copy, PDF bytes included, so the job can be inspected after the caller's is
    // gone. Refused jobs are not recorded.
    m_jobs.push_back(job);
    return true;
}

PrintDestination& printerDestination()
{
    State& s = state();
    // Also the way back to CUPS: after setPrinterDestination(nullptr) the slot is empty and the
    // next call fills it. Creating the object does not load libcups yet; its methods do.
    if (!s.printer)
        s.printer = std::make_unique<CupsPrinterDestination>();
    return *s.printer;
}

std::unique_ptr<PrintDestination> setPrinterDestination(std::unique_ptr<PrintDestination> destination)
{
    // Not replaced under a job it is sending.
    BackgroundWork::waitAll();
    // The old destination passes to the caller, and is destroyed if the caller ignores the result.
    // That is why the wait has to come first.
    std::swap(state().printer, destination);
    return destination;
}

void fetchPrinterNames(std::function<void(const std::vector<std::string>& printers)> answer)
{
    // Shared by both closures, because this function returns before either may have run: the
    // worker fills the list and the answer reads it afterwards.
    auto printers = std::make_shared<std::vector<std::string>>();
    // Looked up here and not in the worker, so the shared slot is not touched from another thread.
    PrintDestination* destination = &printerDestination();
    BackgroundWork::start([destination, printers] { *printers = destination->printerNames(); },
                          [printers, answer = std::move(answer)]
                          {
                              if (answer)
                                  answer(*printers);
                          });
}

void fetchImageableBounds(const std::string& printer, Size paper,
                          std::function<void(bool found, const Rect& bounds)> answer)
{
    // Bounds mean something only when found is true.
    struct Result
    {
        bool found = false;
        Rect bounds;
    };
    auto result = std::make_shared<Result>();
    PrintDestination* destination = &printerDestination();
    // The printer name is captured by value, as the caller's string may be gone when the worker
    // runs.
    BackgroundWork::start([destination, result, printer, paper]
                          { result->found = destination->imageableBounds(printer, paper, result->bounds); },
                          [result, answer = std::move(answer)]
                          {
                              if (answer)
                                  answer(result->found, result->bounds);
                          });
}

} // namespace platform
