/*
 * Draws one model through the engine in two steps: a culling traversal of the scene graph collects
 * a list of attributes, then Render applies all or part of that list to the surface's visual
 * context. The setters only store values, which the next Render or traversal reads, so they must
 * be called before it. The frame information and shader library are lent to the traversal; their
 * contents are renewed before each scene graph draw. Between frames, undo ends and notifications
 * pass to the scene graph and, where attributes depend on them, to the attribute factory. Once the
 * model's contents generation has moved on, drawing and listening both stop.
 */
#include "render/scene.h"

#include <string_view>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/korvanta/TransparencySorter.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxSorter.h"
#include "foundation/cexception.h"
#include "foundation/foundationnotifications.h"
#include "foundation/materialnotification.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/draw/drawnotifications.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "render/attributefactory.h"
#include "render/renderengine.h"
#include "render/scenegraph.h"
#include "render/shaders/clipplaneshader.h"
#include "render/shaders/componentdefinitionshader.h"
#include "render/shaders/componentinstancegroupshader.h"
#include "render/shaders/edgegraphshader.h"
#include "render/shaders/edgegroupshaderfancy.h"
#include "render/shaders/edgegroupshadersimple.h"
#include "render/shaders/facegraphshader.h"
#include "render/shaders/facegroupshader.h"
#include "render/shaders/imagefaceshader.h"
#include "render/shaders/rootcomponentshader.h"

namespace korvanta::graphics
{

namespace
{

// These two flags are tested against the frame's lod_flags: without the first the simple edge
// shader is used, without the second the plain transparency sort.
constexpr unsigned int kLodEdgeEffects = 0x100;
constexpr unsigned int kLodSortTransparency = 0x200;
// A mask of the modes that exclude one another: SetTransparencyMode clears all three before it
// sets one.
constexpr int kSortModes = Qon::Sg::qxSorter::SORT_TRANSPARENT |
                           Qon::Sg::qxSorter::SORT_TRANSPARENT_DISTANCE |
                           Qon::Sg::qxSorter::SORT_TRANSPARENT_CUSTOM;
// The output entry, counted from the end, that holds the translucent geometry.
constexpr int kTransparentEntriesFromEnd = 3;

// The notification names the scene listens to, in the order it registers them.
constexpr const char* kObservedNames[] = {
    notification::kComponent,
    notification::kEntityChanged,
    notification::kRenderingOptionsChange,
    notification::kMaterial,
    notification::kLayerChanged,
    notification::kModelMipmapChanged,
    notification::kMaxTextureSizeChanged,
};

// Narrows each number to float and keeps its place, so element 12 stays element 12 and nothing is
// transposed.
Qon::Math::qxMatrix44f ToSingle(const double matrix[16])
{
    Qon::Math::qxMatrix44f result;
    for (int i = 0; i < 16; ++i)
        result[i] = (float)matrix[i];
    return result;
}

// A frame step without its frame information or shader library.
void ReportMissing()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "ptr_ != NULL");
}

// The slot owns its shader, so the old one is deleted here, and nothing may still use it. Deleting
// a null slot does nothing, which lets the same call fill an empty library. The slot has the
// engine's base type: callers passing a derived pointer must name T, as deduction from the two
// arguments would disagree.
template <class T> void ReplaceShader(T*& slot, T* shader)
{
    delete slot;
    slot = shader;
}

} // namespace

