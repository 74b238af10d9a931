// The geographic conversions that take a model: its geo-location is the place of its shadow
// information, and its north angle turns the local mapping about the vertical axis.
#pragma once

#include "foundation/geocoordinates.h"
#include "geometry/point3d.h"

class CKorvantaModel;

// (0, 0) without a model or without shadow information.
CGeoLatLong GetModelLatLong(const CKorvantaModel* pModel);
tavrel::geometry::CPoint3d LatLongToModelPoint(const CGeoLatLong& latLong, const CKorvantaModel* pModel);
CGeoLatLong ModelPointToLatLong(const tavrel::geometry::CPoint3d& point, const CKorvantaModel* pModel);
CUTMCoordinate ModelPointToUTM(const tavrel::geometry::CPoint3d& point, const CKorvantaModel* pModel);
tavrel::geometry::CPoint3d UTMToModelPoint(const CUTMCoordinate& coordinate, const CKorvantaModel* pModel);
