// One frame of a view, stated before it is drawn: which road draws each layer of the picture (the
// render Scene or the model's own drawing), which passes the frame runs, what happens after it, and
// the pass in force while it draws. A view keeps one for its life and states it anew each frame; the
// frame is the only writer and the only holder of the passes: the model's drawing reads them back
// through the view, and the render Scene takes them with each frame it draws.
#pragma once

class CKorvantaModel;

// Who draws a layer of the picture.
enum class EFrameRoad
{
    None,
    Scene,
    Model
};

class CViewFrame
{
public:
    struct Passes
    {
        // Identities for picking, not colours: no sky, watermarks, shadows or translucent pass.
        bool bItemBuffer = false;
        // Translucency: 0 none, 1 the whole model (no face shadows then), 2 translucent materials.
        int transparency = 0;
        // Faces (with the edges drawn beside them on the model road) in the opaque pass, and in the
        // translucent pass when the frame has one.
        EFrameRoad faces = EFrameRoad::Model;
        EFrameRoad translucentFaces = EFrameRoad::None;
        // Over faces the Scene drew, the model draws what the Scene cannot: stroke edges, and texts
        // and dimensions.
        EFrameRoad strokes = EFrameRoad::None;
        EFrameRoad text = EFrameRoad::None;
        // Sun shadows flattened onto the ground; the stencil passes of face shadows in place of the
        // plain model (their passes always draw by the model, which keeps the view's GL tests).
        bool bPlanarShadows = false;
        bool bShadowVolumes = false;
        // The stencil is cleared for face shadows (drawn in this frame or not, by its detail).
        bool bStencilShadows = false;
        // Watermarks under the model and over everything.
        bool bWatermarksUnder = false;
        bool bWatermarksOver = false;
        // The active tool draws into the frame; or, when the frame's speed has made it a tool of fast
        // feedback, over the frame once it is shown (the speed is known only after the frame).
        bool bToolInFrame = false;
        bool bToolOverFrame = false;
        // A tile of a larger picture, drawn through the picture's own projection.
        bool bTile = false;
    };

    // The model a frame draws is the active model while the frame lasts; the one before comes back
    // however the frame ends (a frame that found none leaves its own model active).
    class ActiveModel
    {
    public:
        explicit ActiveModel(CKorvantaModel* pModel);
        ~ActiveModel();
        ActiveModel(const ActiveModel&) = delete;
        ActiveModel& operator=(const ActiveModel&) = delete;

    private:
        CKorvantaModel* m_pPrevious;
    };

    // The stroke pass over the Scene's faces: while it lasts the model draws its stroke edges alone.
    class StrokePass
    {
    public:
        explicit StrokePass(CViewFrame& frame);
        ~StrokePass();
        StrokePass(const StrokePass&) = delete;
        StrokePass& operator=(const StrokePass&) = delete;

    private:
        CViewFrame& m_frame;
        bool m_bPrevious;
    };

    // One transparency pass of the frame for the scope's life (1 opaque, 2 translucent), which the
    // model's drawing and the render Scene read from the view; however the pass ends, the pass found
    // on entry is back.
    class TransparencyPass
    {
    public:
        TransparencyPass(CViewFrame& frame, int pass);
        ~TransparencyPass();
        TransparencyPass(const TransparencyPass&) = delete;
        TransparencyPass& operator=(const TransparencyPass&) = delete;

    private:
        CViewFrame& m_frame;
        int m_previous;
    };

    // One stencil-shadow pass of the frame for the scope's life (1 darkened, 2 lit), which the model's
    // drawing and the render Scene read from the view as they read the transparency pass; however
    // the pass ends, the pass found on entry is back.
    class ShadowPass
    {
    public:
        ShadowPass(CViewFrame& frame, int pass);
        ~ShadowPass();
        ShadowPass(const ShadowPass&) = delete;
        ShadowPass& operator=(const ShadowPass&) = delete;

    private:
        CViewFrame& m_frame;
        int m_previous;
    };

    // Set while a tool draws its feedback straight into the front buffer of the frame's view: the view
    // draws no frame meanwhile. However the feedback ends, the guard found on entry is back.
    class FeedbackGuard
    {
    public:
        explicit FeedbackGuard(CViewFrame& frame);
        ~FeedbackGuard();
        FeedbackGuard(const FeedbackGuard&) = delete;
        FeedbackGuard& operator=(const FeedbackGuard&) = delete;

    private:
        CViewFrame& m_frame;
        bool m_bPrevious;
    };

    // The passes stated for the scope's life, the frame's drawing and what follows it; however it
    // ends, they hold no longer.
    class Stated
    {
    public:
        Stated(CViewFrame& frame, const Passes& passes);
        ~Stated();
        Stated(const Stated&) = delete;
        Stated& operator=(const Stated&) = delete;

    private:
        CViewFrame& m_frame;
    };

    bool IsStated() const { return m_bStated; }
    const Passes& GetPasses() const { return m_passes; }
    // The pass in force (0 outside): transparency 1 opaque, 2 translucent; shadow 1 darkened, 2 lit.
    int GetTransparencyPass() const { return m_transparencyPass; }
    int GetShadowPass() const { return m_shadowPass; }
    // The road of the faces in a pass of the frame (0 or 1 opaque, 2 translucent); the passes of face
    // shadows draw by the model.
    EFrameRoad FacesRoad(int transparencyPass, int shadowPass) const;
    // The same in the pass in force.
    EFrameRoad FacesRoad() const { return FacesRoad(m_transparencyPass, m_shadowPass); }
    bool DrawsStrokeEdgesOnly() const { return m_bStrokeEdgesOnly; }
    bool IsHeldForFeedback() const { return m_bHeldForFeedback; }

private:
    Passes m_passes;
    bool m_bStated = false;
    bool m_bStrokeEdgesOnly = false;
    bool m_bHeldForFeedback = false;
    int m_transparencyPass = 0;
    int m_shadowPass = 0;
};
