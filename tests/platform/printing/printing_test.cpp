/*
 * Runs print operations on a view whose drawing and pages the test sets, and checks the pages, the
 * order of the view's hooks, the PDF, the files, the alerts and the errors that come out. Printer
 * jobs go to a destination that keeps them in memory, and saved jobs go to a scratch folder. PDFs
 * are read back with the poppler commands or with the small content-stream reader below. The
 * printer destination, the queued alert answers, the main run loop and the shared print info are
 * global, so tests that change them also reset them.
 */
#include "platform/printing/printing.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/application/alert.h"
#include "platform/application/progresspanel.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/runloop.h"
#include "platform/printing/printdestination.h"
#include "platform/text/fonts.h"
#include "platform/views/button.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/support/gatedprinter_helpers.h"

using namespace platform;
namespace fs = std::filesystem;

namespace
{

// A view of a given size and orientation that draws what the test asks, and notes the print
// operation's calls in order.
class Sheet : public View
{
public:
    Sheet(Rect frame, bool flipped) : View(frame), m_bFlipped(flipped) {}
    bool isFlipped() const override { return m_bFlipped; }
    void drawRect(Rect dirty) override
    {
        calls.push_back("draw");
        // Noted while drawing, because the current operation is gone once the run is over. Each
        // draw overwrites it, so after a run it tells about the last page drawn.
        contextWasTheOperations = PrintOperation::currentOperation() != nullptr &&
                                  PrintOperation::currentOperation()->context() == drawingContext();
        if (draw)
            draw(drawingContext());
    }
    // Without pages of its own the view answers false, and the operation divides the frame itself.
    // Otherwise the pages run from 1 to the size of the list.
    bool knowsPageRange(PageRange& range) override
    {
        if (ownPages.empty())
            return false;
        range = {1, static_cast<int>(ownPages.size())};
        return true;
    }
    // Pages count from 1 and the list from 0. The page must lie in the range given above, since
    // nothing is checked here.
    Rect rectForPage(int page) override { return ownPages[static_cast<size_t>(page - 1)]; }
    void beginDocument() override
    {
        calls.push_back("begin");
        // A width of zero means the frame stays as it was built.
        if (sizeAtBegin.width > 0)
            setFrameSize(sizeAtBegin);
    }
    void endDocument() override { calls.push_back("end"); }
    void beginPageInRect(Rect rect, Point placement) override
    {
        // The number comes from the running operation, so this hook can only be called during a
        // run.
        calls.push_back("page " + std::to_string(PrintOperation::currentOperation()->currentPage()));
    }
    void drawPageBorderWithSize(Size size) override
    {
        // Sizes are cut to whole points, which keeps the recorded call short: Letter reads "border
        // 612x792".
        calls.push_back("border " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }
    void endPage() override { calls.push_back("endpage"); }

    std::function<void(cairo_t*)> draw;
    std::vector<Rect> ownPages;
    Size sizeAtBegin;
    std::vector<std::string> calls;
    bool contextWasTheOperations = false;

private:
    bool m_bFlipped;
};

// A scratch folder under TMPDIR, gone afterwards.
struct Scratch
{
    Scratch()
    {
        // The process id keeps test processes that run side by side apart, and the counter keeps
        // apart the folders one process makes.
        path = fs::temp_directory_path() /
               ("print-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(path);
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
    static inline int count = 0;
};

// Reads in binary, so that PDF bytes can be compared as they are. A file that cannot be opened
// gives an empty string.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The output of a command; empty when it could not run.
std::string Output(const std::string& command)
{
    std::string out;
    // The command goes through a shell, which is why callers put file names in quotes.
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The value of a "Name:   value" line of pdfinfo's output.
std::string Field(const std::string& info, const std::string& name)
{
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line))
    {
        // Searching backwards from position 0 can match at the start of the line only, and the
        // colon is part of the match, so asking for "Pages" does not find "Page size".
        if (line.rfind(name + ":", 0) != 0)
            continue;
        // Steps over the padding after the colon: "Pages:    2" gives "2". A field with nothing
        // after the colon gives an empty string, and a field that is missing gives "(none)".
        const size_t start = line.find_first_not_of(' ', name.size() + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "(none)";
}

// The content streams of a PDF as cairo writes them (each one deflated), inflated, in file order.
std::vector<std::string> InflatedStreams(const std::string& pdf)
{
    std::vector<std::string> streams;
    size_t at = 0;
    while ((at = pdf.find("stream\n", at)) != std::string::npos)
    {
        // 7 is the length of "stream" and its line end, so this is the first byte of the data.
        const size_t start = at + 7;
        const size_t end = pdf.find("endstream", start);
        if (end == std::string::npos)
            break;
        // The search goes on behind the whole word "endstream", since its own tail would otherwise
        // be found as the next "stream". It moves on before the inflating, so that skipping a
        // stream cannot lead back to the same one.
        at = end + 9;
        std::string out;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            continue;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + start));
        // The range may take in a line end after the compressed data; inflate stops at the end
        // mark inside the data and leaves the rest.
        z.avail_in = static_cast<uInt>(end - start);
        char buffer[4096];
        int result = Z_OK;
        while (result == Z_OK)
        {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            // Fills the buffer again and again until the data ends or an error comes up. Input
            // that runs out early gives an error code and not Z_OK, so the loop cannot go on for
            // ever.
            result = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        }
        inflateEnd(&z);
        // Data that is not deflated, or is cut short, never reaches this result and is left out of
        // the list.
        if (result == Z_STREAM_END)
            streams.push_back(out);
    }
    return streams;
}

struct PdfPoint
{
    double x = 0.0;
    double y = 0.0;
};

// The ends of the lines a one-page PDF draws, in PDF's page space (points, y up): the page's content
// stream is followed through its transforms, into the form it paints if it paints one, and every move
// and line is mapped by the transforms in force there.
std::vector<PdfPoint> PdfLineEnds(const std::string& pdf)
{
    const std::vector<std::string> streams = InflatedStreams(pdf);
    // The page is told by its Do operator, which paints a form, and the form by its line
    // operators. With several candidates the last one wins, which is enough for a PDF of one page.
    std::string page, form;
    for (const std::string& stream : streams)
    {
        if (stream.find(" Do") != std::string::npos)
            page = stream;
        else if (stream.find(" l ") != std::string::npos || stream.find(" l\n") != std::string::npos)
            form = stream;
    }
    // A page drawn straight onto the PDF has its lines in its own content.
    if (page.empty())
        page = form;
    std::vector<PdfPoint> ends;
    using Matrix = std::array<double, 6>;
    // Six numbers a b c d e f, in the order the cm operator takes them. The stack starts with the
    // matrix that changes nothing, and this bottom entry is never popped.
    std::vector<Matrix> stack{{1, 0, 0, 1, 0, 0}};
    std::vector<double> operands;
    // Held in a std::function so that it can call itself when a Do paints the form. Both levels
    // work on the same stack, so the form's lines come out under the transforms the page has set
    // up.
    const std::function<void(const std::string&)> run = [&](const std::string& content)
    {
        std::istringstream tokens(content);
        std::string token;
        while (tokens >> token)
        {
            char* end = nullptr;
            const double value = std::strtod(token.c_str(), &end);
            // A token is a number only if strtod uses all of it. Numbers wait for the operator
            // that follows, as PDF writes operands first.
            if (end != token.c_str() && *end == '\0')
            {
                operands.push_back(value);
                continue;
            }
            // Looked up again for each operator, because a push can move the stack's storage and
            // leave an older reference pointing nowhere.
            Matrix& ctm = stack.back();
            if (token == "q")
                stack.push_back(ctm);
            else if (token == "Q" && stack.size() > 1)
                stack.pop_back();
            else if (token == "cm" && operands.size() >= 6)
            {
                const double* m = &operands[operands.size() - 6];
                // The new transform applies before the one in force, so it stands on the left of
                // the product. With a shift by (72, 90) in force, the operands 0.5 0 0 0.5 10 20
                // give a scale of 0.5 and a shift of (10 + 72, 20 + 90) = (82, 110).
                ctm = {m[0] * ctm[0] + m[1] * ctm[2],          m[0] * ctm[1] + m[1] * ctm[3],
                       m[2] * ctm[0] + m[3] * ctm[2],          m[2] * ctm[1] + m[3] * ctm[3],
                       m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], m[4] * ctm[1] + m[5] * ctm[3] + ctm[5]};
            }
            else if ((token == "m" || token == "l") && operands.size() >= 2)
            {
                const double x = operands[operands.size() - 2], y = operands.back();
                // The point is mapped at once, with the matrix of this moment; a later cm or Q
                // does not touch ends already noted.
                ends.push_back({x * ctm[0] + y * ctm[2] + ctm[4], x * ctm[1] + y * ctm[3] + ctm[5]});
            }
            else if (token == "Do")
                run(form);
            // Operators that are not followed here use up their operands as well. Numbers left
            // over would otherwise count towards the size checks of the next operator.
            operands.clear();
        }
    };
    run(page);
    return ends;
}

bool HavePoppler()
{
    return !Output("command -v pdfinfo && command -v pdftotext").empty();
}

// Installs a recording printer and an empty alert queue for the test; puts CUPS back afterwards.
struct RecordingPrinter
{
    RecordingPrinter()
    {
        auto owned = std::make_unique<RecordingPrintDestination>();
        // The destination belongs to the printing code after the move; this plain pointer stays
        // good until the destructor installs another.
        recorder = owned.get();
        setPrinterDestination(std::move(owned));
        // Answers that an earlier test left in the queue would otherwise be taken by the panels of
        // this one.
        clearAlertAnswers();
    }
    ~RecordingPrinter()
    {
        setPrinterDestination(nullptr);
        clearAlertAnswers();
    }
    RecordingPrintDestination* recorder;
};

// Relies on a new PrintInfo starting on Letter, which the first test below checks. Each call gives
// an object of its own, so settings do not pass from one run to the next.
std::shared_ptr<PrintInfo> Letter()
{
    return std::make_shared<PrintInfo>();
}

// Allows for rounding, since the page sizes come from divisions and sums of doubles.
void ExpectRect(const Rect& got, const Rect& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.width, want.width, 1e-9);
    EXPECT_NEAR(got.height, want.height, 1e-9);
}

} // namespace

