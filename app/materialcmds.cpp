/*
 * Answers a request to save a texture without touching either argument.
 */
#include "app/materialcmds.h"

#include "platform/log.h"
#include "platform/sound.h"

namespace MaterialCmds
{

void SaveTexture(CDib*, const CString&)
{
    platform::logLine("MaterialCmds::SaveTexture not implemented");
    platform::beep();
}

} // namespace MaterialCmds
