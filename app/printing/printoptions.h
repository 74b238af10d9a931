// PrintOptions: the print settings of one document. The size and scale settings live in the model's
// named options under "Print." keys, so they travel with the model file; the output settings (vector
// mode, resolution, line weight) live in the user defaults, kept by the print panel's accessory
// (app/printing/printoptionscontroller.h). Lengths are in inches, line weights in points.
#pragma once

#include "platform/base/geometry.h"

class CKorvantaModel;
class ISketchView;
namespace platform
{
class PrintInfo;
}

// The printable area of the paper in points: the imageable bounds clipped to the paper or, when the
// print info has none, the area inside its margins. With adjustMargins the margins move to the
// imageable bounds (never when there are none).
platform::Rect maximizePrintArea(platform::PrintInfo& printInfo, bool adjustMargins);

class PrintOptions
{
public:
    // The print size of the shared print info's printable area; fit to page, one page, raster output
    // at 150 pixels per inch with 0.5-point lines.
    PrintOptions();

    float printWidth() const { return m_printWidth; }
    void setPrintWidth(float width) { m_printWidth = width; }
    float printHeight() const { return m_printHeight; }
    void setPrintHeight(float height) { m_printHeight = height; }
    // Yes: the print size follows from the scale pair; no: the pair follows from the print size.
    bool computeSizeFromScale() const { return m_computeSizeFromScale; }
    void setComputeSizeFromScale(bool compute) { m_computeSizeFromScale = compute; }
    // The scale as a pair: a printed length and the model length it stands for.
    float sizeInPrint() const { return m_sizeInPrint; }
    void setSizeInPrint(float size) { m_sizeInPrint = size; }
    float sizeInModel() const { return m_sizeInModel; }
    void setSizeInModel(float size) { m_sizeInModel = size; }
    // Yes: a hidden-line vector drawing; no: a rendered raster image.
    bool vectorMode() const { return m_vectorMode; }
    void setVectorMode(bool vector) { m_vectorMode = vector; }
    bool fitToPage() const { return m_fitToPage; }
    void setFitToPage(bool fit) { m_fitToPage = fit; }
    // The page count the user last saw in the document setup sheet.
    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int pages) { m_numberOfPages = pages; }
    // A raster print scales every line width by lineWeight / 72 * pixelsPerInch.
    float lineWeight() const { return m_lineWeight; }
    void setLineWeight(float weight) { m_lineWeight = weight; }
    float pixelsPerInch() const { return m_pixelsPerInch; }
    void setPixelsPerInch(float ppi) { m_pixelsPerInch = ppi; }
    // Whether the coming print operation shows the print panel with the accessory.
    bool shouldShowPanel() const { return m_shouldShowPanel; }
    void setShouldShowPanel(bool show) { m_shouldShowPanel = show; }

    // Loads the size and scale settings from the model's "Print." keys; false, changing nothing, when
    // the model has no named options or no usable "Print.Width". A value of a type that does not
    // convert prints "conversion error for <key>" and gives the key's default.
    bool setFrom(const CKorvantaModel* pModel);
    // Stores the eight "Print." keys in the model's named options (nothing without them).
    void saveTo(CKorvantaModel* pModel) const;

    // Whether the settings can be honoured for this view: a scaled print of a perspective view cannot.
    bool areConsistentWith(const ISketchView* pView) const;
    // Adjusts the size and scale to the view's proportions and the paper; false when fitting to a
    // page without a print info (nothing changes) or when a scaled print of a perspective view had to
    // be switched off.
    bool makeConsistentWith(const ISketchView* pView, platform::PrintInfo* pPrintInfo);
    // The pages the print size needs on the print info's printable area (1 when fitting to a page).
    int numberOfPagesFor(platform::PrintInfo* pPrintInfo) const;

private:
    float m_printWidth = 0.0f;
    float m_printHeight = 0.0f;
    bool m_computeSizeFromScale = false;
    float m_sizeInPrint = 0.0f;
    float m_sizeInModel = 0.0f;
    bool m_vectorMode = false;
    bool m_fitToPage = true;
    int m_numberOfPages = 1;
    float m_lineWeight = 0.5f;
    float m_pixelsPerInch = 150.0f;
    bool m_shouldShowPanel = false;
};
