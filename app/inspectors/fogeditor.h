// CFogEditor: the fog settings of the active model's rendering options as the fog panel changes them;
// each change is an undoable step of the model (which marks the active document changed) and redraws
// the active view; the moves of one slider or of the colour fold into one step. The slider scale of fog
// distances is tied to the active view's near and far distances (near 0 and far 1000 without a
// view): the first fifth of the travel covers the distances up to near, the middle three fifths
// those between near and far, the last fifth those beyond far.
#pragma once

#include "foundation/color.h"
#include "view/document/undocombiner.h"

class CKorvantaMenu;
class CRenderingOptions;

constexpr double kFogNearFraction = 0.2;
constexpr double kFogFarFraction = 0.8;
constexpr double kFogMaxFraction = 0.999999;

// In [0, 1); a distance of 0 or less (or no number) answers 0.
double FogFractionFromDistance(double distance);
// At least 0; a fraction below 0 (or no number) answers 0, one above kFogMaxFraction counts as it.
double FogDistanceFromFraction(double fraction);

class CFogEditor
{
public:
    CFogEditor();

    // Null without an active model or when it has no rendering options; every setter then does
    // nothing and every query answers false or null.
    CRenderingOptions* GetRenderingOptions() const;

    // Turning fog on with neither distance set (both -1) starts it at the view's near distance and
    // ends it at its far distance.
    void SetDisplayFog(bool bOn);
    void SetFogColor(tavrel::utils::CColor color);
    void SetFogUseBkColor(bool bOn);
    void SetFogStartFraction(double fraction);
    void SetFogEndFraction(double fraction);

    // The view's near distance lies beyond the end of the fog (an end not set hides nothing).
    bool IsModelHiddenByFog() const;
    // "Faster" and "Nicer", the current hint checked; only while the debug menu shows. The caller owns
    // the menu.
    CKorvantaMenu* GetFogHintMenu() const;

private:
    CUndoCombiner m_distanceEdits;
    CUndoCombiner m_colorEdits;
};
