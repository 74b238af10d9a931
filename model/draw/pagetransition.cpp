/*
 * Moves a view from its present state to a scene, one step per NextFrame call. The constructor
 * records the start and target of each aspect the scene's flags ask for, and Start fixes the sun
 * time differences and the clock when the first step comes. Each step then turns time or a frame
 * number into a weight from 0 to 1 and hands it to Apply; the last one goes to End, which sets the
 * exact targets and calls Finish. Apply, End and Finish share the transition objects built in the
 * constructor, and a null object means that aspect does not change.
 */
#include "model/draw/pagetransition.h"

#include <algorithm>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/components/sectionplane.h"
#include "model/draw/sectionplanetransition.h"
#include "model/options/renderingoptions.h"
#include "model/options/renderingoptionstransition.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camerapath.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "platform/base/clock.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::g_lengthTolerance;

namespace
{

// At most 25 frames a second.
constexpr double kMinPageFrameTime = 0.04;
constexpr int kSecondsPerDay = 86400;

// The time of the fields, 0 when they cannot be stored.
int64_t PageTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    // A negative result stands for fields that cannot be stored, so callers get a time of 0 and
    // need no check of their own.
    CLocalTime time;
    const int64_t value = MakeTimeUTC(time, year, month, day, hour, minute, second);
    return value < 0 ? 0 : value;
}

} // namespace

// Nothing in the view moves yet; the animation starts with the first step. With a null view or
// scene the flags stay false and the transition pointers null, so later steps find nothing to
// animate.
CPageTransition::CPageTransition(IModelView* pViewFrom, CViewPage* pPageFrom, CViewPage* pPageTo,
                                 double duration)
    : m_pView(pViewFrom), m_pFromPage(pPageFrom), m_pToPage(pPageTo), m_bStarted(false), m_bCamera(false),
      m_bShadows(false), m_duration(duration), m_startTime(platform::wallTime()), m_pauseStart(m_startTime),
      m_pausedTime(0.0), m_bPaused(false), m_nFrame(0), m_bDone(false), m_weight(0.0), m_pPath(nullptr),
      m_secondDelta(0), m_dayDelta(0), m_frameRate(0.0), m_bSetDelay(true),
      m_pRenderingOptionsTransition(nullptr), m_pWatermarkTransition(nullptr)
{
    KV_ASSERT(pViewFrom);
    KV_ASSERT(pPageTo);
    if (pViewFrom == nullptr || pPageTo == nullptr)
        return;
    const UINT flags = pPageTo->GetFlags();
    CKorvantaModel* pModel = pViewFrom->GetModel();

    m_bCamera = (flags & kPageCamera) != 0;
    const CViewDefinition* pDefinition = pViewFrom->GetViewDefinition();
    // A view without a definition starts from a default camera.
    const CCamera start = pDefinition != nullptr ? pDefinition->GetCamera() : CCamera();
    m_toCamera = pPageTo->GetCameraForView(pViewFrom);
    if (m_bCamera)
        m_pPath = CCameraPath::Create(start, m_toCamera);

    if ((flags & kPageShadows) != 0)
    {
        CShadowInfo* pModelShadows = pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
        CShadowInfo* pPageShadows = pPageTo->GetShadowInfo();
        if (pModelShadows != nullptr && pPageShadows != nullptr)
        {
            // The scene shows the sun of the model's place, wherever it was saved.
            pPageShadows->SetLocation(pModelShadows->GetCountry(), pModelShadows->GetCity(),
                                      pModelShadows->GetLongitude(), pModelShadows->GetLatitude(),
                                      pModelShadows->GetTZOffset());
            pPageShadows->SetNorthAngle(pModelShadows->GetNorthAngle());
            // Copies are taken after the scene's place has been overwritten, so the target that
            // End writes to the model carries the model's own location and north angle.
            m_fromShadowInfo = *pModelShadows;
            m_toShadowInfo = *pPageShadows;
            m_bShadows = true;
        }
    }

    if ((flags & kPageSectionPlanes) != 0 && pModel != nullptr)
    {
        std::vector<CSectionPlane*> left = pModel->GetActiveSectionPlanes();
        std::vector<CSectionPlane*> entered = pPageTo->GetSectionPlanes();
        // Cuts count as shown unless the scene brings display settings that turn them off.
        bool bCutsShown = true;
        if ((flags & kPageRenderingOptions) != 0 && pPageTo->GetRenderingOptions() != nullptr)
            bCutsShown =
                (pPageTo->GetRenderingOptions()->GetSectionDisplayFlags() & kSectionDisplayCuts) != 0;
        BuildSectionPlaneTransitions(m_sectionTransitions, left, entered, pViewFrom, bCutsShown);
    }

    if ((flags & kPageRenderingOptions) != 0)
    {
        CRenderingOptions* pCurrent = pViewFrom->GetRenderingOptions();
        CRenderingOptions* pTarget = pPageTo->GetRenderingOptions();
        if (pCurrent != nullptr && pTarget != nullptr)
            m_pRenderingOptionsTransition = new CRenderingOptionsTransition(*pCurrent, *pTarget);
    }

    if (pPageTo->UsesWatermarks() && pModel != nullptr && pModel->GetWatermarkManager() != nullptr)
    {
        const CWatermarkManager* pManager = pModel->GetWatermarkManager();
        std::vector<CWatermark*> current;
        for (int i = 0; i < pManager->GetCount(); ++i)
            current.push_back(pManager->GetAt(i));
        std::vector<CWatermark*> target;
        pPageTo->GetPageWatermarks(target);
        m_pWatermarkTransition = CWatermarkTransition::Create(current, target);
    }
}

