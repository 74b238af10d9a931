#include "app/printing/printoptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "app/documents/korvantadocument.h"
#include "foundation/typedvalue.h"
#include "foundation/unitsoptions.h"
#include "geometry/point3d.h"
#include "model/options/namedoptions.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/versioninfo.h"
#include "platform/base/runloop.h"
#include "platform/printing/printing.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"

namespace fs = std::filesystem;
using tavrel::utils::CTypedValue;

namespace
{

constexpr float kEps = 1e-4f;

// A Letter print info whose whole paper is imageable, so page counts read in whole paper lengths.
std::shared_ptr<platform::PrintInfo> LetterInfo()
{
    auto info = std::make_shared<platform::PrintInfo>();
    info->setImageablePageBounds({0, 0, 612, 792});
    return info;
}

// Tests of the program's end drop the prototype option sets; models made after them would have no
// named options. The application's sets, in its order, are brought back when missing.
void RestoreTheApplicationsOptionSets()
{
    const COptionsManager* pManager = COptionsManager::GetInstance();
    if (pManager != nullptr && pManager->GetProviderByName(CNamedOptions::kName) != nullptr)
        return;
    COptionsManager::DeleteInstance();
    COptionsManager::RegisterPrototype(new CPageOptions);
    COptionsManager::RegisterPrototype(new CSlideshowOptions);
    COptionsManager::RegisterPrototype(new CUnitsOptions);
    COptionsManager::RegisterPrototype(new CNamedOptions);
}

// Each test sees a shared print info of its own.
class PrintOptionsTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        RestoreTheApplicationsOptionSets();
        m_savedShared = platform::PrintInfo::sharedPrintInfo();
        m_shared = std::make_shared<platform::PrintInfo>();
        m_shared->setImageablePageBounds({18, 36, 576, 720});
        platform::PrintInfo::setSharedPrintInfo(m_shared);
        platform::RunLoop::main().reset();
    }
    void TearDown() override
    {
        platform::RunLoop::main().reset();
        CVersionInfo::SetFileVersion(7000);
        platform::PrintInfo::setSharedPrintInfo(m_savedShared);
        kvtest::DocumentTest::TearDown();
    }

    // A view whose frustum is the given extents in inches.
    void SetView(double width, double height, bool perspective = false)
    {
        m_definition.SetAdjustedFrustum(true, -width / 2, width / 2, -height / 2, height / 2);
        m_definition.SetPerspective(perspective);
        m_view.answers.pViewDefinition = &m_definition;
    }

    std::shared_ptr<platform::PrintInfo> m_savedShared;
    std::shared_ptr<platform::PrintInfo> m_shared;
    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
};

TEST_F(PrintOptionsTest, StartsFromTheSharedPrintInfosPrintableArea)
{
    const PrintOptions options;
    EXPECT_FLOAT_EQ(options.printWidth(), 8.0f);
    EXPECT_FLOAT_EQ(options.printHeight(), 10.0f);
    EXPECT_FALSE(options.computeSizeFromScale());
    EXPECT_EQ(options.sizeInPrint(), 0.0f);
    EXPECT_EQ(options.sizeInModel(), 0.0f);
    EXPECT_FALSE(options.vectorMode());
    EXPECT_TRUE(options.fitToPage());
    EXPECT_EQ(options.numberOfPages(), 1);
    EXPECT_FLOAT_EQ(options.lineWeight(), 0.5f);
    EXPECT_FLOAT_EQ(options.pixelsPerInch(), 150.0f);
    EXPECT_FALSE(options.shouldShowPanel());
    // Asking for the area moved no margins.
    EXPECT_EQ(m_shared->leftMargin(), 72.0);
    EXPECT_EQ(m_shared->topMargin(), 90.0);
}

