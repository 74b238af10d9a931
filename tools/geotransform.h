// CGeoTransform: WGS84 latitude and longitude to model inches and back through the UTM zone of
// one location, which maps to the model origin; and the model's "GeoReference" dictionary writers.
#pragma once

class CAttributeNamed;
class CKorvantaModel;

class CGeoTransform
{
public:
    CGeoTransform(double latitude, double longitude);
    ~CGeoTransform();
    CGeoTransform(const CGeoTransform&) = delete;
    CGeoTransform& operator=(const CGeoTransform&) = delete;

    void SetLocation(double latitude, double longitude);

    // in: longitude, latitude (degrees), height (metres); out: model inches. False, out untouched,
    // without a forward transformation or when the projection fails.
    bool LatLongToModel(const double in[3], double out[3]) const;
    // in: model inches; out: longitude, latitude (degrees), height (metres).
    bool ModelToLatLong(const double in[3], double out[3]) const;

    double GetLatitude() const { return m_latitude; }
    double GetLongitude() const { return m_longitude; }
    double GetNorthAngle() const { return m_northAngle; }
    double GetOffsetX() const { return m_offsetX; }
    double GetOffsetY() const { return m_offsetY; }

    // The UTM zone (1 to 60) and hemisphere a location is projected in.
    static int UTMZone(double longitude);
    static bool IsNorthern(double latitude) { return latitude > 0.0; }

private:
    void Reset();
    void SetUp();
    double ComputeNorthAngle() const;

    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_northAngle = 0.0;
    double m_scale = 0.0;
    // GDAL's coordinate transformations, both ways; null when there is none.
    void* m_pToProjected = nullptr;
    void* m_pFromProjected = nullptr;
};

CAttributeNamed* GetOrCreateGeoReferenceDictionary(CKorvantaModel* model);
// z: model height (inches) of the reference point's ground.
void ApplyGeoReference(CKorvantaModel* model, const CGeoTransform& transform, double z, bool zValueCentered);
void ApplyGeoReference(CKorvantaModel* model, const CGeoTransform& transform, double z, bool zValueCentered,
                       bool onOceanFloor);
void StoreManualLocation(CAttributeNamed* geoReference, const CGeoTransform& transform);
// Answers whether the height was centered; *z is minus "ModelTranslationZ" when that key exists.
bool GetGeoReferenceZ(CKorvantaModel* model, double* z);
// Time-zone offset, in hours, written with a geo-reference: longitude / 12 toward zero, plus 1.
int GeoReferenceTimeZone(double longitude);
