/*
 * Takes a model's place and north angle from its shadow information and hands them to the
 * conversions that work on plain values. The UTM functions go by way of latitude and longitude in
 * both directions. A null model is accepted and gives the origin (0, 0) with a north angle of 0.
 */
#include "model/root/modelgeocoordinates.h"

#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"

using tavrel::geometry::CPoint3d;

namespace
{

const CShadowInfo* ModelShadowInfo(const CKorvantaModel* pModel)
{
    return pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
}

// Without shadow information north is the model's y axis.
double ModelNorthAngle(const CKorvantaModel* pModel)
{
    const CShadowInfo* pInfo = ModelShadowInfo(pModel);
    return pInfo != nullptr ? pInfo->GetNorthAngle() : 0.0;
}

} // namespace

CGeoLatLong GetModelLatLong(const CKorvantaModel* pModel)
{
    const CShadowInfo* pInfo = ModelShadowInfo(pModel);
    if (pInfo == nullptr)
        return CGeoLatLong(0.0, 0.0);
    return CGeoLatLong(pInfo->GetLatitude(), pInfo->GetLongitude());
}

CPoint3d LatLongToModelPoint(const CGeoLatLong& latLong, const CKorvantaModel* pModel)
{
    // The three arguments select the overload that takes an origin and an angle, so this is not a
    // recursion.
    return LatLongToModelPoint(latLong, GetModelLatLong(pModel), ModelNorthAngle(pModel));
}

CGeoLatLong ModelPointToLatLong(const CPoint3d& point, const CKorvantaModel* pModel)
{
    return ModelPointToLatLong(point, GetModelLatLong(pModel), ModelNorthAngle(pModel));
}

CUTMCoordinate ModelPointToUTM(const CPoint3d& point, const CKorvantaModel* pModel)
{
    return LatLongToUTM(ModelPointToLatLong(point, pModel));
}

CPoint3d UTMToModelPoint(const CUTMCoordinate& coordinate, const CKorvantaModel* pModel)
{
    return LatLongToModelPoint(UTMToLatLong(coordinate), pModel);
}