// Members are destroyed in reverse order of declaration. The shader library must stay below the
// attribute factory, because its shaders are given the factory's address and have to go first.
struct Scene::Impl
{
    // Not owned, and may be null; a Scene without a model is never stale.
    CKorvantaModel* model = nullptr;
    // The model's parts this Scene was made for (see CKorvantaModel::GetContentsGeneration).
    unsigned int contents_generation = 0;
    // Every flag is on until SetFrameParameters gives the frame's own.
    unsigned int lod_flags = 0xFFFFFFFFu;
    float view_parameter = 0.0f;
    bool nicer_transparency = false;
    bool sort_transparency = true;
    // 0 marks a frame that is not a tile.
    unsigned int picture = 0;
    bool has_cull_window = false;
    // Left, right, bottom, top. The numbers count only while has_cull_window is true.
    float cull_window[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    // One pixel's width and height in the window's coordinates and the pixels it reaches past the
    // tile; no pixel size: unknown.
    float cull_pixels[3] = {0.0f, 0.0f, 0.0f};
    // The picture whose tiles the edge shader's kept lines belong to.
    unsigned int lines_picture = 0;
    SceneGraph scene_graph;
    Qon::Math::qxMatrix44f view_matrix;
    Qon::Math::qxMatrix44f projection_matrix;
    Qon::qxSmartPointer<Qon::Sg::qxFrustCullTraversal> traversal;
    AttributeFactory attr_factory;
    std::unique_ptr<Qon::korvanta::FrameInfo> frame_info;
    std::unique_ptr<Qon::korvanta::ShaderLibrary> shader_library;
    // The traversal's output is this frame's: a translucent pass whose opaque pass the model drew
    // (the stencil shadows' passes) would otherwise apply the faces of a frame long over, in the
    // state that frame had.
    bool frame_traversed = false;
};

// Everything is built before the Scene registers itself, so the first callback already finds its
// scene graph and factory. The notifications are observed even without a model.
Scene::Scene(CKorvantaModel* model) : impl_(std::make_unique<Impl>())
{
    Initialize(model);
    if (CUndoManager* undo = model ? model->GetUndoManager() : nullptr)
        undo->AddListener(this);
    for (const char* name : kObservedNames)
        CNotificationCenter::GetInstance()->AddObserver(name, this);
}

// Both registrations end before the members go, so no callback can reach a half-destroyed Scene.
// The undo manager is asked of the model, which must therefore outlive the Scene.
Scene::~Scene()
{
    if (CUndoManager* undo = impl_->model ? impl_->model->GetUndoManager() : nullptr)
        undo->RemoveListener(this);
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
}

// Builds the parts in the order they depend on each other: the frame information and library exist
// before the traversal is given them, and the library before FillShaderLibrary, which uses it
// unchecked. A null model is accepted throughout. If the pool yields no traversal the rest is
// still built, and TraverseFrame then returns at once.
void Scene::Initialize(CKorvantaModel* model)
{
    Impl& impl = *impl_;
    impl.model = model;
    impl.contents_generation = model ? model->GetContentsGeneration() : 0;
    impl.scene_graph.Initialize(model);
    impl.traversal = static_cast<Qon::Sg::qxFrustCullTraversal*>(nullptr);
    impl.traversal.adopt(Qon::Sg::qxFrustCullTraversal::_instantiateFromPool(nullptr));
    impl.attr_factory.SetRenderOptions(model ? model->GetRenderingOptions() : nullptr);
    impl.frame_info = std::make_unique<Qon::korvanta::FrameInfo>();
    impl.shader_library = std::make_unique<Qon::korvanta::ShaderLibrary>();
    if (impl.traversal)
    {
        // The traversal gets plain pointers; ownership stays with the two unique_ptrs in Impl, so
        // neither object may be replaced without attaching the new one here again.
        Qon::korvanta::FrameInfo::SetFrameInfo(impl.frame_info.get(), impl.traversal.get());
        Qon::korvanta::ShaderLibrary::SetShaderLibrary(impl.shader_library.get(), impl.traversal.get());
    }
    FillShaderLibrary();
    if (impl.traversal)
    {
        Qon::qxSmartPointer<Qon::korvanta::TransparencySorter> sorter;
        sorter.adopt(Qon::korvanta::TransparencySorter::_instantiateFromPool(nullptr));
        // Many placements of one definition draw each side under one state: grouped, the state
        // changes once per side rather than twice per placement.
        if (sorter)
            sorter->setSortOpaqueByState(true);
        // Passes null when no sorter could be made; SetTransparencyMode leaves a traversal without
        // a sorter alone.
        impl.traversal->setSorter(sorter.get());
    }
}

// Fills each slot with this renderer's own shader. All but the edge graph's are given the address
// of the attribute factory in Impl, which must therefore stay where it is as long as they live.
void Scene::FillShaderLibrary()
{
    Qon::korvanta::ShaderLibrary* library = impl_->shader_library.get();
    AttributeFactory* factory = &impl_->attr_factory;
    ReplaceShader<Qon::korvanta::RootComponentShader>(library->root_component_shader_,
                                                      new RootComponentShader(factory));
    ReplaceShader<Qon::korvanta::ComponentDefinitionShader>(library->component_definition_shader_,
                                                            new ComponentDefinitionShader(factory));
    ReplaceShader<Qon::korvanta::ComponentInstanceGroupShader>(library->component_instance_group_shader_,
                                                               new ComponentInstanceGroupShader(factory));
    ReplaceShader<Qon::korvanta::FaceGraphShader>(library->face_graph_shader_, new FaceGraphShader(factory));
    ReplaceShader<Qon::korvanta::FaceGroupShader>(library->face_group_shader_, new FaceGroupShader(factory));
    ReplaceShader<Qon::korvanta::ImageFaceShader>(library->image_face_shader_, new ImageFaceShader(factory));
    ReplaceShader<Qon::korvanta::EdgeGraphShader>(library->edge_graph_shader_, new EdgeGraphShader);
    // Only a starting choice: ChooseEdgeGroupShader decides again at every traversal.
    ReplaceShader<Qon::korvanta::EdgeGroupShader>(library->edge_group_shader_,
                                                  new EdgeGroupShaderSimple(factory));
    ReplaceShader<Qon::korvanta::ClipPlaneShader>(library->clip_plane_shader_, new ClipPlaneShader(factory));
}

// Takes effect at the next traversal. A translucent pass that reuses the opaque pass's output does
// not see values set between the two.
void Scene::SetFrameParameters(unsigned int lod_flags, float view_parameter, bool nicer_transparency)
{
    impl_->lod_flags = lod_flags;
    impl_->view_parameter = view_parameter;
    impl_->nicer_transparency = nicer_transparency;
}

void Scene::SetPicture(unsigned int picture)
{
    impl_->picture = picture;
}

// Forgets the pixel size as well, since it belonged to the previous window. SetCullWindowPixels
// must therefore come after this call, or its numbers are lost.
void Scene::SetCullWindow(float left, float right, float bottom, float top)
{
    impl_->has_cull_window = true;
    impl_->cull_window[0] = left;
    impl_->cull_window[1] = right;
    impl_->cull_window[2] = bottom;
    impl_->cull_window[3] = top;
    impl_->cull_pixels[0] = impl_->cull_pixels[1] = impl_->cull_pixels[2] = 0.0f;
}

// Does not switch culling to a window by itself: without SetCullWindow these numbers are never
// handed to the traversal.
void Scene::SetCullWindowPixels(float pixel_width, float pixel_height, float reach)
{
    impl_->cull_pixels[0] = pixel_width;
    impl_->cull_pixels[1] = pixel_height;
    impl_->cull_pixels[2] = reach;
}

// The four edges keep their old numbers, which nothing reads while the flag is false.
void Scene::ClearCullWindow()
{
    impl_->has_cull_window = false;
    impl_->cull_pixels[0] = impl_->cull_pixels[1] = impl_->cull_pixels[2] = 0.0f;
}

void Scene::SetSortTransparency(bool sort)
{
    impl_->sort_transparency = sort;
}

// Stored in single precision, so very large coordinates lose their last digits here. Render loads
// it into the context and the traversal culls with the same copy.
void Scene::SetViewMatrix(const double matrix[16])
{
    impl_->view_matrix = ToSingle(matrix);
}

void Scene::SetProjectionMatrix(const double matrix[16])
{
    impl_->projection_matrix = ToSingle(matrix);
}

void Scene::SetLineWidthScale(float scale)
{
    impl_->attr_factory.SetLineWidthScale(scale);
}

void Scene::SetPolygonOffsetScale(float scale)
{
    impl_->attr_factory.SetPolygonOffsetScale(scale);
}

// Written straight into the frame information, where it stays for later frames until set again.
void Scene::SetPixelScale(float scale)
{
    if (!impl_->frame_info)
    {
        ReportMissing();
        return;
    }
    impl_->frame_info->pixel_size_scale_ = scale;
}

// ---- a frame

void Scene::LoadMatrices(RenderSurface* surface)
{
    Qon::Gfx::qxVisualContext* context = surface ? surface->GetVisualContext() : nullptr;
    if (!context)
        return;
    // The view matrix goes in twice, as the model-view stack's matrix and as the context's own
    // view matrix, so that both agree whenever a pass begins or ends.
    context->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_PROJECTION, impl_->projection_matrix);
    context->setMatrix(Qon::Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, impl_->view_matrix);
    context->setViewMatrix(impl_->view_matrix);
    context->setRenderDestination(-1, Qon::Gfx::QX_GFX_BUFFER_SELECT(0));
}

