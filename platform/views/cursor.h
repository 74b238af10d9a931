// Mouse cursors: the standard ones and those made from an image.
#pragma once

#include <memory>

#include "platform/images/image.h"

namespace platform
{

class Cursor
{
public:
    enum class Kind
    {
        Arrow,
        ClosedHand,
        PointingHand,
        OpenHand,
        Image
    };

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