// The imageable bounds are clipped to the paper; the margins follow them only when asked, and never
// on a print info that has no imageable bounds.
TEST_F(PrintOptionsTest, MaximizePrintAreaClipsToThePaper)
{
    const struct
    {
        platform::Rect imageable;
        bool answers;
        bool adjust;
        platform::Rect area;
        double left, right, bottom, top; // margins afterwards
    } cases[] = {
        {{-5, 10, 600, 700}, true, true, {0, 10, 595, 700}, 0, 17, 10, 82},
        {{-5, 10, 600, 700}, true, false, {0, 10, 595, 700}, 72, 72, 90, 90},
        {{-5, -8, 600, 900}, true, true, {0, 0, 595, 792}, 0, 17, 0, 0},
        {{10, 20, 700, 700}, true, true, {10, 20, 602, 700}, 10, 0, 20, 72},
        {{0, 0, 612, 792}, true, true, {0, 0, 612, 792}, 0, 0, 0, 0},
        {{-5, 10, 600, 700}, false, true, {72, 90, 468, 612}, 72, 72, 90, 90},
    };
    for (const auto& c : cases)
    {
        platform::PrintInfo info;
        info.setImageablePageBounds(c.imageable);
        info.setAnswersImageablePageBounds(c.answers);
        const platform::Rect area = maximizePrintArea(info, c.adjust);
        const std::string label = "x " + std::to_string(c.imageable.x) + " adjust " +
                                  std::to_string(c.adjust) + " answers " + std::to_string(c.answers);
        EXPECT_EQ(area, c.area) << label;
        EXPECT_EQ(info.leftMargin(), c.left) << label;
        EXPECT_EQ(info.rightMargin(), c.right) << label;
        EXPECT_EQ(info.bottomMargin(), c.bottom) << label;
        EXPECT_EQ(info.topMargin(), c.top) << label;
    }
}

// Page counts round up from a hundredth of a page: 1.005 page widths are one page, 1.02 two.
TEST_F(PrintOptionsTest, PagesNeededByThePrintSize)
{
    const auto info = LetterInfo();
    const struct
    {
        double across, down; // the print size in printable page lengths
        bool fit;
        int pages;
    } cases[] = {
        {1.0, 1.0, false, 1},  {1.005, 1.0, false, 1}, {1.02, 1.0, false, 2}, {1.995, 1.0, false, 2},
        {2.0, 1.0, false, 2},  {2.02, 1.0, false, 3},  {1.0, 1.02, false, 2}, {1.02, 1.02, false, 4},
        {0.25, 0.5, false, 1}, {3.0, 4.0, false, 12},  {3.0, 4.0, true, 1},   {40.0, 40.0, true, 1},
    };
    for (const auto& c : cases)
    {
        PrintOptions options;
        options.setFitToPage(c.fit);
        options.setPrintWidth(static_cast<float>(c.across * 8.5));
        options.setPrintHeight(static_cast<float>(c.down * 11.0));
        EXPECT_EQ(options.numberOfPagesFor(info.get()), c.pages) << c.across << " x " << c.down;
    }

    // A paper with nothing printable on it needs more pages than anyone would print, not a crash.
    platform::PrintInfo none;
    none.setImageablePageBounds({0, 0, 0, 0});
    PrintOptions options;
    options.setFitToPage(false);
    EXPECT_GT(options.numberOfPagesFor(&none), 9);
    options.setPrintWidth(1e30f);
    EXPECT_EQ(options.numberOfPagesFor(info.get()), INT_MAX);
}

TEST_F(PrintOptionsTest, OnlyAScaledPrintOfAPerspectiveViewIsInconsistent)
{
    const struct
    {
        bool fit, scaled, perspective, consistent;
    } cases[] = {
        {false, true, true, false}, {true, true, true, true},    {false, false, true, true},
        {false, true, false, true}, {false, false, false, true},
    };
    for (const auto& c : cases)
    {
        SetView(20, 10, c.perspective);
        PrintOptions options;
        options.setFitToPage(c.fit);
        options.setComputeSizeFromScale(c.scaled);
        EXPECT_EQ(options.areConsistentWith(&m_view), c.consistent) << c.fit << c.scaled << c.perspective;
    }
}

