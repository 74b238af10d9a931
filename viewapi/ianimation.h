// IAnimation: what a model view runs frame by frame (camera and scene transitions, the slideshow,
// automatic panning). The view calls NextFrame on each frame tick until it answers false; when it
// drops an animation early it calls Finish and then Release.
#pragma once

class IModelView;

class IAnimation
{
public:
    // One step; false when the animation has ended.
    virtual bool NextFrame(IModelView* pView) = 0;
    // The animation is being dropped: the next step ends it.
    virtual void Finish() = 0;
    virtual void Pause(bool bPause) = 0;
    // Deletes the object.
    virtual void Release() = 0;
    virtual ~IAnimation() = default;
};

// The payload of "Animation Notification"; valid during delivery only.
struct AnimationNotificationData
{
    enum
    {
        kStarted = 0,
        kFrame = 1,
        kStopped = 2
    };
    int event;
    IAnimation* pAnimation;
    IModelView* pView;
};