TEST(PrintInfo, StartsOnLetterWithCocoasMarginsAndTurnsWithItsOrientation)
{
    PrintInfo info;
    EXPECT_EQ(info.paperName(), "Letter");
    EXPECT_EQ(info.paperSize(), (Size{612, 792}));
    EXPECT_EQ(info.leftMargin(), 72);
    EXPECT_EQ(info.rightMargin(), 72);
    EXPECT_EQ(info.topMargin(), 90);
    EXPECT_EQ(info.bottomMargin(), 90);
    EXPECT_EQ(info.imageablePageBounds(), (Rect{0, 0, 612, 792}));
    EXPECT_EQ(info.horizontalPagination(), kAutoPagination);
    EXPECT_EQ(info.jobDisposition(), kPrintSpoolJob);

    info.setOrientation(kLandscapeOrientation);
    EXPECT_EQ(info.paperSize(), (Size{792, 612}));
    EXPECT_TRUE(info.setPaperName("A4"));
    // Paper chosen by name while the orientation is landscape comes out turned, and setting
    // portrait afterwards turns it back.
    EXPECT_EQ(info.paperSize(), (Size{842, 595}));
    info.setOrientation(kPortraitOrientation);
    EXPECT_EQ(info.paperSize(), (Size{595, 842}));
    // An unknown name is refused, and the paper stays what it was.
    EXPECT_FALSE(info.setPaperName("Napkin"));
    EXPECT_EQ(info.paperName(), "A4");
    // A size that belongs to a known paper brings its name with it; the 500 x 500 below belongs to
    // none and leaves the name empty.
    info.setPaperSize({612, 1008});
    EXPECT_EQ(info.paperName(), "Legal");
    info.setPaperSize({500, 500});
    EXPECT_EQ(info.paperName(), "");

    // Factors of zero and below are not taken: the factor is still 1 afterwards.
    info.setScalingFactor(0.0);
    info.setScalingFactor(-2.0);
    EXPECT_EQ(info.scalingFactor(), 1.0);
    info.setCopies(0);
    EXPECT_EQ(info.copies(), 1);

    // A print info that does not know the printer's area answers the paper within the margins.
    info.setImageablePageBounds({-5, 10, 600, 480});
    EXPECT_EQ(info.imageablePageBounds(), (Rect{-5, 10, 600, 480}));
    info.setAnswersImageablePageBounds(false);
    // The paper is still the 500 x 500 set above, so the side margins (72 + 72) and the top and
    // bottom ones (90 + 90) leave 356 x 320.
    EXPECT_EQ(info.imageablePageBounds(), (Rect{72, 90, 500 - 144, 500 - 180}));

    // Documents start from a copy of the shared one.
    PrintInfo::sharedPrintInfo()->setPaperName("A4");
    Sheet sheet({0, 0, 10, 10}, false);
    auto operation = PrintOperation::printOperationWithView(&sheet);
    EXPECT_EQ(operation->printInfo().paperName(), "A4");
    // The paper name shows that the settings came along, and the address shows that the operation
    // has its own object, so changing one document's info leaves the shared one alone.
    EXPECT_NE(&operation->printInfo(), PrintInfo::sharedPrintInfo().get());
    // Dropping the shared info makes the next request start on Letter again. It also keeps the A4
    // set here from reaching later tests.
    PrintInfo::setSharedPrintInfo(nullptr);
    EXPECT_EQ(PrintInfo::sharedPrintInfo()->paperName(), "Letter");
}

