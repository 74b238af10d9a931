// The application-wide settings that no model stores: one process-wide value per key with its typed
// getter (Get<Key>), write-through setters for many keys, the whole set read (Load) and written (Save).
// Values live in the user defaults under "Korvanta.<section>.<key>": section "Preferences", except the
// five level-of-detail keys in "LODPreferences". The units and snapping keys live in the units options.
#pragma once

#include "foundation/CString.h"

// Every preference variable: type, key, compiled default. The key names the getter and the stored
// entry alike.
#define KV_PREFERENCES(X)                                                                                    \
    X(bool, DisplayCrosshairs, false)                                                                        \
    X(bool, IntersectEdges, true)                                                                            \
    X(int, ClickStyle, 2)                                                                                    \
    X(bool, ContinueLineMode, true)                                                                          \
    X(bool, AutoSave, true)                                                                                  \
    X(int, AutoSaveFreq, 5)                                                                                  \
    X(bool, SaveBackup, true)                                                                                \
    X(bool, EnableCheckValidity, true)                                                                       \
    X(bool, EnableTransactionCV, false)                                                                      \
    X(double, LastUpdateCheck, 0.0)                                                                          \
    X(int, WheelStyle, 0)                                                                                    \
    X(bool, ExportEdges, false)                                                                              \
    X(bool, ExportFaces, true)                                                                               \
    X(bool, ExportConstrLines, false)                                                                        \
    X(int, Export3DDefaultIndex, 1)                                                                          \
    X(CString, ExportDWGFormat, u"AutoCAD DWG")                                                              \
    X(int, ExportRasterFormat, 0)                                                                            \
    X(bool, EpxExportEdges, false)                                                                           \
    X(bool, EpxExportTextures, true)                                                                         \
    X(bool, EpxExportUseVPSize, true)                                                                        \
    X(int, EpxExportWidth, 100)                                                                              \
    X(int, EpxExportHeight, 100)                                                                             \
    X(bool, EpxExportGenGroundPlane, false)                                                                  \
    X(bool, ImageExportUseAA, true)                                                                          \
    X(int, JpgExportQuality, 100)                                                                            \
    X(CString, ImportDefaultId, u"com.korvanta.importers.3ds")                                               \
    X(CString, ImportInitialDirectory, u"")                                                                  \
    X(CString, ExportInitialDirectory, u"")                                                                  \
    X(int, ImportImageAsType, 0)                                                                             \
    X(int, ImportDwgUnits, 0)                                                                                \
    X(bool, ImportMergeFaces, false)                                                                         \
    X(bool, ImportOrientFaces, false)                                                                        \
    X(bool, DwgImportPreserveOrigin, false)                                                                  \
    X(int, MinSnapPixels, 2)                                                                                 \
    X(int, AAMethod, 0)                                                                                      \
    X(bool, UpdateDefaultOn, true)                                                                           \
    X(bool, UpdateDefaultColorOn, true)                                                                      \
    X(bool, AutoDrawingPlane, true)                                                                          \
    X(bool, ShowInferenceTips, true)                                                                         \
    X(CString, BrowserHome, u"")                                                                             \
    X(bool, DisplayTabs, true)                                                                               \
    X(int, MaxUndo, 100)                                                                                     \
    X(int, UseFastFeedback7, 1)                                                                              \
    X(int, NewModelCount, 0)                                                                                 \
    X(int, CarmackReverse, 0)                                                                                \
    X(bool, HelpContentDiagnostics, false)                                                                   \
    X(bool, VCBShowTypedInputBackground, true)                                                               \
    X(int, VCBTimoutSeconds, 5)                                                                              \
    X(bool, CheckForUpdates, true)                                                                           \
    X(bool, GfxUseSceneGraphOnScreen, true)                                                                  \
    X(bool, GfxUseSceneGraphOffScreen, true)                                                                 \
    X(bool, GfxUseSceneGraphForNicerTransparency, false)                                                     \
    X(int, MaxContextSize, 0)                                                                                \
    X(int, ItemBufferMaxSize, 800)                                                                           \
    X(double, ItemBufferReductionTarget, 0.5)                                                                \
    X(int, ItemBufferCheckPad, 2)                                                                            \
    X(int, ItemBufferTestInterval, 8)                                                                        \
    X(int, ItemBufferTestIntervalSlow, 1)                                                                    \
    X(double, MaxDrawTime, 0.1667)                                                                           \
    X(int, RequiredToolLOD, 7)                                                                               \
    X(int, RequiredCameraLOD, 3)                                                                             \
    X(double, FullDetailRenderDelayMin, 1.0)                                                                 \
    X(double, FullDetailRenderDelayMax, 5.0)

