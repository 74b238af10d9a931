/*
 * Times each frame between BeginFrame and EndFrame and lets the two latest durations decide, at
 * the next BeginFrame, whether lod_ loses or regains a feature. The flags used for drawing,
 * frame_flags_, are lod_ joined with the top of the requirement stack and stay fixed until the
 * next BeginFrame. Once a frame has been drawn at the floor, further slow frames raise reduction_
 * instead of removing flags.
 */
#include "view/levelofdetailhelper.h"

#include "foundation/cexception.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "platform/base/clock.h"
#include "view/document/preferences.h"
#include "viewapi/imodelview.h"

namespace
{

// The reports carry the source and the lines they always have.
const char* const kLODSource = "baseapp/levelofdetailhelper";

void Report(int line, const char* expression)
{
    AfxAssertFailedLine(kLODSource, line, expression);
}

constexpr unsigned kMaxReduction = 10;
// Most expensive first; edges and faces (the floor) are never switched off.
constexpr unsigned kReductionOrder[] = {
    LOD_SORTED_TRANSPARENCY, LOD_EDGE_EFFECTS, LOD_FACE_SHADOWS, LOD_GROUND_SHADOWS,
    LOD_WATERMARKS,          LOD_FOG,          LOD_TEXT,         LOD_TEXTURES};
// While lod_ still holds one of these, AdjustLevel takes two steps for a pair of slow frames.
constexpr unsigned kExpensive =
    LOD_GROUND_SHADOWS | LOD_FACE_SHADOWS | LOD_EDGE_EFFECTS | LOD_SORTED_TRANSPARENCY;

} // namespace

LevelOfDetailHelper::LevelOfDetailHelper(IModelView* view)
    : view_(view), target_frame_time_(Preferences::GetMaxDrawTime()), lod_(LOD_FULL), frame_flags_(LOD_FULL),
      reduction_(0), clock_(nullptr), in_frame_(false), frame_count_(0), last_frame_time_(-1.0),
      dynamic_frame_rate_(-1.0), previous_frame_time_(-1.0), latched_(false)
{
}

LevelOfDetailHelper::~LevelOfDetailHelper()
{
    if (!required_lod_stack_.empty())
        Report(34, "required_lod_stack_.empty()");
    delete clock_;
}

// Reset leaves the clock, the target time and in_frame_ alone; they are renewed here, so a frame
// that was open is abandoned without a report.
void LevelOfDetailHelper::Initialize()
{
    Reset();
    target_frame_time_ = Preferences::GetMaxDrawTime();
    delete clock_;
    const double now = platform::monotonicTime();
    clock_ = new FrameClock{now, now};
    in_frame_ = false;
}

void LevelOfDetailHelper::Reset()
{
    lod_ = LOD_FULL;
    frame_flags_ = LOD_FULL;
    reduction_ = 0;
    frame_count_ = 0;
    last_frame_time_ = -1.0;
    dynamic_frame_rate_ = -1.0;
    previous_frame_time_ = -1.0;
    latched_ = false;
    // Requirements still pushed are dropped, so a later pop that was meant for one of them finds
    // an empty stack and is reported.
    required_lod_stack_.clear();
}

bool LevelOfDetailHelper::IsFullDetail() const
{
    return frame_flags_ == LOD_FULL;
}

unsigned LevelOfDetailHelper::GetDetailReduction() const
{
    // A pushed requirement can lift the frame above the floor; the answer is then 0 although
    // reduction_ keeps its count.
    return frame_flags_ == LOD_LOWEST ? reduction_ : 0;
}

// Each entry already contains those below it: pushing A and then B stores A and A|B, and popping
// answers A|B and leaves A in force. A change takes effect at the next BeginFrame.
unsigned LevelOfDetailHelper::PushRequiredLevel(unsigned flags)
{
    const unsigned top = required_lod_stack_.empty() ? 0 : required_lod_stack_.back();
    required_lod_stack_.push_back(top | flags);
    return required_lod_stack_.back();
}

unsigned LevelOfDetailHelper::PopRequiredLevel()
{
    if (required_lod_stack_.empty())
    {
        Report(112, "!required_lod_stack_.empty()");
        return 0;
    }
    const unsigned top = required_lod_stack_.back();
    required_lod_stack_.pop_back();
    return top;
}

void LevelOfDetailHelper::BeginFrame()
{
    if (in_frame_)
    {
        Report(49, "false");
        return;
    }
    // Runs before frame_flags_ is replaced, because ReduceDetail and RaiseDetail test the flags
    // the previous frame was drawn with.
    AdjustLevel();
    frame_flags_ = lod_ | (required_lod_stack_.empty() ? 0 : required_lod_stack_.back());
    // A helper that was never initialised gets its clock here rather than failing.
    if (clock_ == nullptr)
        clock_ = new FrameClock{0.0, 0.0};
    clock_->start = clock_->end = platform::monotonicTime();
    in_frame_ = true;
}

