// The render scene of one model view: everything needed to draw one model through the engine. It
// keeps its scene graph in step with the model by listening to undo transactions and to the model's
// notifications, fills the traversal's frame information and shader library, and hands each frame to
// the frustum-culling traversal and the transparency sorter.
#pragma once

#include <memory>

#include "foundation/notificationcenter.h"
#include "model/entity/dbtalker.h"

class CKorvantaModel;

namespace Qon::Sg
{
class qxCommonTraversal;
}
namespace Qon::korvanta
{
class FrameInfo;
class ShaderLibrary;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

class AttributeFactory;
class RenderSurface;
class SceneGraph;

class Scene : public CDBListener, public IObserver
{
public:
    explicit Scene(CKorvantaModel* model);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Draws one frame into the surface's visual context; the caller clears. The passes are the view's
    // frame's in force. Transparency: its translucent pass (2) applies the output the opaque pass
    // of the same frame traversed, or traverses first where the model drew that pass; 0 and 1
    // traverse anew. Stencil shadows: the traversal's nodes read the pass from the frame information
    // while the traversal lasts.
    void Render(RenderSurface* surface, int transparency_pass = 0, int shadow_pass = 0);
    // Whether the model's parts were all made anew (read again) since this Scene was made: it then
    // draws and hears nothing, and its owner makes a new one for the model as it now is.
    bool IsStale() const;
    // A new frame: nothing traversed before it is its output.
    void BeginFrame();
    // The frame's level-of-detail flags and view parameter, and whether the view leaves the finer
    // transparency sort to the scene ("GfxUseSceneGraphForNicerTransparency").
    void SetFrameParameters(unsigned int lod_flags, float view_parameter, bool nicer_transparency = false);
    void SetSortTransparency(bool sort);
    // Frames that carry the same picture number (not 0) are tiles of one picture: the same model seen
    // from the same eye, so the edge effects decided for one tile serve the others. 0 for every
    // other frame.
    void SetPicture(unsigned int picture);
    // A tile drawn through its picture's projection: the window of that projection's view the tile
    // holds (normalised device coordinates, widened by whatever a primitive may reach beyond its
    // bound), outside which the frame's camera pass skips what it would draw. None (the default, and
    // after ClearCullWindow) culls against the whole view.
    void SetCullWindow(float left, float right, float bottom, float top);
    // The size of one of the picture's pixels in those coordinates, and how many pixels the window
    // reaches past the tile on each side: what draws narrower than that may be tested against less.
    void SetCullWindowPixels(float pixel_width, float pixel_height, float reach);
    void ClearCullWindow();
    // Model-to-eye and projection matrices, 16 numbers in OpenGL's order.
    void SetViewMatrix(const double matrix[16]);
    void SetProjectionMatrix(const double matrix[16]);
    void SetLineWidthScale(float scale);
    void SetPolygonOffsetScale(float scale);
    void SetPixelScale(float scale);

    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    void OnNotify(const char* name, void* data) override;

    // What a frame is drawn with, for the view's diagnostics and tests.
    SceneGraph& GetSceneGraph();
    AttributeFactory& GetAttributeFactory();
    Qon::Sg::qxCommonTraversal* GetTraversal() const;
    Qon::korvanta::FrameInfo* GetFrameInfo() const;
    Qon::korvanta::ShaderLibrary* GetShaderLibrary() const;

private:
    struct Impl;

    void Initialize(CKorvantaModel* model);
    void FillShaderLibrary();
    void ChooseEdgeGroupShader();
    void SetTransparencyMode(int shadow_pass);
    void TraverseFrame(RenderSurface* surface, int shadow_pass);
    void ApplyOutput(RenderSurface* surface);
    void ApplyTransparentOutput(RenderSurface* surface);
    void LoadMatrices(RenderSurface* surface);
    bool BelongsToModel(const void* material) const;

    std::unique_ptr<Impl> impl_;
};

} // namespace korvanta::graphics
