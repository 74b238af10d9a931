// Where a finished print job goes: a PDF file, a CUPS printer, or (in tests) a recording that keeps
// the job. The print operation picks the destination from the print info's job disposition; the
// printer destination can be replaced (tests install a recording one, so nothing reaches CUPS).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"

namespace platform
{

class PrintInfo;

struct PrintJob
{
    std::string name;    // the job's title
    std::string printer; // the printer asked for; empty: the default one
    int copies = 1;
    std::string pdf; // the document's bytes
};

class PrintDestination
{
public:
    virtual ~PrintDestination() = default;
    // Takes the job; false with a message when it could not.
    virtual bool submit(const PrintJob& job, std::string& error) = 0;
    // The printers it knows, the default one first; empty for a file.
    virtual std::vector<std::string> printerNames() const { return {}; }
    // The part of a paper of that size the printer (empty: the default one) can mark, in points from
    // the paper's bottom-left corner; false when it does not say.
    virtual bool imageableBounds(const std::string& printer, Size paper, Rect& bounds) const { return false; }
};

// Writes the PDF to a temporary file beside the path and renames it over the path, so the path holds
// either the whole document or what it held before.
class PdfFileDestination : public PrintDestination
{
public:
    explicit PdfFileDestination(std::filesystem::path path) : m_path(std::move(path)) {}
    bool submit(const PrintJob& job, std::string& error) override;

private:
    std::filesystem::path m_path;
};

// Hands the PDF to CUPS (libcups): the printer named by the job, or the default destination.
class CupsPrinterDestination : public PrintDestination
{
public:
    bool submit(const PrintJob& job, std::string& error) override;
    std::vector<std::string> printerNames() const override;
    bool imageableBounds(const std::string& printer, Size paper, Rect& bounds) const override;
};

// Keeps every job it is given, in order; refuses them all when told to fail.
class RecordingPrintDestination : public PrintDestination
{
public:
    explicit RecordingPrintDestination(std::vector<std::string> printers = {"Recorder"})
        : m_printers(std::move(printers))
    {
    }
    bool submit(const PrintJob& job, std::string& error) override;
    std::vector<std::string> printerNames() const override { return m_printers; }
    const std::vector<PrintJob>& jobs() const { return m_jobs; }
    void setFails(bool fails) { m_bFails = fails; }
    // Hardware margins every printer of it reports (left, bottom, right, top); none by default.
    void setMargins(double left, double bottom, double right, double top)
    {
        m_margins = {left, bottom, right, top};
        m_bHasMargins = true;
    }
    bool imageableBounds(const std::string& printer, Size paper, Rect& bounds) const override;

private:
    std::vector<std::string> m_printers;
    std::vector<PrintJob> m_jobs;
    Rect m_margins;
    bool m_bHasMargins = false;
    bool m_bFails = false;
};

// The destination of spooled jobs (CUPS unless replaced); setPrinterDestination answers the previous
// one (null restores CUPS).
PrintDestination& printerDestination();
std::unique_ptr<PrintDestination> setPrinterDestination(std::unique_ptr<PrintDestination> destination);
// Asks the printer destination for its printers from a worker (a print server may be slow to
// answer); answer hears them on the run loop.
void fetchPrinterNames(std::function<void(const std::vector<std::string>& printers)> answer);
// Asks the printer destination for the printer's imageable bounds on the paper the same way (the
// printer itself may take a network timeout to answer); answer hears whether it had them.
void fetchImageableBounds(const std::string& printer, Size paper,
                          std::function<void(bool found, const Rect& bounds)> answer);

} // namespace platform