// The path, the section fades and the two blends are owned here; the view and the pages are not.
CPageTransition::~CPageTransition()
{
    delete m_pPath;
    for (CSectionPlaneTransition* pFade : m_sectionTransitions)
        delete pFade;
    delete m_pRenderingOptionsTransition;
    delete m_pWatermarkTransition;
}

// The object must have been made with new, and the caller must not touch it afterwards.
void CPageTransition::Release()
{
    delete this;
}

void CPageTransition::Start()
{
    m_bDone = false;
    m_bStarted = true;
    m_weight = 0.0;
    // Observers hear weight 0 once, before anything in the model changes.
    CViewPage::PostFrameNotification(m_pFromPage, m_pToPage, 0.0);
    if (m_bShadows)
    {
        m_fromShadowTime = m_fromShadowInfo.GetShadowTime();
        const CLocalTime to = m_toShadowInfo.GetShadowTime();
        const CLocalTime from = m_fromShadowTime;
        const int year = GetYearOfTime(from);
        // The target's clock time on the starting day, so the seconds and the days can run
        // separately. From 18:00 to 09:00 gives a second delta of -32400.
        const int64_t sameDay = PageTimeOf(year, GetMonthOfTime(from), GetDayOfTime(from), GetHourOfTime(to),
                                           GetMinuteOfTime(to), GetSecondOfTime(to));
        m_secondDelta = static_cast<int>(sameDay - from.GetTime());
        // Noon on both dates leaves whole days for the division. Both dates use the starting year,
        // so a difference in years does not count.
        const int64_t toNoon = PageTimeOf(year, GetMonthOfTime(to), GetDayOfTime(to), 12, 0, 0);
        const int64_t fromNoon = PageTimeOf(year, GetMonthOfTime(from), GetDayOfTime(from), 12, 0, 0);
        m_dayDelta = static_cast<int>((toNoon - fromNoon) / kSecondsPerDay);
        // Across midnight the sun moves the short way forward or back, not nearly a day round.
        if (m_dayDelta == 1 && m_secondDelta < 0)
        {
            m_dayDelta = 0;
            m_secondDelta += kSecondsPerDay;
        }
        else if (m_dayDelta == -1 && m_secondDelta > 0)
        {
            m_dayDelta = 0;
            m_secondDelta -= kSecondsPerDay;
        }
        CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
        if (pModel != nullptr && pModel->GetShadowInfo() != nullptr)
            pModel->GetShadowInfo()->SetShadowTime(m_fromShadowTime);
    }
    // The clock restarts here, so time between construction and the first step does not count
    // against the duration.
    m_startTime = platform::wallTime();
    m_pausedTime = 0.0;
    m_bPaused = false;
}

