// The command line's snapshot: the picture a model's window would show, written as a PNG file without
// a display.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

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

// "WxH" with decimal sides in 1..kMaxSide and nothing else; false leaves the sides unchanged.
bool ParseSnapshotSize(const std::string& text, int& width, int& height);

// Sizes a model view to the request at the model's saved camera, renders it and writes the PNG through
// a temporary file renamed over the output. Prints "<path>: <W> x <H>" on out and answers 0; answers 1
// with "Could not write <path>: <the system's reason>" on err when the file cannot be written, or a line that
// says the picture could not be rendered.
int WriteSnapshot(KorvantaDocument& document, const SnapshotRequest& request, std::ostream& out,
                  std::ostream& err);

// The bytes under the path, or none of them: written beside it under a temporary name, then renamed
// over it. False (nothing left behind, errno saying why) when the folder cannot be written or the disk
// fills.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
