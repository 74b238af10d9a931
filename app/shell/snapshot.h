// The command line's snapshot: the picture a model's window would show, written as a PNG file without
// a display.
#pragma once

#include <iosfwd>
#include <string>

class KorvantaDocument;

struct SnapshotRequest
{
    // Each side of the picture lies in 1..kMaxSide.
    static constexpr int kMaxSide = 8192;

    std::string output;
    std::string model;
    int width = 800;
    int height = 600;
};

// How much wider than the model window's lines the picture's are: the factor that fits the
// window's view into a picture of the size, keeping its proportions (1 at the window's size).
double SnapshotLineScale(int width, int height);

// "WxH" with decimal sides in 1..kMaxSide and nothing else; false leaves the sides unchanged.
bool ParseSnapshotSize(const std::string& text, int& width, int& height);

// Sizes a model view to the request at the model's saved camera, renders it (above 1, lines and
// what is measured in points drawn SnapshotLineScale times as large) and writes the PNG through
// a temporary file renamed over the output. Prints "<path>: <W> x <H>" on out and answers 0; answers 1
// with "Could not write <path>: <the system's reason>" on err when the file cannot be written, or a line that
// says the picture could not be rendered.
int WriteSnapshot(KorvantaDocument& document, const SnapshotRequest& request, std::ostream& out,
                  std::ostream& err);
