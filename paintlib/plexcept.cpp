/*
 * Stores the error code and takes over the message string.
 */
#include "paintlib/plexcept.h"

#include <utility>

PLTextException::PLTextException(int code, std::string message) : m_Code(code), m_Message(std::move(message))
{
}
