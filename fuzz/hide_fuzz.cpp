// Fuzz target of the hidden-line core: bytes become face polygons in print space (degenerate,
// coplanar, zero-area, huge or not-a-number coordinates included) and segments; the run indexes the
// faces (directly, or as faces of a model through the face collection), hides every segment, tests
// it, routes the pieces into the arrangement or the output, and finds the face intersection lines.
// With the top bit of the first byte the bytes become a model instead (faces, loose edges, texts,
// dimensions, section planes, placed and nested components) seen by a camera of the bytes, printed by
// whole runs in every mode and by the section-slice run. Nothing may crash, hang or leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "hlr/hlr.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/pointref.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionstyle.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/hlroutput_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{
// Past 64 faces the index answers segment queries from its grid as well.
constexpr int kMaxFaces = 96;
constexpr int kMaxVertices = 10;
// Placements of each definition in a whole model.
constexpr int kMaxPlacements = 3;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Small grid values mostly, so that coincident and coplanar geometry is common; a scale byte
    // reaches huge values, and raw doubles reach every bit pattern.
    double Coordinate(uint8_t mode)
    {
        if (mode == 3)
        {
            double v = 0.0;
            uint8_t bytes[8];
            for (uint8_t& b : bytes)
                b = Byte();
            std::memcpy(&v, bytes, sizeof v);
            return v;
        }
        const int16_t raw = static_cast<int16_t>(Byte() | (Byte() << 8));
        static const double kScale[3] = {1.0 / 16, 1.0, 1e9};
        return raw * kScale[mode % 3];
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The polygons as faces of a model, some inside a placed group, turned into items by the face
// collection: clipped by the run's section plane and near plane, tessellated where those cut them.
// Polygons a model cannot hold as a face (repeated corners, no plane) are left out, as a model check
// leaves them out of a file.
void CollectModelFaces(CHlr& run, const std::vector<std::vector<CPoint3d>>& faces, bool bGrouped)
{
    CKorvantaModel model;
    CComponent* pRoot = model.GetRootComponent();
    CComponentDefinition* pGroup = nullptr;
    if (bGrouped)
    {
        CString name(u"Group");
        pGroup = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
        pRoot->GetDefinitions()->AddDefinition(pGroup, false);
    }
    for (size_t f = 0; f < faces.size(); ++f)
    {
        const std::vector<CPoint3d>& points = faces[f];
        bool bUsable = true;
        for (size_t i = 0; i < points.size() && bUsable; ++i)
        {
            const CPoint3d& p = points[i];
            bUsable = std::isfinite(p.m_x) && std::isfinite(p.m_y) && std::isfinite(p.m_z) &&
                      !p.IsEqual(points[(i + 1) % points.size()], tavrel::geometry::g_lengthTolerance);
        }
        tavrel::geometry::CPlane plane;
        if (!bUsable || !plane.SetFromPolygon(points.data(), static_cast<int>(points.size())))
            continue;
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], true));
        std::vector<CEntity*> entities{new CFace(static_cast<int>(edges.size()), edges.data(), plane)};
        (pGroup != nullptr && (f & 1) ? static_cast<CComponent*>(pGroup) : pRoot)->AddEntities(entities);
    }
    if (pGroup != nullptr)
    {
        CComponentInstance* pInstance = pGroup->CreateInstance();
        pInstance->SetTransform(
            tavrel::geometry::CTransformation::Translation(tavrel::geometry::CVector3d(1, 2, -3)));
        pRoot->AddEntity(pInstance);
    }
    int counter = 0;
    run.CollectFaceItems(pRoot, tavrel::geometry::CTransformation(), &counter);
    pRoot->EraseAll();
}

// A planar polygon the model can hold as a face: finite corners, no repeated corner, a plane.
bool AddModelFace(CComponent* pContainer, const std::vector<CPoint3d>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        const CPoint3d& p = points[i];
        if (!std::isfinite(p.m_x) || !std::isfinite(p.m_y) || !std::isfinite(p.m_z) ||
            p.IsEqual(points[(i + 1) % points.size()], tavrel::geometry::g_lengthTolerance))
            return false;
    }
    tavrel::geometry::CPlane plane;
    if (!plane.SetFromPolygon(points.data(), static_cast<int>(points.size())))
        return false;
    std::vector<CVertex*> vertices;
    for (const CPoint3d& p : points)
        vertices.push_back(new CVertex(p));
    std::vector<CEdge*> edges;
    for (size_t i = 0; i < vertices.size(); ++i)
        edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], true));
    std::vector<CEntity*> entities{new CFace(static_cast<int>(edges.size()), edges.data(), plane)};
    pContainer->AddEntities(entities);
    return true;
}