// Compares the generation noted in Initialize with the model's present one; any difference counts,
// and the noted one is not renewed afterwards.
bool Scene::IsStale() const
{
    return impl_->model && impl_->model->GetContentsGeneration() != impl_->contents_generation;
}

// Each call stands between two loads of the matrices. For a frame drawn as pass 1 and then pass 2,
// the first call traverses and applies its share of the output, and the second applies the last
// entries of that same output without traversing again. A missing surface or context, or a stale
// Scene, draws nothing.
void Scene::Render(RenderSurface* surface, int transparency_pass, int shadow_pass)
{
    if (!surface || !surface->GetVisualContext() || IsStale())
        return;
    LoadMatrices(surface);
    if (transparency_pass == 2)
    {
        // Once traversed here, the output also serves any further translucent pass until
        // BeginFrame.
        if (!impl_->frame_traversed)
            TraverseFrame(surface, shadow_pass);
        ApplyTransparentOutput(surface);
    }
    else
    {
        TraverseFrame(surface, shadow_pass);
        ApplyOutput(surface);
    }
    // Applied attributes may have changed the context's matrices; this puts the frame's own back
    // for whatever draws next.
    LoadMatrices(surface);
}

// Fills the traversal and the frame information, then lets the scene graph run through it; the
// result is the traversal's output list, which the Apply methods read. The traversal is reused, so
// the reset comes first and each per-frame value is set again.
void Scene::TraverseFrame(RenderSurface* surface, int shadow_pass)
{
    Impl& impl = *impl_;
    Qon::Sg::qxFrustCullTraversal* traversal = impl.traversal.get();
    if (!traversal)
        return;
    traversal->reset();
    traversal->setVisualContext(surface->GetVisualContext());
    traversal->setTimeAsLong(0);
    traversal->setViewMatrix(&impl.view_matrix);
    traversal->_projMat = impl.projection_matrix;
    // Only the camera's own pass: a shadow's pass sees from the light, and what casts a shadow into
    // the tile may lie outside it.
    traversal->clearCullWindow();
    // The window was cleared just before because the traversal would otherwise keep an earlier
    // tile's. For a shadow pass, or without a window, it stays cleared.
    if (impl.has_cull_window && shadow_pass == 0)
    {
        traversal->setCullWindow(impl.cull_window[0], impl.cull_window[1], impl.cull_window[2],
                                 impl.cull_window[3]);
        traversal->setCullWindowPixels(impl.cull_pixels[0], impl.cull_pixels[1], impl.cull_pixels[2]);
    }
    if (!impl.frame_info)
    {
        ReportMissing();
        return;
    }
    // These fields must be set before the edge shader and the transparency mode are chosen, since
    // both read the rendering options from the frame information.
    impl.frame_info->model_ = impl.scene_graph.model();
    impl.frame_info->rendering_options_ = impl.model ? impl.model->GetRenderingOptions() : nullptr;
    // Counts traversals rather than pictures on screen: an opaque and a translucent pass that
    // share one output share a number, while each pass that traverses anew gets the next.
    impl.frame_info->frame_number_ += 1;
    impl.frame_info->lod_flags_ = impl.lod_flags;
    impl.frame_info->view_parameter_ = impl.view_parameter;
    impl.frame_info->InvalidateModelVisibleBounds();
    // The pass stays the view's frame's: the frame information carries it to this traversal's nodes
    // alone and drops it however the traversal ends, so that no later one finds a pass long over.
    struct PassOfTraversal
    {
        Qon::korvanta::FrameInfo& info;
        ~PassOfTraversal() { info.shadow_pass_ = 0; }
    } pass{*impl.frame_info};
    impl.frame_info->shadow_pass_ = shadow_pass;
    // The slot is typed as the engine's base class, which the cast narrows; a face shader of
    // another type is left as it is.
    if (impl.shader_library)
        if (auto* faces = dynamic_cast<FaceGroupShader*>(impl.shader_library->face_group_shader_))
            faces->SetNicerTransparency(impl.nicer_transparency);
    ChooseEdgeGroupShader();
    SetTransparencyMode(shadow_pass);
    // Stands after the reset and before Draw: what is retired during this traversal is not
    // released by this call, so the new output can still be applied.
    impl.attr_factory.ReleaseRetiredAttributes();
    impl.scene_graph.Draw(traversal);
    // Set only when Draw has returned; if it throws, the frame does not count as traversed on its
    // account.
    impl.frame_traversed = true;
}