// Setters that store the value and write it under its key at once.
#define KV_WRITE_THROUGH_PREFERENCES(X)                                                                      \
    X(int, ExportRasterFormat)                                                                               \
    X(bool, EpxExportEdges)                                                                                  \
    X(bool, EpxExportTextures)                                                                               \
    X(int, EpxExportWidth)                                                                                   \
    X(int, EpxExportHeight)                                                                                  \
    X(bool, EpxExportGenGroundPlane)                                                                         \
    X(bool, ImageExportUseAA)                                                                                \
    X(int, JpgExportQuality)                                                                                 \
    X(int, ImportDwgUnits)                                                                                   \
    X(bool, EpxExportUseVPSize)                                                                              \
    X(bool, ImportMergeFaces)                                                                                \
    X(bool, ImportOrientFaces)                                                                               \
    X(bool, DwgImportPreserveOrigin)                                                                         \
    X(int, WheelStyle)                                                                                       \
    X(bool, ExportEdges)                                                                                     \
    X(bool, ExportFaces)                                                                                     \
    X(bool, ExportConstrLines)                                                                               \
    X(int, Export3DDefaultIndex)                                                                             \
    X(int, ImportImageAsType)                                                                                \
    X(const CString&, ExportDWGFormat)                                                                       \
    X(const CString&, ImportDefaultId)                                                                       \
    X(const CString&, ImportInitialDirectory)                                                                \
    X(const CString&, ExportInitialDirectory)                                                                \
    X(bool, VCBShowTypedInputBackground)                                                                     \
    X(int, VCBTimoutSeconds)                                                                                 \
    X(bool, CheckForUpdates)

// The level-of-detail setters write first and store afterwards.
#define KV_LEVEL_OF_DETAIL_PREFERENCES(X)                                                                    \
    X(double, MaxDrawTime)                                                                                   \
    X(int, RequiredToolLOD)                                                                                  \
    X(int, RequiredCameraLOD)                                                                                \
    X(double, FullDetailRenderDelayMin)                                                                      \
    X(double, FullDetailRenderDelayMax)

// Setters that only store.
#define KV_STORE_ONLY_PREFERENCES(X)                                                                         \
    X(bool, DisplayCrosshairs)                                                                               \
    X(bool, UpdateDefaultOn)                                                                                 \
    X(bool, UpdateDefaultColorOn)                                                                            \
    X(double, LastUpdateCheck)                                                                               \
    X(int, NewModelCount)                                                                                    \
    X(int, UseFastFeedback7)

// A set of static functions whose declarations mostly come from the X-macro lists above, so an
// edit to a list edits this interface. A row in KV_PREFERENCES yields only a getter; a setter
// appears only when the key also stands in one of the three setter lists. AutoSave and MaxUndo,
// for example, have a getter and no setter here. EnableCheckValidity is kept out of the setter
// lists because its setter does more than store and write, and AlwaysFixValidityErrors is in no
// list at all because the model holds its value.
class Preferences
{
public:
    // The functions are static and need no object. The destructor has no body here, so the program
    // must supply exactly one definition for it, as for other virtual functions that are not
    // inline.
    virtual ~Preferences();

// Token pasting builds the name: X(int, MaxUndo, 100) becomes "static int GetMaxUndo();". The
// default is accepted and dropped, because each row passes three arguments and the declaration
// needs two. Getters return by value, so the caller of a CString getter holds its own string, not
// a reference to the stored one.
#define KV_PREFERENCE_GETTER(Type, Key, Default) static Type Get##Key();
    // The key's spelling is part of the stored entry, as in "Korvanta.Preferences.MaxUndo" or
    // "Korvanta.LODPreferences.MaxDrawTime". Renaming a row therefore renames the getter and also
    // leaves values saved under the old name unread; Load then finds no entry and keeps the value
    // in effect. KV_PREFERENCES stays defined after this header, so other sources can expand the
    // same rows, while the helper macro is removed right after use.
    KV_PREFERENCES(KV_PREFERENCE_GETTER)
#undef KV_PREFERENCE_GETTER
    // Held by the model, which repairs validity problems without asking when it is set.
    static bool GetAlwaysFixValidityErrors();

// Type is pasted as the whole parameter type, which is why the string rows of the setter lists say
// "const CString&" while KV_PREFERENCES says plain CString. A type containing a comma outside
// parentheses, such as a map with two template arguments, would be split into two macro arguments
// and would not expand.
#define KV_PREFERENCE_SETTER(Type, Key) static void Set##Key(Type value);
    // The three lists expand to identical declarations; they differ only in when a value reaches
    // the user defaults. A caller of SetJpgExportQuality needs nothing more, whereas a value given
    // to a store-only setter such as SetLastUpdateCheck is not written by that call and needs a
    // later save. Moving a key between lists changes this without any error at the call sites. A
    // key may stand in one setter list only, since a second entry with the same type would declare
    // the same member twice, which does not compile.
    KV_WRITE_THROUGH_PREFERENCES(KV_PREFERENCE_SETTER)
    KV_LEVEL_OF_DETAIL_PREFERENCES(KV_PREFERENCE_SETTER)
    KV_STORE_ONLY_PREFERENCES(KV_PREFERENCE_SETTER)
#undef KV_PREFERENCE_SETTER
    // Stores into the model's switch and writes through.
    static void SetAlwaysFixValidityErrors(bool value);
    // Stores, writes through, then turns the model's validity checks off when false.
    static void SetEnableCheckValidity(bool value);
    // Counts a Save As.
    static void IncrementNewModelCount();
    // The window document's name for the same count.
    static void CountSaveAs()
    {
        // Both names lead to one counter, so a Save As must go through one of them and not both,
        // or it is counted twice.
        IncrementNewModelCount();
    }

