// The general pasteboard over the system clipboard (QClipboard). The Qt backend installs it once the
// application object exists.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pasteboard/pasteboard.h"

class QObject;

namespace platform
{

class QtClipboardBridge : public ClipboardBridge
{
public:
    QtClipboardBridge();
    ~QtClipboardBridge() override;

    bool write(const std::map<std::string, std::vector<unsigned char>>& items) override;
    std::optional<std::vector<unsigned char>> read(const std::string& mimeType) override;
    std::vector<std::string> mimeTypes() override;
    long changeCount() override { return m_count; }

private:
    // Receives the clipboard's change signal; going with the bridge, it takes the connection along.
    std::unique_ptr<QObject> m_receiver;
    long m_count = 0;
    bool m_bWriting = false;
};

// Puts the system clipboard behind the general pasteboard; needs the application object.
void installQtClipboard();

} // namespace platform
