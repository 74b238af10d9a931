// The command line's print: a model printed to a PDF file through its document's print job, the
// print panel shown and answered by the queue of alert answers, headless or with a display.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

class KorvantaPrintJob;

struct PrintRequest
{
    // The resolutions a raster print may take from the command line: the print panel's range.
    static constexpr int kMinPixelsPerInch = 72;
    static constexpr int kMaxPixelsPerInch = 600;

    std::string output;
    std::string model;
    // Unset: as the print panel last left it.
    std::optional<bool> vectorMode;
    std::optional<int> pixelsPerInch;
};

// Decimal digits only, kMinPixelsPerInch..kMaxPixelsPerInch; false leaves the value unchanged.
bool ParsePixelsPerInch(const std::string& text, int& pixelsPerInch);

// Prints through the document's print job to the PDF file: the request's output choices made in the
// print panel (where they stay for later prints), a print warning answered "Continue", the panel shown
// and answered "Print". Prints "<path>: <n> page(s)" on out and answers 0; answers 1 with "Could not
// write <path>" (and the reason, when there is one) on err.
int PrintDocumentToFile(KorvantaPrintJob& job, const PrintRequest& request, std::ostream& out,
                        std::ostream& err);