// Sets every animated aspect to one weight and then tells the observers. A missing model or shadow
// info ends the step early when the sun or section planes are animated, and what follows is left
// out, the notification too.
void CPageTransition::Apply(double weight)
{
    if (!m_bStarted)
        Start();
    if (m_bCamera && m_pPath != nullptr && m_pView != nullptr)
    {
        CCamera camera;
        m_pPath->GetCamera(weight, camera);
        m_pView->AnimateToCamera(camera, 0.0);
    }
    CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
    if (m_bShadows)
    {
        if (pModel == nullptr || pModel->GetShadowInfo() == nullptr)
            return;
        // Days advance in whole steps while the seconds run smoothly. At weight 0.5 with 3 days
        // and 7200 seconds to go, the sum adds 1 day and 3600 seconds.
        const int64_t time = static_cast<int64_t>(m_fromShadowTime.GetTime()) +
                             static_cast<int64_t>(static_cast<int>(weight * m_dayDelta)) * kSecondsPerDay +
                             static_cast<int>(weight * m_secondDelta);
        pModel->GetShadowInfo()->SetShadowTime(CLocalTime(static_cast<int32_t>(time)));
    }
    if (!m_sectionTransitions.empty())
    {
        if (pModel == nullptr || pModel->GetShadowInfo() == nullptr)
            return;
        for (CSectionPlaneTransition* pFade : m_sectionTransitions)
        {
            pFade->Step(weight);
            // The shadows of the cut model are cast anew.
            pModel->GetShadowInfo()->DeleteModelDisplayList();
        }
    }
    if (m_pRenderingOptionsTransition != nullptr && m_pView != nullptr)
        if (CRenderingOptions* pOptions = m_pView->GetRenderingOptions())
            BlendRenderingOptions(*m_pRenderingOptionsTransition, weight, pOptions);
    if (m_pWatermarkTransition != nullptr)
        m_pWatermarkTransition->SetWeight(weight);
    CViewPage::PostFrameNotification(m_pFromPage, m_pToPage, weight);
}

// Sets the targets themselves instead of a blend near 1, so no rounding is left in the final
// state. The section planes get their last step from Finish, which must come after the other
// settings and the final notification.
void CPageTransition::End()
{
    if (m_bCamera && m_pView != nullptr)
        m_pView->AnimateToCamera(m_toCamera, 0.0);
    if (m_bShadows)
    {
        CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
        KV_ASSERT(pModel);
        // The whole shadow info is replaced, not just the time that Apply has been moving.
        if (pModel != nullptr)
            pModel->SetShadowInfo(m_toShadowInfo);
    }
    if (m_pRenderingOptionsTransition != nullptr && m_pView != nullptr)
        if (CRenderingOptions* pOptions = m_pView->GetRenderingOptions())
            BlendRenderingOptions(*m_pRenderingOptionsTransition, 1.0, pOptions);
    CViewPage::PostFrameNotification(m_pFromPage, m_pToPage, 1.0);
    Finish();
}

