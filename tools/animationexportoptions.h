// CAnimationExportOptions: the movie export settings, kept in the user preferences (section
// "Preferences", keys beginning with "AviExport"); the localised data file may give other defaults for
// the size, aspect ratio and frame rate.
#pragma once

class CAnimationExportOptions
{
public:
    // Reads every setting; a missing one keeps the data file's default, else the present value.
    void Load();
    void Save() const;

    int m_width = 320;
    int m_height = 240;
    bool m_bLockAspectRatio = true;
    double m_aspectRatio = 4.0 / 3.0;
    double m_fps = 10.0;
    bool m_bLoop = false;
    bool m_bPlay = true;
    bool m_bPrompt = true;
    bool m_bAntiAlias = false;
};
