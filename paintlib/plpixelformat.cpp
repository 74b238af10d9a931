/*
 * Answers questions about a pixel format by switching on its id, the only state a format has.
 * Nothing here changes the object: UseAlpha returns another format by value.
 */
#include "paintlib/plpixelformat.h"

int PLPixelFormat::GetBitsPerPixel() const
{
    switch (m_Id)
    {
    case Id::I8:
        return 8;
    case Id::R5G6B5:
        return 16;
    case Id::R8G8B8:
        return 24;
    case Id::X8R8G8B8:
    case Id::A8R8G8B8:
    case Id::X8B8G8R8:
    case Id::A8B8G8R8:
        return 32;
    case Id::DontCare:
        // No layout, so no size: callers that divide by the result must rule out 0.
        break;
    }
    return 0;
}

PLPixelFormat PLPixelFormat::UseAlpha(bool alpha) const
{
    switch (m_Id)
    {
    case Id::X8R8G8B8:
    case Id::A8R8G8B8:
        return alpha ? A8R8G8B8 : X8R8G8B8;
    case Id::X8B8G8R8:
    case Id::A8B8G8R8:
        return alpha ? A8B8G8R8 : X8B8G8R8;
    // Formats without an alpha twin come back unchanged: R8G8B8 with alpha true stays R8G8B8.
    default:
        return *this;
    }
}

const char* PLPixelFormat::GetName() const
{
    switch (m_Id)
    {
    case Id::DontCare:
        return "DONTCARE";
    case Id::I8:
        return "I8";
    case Id::R5G6B5:
        return "R5G6B5";
    case Id::R8G8B8:
        return "R8G8B8";
    case Id::X8R8G8B8:
        return "X8R8G8B8";
    case Id::A8R8G8B8:
        return "A8R8G8B8";
    case Id::X8B8G8R8:
        return "X8B8G8R8";
    case Id::A8B8G8R8:
        return "A8B8G8R8";
    }
    return "";
}
