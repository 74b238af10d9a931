/*
 * Carries the movie export settings between the fields and the preferences. Load reads in two
 * layers, the localised data file and then the user's stored values, each falling back on what the
 * field already holds; Save writes back under the keys of the second layer.
 */
#include "tools/animationexportoptions.h"

#include "foundation/profile.h"
#include "view/document/datfile.h"

namespace
{

constexpr const char16_t* kExportSection = u"Preferences";

} // namespace

void CAnimationExportOptions::Load()
{
    // The data file comes first because its values are the fallback for the preferences below:
    // without a stored width the user gets the localised one. In the other order the data file
    // would override the user's choices.
    m_width = GetI18nInt(u"AviExportWidth", m_width);
    m_height = GetI18nInt(u"AviExportHeight", m_height);
    // Only the value 1 locks the ratio; another number in the data file unlocks it.
    m_bLockAspectRatio = GetI18nInt(u"AviExportLockAR", m_bLockAspectRatio ? 1 : 0) == 1;
    m_aspectRatio = GetI18nDouble(u"AviExportAR", m_aspectRatio);
    m_fps = GetI18nDouble(u"AviExportFPS", m_fps);

    m_width = GetProfileInt(kExportSection, u"AviExportWidth", m_width);
    m_height = GetProfileInt(kExportSection, u"AviExportHeight", m_height);
    m_bLockAspectRatio = GetProfileBool(kExportSection, u"AviExportLockAR", m_bLockAspectRatio) != 0;
    m_aspectRatio = GetProfileDouble(kExportSection, u"AviExportAR", m_aspectRatio);
    m_fps = GetProfileDouble(kExportSection, u"AviExportFPS", m_fps);
    m_bLoop = GetProfileBool(kExportSection, u"AviExportLoop", m_bLoop) != 0;
    m_bPlay = GetProfileBool(kExportSection, u"AviExportPlay", m_bPlay) != 0;
    m_bPrompt = GetProfileBool(kExportSection, u"AviExportPrompt", m_bPrompt) != 0;
    m_bAntiAlias = GetProfileBool(kExportSection, u"AviExportAntiAlias", m_bAntiAlias) != 0;
}

void CAnimationExportOptions::Save() const
{
    WriteProfileInt(kExportSection, u"AviExportWidth", m_width);
    WriteProfileInt(kExportSection, u"AviExportHeight", m_height);
    WriteProfileBool(kExportSection, u"AviExportLockAR", m_bLockAspectRatio);
    WriteProfileDouble(kExportSection, u"AviExportAR", m_aspectRatio);
    WriteProfileDouble(kExportSection, u"AviExportFPS", m_fps);
    WriteProfileBool(kExportSection, u"AviExportLoop", m_bLoop);
    WriteProfileBool(kExportSection, u"AviExportPlay", m_bPlay);
    WriteProfileBool(kExportSection, u"AviExportPrompt", m_bPrompt);
    WriteProfileBool(kExportSection, u"AviExportAntiAlias", m_bAntiAlias);
}
