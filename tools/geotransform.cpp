/*
 * Converts between longitude and latitude and model coordinates in inches, using a WGS84 UTM
 * projection from GDAL, and keeps the result in the model's geo-reference dictionary. A
 * CGeoTransform picks the zone of its location, builds one transformation for either direction,
 * and shifts the plane so that the location falls on the model origin; the north angle is then
 * measured through that finished mapping. If GDAL or a transformation is unavailable, the
 * conversions that need it answer false. The dictionary functions below copy the transform's
 * values into named keys, with heights stored negated.
 */
#include "tools/geotransform.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include <memory>

#include <cpl_error.h>
#include <ogr_srs_api.h>

#include "model/components/component.h"
#include "model/entity/attributenamed.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "platform/base/clock.h"
#include "platform/base/sharedlibrary.h"

using tavrel::utils::CTypedValue;
using tavrel::utils::kVtDouble;
using tavrel::utils::kVtEmpty;

namespace
{

// Model coordinates are in inches, while the projection works in its own linear unit.
constexpr double kInchesPerMetre = 39.3700787401575;
constexpr double kDegreesPerRadian = 57.29577951308232;
// One sixtieth of a degree, the step north over which ComputeNorthAngle measures direction.
constexpr double kArcMinute = 0.016666666666666666;

// Longitudes outside -180..180 are brought back into it, so the zone stays a real UTM zone.
double WrapLongitude(double longitude)
{
    if (longitude >= -180.0 && longitude <= 180.0)
        return longitude;
    // 190 gives fmod(370, 360) = 10 and so -170. For -190 fmod keeps the sign and gives -10, which
    // the next step lifts to 350, so the result is 170. An infinite longitude comes out as NaN,
    // which UTMZone and SetUp both test for.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

// GDAL, with the many libraries it brings, is loaded when a location is first projected: a run
// that projects none (a snapshot, a print, most windows) does not spend its start on loading them.
// Its C functions, all of them or none.
struct CGdal
{
    // decltype takes the exact signatures from the GDAL headers without referring to the functions
    // at link time, so the program can start without the library.
    decltype(&OSRNewSpatialReference) newReference = nullptr;
    decltype(&OSRDestroySpatialReference) destroyReference = nullptr;
    decltype(&OSRSetProjCS) setProjCS = nullptr;
    decltype(&OSRSetWellKnownGeogCS) setWellKnownGeogCS = nullptr;
    decltype(&OSRSetUTM) setUTM = nullptr;
    decltype(&OSRGetLinearUnits) getLinearUnits = nullptr;
    decltype(&OSRSetAxisMappingStrategy) setAxisMappingStrategy = nullptr;
    decltype(&OCTNewCoordinateTransformation) newTransformation = nullptr;
    decltype(&OCTDestroyCoordinateTransformation) destroyTransformation = nullptr;
    decltype(&OCTTransform) transform = nullptr;
    decltype(&CPLPushErrorHandler) pushErrorHandler = nullptr;
    decltype(&CPLPopErrorHandler) popErrorHandler = nullptr;
    decltype(&CPLQuietErrorHandler) quietErrorHandler = nullptr;
    bool loaded = false;
};

// The lambda runs once, on first use, and its result is kept. A failed load is therefore not tried
// again in the same run, and callers see loaded as false.
const CGdal& Gdal()
{
    static const CGdal gdal = []
    {
        CGdal api;
        // Kept for the rest of the run: transformations made by it may live as long.
        static std::unique_ptr<platform::SharedLibrary> library =
            platform::SharedLibrary::openInstalled(KV_GDAL_LIBRARY);
        if (!library)
            return api;
        bool all = true;
        auto bind = [&](auto& function, const char* name)
        {
            // The name must belong to the same function as the member: the cast accepts any
            // symbol, so a mismatch would show only when the call is made.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library->symbol(name));
            all = all && function != nullptr;
        };
        bind(api.newReference, "OSRNewSpatialReference");
        bind(api.destroyReference, "OSRDestroySpatialReference");
        bind(api.setProjCS, "OSRSetProjCS");
        bind(api.setWellKnownGeogCS, "OSRSetWellKnownGeogCS");
        bind(api.setUTM, "OSRSetUTM");
        bind(api.getLinearUnits, "OSRGetLinearUnits");
        bind(api.setAxisMappingStrategy, "OSRSetAxisMappingStrategy");
        bind(api.newTransformation, "OCTNewCoordinateTransformation");
        bind(api.destroyTransformation, "OCTDestroyCoordinateTransformation");
        bind(api.transform, "OCTTransform");
        bind(api.pushErrorHandler, "CPLPushErrorHandler");
        bind(api.popErrorHandler, "CPLPopErrorHandler");
        bind(api.quietErrorHandler, "CPLQuietErrorHandler");
        // One missing symbol leaves loaded false even though other pointers may be set, so loaded
        // is the thing to test, not a single pointer.
        api.loaded = all;
        return api;
    }();
    return gdal;
}

// A point or location the projection cannot take is answered by the result; GDAL's own message on
// standard error would only repeat it.
class CQuietGdalErrors
{
public:
    // Calls through the table without a check, so it may be created only once GDAL is loaded.
    // SetUp tests that first, and TransformPoint is reached only with a transformation, which
    // cannot exist otherwise. Handlers form a stack, so this push needs the matching pop in the
    // destructor.
    CQuietGdalErrors() { Gdal().pushErrorHandler(Gdal().quietErrorHandler); }
    ~CQuietGdalErrors() { Gdal().popErrorHandler(); }
    CQuietGdalErrors(const CQuietGdalErrors&) = delete;
    CQuietGdalErrors& operator=(const CQuietGdalErrors&) = delete;
};

// A spatial reference of its own, given back at the end of the scope.
class CSpatialReference
{
public:
    CSpatialReference() : m_handle(Gdal().newReference(nullptr)) {}
    ~CSpatialReference()
    {
        if (m_handle != nullptr)
            Gdal().destroyReference(m_handle);
    }
    CSpatialReference(const CSpatialReference&) = delete;
    CSpatialReference& operator=(const CSpatialReference&) = delete;
    OGRSpatialReferenceH get() const { return m_handle; }

private:
    OGRSpatialReferenceH m_handle;
};

// GDAL 3 otherwise takes geographic coordinates as latitude first and swaps them silently.
void UseLongitudeFirst(const CSpatialReference& reference)
{
    Gdal().setAxisMappingStrategy(reference.get(), OAMS_TRADITIONAL_GIS_ORDER);
}

// Converts one point in place. A non-finite result counts as failure even when GDAL reports
// success, and x, y and z may already be changed by then, so callers pass local copies.
bool TransformPoint(void* transformation, double& x, double& y, double& z)
{
    CQuietGdalErrors quiet;
    return Gdal().transform(static_cast<OGRCoordinateTransformationH>(transformation), 1, &x, &y, &z) != 0 &&
           std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

} // namespace

CGeoTransform::CGeoTransform(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = WrapLongitude(longitude);
    // The north angle is computed through the mapping, so SetUp has to finish first. SetLocation
    // keeps the same order, after a Reset.
    SetUp();
    m_northAngle = ComputeNorthAngle();
}

CGeoTransform::~CGeoTransform()
{
    Reset();
}

void CGeoTransform::Reset()
{
    for (void* transformation : {m_pToProjected, m_pFromProjected})
        if (transformation != nullptr)
            Gdal().destroyTransformation(static_cast<OGRCoordinateTransformationH>(transformation));
    // Cleared so that SetUp can return early without leaving destroyed handles behind. The offsets
    // must go back to zero too, because SetUp measures the new ones through LatLongToModel, which
    // adds the current ones.
    m_pToProjected = nullptr;
    m_pFromProjected = nullptr;
    m_offsetX = m_offsetY = m_northAngle = m_scale = 0.0;
}

void CGeoTransform::SetLocation(double latitude, double longitude)
{
    Reset();
    m_latitude = latitude;
    m_longitude = WrapLongitude(longitude);
    SetUp();
    m_northAngle = ComputeNorthAngle();
}

int CGeoTransform::UTMZone(double longitude)
{
    const double wrapped = WrapLongitude(longitude);
    if (std::isnan(wrapped))
        return 0;
    // Zones are 6 degrees wide, counted eastwards from -180. Longitude -122.4 gives 57.6, cut to
    // 57, and 57 / 6 + 1 = 10.
    const int zone = static_cast<int>(wrapped + 180.0) / 6 + 1;
    // 180 itself would be zone 61; it is the east edge of zone 60.
    return zone > 60 ? 60 : zone;
}

void CGeoTransform::SetUp()
{
    // A NaN location has no zone; converting it to an integer is undefined, so nothing converts.
    if (std::isnan(m_latitude) || std::isnan(m_longitude))
        return;
    // Without GDAL nothing is projected, as for a location it cannot take.
    const CGdal& gdal = Gdal();
    if (!gdal.loaded)
        return;
    // Declared before the two references so that it is destroyed after them, and messages stay
    // quiet while they are released.
    CQuietGdalErrors quiet;
    CSpatialReference projected;
    CSpatialReference geographic;
    if (projected.get() == nullptr || geographic.get() == nullptr)
        return;
    gdal.setProjCS(projected.get(), "UTM 17");
    gdal.setWellKnownGeogCS(projected.get(), "WGS84");
    gdal.setUTM(projected.get(), UTMZone(m_longitude), IsNorthern(m_latitude) ? TRUE : FALSE);
    // GDAL answers metres per projected unit, so this is inches per unit: about 39.37 when the
    // unit is the metre. It is set before the transformations because both conversions depend on
    // it.
    m_scale = gdal.getLinearUnits(projected.get(), nullptr) * kInchesPerMetre;
    gdal.setWellKnownGeogCS(geographic.get(), "WGS84");
    UseLongitudeFirst(projected);
    UseLongitudeFirst(geographic);

    m_pToProjected = gdal.newTransformation(geographic.get(), projected.get());
    if (m_pToProjected == nullptr)
        return;
    // If this one fails, the forward transformation is kept and still released by Reset, but the
    // offsets stay zero and ModelToLatLong answers false.
    m_pFromProjected = gdal.newTransformation(projected.get(), geographic.get());
    if (m_pFromProjected == nullptr)
        return;
    const double location[3] = {m_longitude, m_latitude, 0.0};
    double model[3] = {0.0, 0.0, 0.0};
    // With the offsets still zero this gives the raw projected position in inches. Its negative
    // becomes the offset, so the location itself maps to (0, 0). If the conversion fails, the
    // offsets stay zero.
    if (LatLongToModel(location, model))
    {
        m_offsetX = -model[0];
        m_offsetY = -model[1];
    }
}

// Projects a point one arc minute north of the location and takes its direction from the model
// origin. Grid north and true north generally differ away from a zone's central meridian, which is
// what the angle captures.
double CGeoTransform::ComputeNorthAngle() const
{
    const double north[3] = {m_longitude, m_latitude + kArcMinute, 0.0};
    double model[3] = {0.0, 0.0, 0.0};
    if (!LatLongToModel(north, model))
        model[0] = model[1] = 0.0;
    // With x before y the angle runs clockwise from the model's Y axis. A point at (-1, 100) gives
    // about -0.57, reported as 359.43. A failed projection leaves (0, 0), which gives 0.
    double angle = std::atan2(model[0], model[1]) * kDegreesPerRadian;
    if (angle < 0.0)
        angle += 360.0;
    return angle;
}

// Takes longitude, latitude and height in that order, in degrees for the first two. On failure out
// is left untouched.
bool CGeoTransform::LatLongToModel(const double in[3], double out[3]) const
{
    if (m_pToProjected == nullptr)
        return false;
    double x = in[0];
    double y = in[1];
    double z = in[2];
    if (!TransformPoint(m_pToProjected, x, y, z))
        return false;
    out[0] = m_scale * x + m_offsetX;
    out[1] = m_scale * y + m_offsetY;
    out[2] = m_scale * z;
    return true;
}

bool CGeoTransform::ModelToLatLong(const double in[3], double out[3]) const
{
    if (m_pFromProjected == nullptr)
        return false;
    // Undoes LatLongToModel: the offset comes off before the division. m_scale is not zero here,
    // as m_pFromProjected is only made after SetUp has set the scale.
    double x = (in[0] - m_offsetX) / m_scale;
    double y = (in[1] - m_offsetY) / m_scale;
    double z = in[2] / m_scale;
    if (!TransformPoint(m_pFromProjected, x, y, z))
        return false;
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return true;
}

int GeoReferenceTimeZone(double longitude)
{
    if (!std::isfinite(longitude))
        return 1;
    return static_cast<int>(WrapLongitude(longitude)) / 12 + 1;
}

// ---- the model's "GeoReference" dictionary

namespace
{

// These spellings are the stored keys, so readers and writers must agree on them.
// SetUsesGeoReferencing in georeferencehelper writes UsesGeoReferencing through a literal of its
// own, which has to change together with this one.
const CString kGeoLatitude(u"Latitude");
const CString kGeoLongitude(u"Longitude");
const CString kGeoLocationSource(u"LocationSource");
const CString kGeoUsesGeoReferencing(u"UsesGeoReferencing");
const CString kGeoNorthAngle(u"GeoReferenceNorthAngle");
const CString kGeoTimeStamp(u"TimeStamp");
const CString kGeoTranslationX(u"ModelTranslationX");
const CString kGeoTranslationY(u"ModelTranslationY");
const CString kGeoTranslationZ(u"ModelTranslationZ");
const CString kGeoZValueCentered(u"ZValueCentered");
const CString kGeoOnOceanFloor(u"onOceanFloor");

// The keys every writer sets from the transform alone.
void SetLocationKeys(CAttributeNamed* geoReference, const CGeoTransform& transform)
{
    geoReference->SetValue(kGeoLatitude, CTypedValue(transform.GetLatitude()));
    geoReference->SetValue(kGeoLongitude, CTypedValue(transform.GetLongitude()));
}

void SetTranslationKeys(CAttributeNamed* geoReference, const CGeoTransform& transform)
{
    geoReference->SetValue(kGeoTranslationX, CTypedValue(transform.GetOffsetX()));
    geoReference->SetValue(kGeoTranslationY, CTypedValue(transform.GetOffsetY()));
}

} // namespace

// Null when there is no model or no root component to hang the dictionary on; the writers then
// store nothing in it.
CAttributeNamed* GetOrCreateGeoReferenceDictionary(CKorvantaModel* model)
{
    if (model == nullptr || model->GetRootComponent() == nullptr)
        return nullptr;
    if (CAttributeNamed* existing = model->GetGeoReferenceDictionary())
        return existing;
    auto* geoReference = new CAttributeNamed(u"GeoReference");
    model->GetRootComponent()->AddAttribute(geoReference);
    return geoReference;
}

// Updates the shadow info first, then the dictionary, so both hold the same place and north angle.
// The shadow part is done even if no dictionary can be made.
void ApplyGeoReference(CKorvantaModel* model, const CGeoTransform& transform, double z, bool zValueCentered)
{
    if (model == nullptr)
        return;
    if (CShadowInfo* shadowInfo = model->GetShadowInfo())
    {
        shadowInfo->RecordChange(true);
        // SetLocation takes longitude before latitude, the reverse of the CGeoTransform
        // constructor. Country and city become N/A because the transform knows only coordinates.
        shadowInfo->SetLocation(CString(u"N/A"), CString(u"N/A"), transform.GetLongitude(),
                                transform.GetLatitude(), GeoReferenceTimeZone(transform.GetLongitude()));
        shadowInfo->SetNorthAngle(transform.GetNorthAngle());
    }
    CAttributeNamed* geoReference = GetOrCreateGeoReferenceDictionary(model);
    if (geoReference == nullptr)
        return;
    SetLocationKeys(geoReference, transform);
    geoReference->SetValue(kGeoLocationSource, CTypedValue(u"Orvinia"));
    geoReference->SetValue(kGeoUsesGeoReferencing, CTypedValue(true));
    geoReference->SetValue(kGeoNorthAngle, CTypedValue(transform.GetNorthAngle()));
    // The stored form is a 32-bit count of seconds.
    geoReference->SetValue(kGeoTimeStamp, CTypedValue(static_cast<int>(platform::currentTime())));
    SetTranslationKeys(geoReference, transform);
    // Stored as the translation that brings height z to zero: z = 250 is kept as -250, and
    // GetGeoReferenceZ turns the sign back.
    geoReference->SetValue(kGeoTranslationZ, CTypedValue(-z));
    if (zValueCentered)
        geoReference->SetValue(kGeoZValueCentered, CTypedValue(-z));
}

void ApplyGeoReference(CKorvantaModel* model, const CGeoTransform& transform, double z, bool zValueCentered,
                       bool onOceanFloor)
{
    ApplyGeoReference(model, transform, z, zValueCentered);
    // The ocean floor key is written only for a height that is not centred, with the same negated
    // value as ModelTranslationZ.
    if (zValueCentered || !onOceanFloor)
        return;
    if (CAttributeNamed* geoReference = model != nullptr ? model->GetGeoReferenceDictionary() : nullptr)
        geoReference->SetValue(kGeoOnOceanFloor, CTypedValue(-z));
}

void StoreManualLocation(CAttributeNamed* geoReference, const CGeoTransform& transform)
{
    if (geoReference == nullptr)
        return;
    geoReference->SetValue(kGeoLocationSource, CTypedValue(u"Manual"));
    // Whether geo-referencing is in use is kept as it was; a missing or unreadable flag is written
    // as false.
    bool uses = false;
    if (!geoReference->GetValue(kGeoUsesGeoReferencing).GetBool(uses))
        uses = false;
    geoReference->SetValue(kGeoUsesGeoReferencing, CTypedValue(uses));
    SetLocationKeys(geoReference, transform);
    geoReference->SetValue(kGeoNorthAngle, CTypedValue(transform.GetNorthAngle()));
    SetTranslationKeys(geoReference, transform);
    // A manual location has no height. With both keys gone, GetGeoReferenceZ answers false and
    // leaves the caller's z as it was.
    geoReference->DeleteValue(kGeoZValueCentered);
    geoReference->DeleteValue(kGeoTranslationZ);
}

// The answer says whether the height is centred, not whether one was found. z is both input and
// output, and may be null: it keeps the caller's value when the model is not geo-referenced or has
// no stored translation, so it should be set beforehand.
bool GetGeoReferenceZ(CKorvantaModel* model, double* z)
{
    if (model == nullptr || !model->UsesGeoReferencing())
        return false;
    CAttributeNamed* geoReference = model->GetGeoReferenceDictionary();
    // The presence of a double under the key is what marks the height as centred; its value is not
    // read.
    const bool centered = geoReference->GetValue(kGeoZValueCentered).GetType() == kVtDouble;
    const CTypedValue translation = geoReference->GetValue(kGeoTranslationZ);
    if (translation.GetType() != kVtEmpty && z != nullptr)
    {
        double value = *z;
        if (translation.GetDouble(value))
            *z = value;
        *z = -*z;
    }
    return centered;
}
