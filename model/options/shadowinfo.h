// CShadowInfo: the shadow and sun settings of a model or a scene: the place, the local date and time
// of the shadows, north, the display switches and the light and dark levels. It keeps the sun
// direction, sunrise and sunset up to date, announces changes with "ShadowNotification" and caches
// the display lists of the shadow drawing, which it drops whenever the sun moves.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "foundation/typedvalue.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/options/accessormethods.h"
#include "model/scenes/sunpositionfinder.h"

// One edge segment of the shadow drawing's scratch buffer.
struct CEdgeSegment
{
    tavrel::geometry::CPoint3d m_start;
    tavrel::geometry::CPoint3d m_end;
};

// The payload of "ShadowNotification".
struct ShadowInfoChange
{
    int code;
    class CShadowInfo* pShadowInfo;
};

// Codes of "ShadowNotification".
enum
{
    kShadowTimeChanged = 0,
    kShadowDisplayChanged = 1,
    kShadowLightChanged = 2,
    kShadowPlaceChanged = 3,
    kShadowNorthChanged = 4,
    kShadowDisplayNorthChanged = 5,
    kShadowAllChanged = 6,
    kShadowSunForShadingChanged = 7,
    kShadowEdgesCastChanged = 8,
    kShadowOnGroundChanged = 9,
    kShadowOnFacesChanged = 10
};

