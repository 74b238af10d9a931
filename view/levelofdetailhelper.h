// A view's level of detail: frame by frame it decides which features are drawn, switching them off one
// at a time, most expensive first, while frames take longer than the target time, and on again while
// they are fast. Callers require features for a frame through a stack of flag words (or-ed together).
// Frames are timed on the platform clock.
#pragma once

#include <iterator>
#include <vector>

class IModelView;

class LevelOfDetailHelper
{
public:
    // The view is asked for its rendering options, its model's shadow information and whether level
    // of detail is enabled.
    explicit LevelOfDetailHelper(IModelView* view);
    // Reports requirements still pushed.
    virtual ~LevelOfDetailHelper();
    LevelOfDetailHelper(const LevelOfDetailHelper&) = delete;
    LevelOfDetailHelper& operator=(const LevelOfDetailHelper&) = delete;

    // Reset, the target frame time read again, a new frame clock.
    void Initialize();
    // Full detail, no frames counted, no times, no requirements.
    void Reset();

    unsigned GetFlags() const { return frame_flags_; }
    bool IsFullDetail() const;
    // The further reduction steps taken at the floor; 0 above it.
    unsigned GetDetailReduction() const;
    double GetLastFrameTime() const { return last_frame_time_; }
    double GetTargetFrameTime() const { return target_frame_time_; }

    // Pushes the top (0 when empty) or-ed with flags and answers it.
    unsigned PushRequiredLevel(unsigned flags);
    // Answers the popped word; 0, reported, on an empty stack.
    unsigned PopRequiredLevel();

    void BeginFrame();
    void EndFrame();

    // Whether switching the feature off changes the picture under the view's current settings.
    bool IsFlagRelevant(unsigned flag) const;

private:
    struct FrameClock
    {
        double start;
        double end;
    };

    void AdjustLevel();
    void ReduceDetail();
    void RaiseDetail();

    IModelView* view_;
    double target_frame_time_;
    unsigned lod_;
    unsigned frame_flags_;
    unsigned reduction_;
    std::vector<unsigned> required_lod_stack_;
    FrameClock* clock_;
    bool in_frame_;
    int frame_count_;
    double last_frame_time_;
    double dynamic_frame_rate_;
    double previous_frame_time_;
    bool latched_;
};
