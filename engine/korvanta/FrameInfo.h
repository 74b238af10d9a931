// What the render pipeline tells the nodes about the frame being drawn: the model and its rendering
// options, the frame's number, stencil-shadow pass and level-of-detail state, the screen-size factor
// and the visible bounds gathered during the frame. One per render scene, attached to its traversal.
#pragma once

#include "engine/korvanta/RunTimeField.h"
#include "engine/math/qxVec.h"

class CKorvantaModel;
class CRenderingOptions;

namespace Qon::korvanta
{

class FrameInfo
{
public:
    FrameInfo() = default;

    // Adds the traversals' "_frameInfo" field; once, at engine start-up.
    static void Register();
    // Null when the traversal carries no frame information (or no such field).
    static FrameInfo* GetFrameInfo(const Sg::qxTraversal* traversal)
    {
        return RunTimeField<FrameInfo*, Sg::qxTraversal>::Get(traversal);
    }
    static void SetFrameInfo(FrameInfo* info, Sg::qxTraversal* traversal)
    {
        RunTimeField<FrameInfo*, Sg::qxTraversal>::Set(info, traversal);
    }

    // Makes the bounds invalid (x of the maximum below x of the minimum).
    void InvalidateModelVisibleBounds();
    // Copies the bounds into the outputs that are not null; answers whether they are valid.
    bool GetModelVisibleBounds(Math::qxVec3f* min, Math::qxVec3f* max) const;
    void SetModelVisibleBounds(const Math::qxVec3f& min, const Math::qxVec3f& max);

    CKorvantaModel* model_ = nullptr;
    CRenderingOptions* rendering_options_ = nullptr;
    int frame_number_ = 0;
    // The view's frame's stencil-shadow pass (0 none, 1 darkened, 2 lit), handed to the traversal
    // that draws in it and 0 again once that traversal is over.
    int shadow_pass_ = 0;
    unsigned int lod_flags_ = 0;
    float view_parameter_ = 0.0f;
    // Scales everything drawn at a constant size on screen.
    float pixel_size_scale_ = 1.0f;
    // Meaningless until invalidated or set.
    Math::qxVec3f visible_min_;
    Math::qxVec3f visible_max_;
};

} // namespace Qon::korvanta
