// CAnimationExporter: one export of the model's slideshow as a movie. It walks the scenes marked for
// the slideshow in page-list order, plays each scene's transition at a fixed frame rate and hands
// every distinct image, with the number of movie frames it lasts, to an animation writer.
//
//     CAnimationExporter run(&writer, 10.0, false, false, false);
//     if (run.Prepare() == 0)
//         result = run.Export(pProgress); // 0, -2 cancelled, or the failure's code
#pragma once

#include <vector>

class CViewPage;
class IAnimationWriter;
class ISketchView;

namespace tavrel::utils
{
class IProgressCallback;
}

class CAnimationExporter
{
public:
    // bFollowScenes: each scene reached becomes the selected one and the view stays on the last;
    // otherwise the view's camera and display state come back after the export.
    CAnimationExporter(IAnimationWriter* pWriter, double fps, bool bLoop, bool bNoFinalFrame,
                       bool bFollowScenes);

    // 0, or -1 when no scene is in the slideshow or the frame rate is not positive.
    int Prepare();
    // 0 on success, -2 when the progress callback cancelled, -1 or the writer's or render's non-zero
    // code on failure; images written before a failure stay written. The writer is closed in any case.
    int Export(tavrel::utils::IProgressCallback* pProgress);
    ISketchView* GetView();

    const std::vector<CViewPage*>& GetScenes() const { return m_scenes; }
    int GetImageCount() const { return m_imageCount; }
    int GetSegmentCount() const { return m_segmentCount; }
    bool HasFinalFrame() const { return m_bFinalFrame; }
    // Movie frames a scene is held: its delay at the rate, at least 1.
    int GetHoldFrames(const CViewPage* pScene) const;

private:
    int WriteImage(int image, int frame, int frameCount);
    int WriteStill(ISketchView* pView, CViewPage* pScene, int image, int frame, int frameCount,
                   CViewPage* pPrevious, tavrel::utils::IProgressCallback* pProgress);
    // Every segment after the first scene; the next image and frame numbers advance.
    int ExportSegments(ISketchView* pView, tavrel::utils::IProgressCallback* pProgress, int& image,
                       int& frame);

    IAnimationWriter* m_pWriter;
    double m_fps;
    bool m_bLoop;
    bool m_bNoFinalFrame;
    bool m_bFollowScenes;
    std::vector<CViewPage*> m_scenes;
    int m_imageCount;
    int m_segmentCount;
    bool m_bFinalFrame;
};