// A model of the bytes printed by whole runs.
void RunWholeModel(Reader& in)
{
    const uint8_t mode = in.Byte() % 3;
    const uint8_t options = in.Byte();
    const uint8_t runKind = in.Byte() % 7;

    CKorvantaModel model;
    CComponent* pRoot = model.GetRootComponent();
    CString name(u"Part");
    CComponentDefinition* pPart = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    pRoot->GetDefinitions()->AddDefinition(pPart, false);
    CString innerName(u"Inner");
    CComponentDefinition* pInner = CComponentDefinition::Create(&innerName, CComponentDefinition::kComponent);
    pRoot->GetDefinitions()->AddDefinition(pInner, false);
    CComponent* containers[3] = {pRoot, pPart, pInner};

    int faces = 0, items = 0;
    int placements[2] = {0, 0};
    while (in.More() && items < 160)
    {
        ++items;
        const uint8_t kind = in.Byte();
        CComponent* pContainer = containers[(kind >> 4) % 3];
        switch (kind % 8)
        {
        case 0:
        case 1:
        case 2:
        {
            if (faces >= kMaxFaces)
                break;
            const int n = 3 + in.Byte() % (kMaxVertices - 2);
            std::vector<CPoint3d> points;
            for (int i = 0; i < n; ++i)
                points.emplace_back(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
            faces += AddModelFace(pContainer, points) ? 1 : 0;
            break;
        }
        case 3:
        {
            const CPoint3d a(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
            const CPoint3d b(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
            if (!a.IsEqual(b, tavrel::geometry::g_lengthTolerance) && std::isfinite(a.m_x + a.m_y + a.m_z) &&
                std::isfinite(b.m_x + b.m_y + b.m_z))
                pContainer->AddElement(new CEdge(new CVertex(a), new CVertex(b), true));
            break;
        }
        case 4:
        {
            const CPoint3d a(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
            const CPoint3d b(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
            // With the model's dimension style, whose font every dimension of a model carries.
            auto* pDimension = new CDimensionLinear(CPointRef(a), CPointRef(b));
            pDimension->ApplyStyle(model.GetDimensionStyle());
            pContainer->AddElement(pDimension);
            break;
        }
        case 5:
        {
            const CPoint3d a(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
            const CVector3d leader(in.Coordinate(0), in.Coordinate(0), in.Coordinate(0));
            if (kind & 8)
                pContainer->AddElement(
                    new CText(CString(u"Note"), (kind >> 6) % 3, CPointRef(a), leader, true));
            else
                pContainer->AddElement(new CText(CString(u"Screen"), in.Byte() / 255.0, in.Byte() / 255.0));
            break;
        }
        case 6:
        {
            auto* pPlane = new CSectionPlane(tavrel::geometry::CPlane(in.Coordinate(0), in.Coordinate(0),
                                                                      in.Coordinate(0), in.Coordinate(0)));
            pContainer->AddElement(pPlane);
            pContainer->SetActiveSectionPlane(pPlane);
            break;
        }
        default:
        {
            // A placement of Part in the root or of Inner in Part; Inner is never placed in itself.
            // A few placements each: nested ones multiply the model, and a model of thousands of
            // copies takes seconds to print, not a fault.
            CComponentDefinition* pDefinition = pContainer == pRoot ? pPart : pInner;
            if (pContainer == pInner || placements[pContainer == pRoot ? 0 : 1]++ >= kMaxPlacements)
                break;
            CComponentInstance* pInstance = pDefinition->CreateInstance();
            CTransformation placement =
                CTransformation::Translation(CVector3d(in.Coordinate(0), in.Coordinate(0), in.Coordinate(0)));
            if (kind & 64)
                placement =
                    placement *
                    CTransformation(CPoint3d(0, 0, 0),
                                    CUnitVector3d(CVector3d(in.Coordinate(0) + 0.5, in.Coordinate(0), 1.0)));
            pInstance->SetTransform(placement);
            pContainer->AddEntity(pInstance);
            break;
        }
        }
    }

    // The camera, from the bytes after the model (zeros when none are left: a degenerate camera).
    CRenderingOptions renderingOptions;
    renderingOptions.SetSectionDisplayFlags(options & 3);
    renderingOptions.SetEdgeDisplayMode((options >> 2) & 1);
    renderingOptions.SetExtendLines((options & 8) != 0);
    renderingOptions.SetDisplayText(true);
    CViewDefinition definition(CPoint3d(in.Coordinate(0), in.Coordinate(0), in.Coordinate(0)),
                               CPoint3d(in.Coordinate(0), in.Coordinate(0), in.Coordinate(0)),
                               CVector3d(0, 0, 1));
    definition.SetViewport(0, 0, 400, 300);
    definition.SetPerspective((options & 16) != 0);
    definition.SetUseForcedNearFar(true, 0.5 + in.Byte() / 16.0, 10.0 + in.Byte() * 4.0);
    kvtest::RecordingView view;
    view.answers.pModel = &model;
    view.answers.pRenderingOptions = &renderingOptions;
    view.answers.pViewDefinition = &definition;
    view.PushLocalView(definition.GetCamera().GetEye(), definition.GetCamera().GetDirection());

    CountingHlrOutput output;
    {
        CHlr run;
        run.SetView(&view);
        if (run.SetViewExtents(nullptr) == nullptr)
        {
            tavrel::geometry::CBoundingBox2d page;
            page.Add(CPoint2d(-50, -50));
            page.Add(CPoint2d(50, 50));
            run.SetPageExtents(page);
        }
        switch (runKind)
        {
        case 0: // wireframe
            run.Run(pRoot, &output, false, true, false, false, false);
            break;
        case 1: // hidden line
            run.Run(pRoot, &output, false, false, false, false, true);
            break;
        case 2: // shaded
            run.Run(pRoot, &output, true, false, false, false, true);
            break;
        case 3: // hiding, pieces as found, with intersections and all edges
            run.Run(pRoot, &output, false, false, true, true, false);
            break;
        case 4: // no hiding but intersections, regions
            run.Run(pRoot, nullptr, false, true, true, false, true);
            break;
        default: // the section slice, along the plane or not
            run.RunSectionSlice(pRoot, &output, runKind == 5, (options & 32) != 0);
            break;
        }
    }
    pRoot->EraseAll();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    // As in a real run, nothing made for the arrangement is recorded for undo.
    CUndoSuspend noUndo;
    if (flags & 128)
    {
        RunWholeModel(in);
        return 0;
    }
    const uint8_t mode = in.Byte() % 4;
    CountingHlrOutput output;
    CHlr run;
    run.SetOutput(&output);
    run.SetModes((flags & 1) != 0, (flags & 2) != 0);
    if (flags & 4)
        run.SetPrintSpace(100.0, 99.0);
    else
        run.SetPrintSpace(-100.0, 0.0);
    tavrel::geometry::CBoundingBox2d page;
    page.Add(CPoint2d(-50, -50));
    page.Add(CPoint2d(50, 50));
    run.SetPageExtents(page);
    if (flags & 8)
    {
        CHlrClipPlane* pPlane = run.PushClipPlane();
        pPlane->Set(
            tavrel::geometry::CPlane(in.Coordinate(0), in.Coordinate(0), in.Coordinate(0), in.Coordinate(0)),
            nullptr, tavrel::utils::CColor(255, 0, 0, 255));
    }

    std::vector<std::vector<CPoint3d>> faces;
    while (in.More() && static_cast<int>(faces.size()) < kMaxFaces)
    {
        const int n = 3 + in.Byte() % (kMaxVertices - 2);
        std::vector<CPoint3d> face;
        for (int i = 0; i < n; ++i)
            face.emplace_back(in.Coordinate(mode), in.Coordinate(mode), in.Coordinate(mode));
        faces.push_back(face);
    }

    CHlrItemPool& pool = run.GetItemPool();
    if (flags & 32)
        CollectModelFaces(run, faces, (flags & 64) != 0);
    for (const auto& face : (flags & 32) ? std::vector<std::vector<CPoint3d>>() : faces)
    {
        HlrItem* pItem = pool.PrepareSlot();
        std::vector<double> segments;
        for (size_t i = 0; i < face.size(); ++i)
        {
            const CPoint3d& a = face[i];
            const CPoint3d& b = face[(i + 1) % face.size()];
            segments.insert(segments.end(), {a.m_x, a.m_y, a.m_z, b.m_x, b.m_y, b.m_z});
        }
        // A face cut in two loops now and then.
        const int32_t sizes[2] = {static_cast<int32_t>(face.size()) - 1, 1};
        const bool bTwoLoops = face.size() > 4 && (face[0].m_x > face[1].m_x);
        SetHlrItemSegments(*pItem, segments.data(), static_cast<int>(face.size()),
                           bTwoLoops ? sizes : nullptr, bTwoLoops ? 2 : 0);
        tavrel::geometry::CPlane plane;
        plane.SetFromPolygon(face.data(), static_cast<int>(face.size()));
        pItem->a = plane.A();
        pItem->b = plane.B();
        pItem->c = plane.C();
        pItem->d = plane.D();
        pool.KeepItem();
    }
    run.BuildItemIndex();

    for (const auto& face : faces)
    {
        for (size_t i = 0; i < face.size(); ++i)
        {
            const CPoint3d& a = face[i];
            const CPoint3d& b = face[(i + 1) % face.size()];
            run.HideSegment(1, (i & 1) ? run.GetCaptureMarker() : nullptr, a, b);
            run.HideSegment(0, nullptr, a, b);
            run.IsSegmentPartlyHidden(a, b, (i & 2) != 0);
        }
    }

    const int n = pool.GetCount();
    std::vector<int> candidates(n + 1);
    std::vector<double> lines;
    for (int i = 0; i < n; ++i)
    {
        const int found = run.GetItemIndex().FindCandidateItems(
            *run.GetItem(i), run.GetItemIndex().GetTileCode(i), candidates.data());
        for (int k = 0; k < found; ++k)
            run.GetItem(candidates[k] - 1)->straddles = 1;
        run.CollectFaceIntersections(i, found, candidates.data(), lines);
    }
    if (flags & 16)
        run.AddPageFrame();
    return 0;
}
