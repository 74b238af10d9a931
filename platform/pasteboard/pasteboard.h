// The general pasteboard. Every Pasteboard object is a handle on the one general pasteboard of the
// process; its contents live behind a clipboard bridge: the system clipboard when the display backend
// installed one, else an in-process store. Our type names travel as MIME types (mimeTypeForType), so
// other programs see text as text and images as images.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

// Where the contents live. Everything is in MIME types.
class ClipboardBridge
{
public:
    virtual ~ClipboardBridge() = default;
    // Replaces the whole contents (an empty map empties the clipboard); false when refused.
    virtual bool write(const std::map<std::string, std::vector<unsigned char>>& items) = 0;
    // The bytes of a MIME type; nothing when absent or when the owner gave none.
    virtual std::optional<std::vector<unsigned char>> read(const std::string& mimeType) = 0;
    virtual std::vector<std::string> mimeTypes() = 0;
    // Goes up whenever the contents change, by our writes or another program's.
    virtual long changeCount() = 0;
};

class Pasteboard
{
public:
    // A second handle on the general pasteboard.
    Pasteboard() = default;
    static Pasteboard& general();

    // Declaring types clears the old contents and answers the new change count.
    long declareTypes(const std::vector<std::string>& types);
    // Sets the data of a declared type (a type not declared is added). False when the clipboard refused.
    bool setData(const std::string& type, const std::vector<unsigned char>& bytes);
    // Nothing for a type that is absent, or declared with no data yet.
    std::optional<std::vector<unsigned char>> dataForType(const std::string& type) const;
    std::vector<std::string> types() const;
    bool hasType(const std::string& type) const;
    // Goes up with every declaration and with every change another program makes.
    long changeCount() const;
    // True when one of the image types is present with data.
    bool canReadImage() const;
    void clear();

    static const char* const kTypeString; // UTF-8 text
    static const char* const kTypePNG;
    static const char* const kTypeTIFF;
    static const char* const kTypeJPEG;

    // Our type names as MIME types and back: text and the images take their standard types, the rest
    // "application/x-korvanta-<type>" (bytes outside a MIME token percent-escaped). A MIME type we do
    // not know answers an empty name.
    static std::string mimeTypeForType(const std::string& type);
    static std::string typeForMimeType(const std::string& mimeType);

    // Replaces the store behind the general pasteboard (null: the in-process one) and answers the
    // previous. What was declared on the old store is forgotten.
    static std::unique_ptr<ClipboardBridge> setClipboardBridge(std::unique_ptr<ClipboardBridge> bridge);
};

} // namespace platform