// The four ways of making the settings fit the view and the paper, first applicable case wins.
TEST_F(PrintOptionsTest, MakeConsistentFollowsTheFirstCaseThatApplies)
{
    // Fit to page: the printable area (its margins moved there), fitted to the view's 2:1.
    {
        SetView(20, 10);
        platform::PrintInfo info;
        info.setImageablePageBounds({-5, 0, 600, 792});
        PrintOptions options;
        options.setComputeSizeFromScale(true);
        EXPECT_TRUE(options.makeConsistentWith(&m_view, &info));
        EXPECT_NEAR(options.printWidth(), 595.0f / 72, kEps);
        EXPECT_NEAR(options.printHeight(), 595.0f / 72 / 2, kEps);
        EXPECT_EQ(info.leftMargin(), 0.0);
        EXPECT_EQ(info.rightMargin(), 17.0);
        // Without a print info nothing changes.
        PrintOptions unchanged;
        unchanged.setPrintWidth(3);
        EXPECT_FALSE(unchanged.makeConsistentWith(&m_view, nullptr));
        EXPECT_EQ(unchanged.printWidth(), 3.0f);
        EXPECT_FLOAT_EQ(unchanged.printHeight(), 10.0f);
    }
    // A scaled print of a perspective view is switched off and fitted; the scale pair stays.
    {
        SetView(20, 10, true);
        PrintOptions options;
        options.setFitToPage(false);
        options.setComputeSizeFromScale(true);
        options.setSizeInPrint(1);
        options.setSizeInModel(48);
        options.setPrintWidth(4);
        options.setPrintHeight(4);
        EXPECT_FALSE(options.makeConsistentWith(&m_view, m_shared.get()));
        EXPECT_FALSE(options.computeSizeFromScale());
        EXPECT_FLOAT_EQ(options.printWidth(), 4);
        EXPECT_FLOAT_EQ(options.printHeight(), 2);
        EXPECT_EQ(options.sizeInPrint(), 1.0f);
        EXPECT_EQ(options.sizeInModel(), 48.0f);
    }
    // A scaled print of a parallel view takes its size from the scale; a model length of (almost)
    // nothing counts as 1 : 1.
    {
        SetView(96, 48);
        const struct
        {
            float inPrint, inModel, width, height;
        } cases[] = {{1, 48, 2, 1}, {1, 0, 96, 48}, {2, 1e-7f, 96, 48}, {3, 2, 144, 72}};
        for (const auto& c : cases)
        {
            PrintOptions options;
            options.setFitToPage(false);
            options.setComputeSizeFromScale(true);
            options.setSizeInPrint(c.inPrint);
            options.setSizeInModel(c.inModel);
            EXPECT_TRUE(options.makeConsistentWith(&m_view, m_shared.get()));
            EXPECT_FLOAT_EQ(options.printWidth(), c.width) << c.inPrint << " : " << c.inModel;
            EXPECT_FLOAT_EQ(options.printHeight(), c.height) << c.inPrint << " : " << c.inModel;
        }
    }
    // Otherwise the size is fitted and the scale follows, its smaller member 1.
    {
        const struct
        {
            double viewWidth, viewHeight;
            float width, height; // the print size before
            float fittedWidth, fittedHeight, inPrint, inModel;
        } cases[] = {
            {20, 10, 10, 10, 10, 5, 1, 2}, // s = 0.5
            {5, 2.5, 10, 10, 10, 5, 2, 1}, // s = 2
            {20, 10, 8, 4, 8, 4, 1, 2.5f}, // equal ratios keep the height, the width recomputed
            {10, 20, 8, 8, 4, 8, 1, 2.5f}, // a tall view narrows the print
        };
        for (const auto& c : cases)
        {
            SetView(c.viewWidth, c.viewHeight);
            PrintOptions options;
            options.setFitToPage(false);
            options.setPrintWidth(c.width);
            options.setPrintHeight(c.height);
            EXPECT_TRUE(options.makeConsistentWith(&m_view, m_shared.get()));
            const std::string label = std::to_string(c.viewWidth) + " x " + std::to_string(c.viewHeight);
            EXPECT_FLOAT_EQ(options.printWidth(), c.fittedWidth) << label;
            EXPECT_FLOAT_EQ(options.printHeight(), c.fittedHeight) << label;
            EXPECT_FLOAT_EQ(options.sizeInPrint(), c.inPrint) << label;
            EXPECT_FLOAT_EQ(options.sizeInModel(), c.inModel) << label;
        }
    }
}

