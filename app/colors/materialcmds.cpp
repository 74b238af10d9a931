/*
 * Stands in for the material commands: each passes a line with its own name to one shared helper,
 * which logs it and beeps, and since no argument is read and nothing is returned, a null material
 * makes no difference and a caller cannot tell that no work was done.
 */
#include "app/colors/materialcmds.h"

#include "platform/application/sound.h"
#include "platform/base/log.h"

namespace MaterialCmds
{

namespace
{

void NotOffered(const char* line)
{
    platform::logLine(line);
    platform::beep();
}

} // namespace

void Area(CMaterial*)
{
    NotOffered("MaterialCmds::Area not implemented");
}

void Replace(CMaterial*)
{
    NotOffered("MaterialCmds::Replace not implemented");
}

void Delete(CMaterial*)
{
    NotOffered("MaterialCmds::Delete not implemented");
}

void SaveAs(CMaterial*)
{
    NotOffered("MaterialCmds::SaveAs not implemented");
}

void CreateMaterial()
{
    NotOffered("MaterialCmds::CreateMaterial not implemented");
}

void EditMaterial(CMaterial*)
{
    NotOffered("MaterialCmds::EditMaterial not implemented");
}

void SaveTexture(CDib*, const CString&)
{
    NotOffered("MaterialCmds::SaveTexture not implemented");
}

} // namespace MaterialCmds
