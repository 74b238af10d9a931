/*
 * Holds the current cursor and shares one lazily created object per standard cursor; callers must
 * not delete them.
 */
#include "platform/views/cursor.h"

namespace platform
{

// While this is null, current() answers with the arrow.
Cursor* Cursor::s_current = nullptr;

Cursor::Cursor(std::shared_ptr<Image> image, double hotX, double hotY)
    : m_kind(Kind::Image), m_image(std::move(image)), m_hotX(hotX), m_hotY(hotY)
{
}

Cursor* Cursor::arrowCursor()
{
    static Cursor c(Kind::Arrow);
    return &c;
}

Cursor* Cursor::closedHandCursor()
{
    static Cursor c(Kind::ClosedHand);
    return &c;
}

Cursor* Cursor::pointingHandCursor()
{
    static Cursor c(Kind::PointingHand);
    return &c;
}

Cursor* Cursor::openHandCursor()
{
    static Cursor c(Kind::OpenHand);
    return &c;
}

} // namespace platform
