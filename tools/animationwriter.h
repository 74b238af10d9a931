// IAnimationWriter: what an animation export hands its images to. The export moves the writer's view
// through the scenes and asks for each distinct image together with the movie frames it lasts, so a
// writer that stores durations need not repeat identical frames. CAnimationWriter gives the defaults.
#pragma once

class ISketchView;

// Frame width and height in pixels.
struct AnimationFrameSize
{
    int cx = 0;
    int cy = 0;
};

class IAnimationWriter
{
public:
    // Non-zero stops the export with that value.
    virtual int Open() = 0;
    virtual int Close() = 0;
    // Renders and outputs the view as image `image`, starting at movie frame `frame` and lasting
    // `frameCount` frames; 0 on success.
    virtual int WriteFrame(int image, int frame, int frameCount) = 0;
    virtual int BeginFrame() = 0;
    virtual int EndFrame() = 0;
    virtual AnimationFrameSize GetSize() = 0;
    // The view the export drives.
    virtual ISketchView* GetView() = 0;
    virtual ~IAnimationWriter() = default;
};

class CAnimationWriter : public IAnimationWriter
{
public:
    int Open() override { return 0; }
    int Close() override { return 0; }
    int WriteFrame(int, int, int) override { return 0; }
    int BeginFrame() override { return 0; }
    int EndFrame() override { return 0; }
    AnimationFrameSize GetSize() override { return AnimationFrameSize{GetWidth(), GetHeight()}; }
    // A writer that renders must name its view: null here.
    ISketchView* GetView() override;

    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
};