// Must precede the first pass of each frame. Without it, a translucent pass coming first would
// apply the previous frame's list.
void Scene::BeginFrame()
{
    impl_->frame_traversed = false;
}

// Puts the frame's edge shader into the library before Draw uses it. A new shader is made for each
// traversal, so it holds nothing from an earlier view; the exception is a further tile of the same
// picture, which keeps the lines already worked out.
void Scene::ChooseEdgeGroupShader()
{
    Qon::korvanta::ShaderLibrary* library = impl_->shader_library.get();
    if (!library)
    {
        ReportMissing();
        return;
    }
    CRenderingOptions* options = impl_->frame_info ? impl_->frame_info->rendering_options_ : nullptr;
    // The fancy shader needs both the flag from the view and options that ask for it; without
    // options the simple one is used.
    const bool effects = (impl_->lod_flags & kLodEdgeEffects) && options &&
                         (options->UsesEdgeEffect(-1) || options->GetEdgeColorMode() == 2);
    Qon::korvanta::EdgeGroupShader* shader = nullptr;
    const unsigned int picture = impl_->picture;
    // For tiles of picture 7, the first finds lines_picture different, makes a shader and notes 7;
    // the second finds 7 and returns, keeping that shader if it is a fancy one that keeps lines.
    // Picture 0 never matches.
    if (effects && picture != 0 && picture == impl_->lines_picture)
        if (auto* kept = dynamic_cast<EdgeGroupShaderFancy*>(library->edge_group_shader_);
            kept && kept->keeps_lines())
            return;
    // Reset to 0 when effects are off, so a later tile of that picture cannot take the simple
    // shader's frame for one with lines.
    impl_->lines_picture = effects ? picture : 0;
    if (effects)
        shader = new EdgeGroupShaderFancy(&impl_->attr_factory, picture != 0);
    else
        shader = new EdgeGroupShaderSimple(&impl_->attr_factory);
    ReplaceShader(library->edge_group_shader_, shader);
}

