/*
 * Links the latitude and longitude held in a model's shadow settings with its geo-reference
 * dictionary. The place is read from the shadow info, or from default coordinates when there is
 * none, turned into a CGeoTransform, and handed to the writers in geotransform. Setting the flag
 * on a model that has no dictionary first creates one with a manual location, so the flag lands
 * beside a place. The location text only reads the model.
 */
#include "tools/georeferencehelper.h"

#include <cmath>

#include "foundation/CString.h"
#include "foundation/cexception.h"
#include "foundation/geocoordinates.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/entity/attributenamed.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tools/geotransform.h"

namespace
{

constexpr unsigned kLocationFormatId = 58073;
constexpr unsigned kGeoReferencedLabelId = 58074;
constexpr unsigned kLocationLabelId = 58075;

} // namespace

bool PrepareGeoLocationChange()
{
    return true;
}

bool CopyGeoReference(CKorvantaModel* source, CKorvantaModel* target,
                      const tavrel::geometry::CTransformation& placement)
{
    if (source == nullptr || !source->UsesGeoReferencing())
        return false;
    // Only a translation carries a place over; a rotated or scaled copy has no single place.
    if (!placement.IsIdentityMatrix() ||
        std::fabs(placement.GetScales().X() - 1.0) >= tavrel::geometry::g_lengthTolerance)
        return false;
    // The placement's origin is a point in the source model, and the place under it becomes the
    // target's location. An origin of (0, 0, 0) gives the source's own place.
    const tavrel::geometry::CPoint3d origin = placement.GetOrigin();
    CShadowInfo* shadowInfo = source->GetShadowInfo();
    const double latitude = shadowInfo != nullptr ? shadowInfo->GetLatitude() : CShadowInfo::kDefaultLatitude;
    const double longitude =
        shadowInfo != nullptr ? shadowInfo->GetLongitude() : CShadowInfo::kDefaultLongitude;
    const CGeoTransform sourceTransform(latitude, longitude);
    // Must start at zero, since GetGeoReferenceZ leaves it alone when no translation is stored. A
    // stored ModelTranslationZ of -100 comes back as 100; with an origin Z of 20 the target is
    // given 120, stored as -120.
    double z = 0.0;
    const bool centered = GetGeoReferenceZ(source, &z);
    const double model[3] = {origin.X(), origin.Y(), origin.Z()};
    double place[3] = {0.0, 0.0, 0.0};
    if (!sourceTransform.ModelToLatLong(model, place))
        place[0] = place[1] = place[2] = 0.0;
    // ModelToLatLong answers longitude first while the constructor takes latitude first, hence the
    // swapped indices.
    const CGeoTransform targetTransform(place[1], place[0]);
    ApplyGeoReference(target, targetTransform, origin.Z() + z, centered);
    return true;
}

void StoreLocationFromShadowInfo(CAttributeNamed* geoReference, CShadowInfo* shadowInfo)
{
    if (geoReference == nullptr)
        return;
    const double latitude = shadowInfo != nullptr ? shadowInfo->GetLatitude() : CShadowInfo::kDefaultLatitude;
    const double longitude =
        shadowInfo != nullptr ? shadowInfo->GetLongitude() : CShadowInfo::kDefaultLongitude;
    const CGeoTransform transform(latitude, longitude);
    StoreManualLocation(geoReference, transform);
}

void SetUsesGeoReferencing(CKorvantaModel* model, bool uses)
{
    if (model == nullptr)
    {
        AfxAssertFailedLine("tools/georeferencehelper", 137, "model");
        return;
    }
    // Suspends undo until the function returns, which covers creating the dictionary as well as
    // setting the flag.
    CUndoSuspend suspend(true);
    CAttributeNamed* geoReference = model->GetGeoReferenceDictionary();
    if (geoReference == nullptr)
    {
        geoReference = GetOrCreateGeoReferenceDictionary(model);
        // StoreManualLocation writes the flag as false into a new dictionary, so this has to come
        // before the requested value is set below.
        StoreLocationFromShadowInfo(geoReference, model->GetShadowInfo());
    }
    if (geoReference != nullptr)
        geoReference->SetValue(CString(u"UsesGeoReferencing"), tavrel::utils::CTypedValue(uses));
}

NSString FormatModelLocation(CKorvantaModel* model)
{
    if (model == nullptr)
        AfxAssertFailedLine("macapp/MacUIServices", 22, "model != NULL");
    // These placeholders stay in the text when the model has no shadow info.
    CString country(u"N/A");
    CString city(u"N/A");
    CString latitudeText(u"N/A");
    CString longitudeText(u"N/A");
    CString label;
    label.LoadString(kLocationLabelId);
    if (model != nullptr)
    {
        if (CShadowInfo* shadowInfo = model->GetShadowInfo())
        {
            country = shadowInfo->GetCountry();
            city = shadowInfo->GetCity();
            const CGeoLatLong place(shadowInfo->GetLatitude(), shadowInfo->GetLongitude());
            latitudeText = FormatLatitude(place);
            longitudeText = FormatLongitude(place);
        }
        if (model->UsesGeoReferencing())
            label.LoadString(kGeoReferencedLabelId);
    }
    CString format;
    format.LoadString(kLocationFormatId);
    CString text;
    text.Format(static_cast<LPCTSTR>(format), static_cast<LPCTSTR>(label), static_cast<LPCTSTR>(country),
                static_cast<LPCTSTR>(city), static_cast<LPCTSTR>(latitudeText),
                static_cast<LPCTSTR>(longitudeText));
    return text.GetNSString();
}
