// The command line's print: a model printed to a PDF file through its window's print road, the
// print panel shown and answered by the queue of alert answers, headless or with a display.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

class KorvantaDocument;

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

// Puts the request's "Print.VectorMode" and "Print.PixelsPerInch" into the user defaults the print
// panel starts from and into the document's print options, then prints the document's model window
// to the PDF file through the print road: a print warning answered "Continue", the panel shown and
// answered "Print". Prints "<path>: <n> page(s)" on out and
// answers 0; answers 1 with "Could not write <path>" (and the reason, when there is one) on err.
int PrintDocumentToFile(KorvantaDocument& document, const PrintRequest& request, std::ostream& out,
                        std::ostream& err);