// Starts from the plain mode and refines it only if sorting is on, the options exist, the flag is
// set and this is not shadow pass 1. An option value of 1 then gives the distance sort, anything
// above 1 the custom sort, and 0 or less stays plain.
void Scene::SetTransparencyMode(int shadow_pass)
{
    Qon::Sg::qxSorter* sorter = impl_->traversal ? impl_->traversal->getSorter() : nullptr;
    if (!sorter)
        return;
    CRenderingOptions* options = impl_->frame_info ? impl_->frame_info->rendering_options_ : nullptr;
    int mode = Qon::Sg::qxSorter::SORT_TRANSPARENT;
    if (impl_->sort_transparency && options && shadow_pass != 1 && (impl_->lod_flags & kLodSortTransparency))
    {
        const int sort = options->GetTransparencySort();
        if (sort > 1)
            mode = Qon::Sg::qxSorter::SORT_TRANSPARENT_CUSTOM;
        else if (sort == 1)
            mode = Qon::Sg::qxSorter::SORT_TRANSPARENT_DISTANCE;
    }
    // Other bits of the sorter's mode are kept; of the three transparency bits exactly the chosen
    // mode's remain.
    sorter->setMode((sorter->getMode() & ~kSortModes) | mode);
}

// Applies the output in list order except for the entry third from the end. With 10 entries, index
// 7 is skipped and 0 to 6, 8 and 9 are applied. With fewer than three the skipped index is
// negative and matches nothing.
void Scene::ApplyOutput(RenderSurface* surface)
{
    Qon::Attrs::qxDisplayListAttr* output = impl_->traversal ? impl_->traversal->getOutput() : nullptr;
    if (!output)
        return;
    Qon::Gfx::qxVisualContext* context = surface->GetVisualContext();
    const int count = output->getCount();
    const int skipped = count - kTransparentEntriesFromEnd;
    for (int i = 0; i < count; ++i)
        if (i != skipped)
            if (Qon::Attrs::qxAttr* attr = output->get(i))
                attr->apply(context);
}