// The call that runs End still returns true, so that its result gets drawn; the next call returns
// false.
bool CPageTransition::NextFrame(IModelView* pView)
{
    if (m_bDone)
        return false;
    if (pView != nullptr)
        m_pView = pView;
    if (m_frameRate > 0.0)
    {
        if (!m_bStarted)
        {
            Start();
            m_nFrame = 1;
        }
        // Rounded, and at least 1 so that a zero duration goes straight to End. Two seconds at 25
        // frames a second make 50 steps, the first at weight 0.02 and the fiftieth in End.
        const int total = std::max(static_cast<int>(m_duration * m_frameRate + 0.5), 1);
        m_weight = static_cast<double>(m_nFrame) / total;
        if (m_weight - 1.0 <= -g_lengthTolerance)
            Apply(m_weight);
        else
            End();
        ++m_nFrame;
        if (m_bSetDelay && m_pView != nullptr)
            m_pView->SetFrameDelay(0.0);
        return true;
    }

    // Must be read before Start, which sets the flag.
    const bool bFirst = !m_bStarted;
    if (bFirst)
        Start();
    const double elapsed = bFirst ? 0.0 : platform::wallTime() - m_startTime - m_pausedTime;
    double frameTime = 0.0;
    // The first step has no pace of its own yet and borrows the view's average. Later ones use the
    // mean time per step so far; the zero check also keeps the division valid.
    if (bFirst || m_nFrame == 0)
        frameTime = m_pView != nullptr ? m_pView->GetAverageFrameTime() : 0.0;
    else
        frameTime = elapsed / m_nFrame;
    frameTime = std::max(frameTime, kMinPageFrameTime);
    // The remaining progress spread over the remaining time: the transition ends on time at any pace.
    if (elapsed + frameTime - m_duration <= -g_lengthTolerance)
    {
        // With a duration of 1 second and frames of 0.1, the first weight is 0.1. If the next step
        // comes at 0.2 seconds, it adds 0.2 / 0.8 * 0.9 = 0.225 and gives 0.325.
        m_weight += frameTime / (m_duration - elapsed) * (1.0 - m_weight);
        Apply(m_weight);
    }
    else
    {
        End();
    }
    ++m_nFrame;
    if (m_pView != nullptr)
    {
        const double lastFrame = m_pView->GetLevelOfDetailTime();
        // From the second step on, a fast frame is padded to the minimum: one of 0.015 seconds
        // asks for a delay of 0.025.
        m_pView->SetFrameDelay(m_nFrame >= 2 && lastFrame < kMinPageFrameTime ? kMinPageFrameTime - lastFrame
                                                                              : 0.0);
    }
    return true;
}

// May be called before the end step; the transition then stops where it is, without the target
// camera or settings being applied.
void CPageTransition::Finish()
{
    // The end step finishes and the view finishes again when it drops the animation: a leaving plane's
    // cut display must not be toggled twice.
    if (!m_bDone)
        for (CSectionPlaneTransition* pFade : m_sectionTransitions)
            pFade->Finish();
    m_bDone = true;
    if (m_pWatermarkTransition != nullptr)
        m_pWatermarkTransition->ReleaseAll();
}

void CPageTransition::Pause(bool bPause)
{
    const double now = platform::wallTime();
    if (bPause)
    {
        m_pauseStart = now;
        m_bPaused = true;
    }
    else if (m_bPaused)
    {
        // Pause time is added on resume, and a resume without a pause before it changes nothing.
        m_pausedTime += now - m_pauseStart;
        m_bPaused = false;
    }
}

int CPageTransition::GetTotalFrames(IModelView* pView) const
{
    double rate = m_frameRate;
    // A rate this low counts as wall clock pacing, and the estimate then follows the measured
    // pace, capped at 25 frames a second. For 2 seconds at 0.1 seconds a frame the answer is 20.
    if (rate < 0.001)
    {
        double frameTime = 0.0;
        if (m_nFrame == 0)
            frameTime = pView != nullptr ? pView->GetAverageFrameTime() : 0.0;
        else
            frameTime = (platform::wallTime() - m_startTime - m_pausedTime) / m_nFrame;
        rate = frameTime < kMinPageFrameTime ? 1.0 / kMinPageFrameTime : 1.0 / frameTime;
    }
    return static_cast<int>(rate * m_duration + 0.5);
}

bool CPageTransition::DrawWatermarks(ISketchView* pView, bool bBackground)
{
    if (m_pWatermarkTransition == nullptr)
        return false;
    m_pWatermarkTransition->Draw(pView, bBackground);
    // Once done, false tells the view to draw its own images again.
    return !m_bDone;
}
