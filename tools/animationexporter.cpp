/*
 * Plays the slideshow's scenes one after another in the writer's view and passes each picture on
 * with its start and length in movie frames. Prepare collects the scenes and counts the images;
 * Export needs that list, opens the writer, writes the first scene as a still, walks the remaining
 * segments, adds the final frame if one is due and closes the writer. Image numbers rise by one
 * per picture, frame numbers by the length of what was written. Once the writer is open, a failure
 * ends the walk but not the closing or the return to the saved view.
 */
#include "tools/animationexporter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "common/internet/progresscallback.h"
#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/draw/pagetransition.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "render/scene.h"
#include "tools/animationwriter.h"
#include "view/renderbitmapview.h"

using tavrel::utils::IProgressCallback;

namespace
{

constexpr const char* kExporterSource = "tools/animationwriter";

// Every part a scene can store: the state the view returns to when it does not follow the scenes.
constexpr UINT kAllPageProperties = 0xFFF;

// seconds x fps + 0.5, truncated; times read from a file may be far too long for an int.
int ExportFrameCount(double seconds, double fps)
{
    // Half a frame is added so that the truncation rounds to the nearest: 2.5 s at 10 fps gives
    // 25.5 and so 25 frames, 0.04 s gives 0.9 and so none.
    const double frames = seconds * fps + 0.5;
    // The negated test also catches NaN, for which the comparison is false, so it yields 0 and
    // never reaches the cast.
    if (!(frames >= 1.0))
        return 0;
    // Casting a double beyond the range of int is undefined, so the limit is tested first.
    return frames >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
}

int AddExportFrames(int frame, int count)
{
    // Summed in 64 bits, since two large ints would overflow; a movie that long stays at INT_MAX.
    const int64_t sum = static_cast<int64_t>(frame) + count;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// While broadcasting is off the bitmap view's render scene must still hear of the model's changes.
void LetRenderSceneObserve(ISketchView* pView)
{
    CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
    if (pCenter->m_bEnabled)
        return;
    auto* pBitmapView = dynamic_cast<CRenderBitmapView*>(pView);
    if (pBitmapView == nullptr)
    {
        AfxAssertFailedLine(kExporterSource, __LINE__, "pBitmapView != NULL");
        return;
    }
    korvanta::graphics::Scene* pScene = pBitmapView->GetScene();
    if (pScene == nullptr)
    {
        AfxAssertFailedLine(kExporterSource, __LINE__, "pScene != NULL");
        return;
    }
    pCenter->EnableObserver(pScene);
}

} // namespace

CAnimationExporter::CAnimationExporter(IAnimationWriter* pWriter, double fps, bool bLoop, bool bNoFinalFrame,
                                       bool bFollowScenes)
    : m_pWriter(pWriter), m_fps(fps), m_bLoop(bLoop), m_bNoFinalFrame(bNoFinalFrame),
      m_bFollowScenes(bFollowScenes), m_imageCount(0), m_segmentCount(0), m_bFinalFrame(false)
{
}

ISketchView* CAnimationExporter::GetView()
{
    if (m_pWriter == nullptr)
    {
        AfxAssertFailedLine(kExporterSource, __LINE__, "m_pWriter");
        return nullptr;
    }
    return m_pWriter->GetView();
}

int CAnimationExporter::GetHoldFrames(const CViewPage* pScene) const
{
    // A delay that rounds to no frames still gets one: 0.04 s at 10 fps counts 0 and is raised to
    // 1.
    return std::max(ExportFrameCount(CViewPage::GetDelayTime(pScene), m_fps), 1);
}

int CAnimationExporter::Prepare()
{
    // The results of an earlier run go first, so that a failed Prepare leaves no scenes and Export
    // then returns -1.
    m_scenes.clear();
    m_imageCount = 0;
    m_segmentCount = 0;
    m_bFinalFrame = false;
    // At no positive rate a transition would pace itself by the wall clock instead of by frames.
    if (!(m_fps > 0.0) || !std::isfinite(m_fps))
    {
        AfxAssertFailedLine(kExporterSource, __LINE__, "m_fps > 0");
        return -1;
    }
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    // The scenes stay plain pointers in page-list order, so none of these pages may be deleted
    // before Export has returned.
    if (CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr)
        for (int i = 0; i < pPages->GetCount(); ++i)
            if (auto* pScene = dynamic_cast<CViewPage*>(pPages->GetPage(i));
                pScene != nullptr && pScene->IsIncludedInAnimation())
                m_scenes.push_back(pScene);
    if (m_scenes.empty())
    {
        AfxAssertFailedLine(kExporterSource, __LINE__, "0");
        return -1;
    }
    const int sceneCount = static_cast<int>(m_scenes.size());
    // A loop adds the way back from the last scene to the first: three scenes make 3 segments, or
    // 4 with the loop. The opening still counts as the first.
    m_segmentCount = sceneCount + (m_bLoop ? 1 : 0);
    // Starts at 1 for the opening still, which the loop below skips. The total is 64 bits wide
    // because a single transition may add as much as INT_MAX.
    int64_t images = 1;
    for (int i = 1; i < m_segmentCount; ++i)
    {
        const CViewPage* pTarget = i < sceneCount ? m_scenes[i] : m_scenes.front();
        // A transition too short for a frame still shows one image.
        images +=
            pTarget->HasTransition() ? std::max(ExportFrameCount(pTarget->GetTransitionTime(), m_fps), 1) : 1;
    }
    if (!m_bLoop && !m_bNoFinalFrame)
    {
        // A loop needs no closing image, as its last segment already ends on the first scene.
        // Three scenes without transitions give 3 images, and this one makes 4.
        m_bFinalFrame = true;
        ++images;
    }
    m_imageCount = images > INT_MAX ? INT_MAX : static_cast<int>(images);
    return 0;
}

int CAnimationExporter::WriteImage(int image, int frame, int frameCount)
{
    // EndFrame follows even when WriteFrame fails, so a writer can pair the two calls. The result
    // is that of WriteFrame.
    m_pWriter->BeginFrame();
    const int result = m_pWriter->WriteFrame(image, frame, frameCount);
    m_pWriter->EndFrame();
    return result;
}

// Jumps to the scene and writes it as one image lasting frameCount frames. pPrevious is null for
// the opening still. Cancellation is looked at only after the image is written, so a cancelled
// still is already in the movie.
int CAnimationExporter::WriteStill(ISketchView* pView, CViewPage* pScene, int image, int frame,
                                   int frameCount, CViewPage* pPrevious, IProgressCallback* pProgress)
{
    pScene->Activate();
    if (CKorvantaModel* pModel = pView->GetModel())
        pView->AnimateToCamera(pModel->GetCamera(), 0.0);
    CViewPage::PostFrameNotification(pPrevious, pScene, 1.0);
    int result = WriteImage(image, frame, frameCount);
    if (result == 0 && pProgress != nullptr)
    {
        if (pProgress->IsCancelled())
            result = -2;
        else
            pProgress->Step();
    }
    return result;
}

// Each pass takes the view from pPrevious to the next scene. image is raised before a write and
// frame after it, so frame holds the start of the image to come.
int CAnimationExporter::ExportSegments(ISketchView* pView, IProgressCallback* pProgress, int& image,
                                       int& frame)
{
    const int sceneCount = static_cast<int>(m_scenes.size());
    CViewPage* pPrevious = m_scenes.front();
    for (int i = 1; i < m_segmentCount; ++i)
    {
        if (pProgress != nullptr && pProgress->IsCancelled())
            return -2;
        CViewPage* pScene = i < sceneCount ? m_scenes[i] : m_scenes.front();
        pScene->ApplyStyle();
        CPageTransition* pTransition = pScene->CreateTransition(pView, pPrevious);
        const int hold = GetHoldFrames(pScene);
        int result = 0;
        if (pTransition == nullptr)
        {
            // Without a transition the change is a cut: a single image covers the whole hold.
            result = WriteStill(pView, pScene, ++image, frame, hold, pPrevious, pProgress);
            frame = AddExportFrames(frame, hold);
        }
        else
        {
            // Whole frames at the movie's rate; the view redraws each one only when it follows.
            pTransition->SetFrameRate(m_fps);
            pTransition->SetSetDelay(m_bFollowScenes);
            pScene->Activate();
            // The transition takes at least one step, and its last image holds the scene.
            const int steps = std::max(pTransition->GetTotalFrames(pView), 1);
            // NextFrame decides when the transition ends; steps only tells which image is the
            // last. With 5 steps and a hold of 20, four images last one frame each and the fifth
            // lasts 20, which makes 24 frames.
            for (int step = 1; pTransition->NextFrame(pView); ++step)
            {
                ++image;
                if (pProgress != nullptr && pProgress->IsCancelled())
                {
                    result = -2;
                    break;
                }
                const int count = step == steps ? hold : 1;
                result = WriteImage(image, frame, count);
                if (result != 0)
                    break;
                frame = AddExportFrames(frame, count);
                if (pProgress != nullptr)
                    pProgress->Step();
            }
            // Reached after a cancellation or a write error too, because the loop breaks instead
            // of returning; the transition would otherwise not be released.
            pTransition->Finish();
            pTransition->Release();
            if (m_bFollowScenes)
                CKorvantaPage::SelectPage(pScene);
        }
        if (result != 0)
            return result;
        pPrevious = pScene;
    }
    return 0;
}

int CAnimationExporter::Export(IProgressCallback* pProgress)
{
    ISketchView* pView = GetView();
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    // Nothing to walk before Prepare has found the scenes.
    if (pModel == nullptr || m_scenes.empty())
        return -1;
    // A failed Open returns before the view is touched and without a call to Close, so it must
    // leave nothing for Close to do.
    int result = m_pWriter->Open();
    if (result != 0)
        return result;
    // Each image is worth an equal share of 100 percent, 2.5 for 40 images; the maximum keeps the
    // divisor above zero.
    if (pProgress != nullptr)
        pProgress->SetStepPercent(100.0 / std::max(m_imageCount, 1));
    {
        CUndoSuspend suspend(true);
        CViewPage* pSaved = nullptr;
        if (!m_bFollowScenes)
        {
            // This page is not added to the page list here; it only carries the present state of
            // the view over to the end of the export.
            pSaved = new CViewPage(u"", u"", kAllPageProperties);
            pSaved->SetModel(pModel);
            pSaved->UpdateFromView(pView, kAllPageProperties, false);
        }
        int image = 0;
        int frame = 0;
        CViewPage* pFirst = m_scenes.front();
        const int hold = GetHoldFrames(pFirst);
        result = WriteStill(pView, pFirst, image, frame, hold, nullptr, pProgress);
        frame = AddExportFrames(frame, hold);
        if (result == 0)
        {
            LetRenderSceneObserve(pView);
            result = ExportSegments(pView, pProgress, image, frame);
        }
        if (result == 0 && m_bFinalFrame)
        {
            // The walk has left the view on the last scene, so this writes that scene once more,
            // for one frame.
            result = WriteImage(++image, frame, 1);
            if (result == 0 && pProgress != nullptr)
                pProgress->Step();
        }
        // A movie that cannot be finished is no success either.
        const int closed = m_pWriter->Close();
        // The code from Close counts only if nothing failed before, so the earliest error is the
        // one returned.
        if (result == 0)
            result = closed;
        // The view comes back after a failure or a cancellation as well.
        if (pSaved != nullptr)
        {
            pSaved->Activate();
            pView->AnimateToCamera(pModel->GetCamera(), 0.0);
            pSaved->Erase();
        }
    }
    return result;
}
