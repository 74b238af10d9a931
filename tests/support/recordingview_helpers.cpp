#include "tests/support/recordingview_helpers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundation/CString.h"
#include "geometry/geomfilter.h"
#include "geometry/tolerance.h"
#include "model/entity/drawingelement.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::IGeomFilter;
using tavrel::utils::CColor;

namespace kvtest
{

// ---- the log

std::string CallLog::Join(std::initializer_list<std::string_view> names, bool bCommandsOnly) const
{
    std::string text;
    for (const ViewCall& call : m_calls)
    {
        if (bCommandsOnly && call.bQuery)
            continue;
        if (names.size() != 0 && std::find(names.begin(), names.end(), call.name) == names.end())
            continue;
        if (!text.empty())
            text += '\n';
        text += call.Text();
    }
    return text;
}

std::string CallLog::Log(std::initializer_list<std::string_view> names) const
{
    return Join(names, false);
}

std::string CallLog::Commands(std::initializer_list<std::string_view> names) const
{
    return Join(names, true);
}

int CallLog::Count(std::string_view name) const
{
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                          [&](const ViewCall& call) { return call.name == name; }));
}

std::vector<ViewCall> CallLog::CallsOf(std::string_view name) const
{
    std::vector<ViewCall> found;
    for (const ViewCall& call : m_calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

std::string CallLog::NameOf(const void* p) const
{
    if (p == nullptr)
        return "null";
    auto it = m_names.find(p);
    if (it != m_names.end())
        return it->second;
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// ---- text forms

std::string FormatNumber(double value)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string FormatPoint(const CPoint3d& p)
{
    return FormatNumber(p.m_x) + ", " + FormatNumber(p.m_y) + ", " + FormatNumber(p.m_z);
}

std::string FormatColor(CColor color)
{
    return "rgba(" + std::to_string(color.GetRed()) + ", " + std::to_string(color.GetGreen()) + ", " +
           std::to_string(color.GetBlue()) + ", " + std::to_string(color.GetAlpha()) + ")";
}

std::string FormatPrimitive(int primitiveType)
{
    static const char* const kNames[] = {
        "GL_POINTS",         "GL_LINES",        "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES",
        "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS",     "GL_QUAD_STRIP", "GL_POLYGON"};
    if (primitiveType >= 0 && primitiveType < static_cast<int>(std::size(kNames)))
        return kNames[primitiveType];
    return std::to_string(primitiveType);
}

namespace
{

std::string FormatEnum(int value)
{
    switch (value)
    {
    case GL_NEVER:
        return "GL_NEVER";
    case GL_LESS:
        return "GL_LESS";
    case GL_EQUAL:
        return "GL_EQUAL";
    case GL_LEQUAL:
        return "GL_LEQUAL";
    case GL_GREATER:
        return "GL_GREATER";
    case GL_NOTEQUAL:
        return "GL_NOTEQUAL";
    case GL_GEQUAL:
        return "GL_GEQUAL";
    case GL_ALWAYS:
        return "GL_ALWAYS";
    case GL_FRONT:
        return "GL_FRONT";
    case GL_BACK:
        return "GL_BACK";
    case GL_FRONT_AND_BACK:
        return "GL_FRONT_AND_BACK";
    default:
        return std::to_string(value);
    }
}

} // namespace

ArgList& ArgList::Add(const std::string& text)
{
    if (!m_text.empty())
        m_text += ", ";
    m_text += text;
    return *this;
}

ArgList& ArgList::operator<<(int value)
{
    return Add(std::to_string(value));
}

ArgList& ArgList::operator<<(unsigned value)
{
    return Add(std::to_string(value));
}

ArgList& ArgList::operator<<(double value)
{
    return Add(FormatNumber(value));
}

ArgList& ArgList::operator<<(bool value)
{
    return Add(value ? "true" : "false");
}

ArgList& ArgList::operator<<(std::string_view text)
{
    return Add(std::string(text));
}

ArgList& ArgList::operator<<(Stipple stipple)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", stipple.pattern);
    return Add(text);
}

ArgList& ArgList::operator<<(Primitive primitive)
{
    return Add(FormatPrimitive(primitive.type));
}

ArgList& ArgList::operator<<(GLEnum value)
{
    return Add(FormatEnum(value.value));
}

ArgList& ArgList::operator<<(CColor color)
{
    return Add(FormatColor(color));
}

ArgList& ArgList::operator<<(const CPoint3d& p)
{
    return Add("(" + FormatPoint(p) + ")");
}

ArgList& ArgList::operator<<(const CPoint2d& p)
{
    return Add("(" + FormatNumber(p.x) + ", " + FormatNumber(p.y) + ")");
}

ArgList& ArgList::operator<<(const CVector3d& v)
{
    return Add("<" + FormatNumber(v.m_x) + ", " + FormatNumber(v.m_y) + ", " + FormatNumber(v.m_z) + ">");
}

ArgList& ArgList::operator<<(const CUnitVector3d& v)
{
    return *this << CVector3d(v);
}

ArgList& ArgList::operator<<(const CTransformation& t)
{
    // The three rows of the affine part, as the matrix maps column vectors.
    double m[16];
    t.GetMatrix(m);
    std::string text = "[";
    for (int row = 0; row < 3; ++row)
    {
        if (row > 0)
            text += "; ";
        for (int col = 0; col < 4; ++col)
            text += (col > 0 ? " " : "") + FormatNumber(m[col * 4 + row]);
    }
    return Add(text + "]");
}

ArgList& ArgList::operator<<(const CRay3d& ray)
{
    return Add("ray(" + FormatPoint(ray.GetOrigin()) + " -> " +
               FormatPoint(CPoint3d(ray.GetDirection().X(), ray.GetDirection().Y(), ray.GetDirection().Z())) +
               ")");
}

ArgList& ArgList::operator<<(const CLine3d& line)
{
    CPoint3d start;
    CPoint3d end;
    const bool bStart = line.GetStartPoint(start);
    const bool bEnd = line.GetEndPoint(end);
    const CUnitVector3d& d = line.GetDirection();
    return Add("line(" + (bStart ? FormatPoint(start) : std::string("-inf")) + " .. " +
               (bEnd ? FormatPoint(end) : std::string("inf")) + " along " +
               FormatPoint(CPoint3d(d.X(), d.Y(), d.Z())) + ")");
}

ArgList& ArgList::operator<<(const CBoundingBox3d& box)
{
    if (box.IsEmpty())
        return Add("box(empty)");
    return Add("box(" + FormatPoint(box.GetMin()) + " .. " + FormatPoint(box.GetMax()) + ")");
}

ArgList& ArgList::operator<<(const POINT& point)
{
    return Add("(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")");
}

ArgList& ArgList::operator<<(const CString& text)
{
    return Add("\"" + text.ToUTF8() + "\"");
}

ArgList& ArgList::operator<<(const void* p)
{
    m_pointers.push_back(p);
    return Add(m_log.NameOf(p));
}

// ---- RecordingView

RecordingView::RecordingView() = default;

RecordingView::~RecordingView() = default;

void RecordingView::Record(bool bQuery, const char* name, const ArgList& args)
{
    log.Append(ViewCall{name, args.Text(), args.Pointers(), bQuery});
}

CTransformation RecordingView::CurrentTransformation() const
{
    return m_transforms.empty() ? CTransformation() : m_transforms.back();
}

CTransformation RecordingView::CurrentInverse() const
{
    return m_inverses.empty() ? CTransformation() : m_inverses.back();
}

IGeomFilter* RecordingView::CurrentFilter() const
{
    return m_filters.empty() ? nullptr : m_filters.back().get();
}

unsigned RecordingView::CurrentLevelOfDetail() const
{
    return answers.levelOfDetail | (state.requiredLevels.empty() ? 0u : state.requiredLevels.back());
}

// -- drawing base: the stacks of a real view, so that nested placements answer consistently

void RecordingView::PushTransform(const CTransformation& t, bool bApplyToGL)
{
    Record(false, "PushTransform", Args() << t << bApplyToGL);
    const CTransformation product = m_transforms.empty() ? t : m_transforms.back() * t;
    m_transforms.push_back(product);
    m_inverses.push_back(product.GetInverse());
    const CTransformation& inverse = m_inverses.back();
    const CPoint3d worldEye = m_eyes.empty() ? CPoint3d(0, 0, 0) : m_eyes.front();
    m_eyes.push_back(inverse * worldEye);
    const CVector3d worldDirection =
        m_directions.empty() ? CVector3d(0, 0, 1) : CVector3d(m_directions.front());
    m_directions.push_back(CUnitVector3d(inverse * worldDirection));
    if (!m_filters.empty())
    {
        IGeomFilter* pTop = m_filters.back().get();
        IGeomFilter* pLocal = pTop != nullptr ? pTop->Clone() : nullptr;
        if (pLocal != nullptr)
            pLocal->Transform(t.GetInverse());
        m_filters.emplace_back(pLocal);
    }
}

void RecordingView::PopTransform(bool bApplyToGL)
{
    Record(false, "PopTransform", Args() << bApplyToGL);
    if (m_transforms.empty())
        return;
    m_transforms.pop_back();
    m_inverses.pop_back();
    if (!m_filters.empty())
        m_filters.pop_back();
    if (!m_eyes.empty())
        m_eyes.pop_back();
    if (!m_directions.empty())
        m_directions.pop_back();
}

bool RecordingView::IsTransformActive() const
{
    const_cast<RecordingView*>(this)->Record(true, "IsTransformActive");
    return !m_transforms.empty();
}

CTransformation RecordingView::GetTransformation() const
{
    const_cast<RecordingView*>(this)->Record(true, "GetTransformation");
    return CurrentTransformation();
}

CTransformation RecordingView::GetInverseTransformation() const
{
    const_cast<RecordingView*>(this)->Record(true, "GetInverseTransformation");
    return CurrentInverse();
}

CPoint3d RecordingView::GetLocalEyePoint() const
{
    const_cast<RecordingView*>(this)->Record(true, "GetLocalEyePoint");
    return m_eyes.empty() ? CPoint3d(0, 0, 0) : m_eyes.back();
}

CUnitVector3d RecordingView::GetLocalViewDirection() const
{
    const_cast<RecordingView*>(this)->Record(true, "GetLocalViewDirection");
    return m_directions.empty() ? CUnitVector3d(0, 0, 1) : m_directions.back();
}

void RecordingView::PushLocalView(const CPoint3d& eye, const CUnitVector3d& direction)
{
    Record(false, "PushLocalView", Args() << eye << direction);
    m_eyes.assign(1, eye);
    m_directions.assign(1, direction);
}

IGeomFilter* RecordingView::GetGeomFilter() const
{
    const_cast<RecordingView*>(this)->Record(true, "GetGeomFilter");
    return CurrentFilter();
}

void RecordingView::ClearGeomFilters()
{
    Record(false, "ClearGeomFilters");
    m_filters.clear();
}

void RecordingView::PushGeomFilter(IGeomFilter* filter)
{
    Record(false, "PushGeomFilter", Args() << filter);
    StackFilter(filter);
}

void RecordingView::StackFilter(IGeomFilter* filter)
{
    // Onto a filter in force, only what both accept passes.
    IGeomFilter* pCurrent = CurrentFilter();
    if (pCurrent != nullptr && filter != nullptr)
        m_filters.emplace_back(new tavrel::geometry::CGeomFilterCombined(pCurrent->Clone(), filter));
    else
        m_filters.emplace_back(filter);
}

void RecordingView::PopGeomFilter()
{
    Record(false, "PopGeomFilter");
    if (!m_filters.empty())
        m_filters.pop_back();
}

void RecordingView::PushSectionPlane(CSectionPlane* plane, bool bApplyToGL)
{
    Record(false, "PushSectionPlane", Args() << plane << bApplyToGL);
    state.sectionPlanes.push_back(plane);
}

void RecordingView::PopSectionPlane(bool bApplyToGL)
{
    Record(false, "PopSectionPlane", Args() << bApplyToGL);
    if (!state.sectionPlanes.empty())
        state.sectionPlanes.pop_back();
}

void RecordingView::SetIgnoreSectionPlanes(bool bIgnore)
{
    Record(false, "SetIgnoreSectionPlanes", Args() << bIgnore);
    state.bIgnoreSectionPlanes = bIgnore;
}

CActiveSectionPlaneStack* RecordingView::GetActiveSectionPlaneStack()
{
    Record(true, "GetActiveSectionPlaneStack");
    return answers.pSectionPlaneStack;
}

// -- the view and its model

void RecordingView::Refresh(int nIgnored, bool bSwap)
{
    Record(false, "Refresh", Args() << nIgnored << bSwap);
}

CKorvantaModel* RecordingView::GetModel()
{
    Record(true, "GetModel");
    return answers.pModel;
}

void RecordingView::SetModel(CKorvantaModel* pModel)
{
    Record(false, "SetModel", Args() << pModel);
    answers.pModel = pModel;
}

CViewDefinition* RecordingView::GetViewDefinition()
{
    Record(true, "GetViewDefinition");
    return answers.pViewDefinition;
}

const CViewDefinition* RecordingView::GetViewDefinition() const
{
    const_cast<RecordingView*>(this)->Record(true, "GetViewDefinition");
    return answers.pViewDefinition;
}

void RecordingView::SetStoredViewportSize(int width, int height)
{
    Record(false, "SetStoredViewportSize", Args() << width << height);
    state.storedWidth = width;
    state.storedHeight = height;
}

void RecordingView::GetStoredViewportSize(int& width, int& height)
{
    Record(true, "GetStoredViewportSize");
    width = state.storedWidth >= 0 ? state.storedWidth : answers.viewportWidth;
    height = state.storedHeight >= 0 ? state.storedHeight : answers.viewportHeight;
}

CPoint2d RecordingView::ScreenToDevice(const CPoint2d& point)
{
    Record(true, "ScreenToDevice", Args() << point);
    return point;
}

CPoint2d RecordingView::DeviceToScreen(const CPoint2d& point)
{
    Record(true, "DeviceToScreen", Args() << point);
    return point;
}

void RecordingView::SetStoredFrustum(double left, double right, double bottom, double top)
{
    Record(false, "SetStoredFrustum", Args() << left << right << bottom << top);
    state.storedFrustum[0] = left;
    state.storedFrustum[1] = right;
    state.storedFrustum[2] = bottom;
    state.storedFrustum[3] = top;
}

bool RecordingView::GetStoredFrustum(double* left, double* right, double* bottom, double* top)
{
    Record(true, "GetStoredFrustum");
    *left = state.storedFrustum[0];
    *right = state.storedFrustum[1];
    *bottom = state.storedFrustum[2];
    *top = state.storedFrustum[3];
    return true;
}

// -- model and screen

CRay3d RecordingView::GetPickRay(POINT point)
{
    Record(true, "GetPickRay", Args() << point);
    return answers.pickRay;
}

double RecordingView::PixelsToModel(int pixels, const CPoint3d& point)
{
    Record(true, "PixelsToModel", Args() << pixels << point);
    return pixels < 1 ? 0.0 : pixels * answers.modelPerPixel * state.pixelScale;
}

double RecordingView::SetPixelScale(double scale)
{
    Record(false, "SetPixelScale", Args() << scale);
    const double previous = state.pixelScale;
    state.pixelScale = scale;
    return previous;
}

double RecordingView::GetPixelScale()
{
    Record(true, "GetPixelScale");
    return state.pixelScale;
}

CVector3d RecordingView::PixelsToLocalModel(int pixels, const CPoint3d& point)
{
    Record(true, "PixelsToLocalModel", Args() << pixels << point);
    const double length = pixels < 1 ? 0.0 : pixels * answers.modelPerPixel * state.pixelScale;
    const CVector3d scales = CurrentTransformation().GetScales();
    return CVector3d(length / scales.m_x, length / scales.m_y, length / scales.m_z);
}

bool RecordingView::ModelToScreen(const CPoint3d& model, CPoint3d* screen)
{
    Record(true, "ModelToScreen", Args() << model);
    const CPoint3d world = m_transforms.empty() ? model : m_transforms.back() * model;
    if (answers.project)
        return answers.project(world, screen);
    *screen = world;
    return true;
}

bool RecordingView::ScreenToModel(const CPoint3d& screen, CPoint3d* model)
{
    Record(true, "ScreenToModel", Args() << screen);
    CPoint3d world = screen;
    if (answers.unproject && !answers.unproject(screen, &world))
        return false;
    *model = m_inverses.empty() ? world : m_inverses.back() * world;
    return true;
}

int RecordingView::GetSelectionDisplayMode()
{
    Record(true, "GetSelectionDisplayMode");
    return state.selectionDisplayMode;
}

// -- level of detail and frame timing

unsigned RecordingView::GetLevelOfDetail()
{
    Record(true, "GetLevelOfDetail");
    return CurrentLevelOfDetail();
}

unsigned RecordingView::PushRequiredLevelOfDetail(unsigned flags)
{
    Record(false, "PushRequiredLevelOfDetail", Args() << flags);
    const unsigned pushed = (state.requiredLevels.empty() ? 0u : state.requiredLevels.back()) | flags;
    state.requiredLevels.push_back(pushed);
    return pushed;
}

unsigned RecordingView::PopRequiredLevelOfDetail()
{
    Record(false, "PopRequiredLevelOfDetail");
    if (state.requiredLevels.empty())
        return 0;
    const unsigned popped = state.requiredLevels.back();
    state.requiredLevels.pop_back();
    return popped;
}

bool RecordingView::IsFullDetail()
{
    Record(true, "IsFullDetail");
    return CurrentLevelOfDetail() == LOD_FULL;
}

unsigned RecordingView::GetDetailReduction()
{
    Record(true, "GetDetailReduction");
    return CurrentLevelOfDetail() == LOD_LOWEST ? answers.detailReduction : 0u;
}

bool RecordingView::SuppressesAspectRatioBands()
{
    Record(true, "SuppressesAspectRatioBands");
    return answers.bSuppressesAspectRatioBands;
}

double RecordingView::GetLevelOfDetailTime()
{
    Record(true, "GetLevelOfDetailTime");
    return answers.levelOfDetailTime;
}

double RecordingView::GetLastFrameTime()
{
    Record(true, "GetLastFrameTime");
    return answers.lastFrameTime;
}

double RecordingView::GetAverageFrameTime()
{
    Record(true, "GetAverageFrameTime");
    return answers.averageFrameTime;
}

void RecordingView::SetFrameDelay(double seconds)
{
    Record(false, "SetFrameDelay", Args() << seconds);
    state.frameDelay = seconds;
}

void RecordingView::AnimateToCamera(const CCamera& camera, double seconds)
{
    Record(false, "AnimateToCamera", Args() << &camera << seconds);
}

bool RecordingView::IsAccelerated()
{
    Record(true, "IsAccelerated");
    return answers.bAccelerated;
}

// -- edges

bool RecordingView::AreEdgesDrawn()
{
    Record(true, "AreEdgesDrawn");
    return answers.bEdgesDrawn;
}

bool RecordingView::UseStrokeEdges()
{
    Record(true, "UseStrokeEdges");
    return answers.bStrokeEdges;
}

void RecordingView::DrawStrokeEdge(const std::vector<CVertex*>& vertices, bool emphasis)
{
    ArgList args = Args();
    for (CVertex* pVertex : vertices)
        args << pVertex;
    Record(false, "DrawStrokeEdge", args << emphasis);
}

// -- drawing: recorded as asked; the state left behind is what a real view leaves

void RecordingView::DrawLine(const CPoint3d& p1, const CPoint3d& p2)
{
    Record(false, "DrawLine", Args() << p1 << p2);
}

void RecordingView::DrawStyledLine(const CPoint3d& p1, const CPoint3d& p2, const CColor& color,
                                   const double& width, const unsigned short& stipple)
{
    Record(false, "DrawStyledLine", Args() << p1 << p2 << color << width << Stipple{stipple});
    state.openPrimitive = -1;
    state.bLighting = false;
    if (color.GetRGBA() != 0)
        state.color = color;
    state.lineStipple = stipple;
    state.lineWidth = answers.drawMode == kDrawItemBuffer ? 1.0 : std::max(1.0, width * state.lineWidthScale);
}

void RecordingView::DrawArrowLine(const CPoint3d& p1, const CPoint3d& p2, CColor color,
                                  unsigned short stipple, bool arrowAtStart, bool arrowAtEnd)
{
    Record(false, "DrawArrowLine",
           Args() << p1 << p2 << color << Stipple{stipple} << arrowAtStart << arrowAtEnd);
    state.bLighting = false;
    if (color.GetRGBA() != 0)
        state.color = color;
    state.lineStipple = 0;
}

void RecordingView::DrawBox(const CBoundingBox3d& box, double width)
{
    Record(false, "DrawBox", Args() << box << width);
}

void RecordingView::DrawBoxEdges(const CBoundingBox3d& box, const CPoint3d& eye, CColor frontColor,
                                 CColor backColor, double width, unsigned short stipple)
{
    Record(false, "DrawBoxEdges",
           Args() << box << eye << frontColor << backColor << width << Stipple{stipple});
}

void RecordingView::DrawInfiniteLine(const CLine3d& line, unsigned short stipple, bool bInfinite,
                                     CColor color, double width)
{
    Record(false, "DrawInfiniteLine", Args() << line << Stipple{stipple} << bInfinite << color << width);
}

void RecordingView::DrawText(CKvFont* font, const CPoint3d& point, const CString& text, int alignment,
                             int justification, const CColor* color, bool bFrame, bool bText,
                             bool bScreenAligned, const tavrel::geometry::CPlane* plane, bool bKeepReadable,
                             IGLTextCache* cache)
{
    ArgList args = Args();
    args << font << point << text << alignment << justification;
    if (color != nullptr)
        args << *color;
    else
        args << "null";
    Record(false, "DrawText", args << bFrame << bText << bScreenAligned << plane << bKeepReadable << cache);
}

void RecordingView::DrawScreenText(int x, int y, const CString& text)
{
    Record(false, "DrawScreenText", Args() << x << y << text);
}

void RecordingView::Begin(int primitiveType)
{
    Record(false, "Begin", Args() << Primitive{primitiveType});
    state.openPrimitive = primitiveType;
}

void RecordingView::End()
{
    Record(false, "End");
    state.openPrimitive = -1;
}

void RecordingView::Vertex(const CPoint3d& point)
{
    Record(false, "Vertex", Args() << point.m_x << point.m_y << point.m_z);
}

void RecordingView::Vertex(double x, double y, double z)
{
    Record(false, "Vertex", Args() << x << y << z);
}

void RecordingView::DepthFunc(int func)
{
    Record(false, "DepthFunc", Args() << GLEnum{func});
}

void RecordingView::ResetDrawState()
{
    Record(false, "ResetDrawState");
    state.openPrimitive = -1;
    state.lineWidth = 1.0;
    state.lineStipple = 0;
    state.bLighting = false;
    state.color = CColor(0, 0, 0, 255);
}

void RecordingView::SetLineWidth(double width)
{
    Record(false, "SetLineWidth", Args() << width);
    state.openPrimitive = -1;
    state.lineWidth = answers.drawMode == kDrawItemBuffer ? 1.0 : std::max(1.0, width * state.lineWidthScale);
}

double RecordingView::GetLineWidth()
{
    Record(true, "GetLineWidth");
    return state.lineWidth;
}

void RecordingView::SetLineStipple(unsigned short pattern)
{
    Record(false, "SetLineStipple", Args() << Stipple{pattern});
    if (pattern != state.lineStipple)
        state.openPrimitive = -1;
    state.lineStipple = pattern;
}

unsigned short RecordingView::GetLineStipple()
{
    Record(true, "GetLineStipple");
    return state.lineStipple;
}

bool RecordingView::IsLineStippled()
{
    Record(true, "IsLineStippled");
    return state.lineStipple != 0;
}

bool RecordingView::SetLighting(bool bOn)
{
    Record(false, "SetLighting", Args() << bOn);
    state.openPrimitive = -1;
    state.bLighting = bOn;
    return true;
}

void RecordingView::PushPolygonOffset(bool bEnabled, double factor, double units)
{
    Record(false, "PushPolygonOffset", Args() << bEnabled << factor << units);
    state.polygonOffsets.push_back({bEnabled, factor, units});
}

void RecordingView::PopPolygonOffset()
{
    Record(false, "PopPolygonOffset");
    if (!state.polygonOffsets.empty())
        state.polygonOffsets.pop_back();
}

void RecordingView::SetColor(CColor color)
{
    Record(false, "SetColor", Args() << color);
    if (color.GetRGBA() != 0)
        state.color = color;
}

void RecordingView::SetColor(double red, double green, double blue, double alpha)
{
    Record(false, "SetColor", Args() << red << green << blue << alpha);
    const CColor color(red, green, blue, alpha);
    if (color.GetRGBA() != 0)
        state.color = color;
}

CColor RecordingView::GetColor()
{
    Record(true, "GetColor");
    return state.color;
}

void RecordingView::DrawElementShadows(CDrawingElement* pElement, CShadowDrawContext* pContext,
                                       CBoundingBox3d* pBounds)
{
    Record(false, "DrawElementShadows", Args() << pElement << pContext << pBounds);
}

bool RecordingView::SetGLMaterial(int side, const CColor& color, int face, int pass)
{
    Record(false, "SetGLMaterial", Args() << side << color << GLEnum{face} << pass);
    return true;
}

CMaterial* RecordingView::FilterDrawMaterial(CMaterial* pMaterial, CDrawingElement* pElement)
{
    Record(true, "FilterDrawMaterial", Args() << pMaterial << pElement);
    return pMaterial;
}

bool RecordingView::IsDrawAborted()
{
    Record(true, "IsDrawAborted");
    return answers.bDrawAborted;
}

bool RecordingView::MakeCurrent()
{
    Record(false, "MakeCurrent");
    return answers.bMakeCurrent;
}

// -- component-edit context: plain stacks; fading is left to real views

void RecordingView::PushInstance(CComponentInstance* pInstance)
{
    Record(false, "PushInstance", Args() << pInstance);
    state.instancePath.Push(pInstance);
}

void RecordingView::PopInstance()
{
    Record(false, "PopInstance");
    if (!state.instancePath.IsEmpty())
        state.instancePath.Pop();
}

int RecordingView::GetInstancePathDepth()
{
    Record(true, "GetInstancePathDepth");
    return state.instancePath.GetDepth();
}

CInstancePath& RecordingView::GetInstancePath()
{
    Record(true, "GetInstancePath");
    return state.instancePath;
}

bool RecordingView::IsComponentFaded()
{
    Record(true, "IsComponentFaded");
    const EComponentColorMode mode = state.colorModes.empty() ? kCCNormal : state.colorModes.back();
    return mode == kCCSibling || mode == kCCInactive;
}

void RecordingView::ApplyComponentFade(CColor& color)
{
    Record(false, "ApplyComponentFade", Args() << color);
}

bool RecordingView::IsHiddenByComponentContext(CDrawingElement* pElement)
{
    Record(true, "IsHiddenByComponentContext", Args() << pElement);
    return answers.bHiddenByComponentContext;
}

EComponentColorMode RecordingView::GetComponentColorMode()
{
    Record(true, "GetComponentColorMode");
    return state.colorModes.empty() ? kCCNormal : state.colorModes.back();
}

void RecordingView::PushComponentColorMode(EComponentColorMode mode)
{
    Record(false, "PushComponentColorMode", Args() << static_cast<int>(mode));
    state.colorModes.push_back(mode);
}

void RecordingView::PopComponentColorMode()
{
    Record(false, "PopComponentColorMode");
    if (!state.colorModes.empty())
        state.colorModes.pop_back();
}

void RecordingView::BeginComponentContext(CKorvantaModel* pModel)
{
    Record(false, "BeginComponentContext", Args() << pModel);
    state.colorModes.push_back(kCCNormal);
}

void RecordingView::EndComponentContext()
{
    Record(false, "EndComponentContext");
    if (!state.colorModes.empty())
        state.colorModes.pop_back();
}

// -- view settings

double RecordingView::GetLineWidthScale()
{
    Record(true, "GetLineWidthScale");
    return state.lineWidthScale;
}

void RecordingView::SetLineWidthScale(double scale)
{
    Record(false, "SetLineWidthScale", Args() << scale);
    state.lineWidthScale = scale;
}

bool RecordingView::UseDisplayLists()
{
    Record(true, "UseDisplayLists");
    return state.bUseDisplayLists;
}

void RecordingView::SetUseDisplayLists(bool bUse)
{
    Record(false, "SetUseDisplayLists", Args() << bUse);
    state.bUseDisplayLists = bUse;
}

bool RecordingView::IsLevelOfDetailEnabled()
{
    Record(true, "IsLevelOfDetailEnabled");
    return state.bLevelOfDetailEnabled;
}

void RecordingView::SetLevelOfDetailEnabled(bool bEnabled)
{
    Record(false, "SetLevelOfDetailEnabled", Args() << bEnabled);
    state.bLevelOfDetailEnabled = bEnabled;
}

unsigned RecordingView::GetCurrentDisplayList()
{
    Record(true, "GetCurrentDisplayList");
    return state.currentDisplayList;
}

void RecordingView::SetCurrentDisplayList(unsigned dl)
{
    Record(false, "SetCurrentDisplayList", Args() << dl);
    state.currentDisplayList = dl;
}

// -- layers and materials

CLayer* RecordingView::GetCurrentLayer()
{
    Record(true, "GetCurrentLayer");
    return state.layers.empty() ? nullptr : state.layers.back();
}

void RecordingView::PushLayer(CLayer* pLayer)
{
    Record(false, "PushLayer", Args() << pLayer);
    state.layers.push_back(pLayer);
}

void RecordingView::PopLayer()
{
    Record(false, "PopLayer");
    if (!state.layers.empty())
        state.layers.pop_back();
}

bool RecordingView::PushMaterial(CMaterial* pMaterial)
{
    Record(false, "PushMaterial", Args() << pMaterial);
    state.materials.push_back(pMaterial);
    return true;
}

bool RecordingView::PopMaterial()
{
    Record(false, "PopMaterial");
    if (!state.materials.empty())
        state.materials.pop_back();
    return true;
}

CMaterial* RecordingView::GetGLMaterial()
{
    Record(true, "GetGLMaterial");
    return state.materials.empty() ? nullptr : state.materials.back();
}

// -- display settings of the model

CRenderingOptions* RecordingView::GetRenderingOptions()
{
    Record(true, "GetRenderingOptions");
    return answers.pRenderingOptions;
}

CKvrStyle* RecordingView::GetStyle()
{
    Record(true, "GetStyle");
    return answers.pStyle;
}

CColor RecordingView::GetForegroundColor()
{
    Record(true, "GetForegroundColor");
    return answers.foregroundColor;
}

CColor RecordingView::GetBackgroundColor()
{
    Record(true, "GetBackgroundColor");
    return answers.backgroundColor;
}

namespace
{

CColor AxisColor(int axis, CColor foreground)
{
    switch (axis)
    {
    case 1:
        return CColor(255, 0, 0, 255);
    case 2:
        return CColor(0, 255, 0, 255);
    case 3:
        return CColor(0, 0, 255, 255);
    case 7:
    case 8:
        return CColor(255, 0, 255, 255);
    default:
        return foreground;
    }
}

} // namespace

CColor RecordingView::GetAxisColorForDirection(const CPoint3d& p1, const CPoint3d& p2)
{
    Record(true, "GetAxisColorForDirection", Args() << p1 << p2);
    // The drawing axes of a new model: the world axes.
    const CTransformation t = CurrentTransformation();
    const CVector3d d(CUnitVector3d(t * p1, t * p2));
    const CVector3d axes[3] = {CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1)};
    for (int i = 0; i < 3; ++i)
    {
        const CVector3d c(d.m_y * axes[i].m_z - d.m_z * axes[i].m_y,
                          d.m_z * axes[i].m_x - d.m_x * axes[i].m_z,
                          d.m_x * axes[i].m_y - d.m_y * axes[i].m_x);
        if (c.m_x * c.m_x + c.m_y * c.m_y + c.m_z * c.m_z < tavrel::geometry::g_zeroLengthSquared)
            return AxisColor(i + 1, answers.foregroundColor);
    }
    return answers.foregroundColor;
}

CColor RecordingView::GetAxisColor(int axis)
{
    Record(true, "GetAxisColor", Args() << axis);
    return AxisColor(axis, answers.foregroundColor);
}

void RecordingView::SetupFog(bool bEnable)
{
    Record(false, "SetupFog", Args() << bEnable);
}

void RecordingView::ResetOpenGL()
{
    Record(false, "ResetOpenGL");
}

void RecordingView::GetViewportSize(int& width, int& height)
{
    Record(true, "GetViewportSize");
    width = answers.viewportWidth;
    height = answers.viewportHeight;
}

bool RecordingView::GetOutputFlag()
{
    Record(true, "GetOutputFlag");
    return state.bOutputFlag;
}

void RecordingView::SetOutputFlag(bool bFlag)
{
    Record(false, "SetOutputFlag", Args() << bFlag);
    state.bOutputFlag = bFlag;
}

CKvFont* RecordingView::GetFont()
{
    Record(true, "GetFont");
    return answers.pFont;
}

// -- item buffer and passes

int RecordingView::GetDrawMode()
{
    Record(true, "GetDrawMode");
    return answers.drawMode;
}

CColor RecordingView::GetNextItemBufferColor()
{
    Record(false, "GetNextItemBufferColor");
    if (answers.nextItemColor == 0)
        return CColor();
    CColor identity;
    identity.SetRGBA(answers.nextItemColor | 0xFF000000u);
    ++answers.nextItemColor;
    return identity;
}

CItemBuffer* RecordingView::GetItemBuffer()
{
    Record(true, "GetItemBuffer");
    return answers.pItemBuffer;
}

int RecordingView::GetTransparencyMode()
{
    Record(true, "GetTransparencyMode");
    return answers.transparencyMode;
}

int RecordingView::GetFrameTransparencyPass()
{
    Record(true, "GetFrameTransparencyPass");
    return answers.frameTransparencyPass;
}

int RecordingView::GetFrameShadowPass()
{
    Record(true, "GetFrameShadowPass");
    return answers.frameShadowPass;
}

bool RecordingView::IsItemBufferHeld()
{
    Record(true, "IsItemBufferHeld");
    return state.bItemBufferHeld;
}

void RecordingView::SetItemBufferHeld(bool bHeld)
{
    Record(false, "SetItemBufferHeld", Args() << bHeld);
    state.bItemBufferHeld = bHeld;
}

bool RecordingView::NeedsItemBuffer()
{
    Record(true, "NeedsItemBuffer");
    return answers.bNeedsItemBuffer;
}

void RecordingView::PrepareItemBuffer()
{
    Record(false, "PrepareItemBuffer");
}

// -- ISketchView

void RecordingView::PushWindowFilter(double x1, double x2, double y1, double y2)
{
    Record(false, "PushWindowFilter", Args() << x1 << x2 << y1 << y2);
}

void RecordingView::PushCrossingFilter(double x1, double x2, double y1, double y2)
{
    Record(false, "PushCrossingFilter", Args() << x1 << x2 << y1 << y2);
}

void RecordingView::PushApertureFilter(const POINT& point, int size)
{
    Record(false, "PushApertureFilter", Args() << point << size);
}

void RecordingView::PushSelectAllFilter()
{
    Record(false, "PushSelectAllFilter");
    StackFilter(new tavrel::geometry::CGeomFilterSelectAll);
}

void RecordingView::ZoomAboutTarget(double factor, POINT point)
{
    Record(false, "ZoomAboutTarget", Args() << factor << point);
}

bool RecordingView::ZoomByFactor(double factor)
{
    Record(false, "ZoomByFactor", Args() << factor);
    return answers.bZoomChanges;
}

void RecordingView::ZoomWindow(const POINT& p1, const POINT& p2)
{
    Record(false, "ZoomWindow", Args() << p1 << p2);
}

void RecordingView::ZoomExtents(IEntityIterator* pEntities)
{
    Record(false, "ZoomExtents", Args() << pEntities);
}

void RecordingView::ChangeProjection(bool bPerspective)
{
    Record(false, "ChangeProjection", Args() << bPerspective);
}

void RecordingView::BeginCameraChange()
{
    Record(false, "BeginCameraChange");
}

void RecordingView::EndCameraChange(int kind)
{
    Record(false, "EndCameraChange", Args() << kind);
}

void RecordingView::ResetCameraHistory()
{
    Record(false, "ResetCameraHistory");
}

void RecordingView::SetSelectionDisplayMode(int mode)
{
    Record(false, "SetSelectionDisplayMode", Args() << mode);
    state.selectionDisplayMode = mode;
}

void RecordingView::EmptyHook1()
{
    Record(false, "EmptyHook1");
}

void RecordingView::EmptyHook2()
{
    Record(false, "EmptyHook2");
}

bool RecordingView::EnableAutopan(bool bEnable)
{
    Record(false, "EnableAutopan", Args() << bEnable);
    const bool bPrevious = state.bAutopan;
    state.bAutopan = bEnable;
    return bPrevious;
}

void RecordingView::Invalidate(bool bNow)
{
    Record(false, "Invalidate", Args() << bNow);
}

void RecordingView::WindowHook1(POINT& point)
{
    Record(false, "WindowHook1", Args() << point);
}

void RecordingView::WindowHook2()
{
    Record(false, "WindowHook2");
}

void RecordingView::WindowHook3()
{
    Record(false, "WindowHook3");
}

bool RecordingView::LeaveTwoDimensionalView(int x, int y)
{
    Record(false, "LeaveTwoDimensionalView", Args() << x << y);
    return answers.bLeavesTwoDimensionalView;
}

void RecordingView::ShowToolTip(const CString& text, int kind)
{
    Record(false, "ShowToolTip", Args() << text << kind);
}

void RecordingView::ShowToolTipAt(const POINT& point, const CString& text, int kind)
{
    Record(false, "ShowToolTipAt", Args() << point << text << kind);
}

void RecordingView::HideToolTip(int kind)
{
    Record(false, "HideToolTip", Args() << kind);
}

CEditString& RecordingView::SetEditText(const CString& text)
{
    Record(false, "SetEditText", Args() << text);
    if (answers.pEditString == nullptr)
        throw std::logic_error("RecordingView::SetEditText: no edit string given in answers.pEditString");
    return *answers.pEditString;
}

bool RecordingView::NeedsFastFeedback()
{
    Record(true, "NeedsFastFeedback");
    return answers.bNeedsFastFeedback;
}

void RecordingView::ResetFrameTimes()
{
    Record(false, "ResetFrameTimes");
}

void RecordingView::EmptyHook3()
{
    Record(false, "EmptyHook3");
}

void RecordingView::ReleaseFrameResources()
{
    Record(false, "ReleaseFrameResources");
}

CInputPointFinder* RecordingView::GetInputPointFinder()
{
    Record(true, "GetInputPointFinder");
    return answers.pInputPointFinder;
}

bool RecordingView::GetUserFlag()
{
    Record(true, "GetUserFlag");
    return state.bUserFlag;
}

void RecordingView::SetUserFlag(bool bFlag)
{
    Record(false, "SetUserFlag", Args() << bFlag);
    state.bUserFlag = bFlag;
}

bool RecordingView::IsMouseInView()
{
    Record(true, "IsMouseInView");
    return state.bMouseInView;
}

void RecordingView::SetMouseInView(bool bInside)
{
    Record(false, "SetMouseInView", Args() << bInside);
    state.bMouseInView = bInside;
}

void RecordingView::SetAnimation(IAnimation* pAnimation)
{
    Record(false, "SetAnimation", Args() << pAnimation);
    state.pAnimation = pAnimation;
    state.bAnimationSuspended = false;
}

bool RecordingView::IsAnimating()
{
    Record(true, "IsAnimating");
    return state.pAnimation != nullptr && !state.bAnimationSuspended;
}

IAnimation* RecordingView::GetCurrentAnimationObject()
{
    Record(true, "GetCurrentAnimationObject");
    return state.pAnimation;
}

void RecordingView::SetAnimationSuspended(bool bSuspended)
{
    Record(false, "SetAnimationSuspended", Args() << bSuspended);
    state.bAnimationSuspended = bSuspended;
}

bool RecordingView::IsAnimationSuspended()
{
    Record(true, "IsAnimationSuspended");
    return state.bAnimationSuspended;
}

void RecordingView::StoreCameraInModel()
{
    Record(false, "StoreCameraInModel");
}

void RecordingView::SetupProjection()
{
    Record(false, "SetupProjection");
}

void RecordingView::UpdateDepthRange()
{
    Record(false, "UpdateDepthRange");
}

void RecordingView::RenderToDib(int size)
{
    Record(false, "RenderToDib", Args() << size);
}

bool RecordingView::SkipsToolDrawing()
{
    Record(true, "SkipsToolDrawing");
    return answers.bSkipsToolDrawing;
}

bool RecordingView::RenderToImage(const unsigned short* path, int width, int height, int mode,
                                  int jpegQuality, bool bThickLines, bool bSupersample)
{
    Record(false, "RenderToImage",
           Args() << path << width << height << mode << jpegQuality << bThickLines << bSupersample);
    return answers.bRenders;
}

bool RecordingView::RenderImage(const unsigned short* path, int jpegQuality)
{
    Record(false, "RenderImage", Args() << path << jpegQuality);
    return answers.bRenders;
}

void RecordingView::PushInstanceLayer(bool bSkipPath)
{
    Record(false, "PushInstanceLayer", Args() << bSkipPath);
}

void RecordingView::PopInstanceLayer(bool bSkipPath)
{
    Record(false, "PopInstanceLayer", Args() << bSkipPath);
}

KorvantaGLView* RecordingView::GetPlatformView()
{
    Record(true, "GetPlatformView");
    return answers.pPlatformView;
}

InferenceIconManager* RecordingView::GetInferenceIconManager()
{
    Record(true, "GetInferenceIconManager");
    return answers.pInferenceIconManager;
}

bool RecordingView::IsThumbnailView()
{
    Record(true, "IsThumbnailView");
    return answers.bThumbnailView;
}

int RecordingView::GetFeedbackState()
{
    Record(true, "GetFeedbackState");
    return answers.feedbackState;
}

// ---- RecordingPickHelper

RecordingPickHelper::RecordingPickHelper(RecordingView* pView) : m_pView(pView) {}

void RecordingPickHelper::Record(bool bQuery, const char* name, const ArgList& args)
{
    log.Append(ViewCall{name, args.Text(), args.Pointers(), bQuery});
}

// The drawing-base half: forwarded to the view, whose stacks do the work.

void RecordingPickHelper::PushTransform(const CTransformation& t, bool bApplyToGL)
{
    Record(false, "PushTransform", Args() << t << bApplyToGL);
    if (m_pView != nullptr)
        m_pView->PushTransform(t, bApplyToGL);
}

void RecordingPickHelper::PopTransform(bool bApplyToGL)
{
    Record(false, "PopTransform", Args() << bApplyToGL);
    if (m_pView != nullptr)
        m_pView->PopTransform(bApplyToGL);
}

bool RecordingPickHelper::IsTransformActive() const
{
    const_cast<RecordingPickHelper*>(this)->Record(true, "IsTransformActive");
    return m_pView != nullptr && m_pView->IsTransformActive();
}

CTransformation RecordingPickHelper::GetTransformation() const
{
    const_cast<RecordingPickHelper*>(this)->Record(true, "GetTransformation");
    return m_pView != nullptr ? m_pView->GetTransformation() : CTransformation();
}

CTransformation RecordingPickHelper::GetInverseTransformation() const
{
    const_cast<RecordingPickHelper*>(this)->Record(true, "GetInverseTransformation");
    return m_pView != nullptr ? m_pView->GetInverseTransformation() : CTransformation();
}

CPoint3d RecordingPickHelper::GetLocalEyePoint() const
{
    const_cast<RecordingPickHelper*>(this)->Record(true, "GetLocalEyePoint");
    return m_pView != nullptr ? m_pView->GetLocalEyePoint() : CPoint3d(0, 0, 0);
}

CUnitVector3d RecordingPickHelper::GetLocalViewDirection() const
{
    const_cast<RecordingPickHelper*>(this)->Record(true, "GetLocalViewDirection");
    return m_pView != nullptr ? m_pView->GetLocalViewDirection() : CUnitVector3d(0, 0, 1);
}

void RecordingPickHelper::PushLocalView(const CPoint3d& eye, const CUnitVector3d& direction)
{
    Record(false, "PushLocalView", Args() << eye << direction);
    if (m_pView != nullptr)
        m_pView->PushLocalView(eye, direction);
}

IGeomFilter* RecordingPickHelper::GetGeomFilter() const
{
    const_cast<RecordingPickHelper*>(this)->Record(true, "GetGeomFilter");
    return m_pView != nullptr ? m_pView->GetGeomFilter() : nullptr;
}

void RecordingPickHelper::ClearGeomFilters()
{
    Record(false, "ClearGeomFilters");
    if (m_pView != nullptr)
        m_pView->ClearGeomFilters();
}

void RecordingPickHelper::PushGeomFilter(IGeomFilter* filter)
{
    Record(false, "PushGeomFilter", Args() << filter);
    if (m_pView != nullptr)
        m_pView->PushGeomFilter(filter);
    else
        delete filter;
}

void RecordingPickHelper::PopGeomFilter()
{
    Record(false, "PopGeomFilter");
    if (m_pView != nullptr)
        m_pView->PopGeomFilter();
}

void RecordingPickHelper::PushSectionPlane(CSectionPlane* plane, bool bApplyToGL)
{
    Record(false, "PushSectionPlane", Args() << plane << bApplyToGL);
    // Picking never touches GL clip planes.
    if (m_pView != nullptr)
        m_pView->PushSectionPlane(plane, false);
}

void RecordingPickHelper::PopSectionPlane(bool bApplyToGL)
{
    Record(false, "PopSectionPlane", Args() << bApplyToGL);
    if (m_pView != nullptr)
        m_pView->PopSectionPlane(false);
}

void RecordingPickHelper::SetIgnoreSectionPlanes(bool bIgnore)
{
    Record(false, "SetIgnoreSectionPlanes", Args() << bIgnore);
    if (m_pView != nullptr)
        m_pView->SetIgnoreSectionPlanes(bIgnore);
}

CActiveSectionPlaneStack* RecordingPickHelper::GetActiveSectionPlaneStack()
{
    Record(true, "GetActiveSectionPlaneStack");
    return m_pView != nullptr ? m_pView->GetActiveSectionPlaneStack() : nullptr;
}

// The pick half.

int RecordingPickHelper::GetPickMethod()
{
    Record(true, "GetPickMethod");
    return answers.pickMethod;
}

bool RecordingPickHelper::IsRectanglePick()
{
    Record(true, "IsRectanglePick");
    return answers.pickMethod == kPickWindow || answers.pickMethod == kPickCrossing;
}

const CRay3d& RecordingPickHelper::GetWorldPickRay()
{
    Record(true, "GetWorldPickRay");
    return answers.worldRay;
}

const CRay3d& RecordingPickHelper::GetLocalPickRay()
{
    Record(true, "GetLocalPickRay");
    m_localRay = m_pView != nullptr ? m_pView->CurrentInverse() * answers.worldRay : answers.worldRay;
    return m_localRay;
}

int RecordingPickHelper::TestPoint(const CPoint3d& point)
{
    Record(true, "TestPoint", Args() << point);
    if (answers.testPoint)
        return answers.testPoint(point);
    IGeomFilter* pFilter = m_pView != nullptr ? m_pView->CurrentFilter() : nullptr;
    return pFilter != nullptr && pFilter->TestPoint(point) ? 1 : 0;
}

int RecordingPickHelper::TestBoundingBox(const CBoundingBox3d& box)
{
    Record(true, "TestBoundingBox", Args() << box);
    if (answers.testBoundingBox)
        return answers.testBoundingBox(box);
    IGeomFilter* pFilter = m_pView != nullptr ? m_pView->CurrentFilter() : nullptr;
    bool bInside = false;
    return pFilter != nullptr && pFilter->TestBoundingBox(box, bInside) ? 1 : 0;
}

int RecordingPickHelper::TestSegment(const CPoint3d& p1, const CPoint3d& p2)
{
    Record(true, "TestSegment", Args() << p1 << p2);
    if (answers.testSegment)
        return answers.testSegment(p1, p2);
    IGeomFilter* pFilter = m_pView != nullptr ? m_pView->CurrentFilter() : nullptr;
    return pFilter != nullptr && pFilter->TestSegment(p1, p2) ? 1 : 0;
}

int RecordingPickHelper::TestLine(const CLine3d& line)
{
    Record(true, "TestLine", Args() << line);
    if (answers.testLine)
        return answers.testLine(line);
    // Only segments answer from the filter; a test of a line with an open end sets the answer.
    CPoint3d start;
    CPoint3d end;
    const bool bStart = line.GetStartPoint(start);
    const bool bEnd = line.GetEndPoint(end);
    if (!bStart || !bEnd)
        return 0;
    IGeomFilter* pFilter = m_pView != nullptr ? m_pView->CurrentFilter() : nullptr;
    return pFilter != nullptr && pFilter->TestSegment(start, end) ? 1 : 0;
}

bool RecordingPickHelper::IsElementVisible(CDrawingElement* pElement)
{
    Record(true, "IsElementVisible", Args() << pElement);
    if (answers.isElementVisible)
        return answers.isElementVisible(pElement);
    return pElement != nullptr && pElement->IsVisible(m_pView);
}

ISketchView* RecordingPickHelper::GetView()
{
    Record(true, "GetView");
    return m_pView;
}

void RecordingPickHelper::PushPickedElement(CDrawingElement* pElement)
{
    Record(false, "PushPickedElement", Args() << pElement);
    pickedElements.push_back(pElement);
}

void RecordingPickHelper::PopPickedElement()
{
    Record(false, "PopPickedElement");
    if (!pickedElements.empty())
        pickedElements.pop_back();
}

bool RecordingPickHelper::PicksInstanceContents()
{
    Record(true, "PicksInstanceContents");
    return answers.bPicksInstanceContents;
}

bool RecordingPickHelper::ReservedQuery()
{
    Record(true, "ReservedQuery");
    return answers.bReservedQuery;
}

bool RecordingPickHelper::GetPickSoftEdges()
{
    Record(true, "GetPickSoftEdges");
    return bPickSoftEdges;
}

void RecordingPickHelper::SetPickSoftEdges(bool bPick)
{
    Record(false, "SetPickSoftEdges", Args() << bPick);
    bPickSoftEdges = bPick;
}

void RecordingPickHelper::AddPickRecord(CDrawingElement* pElement, bool bIgnoreDepthRange, bool bUsePart)
{
    Record(false, "AddPickRecord", Args() << pElement << bIgnoreDepthRange << bUsePart);
    std::vector<CDrawingElement*> path = pickedElements;
    path.push_back(pElement);
    records.push_back(PickRecord{pElement, std::move(path), bIgnoreDepthRange, bUsePart ? recordPart : 0});
}

void RecordingPickHelper::SetRecordPart(int part)
{
    Record(false, "SetRecordPart", Args() << part);
    recordPart = part;
}

void RecordingPickHelper::AddPickedEntity(CEntity* pEntity)
{
    Record(false, "AddPickedEntity", Args() << pEntity);
    pickedEntities.push_back(pEntity);
}

CFace* RecordingPickHelper::GetHitFace()
{
    Record(true, "GetHitFace");
    return pHitFace;
}

void RecordingPickHelper::SetHitFace(CFace* pFace)
{
    Record(false, "SetHitFace", Args() << pFace);
    pHitFace = pFace;
}

double RecordingPickHelper::GetVolumePlaneDistance(const CPoint3d& point, int i)
{
    Record(true, "GetVolumePlaneDistance", Args() << point << i);
    IGeomFilter* pFilter = m_pView != nullptr ? m_pView->CurrentFilter() : nullptr;
    const tavrel::geometry::CPlane* pPlane = pFilter != nullptr ? pFilter->GetFrustumPlane(i) : nullptr;
    if (pPlane == nullptr)
        return tavrel::geometry::g_lengthTolerance;
    return std::fabs(pPlane->SignedDistanceTo(point));
}

void RecordingPickHelper::GetLocalVolumeCorners(CPoint3d corners[4])
{
    Record(true, "GetLocalVolumeCorners");
    const CTransformation inverse = m_pView != nullptr ? m_pView->CurrentInverse() : CTransformation();
    for (int i = 0; i < 4; ++i)
        corners[i] = inverse * answers.corners[i];
}

} // namespace kvtest
