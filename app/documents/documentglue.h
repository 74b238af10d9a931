// What the application shell asks of the model code at start and at exit: the option sets travel
// between the application's defaults and the user's preferences, and a diagnostic of GUID texts.
#pragma once

// Once per run, when the first document is made: the localised default layer name and material
// prefix, then every option the option sets keep in the preferences (a missing preference keeps
// the option's value).
void LoadOptionsFromPreferences();
// When the application is about to quit: every option kept in the preferences is written, then the
// application's option sets are deleted.
void SaveOptionsToPreferences();
// The name the application's quit sequence uses.
inline void SaveApplicationOptions()
{
    SaveOptionsToPreferences();
}
// Prints a new GUID, reads its text back and prints whether both agree.
void TestGuidRoundTrip();
// Asks every window that shows the model to redraw.
class CKorvantaModel;
void InvalidateModelViews(CKorvantaModel* pModel);
// Before the first document: the preferences, then the options kept in them; once per run.
void InitializeModelLayer();
// At quit: the options and the preferences are written.
void ApplicationWillTerminate();