// Letter with Cocoa's margins prints 468 x 612 points a page, placed from (72, 90).
TEST(PrintOperation, PaginatesTheFrameByThePrintablePageRowsFromTheTop)
{
    struct Case
    {
        const char* name;
        Size frame;
        bool flipped;
        int across; // pagination modes
        int down;
        double scale;
        // For each page, the part of the view in the view's own coordinates, the place of its
        // lower-left corner on the paper (y up), and the scale.
        std::vector<PrintPage> pages;
    };
    const int A = kAutoPagination;
    // A single page is centred: 100 x 50 goes to ((612 - 100) / 2, (792 - 50) / 2) = (256, 371).
    // Of several pages, a short one hangs from the top: 700 - 612 leaves 88 points, placed at 90 +
    // 612 - 88 = 614. Scaling by two halves what a page takes from the view, to 234 x 306. In the
    // fitted case 936 points at 0.5 fill the width of 468 exactly.
    const Case cases[] = {
        {"exactly one page", {468, 612}, false, A, A, 1, {{{0, 0, 468, 612}, {72, 90}, 1}}},
        {"a hair wider is still one",
         {468.0005, 612},
         false,
         A,
         A,
         1,
         {{{0, 0, 468.0005, 612}, {72, 90}, 1}}},
        {"small, centred", {100, 50}, false, A, A, 1, {{{0, 0, 100, 50}, {256, 371}, 1}}},
        {"two across",
         {500, 612},
         false,
         A,
         A,
         1,
         {{{0, 0, 468, 612}, {72, 90}, 1}, {{468, 0, 32, 612}, {72, 90}, 1}}},
        {"two down, plain: the top row first, the rest at the top of the page",
         {468, 700},
         false,
         A,
         A,
         1,
         {{{0, 88, 468, 612}, {72, 90}, 1}, {{0, 0, 468, 88}, {72, 614}, 1}}},
        {"two down, flipped: the top row is y 0",
         {468, 700},
         true,
         A,
         A,
         1,
         {{{0, 0, 468, 612}, {72, 90}, 1}, {{0, 612, 468, 88}, {72, 614}, 1}}},
        {"clipped both ways",
         {1000, 1300},
         false,
         kClipPagination,
         kClipPagination,
         1,
         {{{0, 688, 468, 612}, {72, 90}, 1}}},
        {"fitted across, auto down",
         {936, 1000},
         false,
         kFitPagination,
         A,
         0.5,
         {{{0, 0, 936, 1000}, {72, 146}, 0.5}}},
        {"scaled by two",
         {468, 612},
         false,
         A,
         A,
         2,
         {{{0, 306, 234, 306}, {72, 90}, 2},
          {{234, 306, 234, 306}, {72, 90}, 2},
          {{0, 0, 234, 306}, {72, 90}, 2},
          {{234, 0, 234, 306}, {72, 90}, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sheet sheet({0, 0, c.frame.width, c.frame.height}, c.flipped);
        auto info = Letter();
        info->setHorizontalPagination(c.across);
        info->setVerticalPagination(c.down);
        info->setScalingFactor(c.scale);
        const std::vector<PrintPage> pages = PrintOperation::printOperationWithView(&sheet, info)->paginate();
        // The count has to match before the loop, which uses one index for both lists.
        ASSERT_EQ(pages.size(), c.pages.size());
        for (size_t i = 0; i < pages.size(); ++i)
        {
            ExpectRect(pages[i].rect, c.pages[i].rect);
            EXPECT_NEAR(pages[i].placement.x, c.pages[i].placement.x, 1e-9) << i;
            EXPECT_NEAR(pages[i].placement.y, c.pages[i].placement.y, 1e-9) << i;
            EXPECT_EQ(pages[i].scale, c.pages[i].scale);
        }
    }
}

TEST(PrintOperation, ABigViewPaginatesRowByRowAndHopelessOnesGiveNoPages)
{
    Sheet big({0, 0, 1000, 1300}, false);
    const std::vector<PrintPage> pages = PrintOperation::printOperationWithView(&big, Letter())->paginate();
    ASSERT_EQ(pages.size(), 9u);
    // 1000 points take three columns (468, 468 and 64) and 1300 points three rows (612, 612 and
    // 76). In a plain view y grows upwards, so the top row starts at 1300 - 612 = 688, the next at
    // 76 and the last at 0.
    const double xs[] = {0, 468, 936};
    const double ys[] = {688, 76, 0};
    for (int i = 0; i < 9; ++i)
    {
        // The index runs along a row before it goes down: the remainder picks the column and the
        // quotient the row.
        EXPECT_EQ(pages[i].rect.x, xs[i % 3]) << i;
        EXPECT_EQ(pages[i].rect.y, ys[i / 3]) << i;
    }
    EXPECT_EQ(pages[8].rect, (Rect{936, 0, 64, 76}));

    // A view that knows its pages gives them, each centred.
    Sheet own({0, 0, 400, 400}, false);
    own.ownPages = {{0, 0, 400, 200}, {0, 200, 400, 200}};
    const std::vector<PrintPage> mine = PrintOperation::printOperationWithView(&own, Letter())->paginate();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1].rect, (Rect{0, 200, 400, 200}));
    // Centred although there is more than one page: (612 - 400) / 2 = 106 and (792 - 200) / 2 =
    // 296.
    EXPECT_EQ(mine[1].placement, (Point{106, 296}));

    // A frame without width has nothing to divide into pages.
    Sheet empty({0, 0, 0, 100}, false);
    EXPECT_TRUE(PrintOperation::printOperationWithView(&empty, Letter())->paginate().empty());
    // This would need over two million columns and over a million rows, so the answer is no pages
    // at all and not a list that fills the memory.
    Sheet endless({0, 0, 1e9, 1e9}, false);
    EXPECT_TRUE(PrintOperation::printOperationWithView(&endless, Letter())->paginate().empty());
    auto noRoom = Letter();
    // 400 + 300 points of margin are more than the 612 of the paper, so no printable width is
    // left.
    noRoom->setLeftMargin(400);
    noRoom->setRightMargin(300);
    EXPECT_TRUE(PrintOperation::printOperationWithView(&big, noRoom)->paginate().empty());
}

TEST(PrintOperation, CallsTheViewsHooksInCocoasOrderAroundEachPage)
{
    RecordingPrinter printer;
    Sheet sheet({0, 0, 468, 700}, false);
    // The view settles its size as the document begins: the pages follow that size.
    sheet.sizeAtBegin = {468, 1300};
    auto operation = PrintOperation::printOperationWithView(&sheet, Letter());
    // The print panel is on by default and would ask for an answer first.
    operation->setShowsPrintPanel(false);
    // The operation is the current one during its run alone: null here before it and again after
    // it.
    EXPECT_EQ(PrintOperation::currentOperation(), nullptr);
    ASSERT_TRUE(operation->runOperation());
    EXPECT_EQ(PrintOperation::currentOperation(), nullptr);
    EXPECT_TRUE(sheet.contextWasTheOperations);
    // The border gets the size of the whole paper, not that of the printable area.
    const std::string page = "draw border 612x792 endpage ";
    std::string calls;
    for (const std::string& call : sheet.calls)
        calls += call + " ";
    // Three pages, because 1300 points need 612 + 612 + 76. The first frame of 700 would have
    // given two, so the pages are worked out after beginDocument.
    EXPECT_EQ(calls, "begin page 1 " + page + "page 2 " + page + "page 3 " + page + "end ");
    ASSERT_EQ(printer.recorder->jobs().size(), 1u);
}

TEST(PrintOperation, WritesAPdfFileWithItsPagesPaperAndText)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are missing";
    RecordingPrinter printer;
    Scratch scratch;
    const fs::path file = scratch.path / "drawing.pdf";
    // 500 points across do not fit into 468, which makes the two pages expected below.
    Sheet sheet({0, 0, 500, 300}, false);
    sheet.draw = [](cairo_t* cr)
    {
        const std::shared_ptr<const Font> font = systemFont(12.0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        drawStringInBox(cr, "Section A-A", *font, 10, 10, 200, 20, false);
    };
    auto info = Letter();
    // A save job goes to the path and not to the printer, which is why the recorder must stay
    // empty.
    info->setJobDisposition(kPrintSaveJob);
    info->setSavePath(file.string());
    auto operation = PrintOperation::printOperationWithView(&sheet, info);
    operation->setShowsPrintPanel(false);
    operation->setJobTitle(String(u"Box"));
    ASSERT_TRUE(operation->runOperation()) << operation->lastError();
    EXPECT_TRUE(printer.recorder->jobs().empty());
    const std::string pdfinfo = Output("pdfinfo '" + file.string() + "'");
    EXPECT_EQ(Field(pdfinfo, "Pages"), "2");
    EXPECT_EQ(Field(pdfinfo, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(Field(pdfinfo, "Title"), "Box");
    // Text stays text: the words come back out of the PDF.
    EXPECT_NE(Output("pdftotext '" + file.string() + "' -").find("Section A-A"), std::string::npos);
    // Only the document is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);
}

// A file takes the copies the panel asked for: each copy the whole set of pages, in page order (a
// collated set, as a printer gives them).
TEST(PrintOperation, APdfFileHoldsEveryCopyAsAWholeSetOfPages)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are missing";
    struct Case
    {
        int copies;
        std::string pages;
        // The page's words with a bar at the end of each page: two pages with words on the first
        // read P1||.
        std::string text;
    };
    // The words stand on the first page only: copies one page after the other would read P1|P1|P1||||.
    const Case cases[] = {{1, "2", "P1||"}, {3, "6", "P1||P1||P1||"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.copies);
        RecordingPrinter printer;
        Scratch scratch;
        const fs::path file = scratch.path / "copies.pdf";
        // The width gives two pages for one copy. The words stand near the left edge, so they fall
        // on the first page, and an empty second page marks the end of each set.
        Sheet sheet({0, 0, 500, 300}, false);
        sheet.draw = [](cairo_t* cr)
        {
            const std::shared_ptr<const Font> font = systemFont(12.0);
            cairo_set_source_rgb(cr, 0, 0, 0);
            drawStringInBox(cr, "P1", *font, 10, 10, 200, 20, false);
        };
        auto info = Letter();
        info->setJobDisposition(kPrintSaveJob);
        info->setSavePath(file.string());
        info->setCopies(c.copies);
        auto operation = PrintOperation::printOperationWithView(&sheet, info);
        operation->setShowsPrintPanel(false);
        ASSERT_TRUE(operation->runOperation()) << operation->lastError();
        EXPECT_TRUE(printer.recorder->jobs().empty());
        EXPECT_EQ(Field(Output("pdfinfo '" + file.string() + "'"), "Pages"), c.pages);
        // Each page's words, the pages told apart by the form feed pdftotext ends them with.
        std::string text;
        // Line ends and spaces depend on how pdftotext lays out its text, so they are dropped, and
        // the words and page ends remain.
        for (char ch : Output("pdftotext '" + file.string() + "' -"))
        {
            if (ch == '\f')
                text += '|';
            else if (ch != '\n' && ch != ' ')
                text += ch;
        }
        EXPECT_EQ(text, c.text);
    }
}

// A line's ends land in the PDF within a thousandth of a point of where the view put them, though
// cairo keeps paths in fixed point of 1/256 of a device unit.
TEST(PrintOperation, LineEndsLandInThePdfWithinAThousandthOfAPoint)
{
    RecordingPrinter printer;
    // A 200 x 100 view centred on Letter: its bottom-left corner at (206, 346) of the paper, y up.
    Sheet sheet({0, 0, 200, 100}, false);
    // The values lie between the steps of 1/256. Rounded to such a step in points, 10.1234 would
    // become 10.125, which is 0.0016 off and more than the test allows, so the page has to be
    // drawn in finer units to pass.
    const PdfPoint a{10.1234, 20.5678}, b{150.0093, 80.3141};
    sheet.draw = [&](cairo_t* cr)
    {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_stroke(cr);
    };
    auto operation = PrintOperation::printOperationWithView(&sheet, Letter());
    operation->setShowsPrintPanel(false);
    ASSERT_TRUE(operation->runOperation()) << operation->lastError();
    ASSERT_EQ(printer.recorder->jobs().size(), 1u);
    const std::vector<PdfPoint> ends = PdfLineEnds(printer.recorder->jobs()[0].pdf);
    // One end from the move and one from the line. A stray line, or one that was lost, shows here
    // before the positions are read.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0].x, 206 + a.x, 1e-3);
    EXPECT_NEAR(ends[0].y, 346 + a.y, 1e-3);
    EXPECT_NEAR(ends[1].x, 206 + b.x, 1e-3);
    EXPECT_NEAR(ends[1].y, 346 + b.y, 1e-3);
}

TEST(PrintOperation, APrinterJobReachesTheDestinationAsTheSamePdfBytes)
{
    RecordingPrinter printer;
    // One virtual clock covers all the runs, since the PDFs of two of them are compared byte for
    // byte.
    VirtualClockScope clock;
    Scratch scratch;
    Sheet sheet({0, 0, 300, 200}, true);
    sheet.draw = [](cairo_t* cr)
    {
        cairo_set_source_rgb(cr, 0.5, 0, 0);
        cairo_rectangle(cr, 10, 20, 30, 40);
        cairo_fill(cr);
    };
    // The printer makes the copies itself: its one set of pages is what a file of one copy holds.
    const auto print = [&](const std::string& disposition, int copies)
    {
        // Made anew for each run, so that the disposition and the copies of one job do not reach
        // the next.
        auto info = Letter();
        info->setJobDisposition(disposition);
        info->setSavePath((scratch.path / "same.pdf").string());
        info->setPrinterName("Plotter");
        info->setCopies(copies);
        auto operation = PrintOperation::printOperationWithView(&sheet, info);
        operation->setShowsPrintPanel(false);
        operation->setJobTitle(String(u"Box"));
        return operation->runOperation();
    };
    ASSERT_TRUE(print(kPrintSpoolJob, 3));
    ASSERT_TRUE(print(kPrintSaveJob, 1));
    // Still one job after two runs: the one saved to a file did not go to the printer.
    ASSERT_EQ(printer.recorder->jobs().size(), 1u);
    const PrintJob& job = printer.recorder->jobs()[0];
    EXPECT_EQ(job.name, "Box");
    EXPECT_EQ(job.printer, "Plotter");
    EXPECT_EQ(job.copies, 3);
    EXPECT_EQ(job.pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(job.pdf, Read(scratch.path / "same.pdf"));
    // A preview draws and sends nothing.
    ASSERT_TRUE(print(kPrintPreviewJob, 3));
    // Preview counts as a success, yet the number of jobs stays where it was.
    EXPECT_EQ(printer.recorder->jobs().size(), 1u);
}

// The window's thread does not wait for the print server: a spooled job and the printer list are
// asked from a worker, and their answers come back on the run loop. A job saved to a file is done at
// once.
TEST(PrintOperation, APrinterIsAskedFromAWorkerAndItsAnswerComesBackOnTheRunLoop)
{
    // This destination holds its answers back until open() is called, so the test can look at the
    // time in between.
    auto owned = std::make_unique<GatedPrintDestination>();
    GatedPrintDestination* printer = owned.get();
    setPrinterDestination(std::move(owned));
    RunLoop::main().reset();
    Sheet sheet({0, 0, 300, 200}, true);
    auto info = Letter();
    info->setPrinterName("Plotter");
    auto operation = PrintOperation::printOperationWithView(&sheet, info);
    operation->setShowsPrintPanel(false);
    // Each run adds its result, so the list shows the order of the answers and also that none came
    // twice.
    std::vector<bool> outcomes;
    operation->runOperationModalForWindow(nullptr, [&](PrintOperation&, bool success)
                                          { outcomes.push_back(success); });
    std::vector<std::string> listed;
    bool heard = false;
    fetchPrinterNames(
        [&](const std::vector<std::string>& printers)
        {
            listed = printers;
            heard = true;
        });
    // The loop has nothing left to do while the gate is shut. If the printer were asked on this
    // thread, the test would not get this far.
    RunLoop::main().runUntilIdle(kCommonRunLoopModes);
    EXPECT_TRUE(outcomes.empty()) << "the window waited for the printer";
    EXPECT_FALSE(heard);
    // One worker for the spooled job and one for the printer list.
    EXPECT_EQ(BackgroundWork::pendingCount(), 2);

    printer->open();
    // Waits for the workers alone. Their answers are queued for the run loop, so the outcome must
    // still be missing on the next line.
    BackgroundWork::waitAll();
    EXPECT_TRUE(outcomes.empty()) << "answered off the run loop";
    // Gives the loop time to pick up the first answer; the call after it takes what else is
    // waiting.
    RunLoop::main().runOnce(kDefaultRunLoopMode, 1.0);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(listed, (std::vector<std::string>{"Laser", "Plotter"}));
    ASSERT_EQ(printer->jobs().size(), 1u);
    EXPECT_EQ(printer->jobs()[0].printer, "Plotter");
    EXPECT_EQ(BackgroundWork::pendingCount(), 0);

    // A refusal comes back the same way, with the printer's message.
    printer->setFails(true);
    operation->runOperationModalForWindow(nullptr, [&](PrintOperation&, bool success)
                                          { outcomes.push_back(success); });
    // Does both halves, waiting for the worker and delivering its answer, as the outcome is there
    // without turning the loop here.
    BackgroundWork::finishAll();
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
    EXPECT_EQ(operation->lastError(), "The printer is out of order.");

    Scratch scratch;
    // The operation shares this info and does not copy it, so these changes apply to its next run.
    info->setJobDisposition(kPrintSaveJob);
    info->setSavePath((scratch.path / "now.pdf").string());
    operation->runOperationModalForWindow(nullptr, [&](PrintOperation&, bool success)
                                          { outcomes.push_back(success); });
    // Checked without any waiting, as the file is written before the call returns. The printer is
    // still set to fail, which does not matter to a save job.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(std::filesystem::exists(scratch.path / "now.pdf"));
    setPrinterDestination(nullptr);
    RunLoop::main().reset();
}

TEST(PrintOperation, DrawsFlippedAndPlainViewsWhereCocoaPutsThem)
{
    // A 200 x 100 view centred on Letter: its bottom-left corner at (206, 346) of the paper, y up.
    // The rectangle (10, 20, 30, 40) of a plain view sits 20 above the bottom; of a flipped one, 20
    // below the top. The recording is in PDF's space, y down from the paper's top.
    struct Case
    {
        bool flipped;
        Rect inPdf;
    };
    // From the paper's top the plain view's rectangle starts at 792 - 406 = 386 and the flipped
    // one's at 792 - 426 = 366. Both start at 206 + 10 = 216 from the left.
    const Case cases[] = {
        {false, {216, 792 - (346 + 20 + 40), 30, 40}},
        {true, {216, 792 - (346 + 100 - 20), 30, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flipped);
        RecordingPrinter printer;
        Sheet sheet({0, 0, 200, 100}, c.flipped);
        sheet.draw = [](cairo_t* cr)
        {
            cairo_rectangle(cr, 10, 20, 30, 40);
            cairo_fill(cr);
        };
        auto operation = PrintOperation::printOperationWithView(&sheet, Letter());
        operation->setShowsPrintPanel(false);
        Rect inked;
        int pages = 0;
        // The observer gets the page as a recording surface, so the place of the ink can be
        // measured without reading a PDF.
        operation->setPageObserver(
            [&](int page, Size paper, cairo_surface_t* recording)
            {
                ++pages;
                EXPECT_EQ(paper, (Size{612, 792}));
                cairo_recording_surface_ink_extents(recording, &inked.x, &inked.y, &inked.width,
                                                    &inked.height);
                // The extents come in device units, finer than the points the page is drawn in.
                double sx = 0.0, sy = 0.0;
                cairo_surface_get_device_scale(recording, &sx, &sy);
                inked = {inked.x / sx, inked.y / sy, inked.width / sx, inked.height / sy};
            });
        ASSERT_TRUE(operation->runOperation());
        EXPECT_EQ(pages, 1);
        ExpectRect(inked, c.inPdf);
    }
}

TEST(PrintOperation, ThePanelsCancelPrintsNothingAndItsOkPrints)
{
    RecordingPrinter printer;
    Scratch scratch;
    const fs::path file = scratch.path / "cancelled.pdf";
    Sheet sheet({0, 0, 100, 100}, false);
    View accessory({0, 0, 200, 60});
    const auto print = [&]
    {
        auto info = Letter();
        info->setJobDisposition(kPrintSaveJob);
        info->setSavePath(file.string());
        auto operation = PrintOperation::printOperationWithView(&sheet, info);
        EXPECT_TRUE(operation->showsPrintPanel());
        operation->setAccessoryView(&accessory);
        const bool printed = operation->runOperation();
        // Cancelling is the user's choice and not an error, so the message is empty whether the
        // job was printed or not.
        EXPECT_EQ(operation->lastError(), "");
        return printed;
    };
    // The count covers the whole process, so the test goes by how far it moves.
    const int panels = printPanelCount();
    // The panel takes its answer from the queue, so the answer has to be there before the run. The
    // alternate answer is the panel's cancel and the default one its OK.
    pushAlertAnswer(AlertAlternate);
    EXPECT_FALSE(print());
    EXPECT_FALSE(fs::exists(file));
    // Looks at the whole folder, so that a half-written file under another name would show too.
    EXPECT_TRUE(fs::is_empty(scratch.path));
    EXPECT_EQ(printPanelCount(), panels + 1);
    EXPECT_EQ(lastPrintPanelAccessory(), &accessory);
    EXPECT_EQ(lastAlert().title.utf8(), "Print");
    pushAlertAnswer(AlertDefault);
    EXPECT_TRUE(print());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(printPanelCount(), panels + 2);
}

TEST(PrintOperation, ThePanelReplacesAFileOnlyAfterTheUserSaysSo)
{
    RecordingPrinter printer;
    Scratch scratch;
    Sheet sheet({0, 0, 100, 100}, false);
    const fs::path file = scratch.path / "model.kvr.pdf";
    struct Case
    {
        const char* name;
        bool existing;
        // One answer for each alert that shows. With more or fewer, the cases after this one would
        // take the wrong answers.
        std::vector<int> answers; // the print panel's, then the question's
        bool printed;
        int alerts; // how many alerts showed
    };
    // The same answer means different things in the two alerts: AlertDefault prints in the panel,
    // but in the question it is Cancel and keeps the file. Replacing takes AlertOther.
    const Case cases[] = {
        {"a new file: no question", false, {AlertDefault}, true, 1},
        {"an existing file, the default answer keeps it", true, {AlertDefault, AlertDefault}, false, 2},
        {"an existing file replaced", true, {AlertDefault, AlertOther}, true, 2},
        {"the panel cancelled: no question", true, {AlertAlternate}, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case before may have left its file here, and whether one exists is what these cases
        // vary.
        fs::remove(file);
        if (c.existing)
            std::ofstream(file) << "a model, not to be lost";
        for (int answer : c.answers)
            pushAlertAnswer(answer);
        const int before = alertCount();
        auto info = Letter();
        info->setJobDisposition(kPrintSaveJob);
        info->setSavePath(file.string());
        auto operation = PrintOperation::printOperationWithView(&sheet, info);
        EXPECT_EQ(operation->runOperation(), c.printed);
        EXPECT_EQ(alertCount() - before, c.alerts);
        // With two alerts the last one is the question about the file; with one it is the print
        // panel, which has other texts.
        if (c.alerts == 2)
        {
            EXPECT_EQ(lastAlert().title.utf8(),
                      "\u201cmodel.kvr.pdf\u201d already exists. Do you want to replace it?");
            EXPECT_EQ(lastAlert().defaultButton.utf8(), "Cancel");
            EXPECT_EQ(lastAlert().otherButton.utf8(), "Replace");
        }
        if (c.printed)
            EXPECT_EQ(Read(file).substr(0, 5), "%PDF-");
        else if (c.existing)
            EXPECT_EQ(Read(file), "a model, not to be lost");
        else
            EXPECT_FALSE(fs::exists(file));
    }
}

TEST(PrintPanel, ASavePathIsTakenInTheHomeFolderUnlessItIsAbsolute)
{
    const fs::path home = platform::homeDirectory();
    // A path without a leading slash goes under the home folder. "~other" is not looked up as
    // another user's home but kept as an ordinary folder name, and an empty path stays empty and
    // does not turn into the home folder.
    const std::pair<std::string, std::string> cases[] = {
        {"~/box.pdf", (home / "box.pdf").string()},
        {"~", home.string()},
        {"box.pdf", (home / "box.pdf").string()},
        {"out/box.pdf", (home / "out/box.pdf").string()},
        {"/tmp/box.pdf", "/tmp/box.pdf"},
        {"~other/box.pdf", (home / "~other/box.pdf").string()},
        {"", ""},
    };
    for (const auto& [given, resolved] : cases)
        EXPECT_EQ(PrintPanel::resolvedSavePath(given), resolved) << given;
}

// A page the view leaves its context broken on fails the job, whether or not a reader watches the
// pages: nothing reaches the printer, and no later page is drawn.
TEST(PrintOperation, APageThatCannotBeDrawnFailsTheJob)
{
    for (const bool observed : {false, true})
    {
        SCOPED_TRACE(observed);
        RecordingPrinter printer;
        // 1000 points need two pages, so there is a later page that must not be drawn.
        Sheet sheet({0, 0, 100, 1000}, false);
        int drawn = 0;
        sheet.draw = [&](cairo_t* cr)
        {
            ++drawn;
            // A scale of zero cannot be inverted, which puts the cairo context into an error
            // state; the drawing calls after it do nothing.
            cairo_scale(cr, 0.0, 0.0);
            cairo_rectangle(cr, 0, 0, 10, 10);
            cairo_fill(cr);
        };
        auto operation = PrintOperation::printOperationWithView(&sheet, Letter());
        operation->setShowsPrintPanel(false);
        // With a single page, the drawn count of 1 below would prove nothing.
        ASSERT_GT(operation->paginate().size(), 1u);
        int heard = 0;
        if (observed)
            operation->setPageObserver([&](int, Size, cairo_surface_t*) { ++heard; });
        EXPECT_FALSE(operation->runOperation());
        EXPECT_NE(operation->lastError().find("could not be drawn"), std::string::npos)
            << operation->lastError();
        EXPECT_TRUE(printer.recorder->jobs().empty());
        EXPECT_EQ(drawn, 1);
        // The observer does not get to see a page that failed.
        EXPECT_EQ(heard, 0);
    }
}

// What a page's drawing leaves to be done while the page is written (letting go of what drew it) is
// done on the drawing's thread, once for each page, before the next page draws and before the run ends,
// also when the page fails the job; outside a page it is done at once. The pages' bytes are the same
// as without it.
TEST(PrintOperation, WorkAPageLeavesIsDoneOnItsThreadBeforeTheNextPageAndTheEnd)
{
    struct Case
    {
        const char* what;
        bool bLeavesWork;
        bool bBroken;
    };
    VirtualClockScope clock;
    // The PDF of the first case, in which no work is left. The later cases are compared with it,
    // so that case has to stay first.
    std::string plain;
    for (const Case c : {Case{"nothing left", false, false}, Case{"pages", true, false},
                         Case{"a page that cannot be drawn", true, true}})
    {
        SCOPED_TRACE(c.what);
        RecordingPrinter printer;
        Sheet sheet({0, 0, 100, 1000}, false);
        const std::thread::id drawing = std::this_thread::get_id();
        int drawn = 0;
        int done = 0;
        int doneElsewhere = 0;
        sheet.draw = [&](cairo_t* cr)
        {
            // As a page starts, the work of the pages before it must be done: when the second page
            // starts, drawn is 1 and done must be 1 as well.
            EXPECT_EQ(done, c.bLeavesWork ? drawn : 0);
            ++drawn;
            cairo_set_source_rgb(cr, 0, 0, 0.5);
            cairo_set_line_width(cr, 2.0);
            // The first call has no current point and so acts as a move. The line rises from y 20
            // to about 866 and so has parts on both pages, which meet at 1000 - 612 = 388.
            for (int i = 0; i < 200; ++i)
                cairo_line_to(cr, 10.0 + (i % 7) * 11.5, 20.0 + i * 4.25);
            cairo_stroke(cr);
            if (c.bLeavesWork)
                PrintOperation::currentOperation()->whileThePageIsWritten(
                    [&]
                    {
                        ++done;
                        // Counts the calls made on a thread other than the drawing one; the test
                        // expects none.
                        doneElsewhere += std::this_thread::get_id() == drawing ? 0 : 1;
                    });
            // Breaks the context after the work has been handed over, to show that a failed page
            // still gets its work done.
            if (c.bBroken)
            {
                cairo_scale(cr, 0.0, 0.0);
                cairo_rectangle(cr, 0, 0, 10, 10);
                cairo_fill(cr);
            }
        };
        auto operation = PrintOperation::printOperationWithView(&sheet, Letter());
        operation->setShowsPrintPanel(false);
        const int pages = static_cast<int>(operation->paginate().size());
        ASSERT_GT(pages, 1);
        EXPECT_EQ(operation->runOperation(), !c.bBroken) << operation->lastError();
        EXPECT_EQ(drawn, c.bBroken ? 1 : pages);
        // Measured against the pages drawn and not the pages planned, so it also holds for the
        // broken case, which stops at one.
        EXPECT_EQ(done, c.bLeavesWork ? drawn : 0);
        EXPECT_EQ(doneElsewhere, 0);
        // The failed job sent nothing, so there is no PDF to compare.
        if (c.bBroken)
            continue;
        ASSERT_EQ(printer.recorder->jobs().size(), 1u);
        if (plain.empty())
            plain = printer.recorder->jobs()[0].pdf;
        else
            EXPECT_EQ(printer.recorder->jobs()[0].pdf, plain);
    }
    // No run is under way here, so no page is being written that the work could wait for.
    Sheet sheet({0, 0, 100, 100}, false);
    auto operation = PrintOperation::printOperationWithView(&sheet, Letter());
    int now = 0;
    operation->whileThePageIsWritten([&] { ++now; });
    EXPECT_EQ(now, 1);
}

TEST(PrintOperation, AFailedDestinationFailsTheRunAndLeavesNoFileBehind)
{
    RecordingPrinter printer;
    Scratch scratch;
    Sheet sheet({0, 0, 100, 100}, false);
    // The operation goes away with the lambda, so its message is handed out through the second
    // argument.
    const auto run = [&](std::shared_ptr<PrintInfo> info, std::string& error)
    {
        auto operation = PrintOperation::printOperationWithView(&sheet, info);
        operation->setShowsPrintPanel(false);
        const bool printed = operation->runOperation();
        error = operation->lastError();
        return printed;
    };
    std::string error;
    // Stays on for the rest of the test. The save jobs below do not ask the printer, so one of
    // them can succeed all the same.
    printer.recorder->setFails(true);
    EXPECT_FALSE(run(Letter(), error));
    EXPECT_EQ(error, "The printer is out of order.");

    auto missingFolder = Letter();
    missingFolder->setJobDisposition(kPrintSaveJob);
    // The folder "no" does not exist, and the run does not make it. The message has to name the
    // file.
    missingFolder->setSavePath((scratch.path / "no" / "such.pdf").string());
    EXPECT_FALSE(run(missingFolder, error));
    EXPECT_NE(error.find("such.pdf"), std::string::npos) << error;

    auto noPath = Letter();
    noPath->setJobDisposition(kPrintSaveJob);
    EXPECT_FALSE(run(noPath, error));
    EXPECT_EQ(error, "There is no file to save the document to.");

    // A file already there is replaced whole.
    const fs::path file = scratch.path / "old.pdf";
    std::ofstream(file) << "an older document, longer than nothing";
    auto replace = Letter();
    replace->setJobDisposition(kPrintSaveJob);
    replace->setSavePath(file.string());
    EXPECT_TRUE(run(replace, error)) << error;
    EXPECT_EQ(Read(file).substr(0, 5), "%PDF-");
    // One entry is left: the replaced file. Neither the failed runs nor the replacing left another
    // one behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);

    // A view without a size has no pages. The run ends with an error, and the file printed before
    // is still in place.
    Sheet empty({0, 0, 0, 0}, false);
    auto operation = PrintOperation::printOperationWithView(&empty, replace);
    operation->setShowsPrintPanel(false);
    EXPECT_FALSE(operation->runOperation());
    EXPECT_NE(operation->lastError().find("nothing to print"), std::string::npos);
    EXPECT_EQ(Read(file).substr(0, 5), "%PDF-");
}

// A page that draws for long shows the progress panel after a moment and, while it draws, turns the
// run loop in the panel's modal session: timers of that mode fire, those of the default mode wait, and
// what the page changed is set aside around each turn. Cancel (the button or Escape) stops the page:
// no later page is drawn, nothing is written, the run fails without a message, and the panel is gone.
// Without the panel the same page draws to its end and the job is written.
TEST(PrintOperation, ALongPageShowsTheProgressPanelAndItsCancelStopsTheJobWritingNothing)
{
    struct Case
    {
        const char* how;
        bool bPanel;
    };
    for (const Case c : {Case{"Cancel button", true}, Case{"Escape", true}, Case{"no panel", false}})
    {
        SCOPED_TRACE(c.how);
        RecordingPrinter printer;
        VirtualClockScope clock;
        // The main loop is shared by the whole process, so timers from elsewhere must not fire
        // into this case.
        RunLoop& loop = RunLoop::main();
        loop.reset();
        Scratch scratch;
        const fs::path file = scratch.path / "long.pdf";
        // 2000 points take four pages of 612, which leaves three that a cancelled job must not
        // draw.
        Sheet sheet({0, 0, 100, 2000}, false);
        bool bSetAside = false;
        int drawn = 0;
        int steps = 0;
        sheet.draw = [&](cairo_t*)
        {
            ++drawn;
            PrintOperation* operation = PrintOperation::currentOperation();
            // The first function is called before a turn of the run loop and the second after it,
            // so the flag is true just while a turn runs.
            operation->setPageInterlude([&] { bSetAside = true; }, [&] { bSetAside = false; });
            for (int i = 0; i < 1000; ++i, ++steps)
            {
                // Time is virtual and moves here: 0.01 a step, so a page left alone takes 10
                // seconds on this clock and no real waiting.
                clock.clock().advance(0.01);
                // The operation cannot stop the drawing by itself; it answers false, and the page
                // has to leave its loop.
                if (!operation->continuePage(i / 1000.0))
                    break;
            }
        };

        // Below zero means the panel has not been seen yet.
        double shownAt = -1.0;
        std::string message;
        double percent = -1.0;
        int turns = 0;
        int turnsSetAside = 0;
        // Bound to the modal panel's mode, so it ticks only when the operation turns the loop for
        // its panel. It plays the user: it watches the panel and then cancels.
        const RunLoop::Id watch = loop.addTimer(
            0.05, 0.05,
            [&]
            {
                ProgressPanel* panel = shownProgressPanel();
                if (panel == nullptr)
                    return;
                ++turns;
                turnsSetAside += bSetAside ? 1 : 0;
                if (shownAt < 0.0)
                {
                    shownAt = monotonicTime();
                    message = panel->message().utf8();
                    EXPECT_EQ(modalWindow(), panel->window());
                }
                percent = panel->percentDone();
                // Leaves the panel up until one second on the virtual clock, so that a good number
                // of turns is counted before the cancel.
                if (monotonicTime() < 1.0)
                    return;
                if (std::string(c.how) == "Escape")
                    EXPECT_TRUE(panel->window()->cancelOperation(nullptr));
                else
                    panel->cancelButton()->performClick(nullptr);
            },
            kModalPanelRunLoopMode);
        bool bDefaultFired = false;
        // Due at 0.5, well before the cancel at 1.0, but in the default mode. That it has not
        // fired by the end shows that the panel's turns leave this mode waiting.
        const RunLoop::Id other = loop.performAfterDelay(0.5, [&] { bDefaultFired = true; });

        auto info = Letter();
        info->setJobDisposition(kPrintSaveJob);
        info->setSavePath(file.string());
        auto operation = PrintOperation::printOperationWithView(&sheet, info);
        operation->setShowsPrintPanel(false);
        EXPECT_TRUE(operation->showsProgressPanel());
        operation->setShowsProgressPanel(c.bPanel);
        const int pages = static_cast<int>(operation->paginate().size());
        ASSERT_GT(pages, 1);
        const bool printed = operation->runOperation();
        // Both timers refer to variables of this pass of the loop, so they must be gone before it
        // ends. The case without a panel leaves through the continue below and does not reach the
        // reset at the end.
        loop.cancelTimer(watch);
        loop.cancelTimer(other);

        EXPECT_FALSE(bDefaultFired);
        EXPECT_EQ(shownProgressPanel(), nullptr);
        EXPECT_EQ(modalWindow(), nullptr);
        EXPECT_EQ(operation->progressPanel(), nullptr);
        if (!c.bPanel)
        {
            EXPECT_TRUE(printed) << operation->lastError();
            EXPECT_TRUE(fs::exists(file));
            EXPECT_EQ(drawn, pages);
            // Without the panel the loop is not turned, so the watching timer never ticks.
            EXPECT_EQ(turns, 0);
            continue;
        }
        EXPECT_FALSE(printed);
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_EQ(operation->lastError(), "");
        EXPECT_TRUE(fs::is_empty(scratch.path));
        EXPECT_EQ(drawn, 1);
        // The cancel comes at one second, after about 100 steps of 0.01. The limit leaves room for
        // a late turn but is far from the 1000 steps of a whole page.
        EXPECT_LT(steps, 200);
        // Shown within the first turn after its moment, over a page that had come some way.
        EXPECT_GE(shownAt, 0.3);
        EXPECT_LT(shownAt, 0.4);
        EXPECT_EQ(message, "Printing \u201CUntitled\u201D (page 1 of " + std::to_string(pages) + ")");
        EXPECT_GT(percent, 0.0);
        // The panel counts over the whole job: with four pages, the first one stays below 25
        // percent.
        EXPECT_LT(percent, 100.0 / pages);
        EXPECT_GT(turns, 5);
        // Each turn the timer saw fell between the two interlude functions. The check after it
        // shows that the page's state was also put back at the end.
        EXPECT_EQ(turnsSetAside, turns);
        EXPECT_FALSE(bSetAside);
        loop.reset();
    }
}