    // Reads the whole set: the regional defaults first, then every stored key, each with the value in
    // effect as its default, so a missing entry changes nothing.
    static void Load();
    // Writes the whole set; never removes an entry.
    static void Save();
    // The regional defaults of the localised data file: location, length format, unit, precision and
    // snap length. Out-of-range values are reported, then clamped.
    static void LoadValidatedDefaults();
    // This function and the three after it take no arguments and return nothing, so a caller
    // passes no document and gets no result to check.
    static void LoadDrawingOptions();
    static void SaveDrawingOptions();
    static void LoadDocumentOptions();
    static void SaveDocumentOptions();
    // SetUseFastFeedback7 is a store-only setter: the new value does not reach the user defaults
    // by setting it, so saving is a separate step.
    static void SaveFastFeedback();
    // The data folder joined with "Components"; on this system just "Components".
    static CString GetDefaultComponentsFolder();
};

// Switched off by Preferences::Load; the tools' interference detection reads it.
extern bool gInterferenceDetectionEnabled;

// Turns scene-graph drawing off for the chosen views for its lifetime; each switch that was on
// comes back on at the end, also when an exception leaves the scope.
class CSuspendSceneGraphUse
{
public:
    // The two flags choose independently: (true, false) suspends on-screen drawing and leaves
    // off-screen drawing as it is. Preferences declares getters for GfxUseSceneGraphOnScreen and
    // GfxUseSceneGraphOffScreen but no setters, so callers of that class have no setter for
    // switching them by hand.
    CSuspendSceneGraphUse(bool bOnScreen, bool bOffScreen);
    // The restore happens here, so the object must be a named local that outlives the drawing; an
    // unnamed temporary would be destroyed at the end of its own statement, before the drawing
    // starts. Nested objects work because destruction runs in reverse order: the inner one finds
    // the switch already off and leaves it off, and the outer one, which found it on, turns it
    // back on.
    ~CSuspendSceneGraphUse();
    // A copy would carry the same saved state and restore it a second time, possibly turning a
    // switch on while the other object's scope still needs it off. Declaring the copy operations
    // also keeps the compiler from generating moves, so the object stays in the scope that made
    // it.
    CSuspendSceneGraphUse(const CSuspendSceneGraphUse&) = delete;
    // Assignment would overwrite the saved state of the target, and the switch it had turned off
    // could then stay off.
    CSuspendSceneGraphUse& operator=(const CSuspendSceneGraphUse&) = delete;

private:
    // Neither saved flag has an initializer, so the constructor must set both, including the one
    // for a kind of view that was not chosen; otherwise the destructor would decide on an
    // indeterminate value.
    bool m_bSavedOnScreen;
    // Kept apart from the on-screen flag because the two switches can start out different. With
    // on-screen on, off-screen off and both chosen, only on-screen drawing may come back on at the
    // end.
    bool m_bSavedOffScreen;
};
