#include "app/printing/korvantaprintview.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "app/modelview/mackorvantaview.h"
#include "app/printing/machlr.h"
#include "app/printing/printoptions.h"
#include "common/internet/progresscallback.h"
#include "geometry/tolerance.h"
#include "hlr/hlr.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "platform/base/cores.h"
#include "platform/base/heap.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/printing/printing.h"

namespace
{

// A frame one point wide just inside the rectangle, as NSFrameRect draws it.
void FrameRect(cairo_t* cr, const platform::Rect& r, double red, double green, double blue)
{
    if (cr == nullptr)
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    if (r.width > 2.0 && r.height > 2.0)
        cairo_rectangle(cr, r.x + 1.0, r.y + 1.0, r.width - 2.0, r.height - 2.0);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A bitmap side of trunc(ppi / 72 * points) pixels; 0, which renders nothing, for a size no bitmap has.
int PixelSide(double ppi, double points)
{
    const double pixels = std::trunc(ppi / 72.0 * points);
    return std::isfinite(pixels) && pixels >= 1.0 && pixels <= 65535.0 ? static_cast<int>(pixels) : 0;
}

// The print operation hears how far the hidden-line run has come and answers its cancel question;
// the run loop turns in its answer, so the windows go on drawing: the view printed is the print's own.
class CPrintProgress : public tavrel::utils::IProgressCallback
{
public:
    explicit CPrintProgress(platform::PrintOperation& operation) : m_operation(operation) {}
    bool IsCancelled() override { return !m_operation.continuePage(m_fraction); }
    void SetPercentDone(double percent) override { m_fraction = percent / 100.0; }
    void SetStepPercent(double) override {}
    void Step() override {}
    void SetMessage(const unsigned short*) override {}

private:
    platform::PrintOperation& m_operation;
    double m_fraction = 0.0;
};

bool IsPreview()
{
    const platform::PrintOperation* pOperation = platform::PrintOperation::currentOperation();
    return pOperation != nullptr && pOperation->printInfo().jobDisposition() == platform::kPrintPreviewJob;
}

} // namespace

KorvantaPrintView::KorvantaPrintView(CMacKorvantaView* pView, platform::PrintInfo*,
                                     std::shared_ptr<PrintOptions> printOptions)
    : platform::View(platform::Rect{0.0, 0.0, printOptions ? printOptions->printWidth() * 72.0 : 0.0,
                                    printOptions ? printOptions->printHeight() * 72.0 : 0.0}),
      m_pKorvantaView(pView), m_printOptions(std::move(printOptions))
{
}

KorvantaPrintView::~KorvantaPrintView() = default;

void KorvantaPrintView::beginDocument()
{
    if (m_printOptions)
        setFrameSize(
            platform::Size{m_printOptions->printWidth() * 72.0, m_printOptions->printHeight() * 72.0});
    platform::View::beginDocument();
}

void KorvantaPrintView::endDocument()
{
    platform::View::endDocument();
}

bool KorvantaPrintView::knowsPageRange(platform::PageRange& range)
{
    range.location = 1;
    range.length = m_printOptions ? m_printOptions->numberOfPages() : 1;
    return false;
}

platform::Rect KorvantaPrintView::rectForPage(int)
{
    return frame();
}

std::unique_ptr<platform::BitmapImageRep> KorvantaPrintView::RenderBitmap(int pixelWidth, int pixelHeight)
{
    return m_pKorvantaView->CreateBitmapRep(pixelWidth, pixelHeight, 1);
}

void KorvantaPrintView::drawRect(platform::Rect rect)
{
    if (rect.width < 1.0 || rect.height < 1.0 || m_pKorvantaView == nullptr || !m_printOptions)
        return;
    const PrintOptions& options = *m_printOptions;
    CViewDefinition* pDefinition = m_pKorvantaView->GetViewDefinition();
    double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
    const bool bWasAdjusted = pDefinition->GetFrustum(l, r, b, t);

    // A page of several shows only its part of the picture.
    const bool bNarrowed = options.numberOfPages() > 1;
    if (bNarrowed)
    {
        const platform::Rect B = bounds();
        const double sx = (r - l) / B.width;
        const double sy = (t - b) / B.height;
        const double left = l + sx * (rect.x - B.x);
        const double bottom = b + sy * (rect.y - B.y);
        pDefinition->SetAdjustedFrustum(true, left, left + sx * rect.width, bottom,
                                        bottom + sy * rect.height);
    }

    if (options.vectorMode())
        doHLRPrint(rect);
    else
    {
        platform::Rect R = rect;
        if (options.numberOfPages() == 1)
            R = platform::Rect{0.0, 0.0, options.printWidth() * 72.0, options.printHeight() * 72.0};
        cairo_t* cr = drawingContext();
        const platform::Rect page = R;
        const double ppi = options.pixelsPerInch();
        const double lineWeight = options.lineWeight();
        int viewport[4];
        pDefinition->GetViewport(viewport);
        const float a =
            viewport[3] > 0 ? static_cast<float>(viewport[2]) / static_cast<float>(viewport[3]) : 1.0f;
        const double rho = R.width / R.height;
        if (options.fitToPage())
        {
            if (a > rho)
            {
                const double height = R.width / a;
                R.y += (R.height - height) / 2.0;
                R.height = height;
            }
            else if (a < rho)
            {
                const double width = a * R.height;
                R.x += (R.width - width) / 2.0;
                R.width = width;
            }
        }
        const int pixelWidth = PixelSide(ppi, R.width);
        const int pixelHeight = PixelSide(ppi, R.height);
        const double lineScale = lineWeight / 72.0 * ppi;
        const double oldLineScale = m_pKorvantaView->GetLineWidthScale();
        if (lineScale > 1.0)
            m_pKorvantaView->SetLineWidthScale(lineScale);
        const bool bWasPrinting = m_pKorvantaView->IsPrinting();
        m_pKorvantaView->SetPrinting(true);
        // A page of several is a piece of one picture: the screen images lie once over the whole of
        // it, each page showing its share, not once on every page.
        const CSketchView::Picture oldPicture = m_pKorvantaView->GetPicture();
        if (bNarrowed)
        {
            const platform::Rect B = bounds();
            m_pKorvantaView->SetPicture(
                CSketchView::Picture{true, l, r, b, t, PixelSide(ppi, B.width), PixelSide(ppi, B.height)});
        }
        const std::unique_ptr<platform::BitmapImageRep> bitmap = RenderBitmap(pixelWidth, pixelHeight);
        if (bNarrowed)
            m_pKorvantaView->SetPicture(oldPicture);
        m_pKorvantaView->SetPrinting(bWasPrinting);
        if (lineScale > 1.0)
            m_pKorvantaView->SetLineWidthScale(oldLineScale);
        if (bitmap)
            bitmap->drawInRect(cr, R.x, R.y, R.width, R.height);
        // A preview frames the page in light grey and the picture in red, over the picture so that
        // the frames show.
        if (IsPreview())
        {
            FrameRect(cr, page, 2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
            FrameRect(cr, R, 1.0, 0.0, 0.0);
        }
    }

    if (bNarrowed)
        pDefinition->SetAdjustedFrustum(bWasAdjusted, l, r, b, t);
}

void KorvantaPrintView::doHLRPrint(platform::Rect rect)
{
    // A viewport has whole pixels: a page narrower than one has none to fit.
    if (m_pKorvantaView == nullptr || !m_printOptions || rect.width < 1.0 || rect.height < 1.0)
        return;
    CViewDefinition* pDefinition = m_pKorvantaView->GetViewDefinition();
    int viewport[4];
    pDefinition->GetViewport(viewport);
    const double aspect =
        viewport[3] > 0
            ? static_cast<double>(static_cast<float>(viewport[2]) / static_cast<float>(viewport[3]))
            : 0.0;
    const bool bResized = std::fabs(aspect - static_cast<float>(rect.width / rect.height)) >=
                          tavrel::geometry::g_lengthTolerance;
    double oldExtent = 0.0;
    if (bResized)
        oldExtent = pDefinition->ResizeViewport(static_cast<int>(rect.width), static_cast<int>(rect.height));

    auto output = std::make_unique<CMacHlr>(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                            static_cast<float>(rect.width), static_cast<float>(rect.height),
                                            m_pKorvantaView, m_printOptions->lineWeight());
    // Profiles are judged from the view's local eye, which only a frame or a camera change sets.
    const CCamera& camera = pDefinition->GetCamera();
    m_pKorvantaView->PushLocalView(camera.GetEye(), camera.GetDirection());
    platform::PrintOperation* pOperation = platform::PrintOperation::currentOperation();
    std::unique_ptr<CPrintProgress> progress;
    if (pOperation != nullptr)
        progress = std::make_unique<CPrintProgress>(*pOperation);
    auto pHlr = std::make_unique<CHlr>();
    pHlr->SetView(m_pKorvantaView);
    pHlr->SetViewExtents(nullptr);
    pHlr->SetProgressCallback(progress.get());
    CKorvantaModel* pModel = m_pKorvantaView->GetModel();
    CRenderingOptions* pOptions = m_pKorvantaView->GetRenderingOptions();
    if (pModel != nullptr && pModel->GetRootComponent() != nullptr)
    {
        const int m = pOptions != nullptr ? pOptions->GetRenderMode() : 1;
        pHlr->Run(pModel->GetRootComponent(), output.get(), m != 0 && m != 1, m == 0, false, false, m != 0);
    }
    output->Flush();
    pHlr->SetProgressCallback(nullptr);
    pHlr->SetOutput(nullptr);
    // The page holds its paths: the run's arrangement and items are freed, and what they left free
    // goes back to the system. A large run is freed while the page is written into the document;
    // freeing a small one takes less than handing the page's writing to another thread costs.
    const bool bLarge = platform::PartsFor(pHlr->GetHlrEdges().size()) > 1;
    std::function<void()> release = [pRun = std::shared_ptr<CHlr>(std::move(pHlr))]() mutable
    {
        pRun.reset();
        ReturnFreedHeapPages();
    };
    if (pOperation != nullptr && bLarge)
        pOperation->whileThePageIsWritten(std::move(release));
    else
        release();
    if (bResized)
        pDefinition->SetViewportAndExtent(oldExtent, viewport[2], viewport[3]);
}