class CShadowInfo : public CEntityInherit<CEntity, CShadowInfo, KVR_ShadowInfo>,
                    public CKeyedSettings<CShadowInfo>
{
    DECLARE_SERIAL(CShadowInfo)
    friend CEntityInherit;

public:
    using CUnitVector3d = tavrel::geometry::CUnitVector3d;

    CShadowInfo();
    // Every setting and derived value; no model, no display lists.
    CShadowInfo(const CShadowInfo& other);
    // The place, then CopyShadowSettings.
    CShadowInfo& operator=(const CShadowInfo& other);
    ~CShadowInfo() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override;
    virtual bool AreShadowsDisplayed() const { return m_displayShadows; }
    virtual int GetDayOfYear() const;

    // The owning model, for the model root's own settings only.
    void SetModel(CKorvantaModel* pModel) { m_pModel = pModel; }
    // Defaults, with the shadow time on midsummer of this year; announces nothing.
    void SetDefaults();
    // Everything but the place; display-list ids are forgotten, not deleted. Announces nothing.
    void CopyShadowSettings(const CShadowInfo& other);

    // ---- by key name (23 keys; GetValue, SetValue and GetAccessorMap come with CKeyedSettings)
    static void BuildAccessorMap();

    static void PostNotification(int code, CShadowInfo* pShadowInfo);

    // ---- place
    // Boulder, Colorado: the place of new shadow information.
    static constexpr double kDefaultLatitude = 40.017;
    static constexpr double kDefaultLongitude = -105.283;
    void SetLocation(const CString& country, const CString& city, double longitude, double latitude,
                     double tzOffset);
    bool IsDefaultLocation() const;
    CString GetCity() const { return m_city; }
    void SetCity(const CString& city) { m_city = city; }
    CString GetCountry() const { return m_country; }
    void SetCountry(const CString& country) { m_country = country; }
    double GetLongitude() const { return m_longitude; }
    void SetLongitude(double longitude);
    double GetLatitude() const { return m_latitude; }
    void SetLatitude(double latitude);
    // Hours local standard time is ahead of UTC.
    double GetTZOffset() const { return m_tzOffset; }
    void SetTZOffset(double offset);

    // ---- time
    CLocalTime GetShadowTime() const { return m_shadowTime; }
    void SetShadowTime(CLocalTime time);
    int32_t GetShadowTime_time_t() const { return m_shadowTime.GetTime(); }
    void SetShadowTime_time_t(int32_t time);
    bool GetDaylightSavings() const { return m_daylightSavings; }
    void SetDaylightSavings(bool bOn);
    CLocalTime GetSunRise() const { return m_sunRise; }
    int32_t GetSunRise_time_t() const { return m_sunRise.GetTime(); }
    CLocalTime GetSunSet() const { return m_sunSet; }
    int32_t GetSunSet_time_t() const { return m_sunSet.GetTime(); }
    CUnitVector3d GetSunDirection() const { return m_sunDirection; }

    // ---- north
    const CUnitVector3d& GetNorthDirection() const { return m_north; }
    void SetNorthDirection(const CUnitVector3d& north);
    // Degrees clockwise from +Y, in [0, 360).
    double GetNorthAngle() const;
    void SetNorthAngle(double degrees);

    // ---- display
    bool GetDisplayShadows() const { return m_displayShadows; }
    void SetDisplayShadows(bool bOn);
    // For owners restoring the switch after a load, which does not store it.
    void SetDisplayShadowsSilently(bool bOn) { m_displayShadows = bOn; }
    bool GetDisplayNorth() const { return m_displayNorth; }
    void SetDisplayNorth(bool bOn);
    bool GetDisplayOnAllFaces() const { return m_displayOnAllFaces; }
    void SetDisplayOnAllFaces(bool bOn);
    bool GetDisplayOnGroundPlane() const { return m_displayOnGroundPlane; }
    void SetDisplayOnGroundPlane(bool bOn);
    bool GetEdgesCastShadows() const { return m_edgesCastShadows; }
    void SetEdgesCastShadows(bool bOn);
    bool GetUseSunForAllShading() const { return m_useSunForAllShading; }
    void SetUseSunForAllShading(bool bOn);
    // 0 to 100; other values are ignored.
    int GetLight() const { return m_light; }
    void SetLight(int light);
    int GetDark() const { return m_dark; }
    void SetDark(int dark);

    // ---- derived values
    void UpdateSunDirection();
    void ComputeSunRise();
    void ComputeSunSet();

    // ---- the shadow drawing's caches
    // The display lists of the current GL context, which the drawing layer keeps for these settings;
    // 0 when there is none. Setting one replaces (and deletes) the list kept before.
    KV_DRAW_LAYER unsigned GetModelDisplayList() const;
    KV_DRAW_LAYER void SetModelDisplayList(unsigned list);
    KV_DRAW_LAYER unsigned GetShadowDisplayList() const;
    KV_DRAW_LAYER void SetShadowDisplayList(unsigned list);
    // The list of every context: deleted in the current one, in the others when they are current
    // again; one made without a current context is forgotten without a GL call.
    KV_DRAW_LAYER void DeleteModelDisplayList();
    KV_DRAW_LAYER void DeleteShadowDisplayList();
    // Both (only the shadow drawing makes them).
    void DeleteDisplayLists();
    std::vector<CEdgeSegment>& GetEdgeSegments() { return m_edgeSegments; }
    // Moves on whenever the lists go: what views keep of the shadows beside them is made again.
    unsigned GetKeptShadowStamp() const { return m_keptShadowStamp; }
    void ForgetKeptShadows() { ++m_keptShadowStamp; }

private:
    void SwapOwn(CShadowInfo& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void Post(int code);
    // The UTC instant the shadow time stands for.
    CLocalTime GetUTCShadowTime() const;
    void ComputeSunRiseAndSet();

    CUnitVector3d m_sunDirection;
    CLocalTime m_sunRise;
    CLocalTime m_sunSet;
    CLocalTime m_shadowTime;
    bool m_daylightSavings;
    CString m_city;
    CString m_country;
    double m_longitude;
    double m_latitude;
    double m_tzOffset;
    CUnitVector3d m_north;
    bool m_displayShadows;
    bool m_displayNorth;
    bool m_displayOnAllFaces;
    bool m_displayOnGroundPlane;
    bool m_edgesCastShadows;
    int m_light;
    int m_dark;
    bool m_useSunForAllShading;
    CKorvantaModel* m_pModel;
    std::vector<CEdgeSegment> m_edgeSegments;
    unsigned m_keptShadowStamp = 0;
};