void LevelOfDetailHelper::EndFrame()
{
    if (!in_frame_ || clock_ == nullptr)
    {
        Report(64, "false");
        return;
    }
    clock_->end = platform::monotonicTime();
    const double duration = clock_->end - clock_->start;
    in_frame_ = false;
    last_frame_time_ = duration;
    // The first frame after a reset includes setup work: it does not steer the adaptation.
    if (frame_count_ != 0)
    {
        // Despite its name, dynamic_frame_rate_ holds a duration, comparable with the target time.
        // After a reset the first frame is skipped and the next two fill the pair, so the level
        // can first change at the fourth BeginFrame.
        previous_frame_time_ = dynamic_frame_rate_;
        dynamic_frame_rate_ = duration;
    }
    ++frame_count_;
}

// Takes one visible step down. If sorted transparency is irrelevant and edge effects are relevant,
// one call clears both flags and stops there. At the floor it counts reduction_ up to
// kMaxReduction instead.
void LevelOfDetailHelper::ReduceDetail()
{
    if (frame_flags_ == LOD_LOWEST)
    {
        if (reduction_ < kMaxReduction)
            ++reduction_;
        return;
    }
    // Irrelevant features go on the way, so that every step changes the picture.
    for (unsigned flag : kReductionOrder)
    {
        if ((lod_ & flag) == 0)
            continue;
        lod_ &= ~flag;
        if (IsFlagRelevant(flag))
            break;
    }
    if ((lod_ & LOD_LOWEST) != LOD_LOWEST)
        Report(219, "(lod_ & LOD_LOWEST) == LOD_LOWEST");
}

// Undoes ReduceDetail in reverse: first the extra reduction steps, one per call, then the flags
// from the cheapest end, so textures return first and sorted transparency last. Irrelevant flags
// are set again on the way without counting as a step.
void LevelOfDetailHelper::RaiseDetail()
{
    if (frame_flags_ == LOD_FULL)
        return;
    if (frame_flags_ == LOD_LOWEST && reduction_ != 0)
    {
        --reduction_;
        return;
    }
    if ((lod_ & LOD_LOWEST) != LOD_LOWEST)
        Report(184, "(lod_ & LOD_LOWEST) == LOD_LOWEST");
    for (auto it = std::rbegin(kReductionOrder); it != std::rend(kReductionOrder); ++it)
    {
        if ((lod_ & *it) != 0)
            continue;
        lod_ |= *it;
        if (IsFlagRelevant(*it))
            break;
    }
}

// Compares the last two durations with the target; a duration equal to it changes nothing. The
// latch stops the level from swinging: with a target of 0.10, frames of 0.08 and 0.12 take one
// step down and latch, and later pairs of fast frames no longer raise detail. Only two slow frames
// in a row, or a reset, release it.
void LevelOfDetailHelper::AdjustLevel()
{
    if (view_ == nullptr || !view_->IsLevelOfDetailEnabled() || !(previous_frame_time_ > 0.0))
        return;
    if (!(dynamic_frame_rate_ > 0.0))
        Report(129, "dynamic_frame_rate_ > 0.0");
    const double p = previous_frame_time_;
    const double c = dynamic_frame_rate_;
    const double t = target_frame_time_;
    if (p > t && c > t)
    {
        ReduceDetail();
        // Two steps at once while expensive features remain.
        if ((lod_ & kExpensive) != 0)
            ReduceDetail();
        latched_ = false;
    }
    else if (p < t && c < t && !latched_)
        RaiseDetail();
    else if (p > t && c < t)
        latched_ = true;
    else if (p < t && c > t)
    {
        ReduceDetail();
        latched_ = true;
    }
}

// Takes a single flag; a combination of the listed ones matches no case and is reported. A false
// answer makes ReduceDetail and RaiseDetail carry on to the next flag, while LOD_TEXT always
// counts as a step.
bool LevelOfDetailHelper::IsFlagRelevant(unsigned flag) const
{
    if (view_ == nullptr)
    {
        Report(223, "view_ != NULL");
        return false;
    }
    const CRenderingOptions* options = view_->GetRenderingOptions();
    if (options == nullptr)
    {
        Report(227, "render_options != NULL");
        return false;
    }
    const CKorvantaModel* model = view_->GetModel();
    // Without a model or its shadow information both shadow flags count as irrelevant.
    const CShadowInfo* shadows = model ? model->GetShadowInfo() : nullptr;
    switch (flag)
    {
    case LOD_EDGES:
        return options->GetEdgeDisplayMode() != 0;
    case LOD_FACES:
        return options->GetRenderMode() != 0;
    case LOD_TEXTURES:
        return options->GetRenderMode() > 1 && options->GetRenderMode() != 5 && options->GetTexture();
    case LOD_TEXT:
        return true;
    case LOD_FOG:
        return options->GetDisplayFog();
    case LOD_WATERMARKS:
        return options->GetDisplayWatermarks();
    case LOD_GROUND_SHADOWS:
        return shadows != nullptr && shadows->GetDisplayShadows() && shadows->GetDisplayOnGroundPlane();
    case LOD_FACE_SHADOWS:
        return shadows != nullptr && shadows->GetDisplayShadows() && shadows->GetDisplayOnAllFaces();
    case LOD_EDGE_EFFECTS:
        return options->UsesEdgeEffect(-1) || options->GetEdgeColorMode() == 2;
    case LOD_SORTED_TRANSPARENCY:
        return options->GetTransparencySort() != 0;
    default:
        Report(272, "false");
        return false;
    }
}