// Applies the last three entries: 7, 8 and 9 of 10. The final two are thus applied by both
// methods.
void Scene::ApplyTransparentOutput(RenderSurface* surface)
{
    Qon::Attrs::qxDisplayListAttr* output = impl_->traversal ? impl_->traversal->getOutput() : nullptr;
    if (!output)
        return;
    Qon::Gfx::qxVisualContext* context = surface->GetVisualContext();
    const int count = output->getCount();
    // With only 2 entries the loop starts at -1, which the test below passes over.
    for (int i = count - kTransparentEntriesFromEnd; i < count; ++i)
        if (i >= 0)
            if (Qon::Attrs::qxAttr* attr = output->get(i))
                attr->apply(context);
}

// ---- keeping in step with the model

void Scene::OnTransactionEnd(int /*kind*/, UINT /*nIDName*/, UINT /*flags*/)
{
    if (!IsStale())
        impl_->scene_graph.OnTransactionEnd();
}

// Decides whether a material notice concerns this model. The pointer must be a CMaterial, as the
// cast is unchecked. A material with an owner is settled by comparing owners; one without is
// looked for among the layers of the model's root component, and a missing root or layer manager
// means no.
bool Scene::BelongsToModel(const void* data) const
{
    auto* material = static_cast<const CMaterial*>(data);
    if (!material || !impl_->model)
        return false;
    CKorvantaModel* owner = material->GetModel();
    if (owner)
        return owner == impl_->model;
    // A layer's own colour material belongs to no model by itself.
    CComponent* root = impl_->model->GetRootComponent();
    CLayerManager* layers = root ? root->GetLayerManager() : nullptr;
    if (!layers)
        return false;
    for (CLayer* layer : layers->GetLayers())
        if (layer && layer->GetMaterial() == material)
            return true;
    return false;
}