// No view, a view of no area or a print of no size leave nothing infinite behind.
TEST_F(PrintOptionsTest, DegenerateViewsAndSizesChangeNothing)
{
    PrintOptions options;
    options.setFitToPage(false);
    options.setPrintWidth(6);
    options.setPrintHeight(3);
    options.setSizeInPrint(1);
    options.setSizeInModel(4);
    EXPECT_FALSE(options.makeConsistentWith(nullptr, m_shared.get()));
    SetView(0, 10);
    EXPECT_FALSE(options.makeConsistentWith(&m_view, m_shared.get()));
    EXPECT_EQ(options.printWidth(), 6.0f);
    EXPECT_EQ(options.printHeight(), 3.0f);

    SetView(20, 10);
    options.setPrintWidth(0);
    options.setPrintHeight(0);
    EXPECT_TRUE(options.makeConsistentWith(&m_view, m_shared.get()));
    EXPECT_EQ(options.printWidth(), 0.0f);
    EXPECT_EQ(options.sizeInPrint(), 1.0f);
    EXPECT_EQ(options.sizeInModel(), 4.0f);

    // Fit to page still takes the paper when the view has no proportions to follow.
    options.setFitToPage(true);
    EXPECT_TRUE(options.makeConsistentWith(nullptr, LetterInfo().get()));
    EXPECT_FLOAT_EQ(options.printWidth(), 8.5f);
    EXPECT_FLOAT_EQ(options.printHeight(), 11.0f);
}

// The model's "Print." keys: written in their own types, read with their defaults; a missing or
// negative width reads nothing at all.
TEST_F(PrintOptionsTest, ModelKeysLoadWithTheirDefaults)
{
    KorvantaDocument document;
    CKorvantaModel* pModel = document.GetModel();
    CNamedOptions* pNamed = pModel->GetNamedOptions();
    ASSERT_NE(pNamed, nullptr);

    PrintOptions options;
    options.setPrintWidth(5);
    options.setLineWeight(2);
    options.setNumberOfPages(3);
    EXPECT_FALSE(options.setFrom(pModel)); // no keys: the unsaved edits stay
    EXPECT_EQ(options.printWidth(), 5.0f);
    EXPECT_EQ(options.lineWeight(), 2.0f);
    EXPECT_EQ(options.numberOfPages(), 3);
    EXPECT_FALSE(options.setFrom(nullptr));

    pNamed->SetValue(CString("Print.Width"), CTypedValue(-1.0f));
    EXPECT_FALSE(options.setFrom(pModel));
    EXPECT_EQ(options.printWidth(), 5.0f);

    pNamed->SetValue(CString("Print.Width"), CTypedValue(8.0f));
    pNamed->SetValue(CString("Print.Height"), CTypedValue(-1.0f));
    EXPECT_TRUE(options.setFrom(pModel));
    EXPECT_EQ(options.printWidth(), 8.0f);
    EXPECT_EQ(options.printHeight(), 8.0f);
    EXPECT_TRUE(options.fitToPage());
    EXPECT_EQ(options.lineWeight(), 1.0f);
    EXPECT_FALSE(options.computeSizeFromScale());
    EXPECT_EQ(options.sizeInPrint(), 1.0f);
    EXPECT_EQ(options.sizeInModel(), 1.0f);
    EXPECT_EQ(options.numberOfPages(), 1);

    // Values of other numeric kinds convert.
    pNamed->SetValue(CString("Print.Height"), CTypedValue(6.5));
    pNamed->SetValue(CString("Print.NumberOfPages"), CTypedValue(4.0f));
    pNamed->SetValue(CString("Print.FitToPage"), CTypedValue(0));
    EXPECT_TRUE(options.setFrom(pModel));
    EXPECT_EQ(options.printHeight(), 6.5f);
    EXPECT_EQ(options.numberOfPages(), 4);
    EXPECT_FALSE(options.fitToPage());
}

// A stored value that does not convert is named on the error stream and its default is used.
TEST_F(PrintOptionsTest, AWrongTypedValueReportsAndTakesTheDefault)
{
    KorvantaDocument document;
    CKorvantaModel* pModel = document.GetModel();
    CNamedOptions* pNamed = pModel->GetNamedOptions();
    ASSERT_NE(pNamed, nullptr);
    PrintOptions source;
    source.setFitToPage(false);
    source.setLineWeight(3);
    source.setNumberOfPages(6);
    source.saveTo(pModel);
    pNamed->SetValue(CString("Print.LineWeight"), CTypedValue("heavy"));
    pNamed->SetValue(CString("Print.FitToPage"), CTypedValue(tavrel::geometry::CPoint3d(1, 2, 3)));

    PrintOptions options;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(options.setFrom(pModel));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "conversion error for Print.FitToPage\nconversion error for Print.LineWeight\n");
    EXPECT_EQ(out, "");
    EXPECT_TRUE(options.fitToPage());
    EXPECT_EQ(options.lineWeight(), 1.0f);
    EXPECT_EQ(options.numberOfPages(), 6);

    // A width that does not convert ends the read like a missing one.
    pNamed->SetValue(CString("Print.Width"), CTypedValue("8"));
    options.setPrintWidth(2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(options.setFrom(pModel));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "conversion error for Print.Width\n");
    EXPECT_EQ(options.printWidth(), 2.0f);
}

