// Model-level geo-referencing: switching it on and off, a manual location from the shadow place,
// a geo-reference carried into another model, and the location text of tool tips.
#pragma once

#include "platform/base/string.h"

class CAttributeNamed;
class CKorvantaModel;
class CShadowInfo;

namespace tavrel::geometry
{
class CTransformation;
}

// Called as a location change of a geo-referenced model begins; nothing to prepare yet.
bool PrepareGeoLocationChange();
// False when the source is not geo-referenced or the placement rotates or scales.
bool CopyGeoReference(CKorvantaModel* source, CKorvantaModel* target,
                      const tavrel::geometry::CTransformation& placement);
void StoreLocationFromShadowInfo(CAttributeNamed* geoReference, CShadowInfo* shadowInfo);
// Not undoable.
void SetUsesGeoReferencing(CKorvantaModel* model, bool uses);
NSString FormatModelLocation(CKorvantaModel* model);
