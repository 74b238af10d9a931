// KorvantaPrintView: the view a print operation prints when a document prints, over the print job's own
// model view (app/printing/korvantaprintjob.h). It has the size of the printed picture; each page it is
// asked for shows its part of the model either as a bitmap rendered off screen at the print resolution,
// or as a hidden-line drawing of paths and text (app/printing/machlr.h). The document's print options
// decide which, the picture's size, its pages, the resolution and the line weight. Between pages the
// model view is left as it was found.
#pragma once

#include <memory>

#include "platform/views/view.h"

class CMacKorvantaView;
class PrintOptions;
namespace platform
{
class BitmapImageRep;
class PrintInfo;
} // namespace platform

class KorvantaPrintView : public platform::View
{
public:
    // The model view (not owned) and the options (shared); the frame is the print size in points.
    KorvantaPrintView(CMacKorvantaView* pView, platform::PrintInfo* pPrintInfo,
                      std::shared_ptr<PrintOptions> printOptions);
    ~KorvantaPrintView() override;

    CMacKorvantaView* GetView() const { return m_pKorvantaView; }
    const std::shared_ptr<PrintOptions>& printOptions() const { return m_printOptions; }

    // The print size again, from the options as they are when the job begins.
    void beginDocument() override;
    void endDocument() override;
    // Fills (1, the options' page count) but lets the print operation cut the frame into pages.
    bool knowsPageRange(platform::PageRange& range) override;
    // The frame: the operation cuts the pages itself.
    platform::Rect rectForPage(int page) override;
    // One page: its part of the picture, as a bitmap or as a hidden-line drawing.
    void drawRect(platform::Rect rect) override;
    // The rectangle as a hidden-line drawing of the model view's model.
    void doHLRPrint(platform::Rect rect);

protected:
    // The page's picture, rendered off screen by the model view as a print bitmap; null when it
    // could not be rendered.
    virtual std::unique_ptr<platform::BitmapImageRep> RenderBitmap(int pixelWidth, int pixelHeight);

private:
    CMacKorvantaView* m_pKorvantaView;
    std::shared_ptr<PrintOptions> m_printOptions;
};