// The notification centre is shared, so notices about other models arrive too, and most branches
// compare the sender's model before passing anything on. The name alone tells what type data
// points to; each cast relies on it. Names are compared by their text, not by address.
void Scene::OnNotify(const char* name, void* data)
{
    // What a stale Scene kept (options, materials, nodes) may be gone: it hears nothing more.
    if (!name || IsStale())
        return;
    Impl& impl = *impl_;
    const std::string_view what(name);
    if (what == notification::kEntityChanged)
    {
        if (!data)
        {
            KV_ASSERT(data != NULL);
            return;
        }
        impl.scene_graph.OnEntityChanged(static_cast<CEntity*>(data));
    }
    else if (what == notification::kRenderingOptionsChange)
    {
        auto* change = static_cast<RenderingOptionsChange*>(data);
        if (!change)
        {
            KV_ASSERT(data != NULL);
            return;
        }
        CRenderingOptions* render_options = change->pOptions;
        if (!render_options)
        {
            KV_ASSERT(render_options != NULL);
            return;
        }
        // The options object identifies the model here: a change to another model's options is
        // dropped.
        if (!impl.model || render_options != impl.model->GetRenderingOptions())
            return;
        impl.scene_graph.OnRenderingOptionsChange(change);
        impl.attr_factory.OnRenderingOptionsChange(change);
    }
    else if (what == notification::kComponent)
    {
        auto* component = static_cast<ComponentNotificationData*>(data);
        if (!component)
        {
            KV_ASSERT(data != NULL);
            return;
        }
        CComponentDefinition* definition = component->pDefinition;
        if (!definition)
        {
            KV_ASSERT(definition != NULL);
            return;
        }
        if (definition->GetModel() != impl.model)
            return;
        impl.scene_graph.OnComponentNotification(component);
    }
    else if (what == notification::kMaterial)
    {
        auto* material = static_cast<MaterialNotificationData*>(data);
        if (!material)
        {
            KV_ASSERT(data != NULL);
            return;
        }
        if (!material->pMaterial || !BelongsToModel(material->pMaterial))
            return;
        impl.scene_graph.OnMaterialNotification(material);
        impl.attr_factory.OnMaterialNotification(material);
    }
    else if (what == notification::kLayerChanged)
    {
        auto* layer = static_cast<CLayerChangeData*>(data);
        if (!layer)
        {
            KV_ASSERT(data != NULL);
            return;
        }
        if (layer->GetModel() != impl.model)
            return;
        impl.scene_graph.OnLayerNotification(layer);
        impl.attr_factory.OnLayerNotification(layer);
    }
    else if (what == notification::kModelMipmapChanged)
    {
        // The data is not read for this notice or the next, so both apply whatever model is meant.
        // The factory's materials are invalidated along with the scene graph's settings.
        impl.scene_graph.OnMipmapSettingChanged();
        impl.attr_factory.InvalidateMaterials();
    }
    else if (what == notification::kMaxTextureSizeChanged)
    {
        impl.scene_graph.OnMaxTextureSizeChanged();
        impl.attr_factory.InvalidateMaterials();
    }
}

// ---- what a frame is drawn with

SceneGraph& Scene::GetSceneGraph()
{
    return impl_->scene_graph;
}

AttributeFactory& Scene::GetAttributeFactory()
{
    return impl_->attr_factory;
}

// A borrowed pointer, null if the traversal could not be made; the Scene keeps ownership, as with
// the two getters below.
Qon::Sg::qxCommonTraversal* Scene::GetTraversal() const
{
    return impl_->traversal.get();
}

Qon::korvanta::FrameInfo* Scene::GetFrameInfo() const
{
    return impl_->frame_info.get();
}

Qon::korvanta::ShaderLibrary* Scene::GetShaderLibrary() const
{
    return impl_->shader_library.get();
}

} // namespace korvanta::graphics
