// A view that really draws: the drawing operations of RecordingView also go to OpenGL, into a headless
// pbuffer (depth 24, stencil 8) seen through a perspective camera given by eye, target, up and the
// vertical field of view. Lines, polygons and points with colours, widths, stipples, lighting, depth
// functions, pushed placements and polygon offsets reach GL as a view sends them; the camera also
// answers ModelToScreen, ScreenToModel, GetPickRay and PixelsToModel. Everything else is the
// recording view's (recorded, answered from `answers`). Tests skip when no GL context exists.
//
//     kvtest::GLTestView view(64, 64);
//     KV_REQUIRE_GL(view);
//     view.SetCamera(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
//     view.BeginFrame(CColor(255, 255, 255, 255));
//     pEdge->Draw(&view);
//     EXPECT_EQ(view.ReadPixel(32, 32), CColor(0, 0, 0, 255));
#pragma once

#include <memory>
#include <string>

#include "platform/gl/glcontext.h"
#include "tests/support/recordingview_helpers.h"

namespace kvtest
{

class GLTestView : public RecordingView
{
public:
    GLTestView(int width, int height);
    ~GLTestView() override;

    // Whether a context and pbuffer exist (else the reason), for KV_REQUIRE_GL.
    bool IsReady() const { return m_bReady; }
    const std::string& Why() const { return m_why; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // fovDegrees is the vertical field of view.
    void SetCamera(const tavrel::geometry::CPoint3d& eye, const tavrel::geometry::CPoint3d& target,
                   const tavrel::geometry::CVector3d& up, double fovDegrees, double zNear = 0.1,
                   double zFar = 1000.0);
    // Starts a frame as a view does: the context's initial state, the camera's viewport and matrices,
    // cleared colour and depth, then PushLocalView and ResetDrawState.
    void BeginFrame(tavrel::utils::CColor background);
    // Window pixel (x, y counted from the top): its colour, its depth 0..1.
    tavrel::utils::CColor ReadPixel(int x, int y);
    double ReadDepth(int x, int y);
    // The window rectangle (y from the top, inclusive) of every pixel unlike the background; false
    // when there is none.
    bool InkBox(tavrel::utils::CColor background, int& left, int& top, int& right, int& bottom);
    // The window rectangle (y from the top) the eight corners of the box project into; false when a
    // corner does not project.
    bool ProjectedBox(const tavrel::geometry::CBoundingBox3d& box, double& left, double& top, double& right,
                      double& bottom);

    // ---- drawing that reaches GL
    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    void PopTransform(bool bApplyToGL) override;
    void DrawLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    void DrawStyledLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                        const tavrel::utils::CColor& color, const double& width,
                        const unsigned short& stipple) override;
    void Begin(int primitiveType) override;
    void End() override;
    void Vertex(const tavrel::geometry::CPoint3d& point) override;
    void Vertex(double x, double y, double z) override;
    void DepthFunc(int func) override;
    void ResetDrawState() override;
    void SetLineWidth(double width) override;
    void SetLineStipple(unsigned short pattern) override;
    bool SetLighting(bool bOn) override;
    void PushPolygonOffset(bool bEnabled, double factor, double units) override;
    void PopPolygonOffset() override;
    void SetColor(tavrel::utils::CColor color) override;
    void SetColor(double red, double green, double blue, double alpha) override;
    bool SetGLMaterial(int side, const tavrel::utils::CColor& color, int face, int pass) override;
    // Recorded, then drawn by the font as a real view does.
    void DrawText(CKvFont* font, const tavrel::geometry::CPoint3d& point, const CString& text, int alignment,
                  int justification, const tavrel::utils::CColor* color, bool bFrame, bool bText,
                  bool bScreenAligned, const tavrel::geometry::CPlane* plane, bool bKeepReadable,
                  IGLTextCache* cache) override;
    bool MakeCurrent() override;

    // ---- the camera's answers
    tavrel::geometry::CRay3d GetPickRay(POINT point) override;
    double PixelsToModel(int pixels, const tavrel::geometry::CPoint3d& point) override;
    tavrel::geometry::CVector3d PixelsToLocalModel(int pixels,
                                                   const tavrel::geometry::CPoint3d& point) override;
    bool ModelToScreen(const tavrel::geometry::CPoint3d& model, tavrel::geometry::CPoint3d* screen) override;
    bool ScreenToModel(const tavrel::geometry::CPoint3d& screen, tavrel::geometry::CPoint3d* model) override;

private:
    // GL state changes that a view makes without a call of its own in the log.
    void EndOpenPrimitive();
    void ApplyLineStipple(unsigned short previous, unsigned short pattern);
    void ApplyColor();
    void ApplyPolygonOffset();
    void EmitLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2);
    bool ProjectWorld(const tavrel::geometry::CPoint3d& world, tavrel::geometry::CPoint3d* screen) const;
    double ModelLengthOfPixels(int pixels, const tavrel::geometry::CPoint3d& local) const;

    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::gl::Pbuffer> m_pbuffer;
    std::string m_why;
    bool m_bReady = false;
    int m_width;
    int m_height;
    // The primitive open in GL; the recorded state changes before GL is told.
    int m_glOpenPrimitive = -1;

    tavrel::geometry::CPoint3d m_eye;
    tavrel::geometry::CUnitVector3d m_direction;
    double m_fovDegrees = 45.0;
    double m_projection[16];
    double m_modelview[16];
    int m_viewport[4];
};

} // namespace kvtest