// Saved with the model file, in every file version the save panel offers, and read back: the eight
// keys keep their values and their types (floats 5, booleans 7, the page count 4), and the document's
// options load them.
TEST_F(PrintOptionsTest, PrintKeysRoundTripThroughASavedModel)
{
    const struct
    {
        const char* key;
        int type;
        double value;
    } keys[] = {
        {"Print.Width", 5, 7.25},
        {"Print.Height", 5, 4.5},
        {"Print.FitToPage", 7, 0},
        {"Print.LineWeight", 5, 0.75},
        {"Print.ComputeSizeFromScale", 7, 1},
        {"Print.SizeInPrint", 5, 1},
        {"Print.SizeInModel", 5, 96},
        {"Print.NumberOfPages", 4, 2},
    };
    for (int saveAsIndex = 0; saveAsIndex <= 4; ++saveAsIndex)
    {
        const int version = FileVersionForSaveAsIndex(saveAsIndex);
        const fs::path path = m_dir / ("printed" + std::to_string(version) + ".kvr");
        {
            KorvantaDocument document;
            std::shared_ptr<PrintOptions> options = document.printOptions();
            ASSERT_TRUE(options);
            options->setPrintWidth(7.25f);
            options->setPrintHeight(4.5f);
            options->setFitToPage(false);
            options->setLineWeight(0.75f);
            options->setComputeSizeFromScale(true);
            options->setSizeInPrint(1);
            options->setSizeInModel(96);
            options->setNumberOfPages(2);
            options->setVectorMode(true); // not a model setting
            options->saveTo(document.GetModel());
            document.setSaveAsTypeIndex(saveAsIndex);
            ASSERT_TRUE(document.saveDocumentAs(path)) << version;
        }
        CVersionInfo::SetFileVersion(7000);

        KorvantaDocument reopened;
        ASSERT_TRUE(reopened.readFromFile(path, kKorvantaDocumentType)) << version;
        const CNamedOptions* pNamed = reopened.GetModel()->GetNamedOptions();
        ASSERT_NE(pNamed, nullptr) << version;
        for (const auto& k : keys)
        {
            const CTypedValue value = pNamed->GetValue(CString(k.key));
            EXPECT_EQ(value.GetType(), k.type) << k.key << " " << version;
            EXPECT_EQ(value.AsDouble(), k.value) << k.key << " " << version;
        }
        EXPECT_EQ(pNamed->GetValue(CString("Print.VectorMode")).GetType(), tavrel::utils::kVtEmpty);

        std::shared_ptr<PrintOptions> options = reopened.printOptions();
        EXPECT_EQ(options->printWidth(), 7.25f) << version;
        EXPECT_EQ(options->printHeight(), 4.5f) << version;
        EXPECT_FALSE(options->fitToPage()) << version;
        EXPECT_EQ(options->lineWeight(), 0.75f) << version;
        EXPECT_TRUE(options->computeSizeFromScale()) << version;
        EXPECT_EQ(options->sizeInModel(), 96.0f) << version;
        EXPECT_EQ(options->numberOfPages(), 2) << version;
        EXPECT_FALSE(options->vectorMode()) << version;
    }
}

// One object per document, reloaded from the model each time it is handed out: stored settings
// replace unsaved edits, a model without them keeps the edits.
TEST_F(PrintOptionsTest, TheDocumentHandsOutOneObjectReloadedEachTime)
{
    KorvantaDocument document;
    std::shared_ptr<PrintOptions> options = document.printOptions();
    options->setPrintWidth(3);
    EXPECT_EQ(document.printOptions(), options);
    EXPECT_EQ(options->printWidth(), 3.0f);

    options->saveTo(document.GetModel());
    options->setPrintWidth(9);
    document.printOptions();
    EXPECT_EQ(options->printWidth(), 3.0f);
}

} // namespace
