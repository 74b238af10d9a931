#include "app/printing/printoptions.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "foundation/typedvalue.h"
#include "model/options/namedoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "platform/printing/printing.h"
#include "viewapi/isketchview.h"

using tavrel::utils::CConversionError;
using tavrel::utils::CTypedValue;

namespace
{

constexpr double kPointsPerInch = 72.0;

const char* const kWidthKey = "Print.Width";
const char* const kHeightKey = "Print.Height";
const char* const kFitToPageKey = "Print.FitToPage";
const char* const kLineWeightKey = "Print.LineWeight";
const char* const kComputeSizeFromScaleKey = "Print.ComputeSizeFromScale";
const char* const kSizeInPrintKey = "Print.SizeInPrint";
const char* const kSizeInModelKey = "Print.SizeInModel";
const char* const kNumberOfPagesKey = "Print.NumberOfPages";

// A stored value of a kind that does not convert is reported and replaced by the default; an empty
// one gives the default silently.
template <typename T, typename Convert>
T ReadKey(const CNamedOptions& options, const char* key, T defaultValue, Convert convert)
{
    const CTypedValue value = options.GetValue(CString(key));
    if (value.GetType() == tavrel::utils::kVtEmpty)
        return defaultValue;
    try
    {
        return convert(value);
    }
    catch (const CConversionError&)
    {
        std::fprintf(stderr, "conversion error for %s\n", key);
        return defaultValue;
    }
}

float ReadFloat(const CNamedOptions& options, const char* key, float defaultValue)
{
    return ReadKey(options, key, defaultValue, [](const CTypedValue& v) { return v.AsFloat(); });
}

bool ReadBool(const CNamedOptions& options, const char* key, bool defaultValue)
{
    return ReadKey(options, key, defaultValue, [](const CTypedValue& v) { return v.AsBool(); });
}

int ReadInt(const CNamedOptions& options, const char* key, int defaultValue)
{
    return ReadKey(options, key, defaultValue, [](const CTypedValue& v) { return v.AsInt(); });
}

// A length in single precision, an overflow kept at the largest float rather than left undefined.
float Narrow(double value)
{
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The frustum of the view and whether it is perspective; none without a view definition or with a
// frustum that has no area, whose proportions nothing can be fitted to.
struct ViewShape
{
    double width = 0.0;
    double height = 0.0;
    float aspect = 1.0f;
    bool perspective = false;
};

std::optional<ViewShape> ShapeOf(const ISketchView* pView)
{
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return std::nullopt;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    pDefinition->GetFrustum(left, right, bottom, top);
    ViewShape shape;
    shape.width = right - left;
    shape.height = top - bottom;
    if (!(shape.width > 0.0 && shape.height > 0.0 && std::isfinite(shape.width) &&
          std::isfinite(shape.height)))
        return std::nullopt;
    shape.aspect = Narrow(shape.width) / Narrow(shape.height);
    shape.perspective = pDefinition->GetCamera().GetPerspective();
    return shape;
}

// The box keeps its larger extent inside the view's proportions; equal ratios recompute the width.
void FitToAspect(float& width, float& height, float aspect)
{
    if (aspect > width / height)
        height = width / aspect;
    else
        width = aspect * height;
}

// The whole pages a print length needs on a printable length, capped so that absurd sizes still give
// a count.
double PagesAlong(float printLength, double printableInches)
{
    const double pages = std::floor(printLength / printableInches + 0.99);
    if (std::isnan(pages))
        return 0.0;
    return std::clamp(pages, 0.0, static_cast<double>(INT_MAX));
}

} // namespace

platform::Rect maximizePrintArea(platform::PrintInfo& printInfo, bool adjustMargins)
{
    const platform::Size paper = printInfo.paperSize();
    platform::Rect r;
    if (printInfo.answersImageablePageBounds())
    {
        r = printInfo.imageablePageBounds();
        if (r.x < 0.0)
        {
            r.width += r.x;
            r.x = 0.0;
        }
        if (r.y < 0.0)
        {
            r.height += r.y;
            r.y = 0.0;
        }
        if (paper.width < r.x + r.width)
            r.width = paper.width - r.x;
        if (paper.height < r.y + r.height)
            r.height = paper.height - r.y;
        if (adjustMargins)
        {
            printInfo.setLeftMargin(r.x);
            printInfo.setRightMargin(paper.width - (r.x + r.width));
            printInfo.setBottomMargin(r.y);
            printInfo.setTopMargin(paper.height - (r.y + r.height));
        }
        return r;
    }
    r.x = printInfo.leftMargin();
    r.y = printInfo.bottomMargin();
    r.width = paper.width - printInfo.leftMargin() - printInfo.rightMargin();
    r.height = paper.height - printInfo.bottomMargin() - printInfo.topMargin();
    return r;
}

PrintOptions::PrintOptions()
{
    const platform::Rect r = maximizePrintArea(*platform::PrintInfo::sharedPrintInfo(), false);
    m_printWidth = Narrow(r.width / kPointsPerInch);
    m_printHeight = Narrow(r.height / kPointsPerInch);
}

bool PrintOptions::setFrom(const CKorvantaModel* pModel)
{
    const CNamedOptions* pOptions = pModel != nullptr ? pModel->GetNamedOptions() : nullptr;
    if (pOptions == nullptr)
        return false;
    const float width = ReadFloat(*pOptions, kWidthKey, -1.0f);
    if (width < 0.0f)
        return false;
    m_printWidth = width;
    const float height = ReadFloat(*pOptions, kHeightKey, -1.0f);
    m_printHeight = height < 0.0f ? width : height;
    m_fitToPage = ReadBool(*pOptions, kFitToPageKey, true);
    m_lineWeight = ReadFloat(*pOptions, kLineWeightKey, 1.0f);
    m_computeSizeFromScale = ReadBool(*pOptions, kComputeSizeFromScaleKey, false);
    m_sizeInPrint = ReadFloat(*pOptions, kSizeInPrintKey, 1.0f);
    m_sizeInModel = ReadFloat(*pOptions, kSizeInModelKey, 1.0f);
    m_numberOfPages = ReadInt(*pOptions, kNumberOfPagesKey, 1);
    return true;
}

void PrintOptions::saveTo(CKorvantaModel* pModel) const
{
    CNamedOptions* pOptions = pModel != nullptr ? pModel->GetNamedOptions() : nullptr;
    if (pOptions == nullptr)
        return;
    pOptions->SetValue(CString(kWidthKey), CTypedValue(m_printWidth));
    pOptions->SetValue(CString(kHeightKey), CTypedValue(m_printHeight));
    pOptions->SetValue(CString(kFitToPageKey), CTypedValue(m_fitToPage));
    pOptions->SetValue(CString(kLineWeightKey), CTypedValue(m_lineWeight));
    pOptions->SetValue(CString(kComputeSizeFromScaleKey), CTypedValue(m_computeSizeFromScale));
    pOptions->SetValue(CString(kSizeInPrintKey), CTypedValue(m_sizeInPrint));
    pOptions->SetValue(CString(kSizeInModelKey), CTypedValue(m_sizeInModel));
    pOptions->SetValue(CString(kNumberOfPagesKey), CTypedValue(m_numberOfPages));
}

bool PrintOptions::areConsistentWith(const ISketchView* pView) const
{
    if (m_fitToPage || !m_computeSizeFromScale)
        return true;
    const std::optional<ViewShape> shape = ShapeOf(pView);
    return !(shape && shape->perspective);
}

bool PrintOptions::makeConsistentWith(const ISketchView* pView, platform::PrintInfo* pPrintInfo)
{
    const std::optional<ViewShape> shape = ShapeOf(pView);
    if (m_fitToPage)
    {
        if (pPrintInfo == nullptr)
            return false;
        const platform::Rect r = maximizePrintArea(*pPrintInfo, true);
        m_printWidth = Narrow(r.width / kPointsPerInch);
        m_printHeight = Narrow(r.height / kPointsPerInch);
        if (shape)
            FitToAspect(m_printWidth, m_printHeight, shape->aspect);
        return true;
    }
    // Without a frustum of some area there are no proportions to follow and no scale to honour.
    if (!shape)
        return false;
    if (m_computeSizeFromScale && shape->perspective)
    {
        m_computeSizeFromScale = false;
        FitToAspect(m_printWidth, m_printHeight, shape->aspect);
        return false;
    }
    if (m_computeSizeFromScale)
    {
        const double k = m_sizeInModel > 1e-6f ? static_cast<double>(m_sizeInPrint) / m_sizeInModel : 1.0;
        m_printWidth = Narrow(shape->width * k);
        m_printHeight = Narrow(shape->height * k);
        return true;
    }
    FitToAspect(m_printWidth, m_printHeight, shape->aspect);
    const float s = Narrow(m_printWidth / shape->width);
    // A print of no size has no scale: the pair stays as it was rather than becoming infinite.
    if (!(s > 0.0f) || !std::isfinite(s))
        return true;
    if (s < 1.0f)
    {
        m_sizeInPrint = 1.0f;
        m_sizeInModel = Narrow(1.0 / s);
    }
    else
    {
        m_sizeInPrint = s;
        m_sizeInModel = 1.0f;
    }
    return true;
}

int PrintOptions::numberOfPagesFor(platform::PrintInfo* pPrintInfo) const
{
    if (m_fitToPage)
        return 1;
    const platform::Rect r = maximizePrintArea(
        pPrintInfo != nullptr ? *pPrintInfo : *platform::PrintInfo::sharedPrintInfo(), false);
    const double pages = PagesAlong(m_printWidth, r.width / kPointsPerInch) *
                         PagesAlong(m_printHeight, r.height / kPointsPerInch);
    return static_cast<int>(std::min(pages, static_cast<double>(INT_MAX)));
}
