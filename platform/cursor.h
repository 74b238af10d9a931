// Images (as files the platform can show) and mouse cursors.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class Image {
public:
    // An image read from a file; null when the file cannot be read or holds no known image format
    // (PNG, JPEG, GIF, TIFF, BMP).
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // An image of the application bundle by name ("name" or "name.ext"; PNG is tried first).
    static std::shared_ptr<Image> named(const std::string& name);

    const std::filesystem::path& path() const { return m_path; }
    const std::string& format() const { return m_format; }
    int width() const { return m_width; } // 0 when the header does not tell
    int height() const { return m_height; }

private:
    std::filesystem::path m_path;
    std::string m_format;
    int m_width = 0;
    int m_height = 0;
};

class Cursor {
public:
    enum class Kind { Arrow, ClosedHand, PointingHand, OpenHand, Image };

    Cursor(std::shared_ptr<Image> image, double hotX, double hotY);

    static Cursor* arrowCursor();
    static Cursor* closedHandCursor();
    static Cursor* pointingHandCursor();
    static Cursor* openHandCursor();

    Kind kind() const { return m_kind; }
    const std::shared_ptr<Image>& image() const { return m_image; }
    double hotX() const { return m_hotX; }
    double hotY() const { return m_hotY; }

    // Whether the cursor becomes current when the mouse enters a tracking area.
    void setOnMouseEntered(bool flag) { m_onMouseEntered = flag; }
    bool isSetOnMouseEntered() const { return m_onMouseEntered; }

    void set() { s_current = this; }
    static Cursor* current() { return s_current ? s_current : arrowCursor(); }

private:
    explicit Cursor(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::shared_ptr<Image> m_image;
    double m_hotX = 0;
    double m_hotY = 0;
    bool m_onMouseEntered = false;
    static Cursor* s_current;
};

} // namespace platform
