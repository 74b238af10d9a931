// Fixtures of whole hidden-line runs: models built through the model API (boxes, loose edges), a
// recording view with a camera, an output that records every call in order, and the camera's own
// projection of model points onto the print plane, computed without the run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "hlr/hlr.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "tests/support/recordingview_helpers.h"

class CComponent;
class CEdge;
class CFace;
class CVertex;

namespace kvtest
{

// Every call a run makes on its output, in order.
struct HlrCall
{
    enum Kind
    {
        kEdge,
        kSection,
        kFill,
        kTextLine,
        kFontTextLine,
        kTextImage
    };
    Kind kind;
    tavrel::utils::CColor colour;
    bool bProfile = false;
    tavrel::geometry::CPoint3d from, to;
    std::string text;
    // The filled face's outer loop, print plane.
    std::vector<tavrel::geometry::CPoint3d> outline;
};

class RecordingHlrOutput : public IHlrOutput
{
public:
    std::vector<HlrCall> calls;
    // Called with every call after it is recorded; may throw.
    std::function<void(const HlrCall&)> onCall;

    int Count(HlrCall::Kind kind) const;
    std::vector<HlrCall> Of(HlrCall::Kind kind) const;

    void DrawEdge(tavrel::utils::CColor colour, bool profile, const tavrel::geometry::CPoint3d& from,
                  const tavrel::geometry::CPoint3d& to) override;
    void DrawSectionLine(tavrel::utils::CColor colour, const tavrel::geometry::CPoint3d& from,
                         const tavrel::geometry::CPoint3d& to) override;
    void FillFace(tavrel::utils::CColor colour, CFace* face) override;
    void DrawTextLine(const tavrel::geometry::CPoint3d& anchor, const tavrel::geometry::CVector3d& baseline,
                      const tavrel::geometry::CVector3d& up, double width, double height, bool bold,
                      bool italic, const CString& faceName, const CString& text,
                      const tavrel::utils::CColor* colour) override;
    void DrawFontTextLine(const tavrel::geometry::CPoint3d& anchor,
                          const tavrel::geometry::CVector3d& baseline, const tavrel::geometry::CVector3d& up,
                          double width, double height, CKvFont* font, const CString& text,
                          const tavrel::utils::CColor* colour) override;
    void DrawTextImage(const tavrel::geometry::CPoint3d& corner, void* image, double width, double height,
                       const tavrel::utils::CColor* colour) override;

private:
    void Record(HlrCall call);
};

// How an output gives up a run at its first call: a HideError thrown by pointer or by value, which
// ends the run as not completed, or another exception (std::runtime_error), which the run passes on.
enum class HlrThrow
{
    kPointer,
    kValue,
    kOther
};
constexpr HlrThrow kHlrThrows[] = {HlrThrow::kPointer, HlrThrow::kValue, HlrThrow::kOther};

// Starts a run with `out` throwing as `how` says, and expects the run to end as that calls for,
// after the one call.
void ExpectRunEndsOnThrow(RecordingHlrOutput& out, HlrThrow how, const std::function<bool()>& start);

// The camera's projection onto the print plane (the plane at the far distance across the view
// direction; x right, y up, origin on the view axis), worked out from the eye and the plane alone.
struct PrintCamera
{
    tavrel::geometry::CPoint3d eye;
    tavrel::geometry::CVector3d direction, right, up;
    double farDistance = 1.0;
    bool bPerspective = true;

    PrintCamera(const tavrel::geometry::CPoint3d& eye, const tavrel::geometry::CPoint3d& target,
                const tavrel::geometry::CVector3d& upHint, double farDistance, bool bPerspective);
    tavrel::geometry::CPoint3d Project(const tavrel::geometry::CPoint3d& p) const;
};

// A run's world: a model, a recording view that shows it through a camera, and the options.
class HlrRunTest : public ::testing::Test
{
protected:
    HlrRunTest();
    ~HlrRunTest() override;

    // Looks from the eye at the target (up +z) with near 1 and far 100; sets the page of the run to
    // take everything in.
    void LookAt(const tavrel::geometry::CPoint3d& eye, const tavrel::geometry::CPoint3d& target,
                bool bPerspective = true,
                const tavrel::geometry::CVector3d& upHint = tavrel::geometry::CVector3d(0, 0, 1));
    PrintCamera Camera() const;
    void PrepareRun(CHlr& run);

    // The box [lo, hi] with outward faces, in the container (the root by default); answers its edges.
    std::vector<CEdge*> AddBox(const tavrel::geometry::CPoint3d& lo, const tavrel::geometry::CPoint3d& hi,
                               CComponent* pContainer = nullptr);
    CEdge* AddLooseEdge(const tavrel::geometry::CPoint3d& a, const tavrel::geometry::CPoint3d& b,
                        CComponent* pContainer = nullptr);
    CComponent* Root() const;

    CUndoSuspend m_noUndo;
    CKorvantaModel* m_pModel = nullptr;
    CRenderingOptions options;
    CViewDefinition definition;
    RecordingView view;
    tavrel::geometry::CPoint3d m_eye, m_target;
    bool m_bPerspective = true;
    tavrel::geometry::CVector3d m_up{0, 0, 1};

private:
    CVertex* Vertex(CComponent* pContainer, const tavrel::geometry::CPoint3d& p);
    CEdge* Edge(CComponent* pContainer, CVertex* a, CVertex* b);
    std::map<std::pair<CComponent*, std::vector<double>>, CVertex*> m_vertices;
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> m_edges;
};

// Distance of p from the segment ab in the x, y plane.
double DistanceToSegment2d(const tavrel::geometry::CPoint3d& p, const tavrel::geometry::CPoint3d& a,
                           const tavrel::geometry::CPoint3d& b);
} // namespace kvtest
