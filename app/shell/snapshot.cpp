#include "app/shell/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantaglview.h"
#include "app/modelwindow/mackorvantaview.h"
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

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    // A name in the target's folder, so that the rename replaces the file in one step.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool bOk = true;
    size_t written = 0;
    while (bOk && written < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        bOk = n > 0;
        if (bOk)
            written += static_cast<size_t>(n);
    }
    // mkstemp makes the file for its owner only; the picture gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bOk = bOk && ::fchmod(fd, 0666 & ~mask) == 0;
    bOk = bOk && ::fsync(fd) == 0;
    bOk = ::close(fd) == 0 && bOk;
    bOk = bOk && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!bOk)
    {
        // The caller says why: the reason of the step that failed, not of the clean-up.
        const int error = errno;
        std::remove(temporary.c_str());
        errno = error;
    }
    return bOk;
}

int WriteSnapshot(KorvantaDocument& document, const SnapshotRequest& request, std::ostream& out,
                  std::ostream& err)
{
    std::unique_ptr<platform::BitmapImageRep> bitmap;
    {
        // The window's view, without a window: the model at its saved camera, at the picture's size.
        KorvantaGLView view(platform::Rect{0.0, 0.0, static_cast<double>(request.width),
                                           static_cast<double>(request.height)});
        view.setModel(document.GetModel());
        if (CMacKorvantaView* pView = view.GetView())
        {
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
        png = bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {});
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
    if (!WriteFileAtomically(request.output, png))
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
