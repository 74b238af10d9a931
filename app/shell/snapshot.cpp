#include "app/shell/snapshot.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "platform/base/files.h"
#include "platform/images/bitmapimagerep.h"

namespace
{

// A side: decimal digits only, 1..kMaxSide.
bool ParseSide(const std::string& text, int& side)
{
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > SnapshotRequest::kMaxSide)
        return false;
    side = value;
    return true;
}

} // namespace

double SnapshotLineScale(int width, int height)
{
    const double windowWidth = KorvantaController::kViewWidth;
    const double windowHeight = KorvantaController::kViewHeight;
    if (width < 1 || height < 1)
        return 1.0;
    // The window's picture fitted into this one, keeping its proportions.
    return windowWidth / windowHeight > static_cast<double>(width) / height ? width / windowWidth
                                                                            : height / windowHeight;
}

bool ParseSnapshotSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    int w = 0, h = 0;
    if (!ParseSide(text.substr(0, x), w) || !ParseSide(text.substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

int WriteSnapshot(KorvantaDocument& document, const SnapshotRequest& request, std::ostream& out,
                  std::ostream& err)
{
    std::unique_ptr<platform::BitmapImageRep> bitmap;
    {
        // The window's view, without a window: the model at its saved camera, at the picture's size.
        KorvantaGLView view(
            platform::Rect{0.0, 0.0, static_cast<double>(request.width), static_cast<double>(request.height)},
            KorvantaGLView::OffScreen{});
        view.setModel(document.GetModel());
        if (CMacKorvantaView* pView = view.GetView())
        {
            // A picture larger than the window is the window's picture at a finer resolution, as on a
            // screen of as many pixels to the point: its lines widen as much, and what is measured in
            // points along them (extensions, end marks) lengthens as much, or a wide end mark would
            // cover the extension beside it. The picture is then fitted to the window's points.
            const double scale = SnapshotLineScale(request.width, request.height);
            if (scale > 1.0)
            {
                pView->SetLineWidthScale(scale);
                pView->SetPixelScale(scale);
            }
            bitmap = pView->CreateBitmapRep(request.width, request.height, 0);
            pView->ReleaseGLObjects();
        }
    }
    if (!bitmap)
    {
        err << "Could not render the picture of " << request.model << "\n";
        return 1;
    }
    std::vector<uint8_t> png;
    try
    {
        // A snapshot is wanted soon rather than small.
        platform::BitmapImageRep::Properties properties;
        properties.fastest = true;
        png = bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, properties);
    }
    catch (const platform::ImageException&)
    {
        png.clear();
    }
    if (png.empty())
    {
        err << "Could not write " << request.output << ": the picture could not be encoded\n";
        return 1;
    }
    if (!platform::FileManager::writeAtomically(request.output, std::string(png.begin(), png.end())))
    {
        std::string reason = std::strerror(errno);
        if (!reason.empty())
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        err << "Could not write " << request.output << ": " << reason << "\n";
        return 1;
    }
    out << request.output << ": " << request.width << " x " << request.height << "\n";
    return 0;
}
