/*
 * Turns an importer's counts into text and shows it in a modal window, and also registers the
 * import panels so that they can be made by class name. The constructor makes the text first and
 * then loads the nib, whose builder connects the views and calls awakeFromNib to put the text in
 * place. showModal blocks until closePanel ends the run with a code, either from the button or
 * from the window closing. Callers that know only selector names come in through perform.
 */
#include "app/plugins/importdxfdwgstatscontroller.h"

#include <iterator>

#include "app/actions/applicationselectors.h"
#include "app/plugins/importprogresspanelcontroller.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "platform/views/button.h"
#include "platform/views/textview.h"

namespace
{

// One entry of the statistics text: a heading (no index) or the line of one count.
struct StatsEntry
{
    // Position in CDWGImporterStats::counts, so it must stay below kCount, or kHeading for a
    // heading.
    int index;
    UINT stringId;
};

// Negative, so it can never be mistaken for a position in the counts.
constexpr int kHeading = -1;

// The order the panel lists the counts in; index 28 follows 29 on purpose.
constexpr StatsEntry kStatsEntries[] = {
    {kHeading, 20367}, {1, 20368},        {2, 20369},  {3, 20370},  {4, 20371},  {5, 20372},
    {6, 20373},        {7, 20374},        {8, 20375},  {9, 20376},  {10, 20377}, {11, 20378},
    {12, 20379},       {13, 20380},       {14, 20381}, {15, 20382}, {16, 20383}, {17, 20384},
    {18, 20387},       {kHeading, 20409}, {19, 20410}, {20, 20411}, {21, 20412}, {22, 20413},
    {24, 20414},       {kHeading, 20393}, {25, 20388}, {26, 20389}, {29, 20390}, {28, 20391},
    {30, 20392},       {31, 20394},       {32, 20395}, {33, 20396}, {34, 20397}, {35, 20398},
    {36, 20399},       {37, 20400},       {38, 20401}, {39, 20402}, {40, 20403}, {41, 20404},
    {42, 20405},       {44, 20406},       {45, 20407}, {46, 20420}, {47, 20423}, {48, 20424},
    {49, 20408},
};

bool BuildStatsPanelNib(platform::Object& owner)
{
    auto* controller = dynamic_cast<ImportDxfDwgStatsController*>(&owner);
    if (controller == nullptr)
        return false;
    auto window = std::make_unique<platform::Panel>(
        platform::Rect{200, 200, 420, 360}, platform::kTitledWindowMask | platform::kClosableWindowMask);
    window->setTitle(u"Import Results");
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 420, 360});
    auto text = std::make_unique<platform::TextView>(platform::Rect{20, 60, 380, 280});
    auto close = std::make_unique<platform::Button>(platform::Rect{320, 16, 80, 28});
    close->setTitle("OK");
    // closePanel passes this tag on as the modal result, so OK makes showModal return 1.
    close->setTag(1);
    close->setTarget(controller);
    close->setAction(selector::kClosePanel);
    controller->setStatsText(text.get());
    content->addSubview(std::move(text));
    content->addSubview(std::move(close));
    window->setContentView(std::move(content));
    controller->setWindow(std::move(window));
    // Called last, since it writes into the text view that setStatsText connected above.
    controller->awakeFromNib();
    return true;
}

} // namespace

const char* const ImportDxfDwgStatsController::kClassName = "ImportDxfDwgStatsController";
const char* const ImportDxfDwgStatsController::kNibName = "ImportDxfDwgStatsPanel";

// The text is complete before the body runs, because loading the nib already copies it into the
// view. The counts are read only here, and the pointer is not kept.
ImportDxfDwgStatsController::ImportDxfDwgStatsController(const CDWGImporterStats* pStats)
    : statsString_(statsText(pStats))
{
    appkit::loadNibNamed(kNibName, *this);
}

ImportDxfDwgStatsController::~ImportDxfDwgStatsController()
{
    if (m_window && m_window->delegate() == this)
        m_window->setDelegate(nullptr);
}

platform::String ImportDxfDwgStatsController::statsText(const CDWGImporterStats* pStats)
{
    if (pStats == nullptr)
        return u"Stats not set";
    CString text;
    // Headings are added whatever the counts are, while a count of zero or less leaves its part
    // empty. With only counts[1] = 3 the text is heading 20367, string 20368 filled with 3, then
    // headings 20409 and 20393. Nothing is put between the parts, so line breaks have to come from
    // the strings themselves.
    for (const StatsEntry& entry : kStatsEntries)
    {
        CString part;
        if (entry.index == kHeading)
            part.LoadString(entry.stringId);
        else if (const int count = pStats->counts[entry.index]; count > 0)
            part.FormatMessage(entry.stringId, count);
        text += part;
    }
    return text.GetNSString();
}

void ImportDxfDwgStatsController::awakeFromNib()
{
    // A name column at 10 and the counts at 175; the second stop is given twice, as the panel's
    // layout always had it.
    m_paragraphStyle = StatsParagraphStyle{{10.0, 175.0, 175.0}, 0.0, true};
    if (statsText_ != nullptr)
        statsText_->setString(statsString_);
}

int ImportDxfDwgStatsController::showModal()
{
    if (!m_window)
        return 0;
    // Set before the run so that closing the window also ends it. The result is then 0, the same
    // as without a window.
    m_window->setDelegate(this);
    return platform::runModalForWindow(*m_window);
}

void ImportDxfDwgStatsController::closePanel(platform::View* sender)
{
    const int code = sender != nullptr ? sender->tag() : 0;
    // Any field being edited takes its text before the panel goes.
    if (m_window)
        m_window->makeFirstResponder(nullptr);
    platform::stopModalWithCode(code);
}

// Without this, closing the window by its title bar would leave the modal run going with nothing
// to end it.
void ImportDxfDwgStatsController::windowWillClose(platform::Window&)
{
    closePanel(nullptr);
}

const platform::ActionTable* ImportDxfDwgStatsController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kClosePanel, platform::Action<&ImportDxfDwgStatsController::closePanel>},
    };
    return &table;
}

// Only "showModal" gives a result; closePanel and unknown selectors give an empty any.
std::any ImportDxfDwgStatsController::perform(const std::string& selector, const PanelArguments& arguments)
{
    if (selector == "showModal")
        return showModal();
    if (selector == selector::kClosePanel)
    {
        platform::View* sender = nullptr;
        // any_cast matches the exact type: a platform::Button* stored as such is not found here
        // and counts as no sender, which gives code 0. The caller has to store a platform::View*.
        if (!arguments.empty())
            if (auto* view = std::any_cast<platform::View*>(&arguments[0]))
                sender = *view;
        closePanel(sender);
    }
    return {};
}

namespace
{

// An import panel class: made by class name through its one initialiser.
template <class Controller> class ImportPanelClass : public PanelClass
{
public:
    explicit ImportPanelClass(std::string initializer) : m_initializer(std::move(initializer)) {}
    std::shared_ptr<PanelObject> instantiate(const std::string& initializer,
                                             const PanelArguments& arguments) override
    {
        // An initialiser other than the registered one makes no object, and the caller gets null.
        if (initializer != m_initializer)
            return nullptr;
        // Decided at compile time, as only the statistics panel is made from counts; the other
        // branch is dropped for each class.
        if constexpr (std::is_same_v<Controller, ImportDxfDwgStatsController>)
        {
            const CDWGImporterStats* pStats = nullptr;
            if (!arguments.empty())
            {
                // Pointers to const and to non-const counts are different types to any_cast, so
                // both are tried. Any other argument leaves pStats null, and the panel then shows
                // "Stats not set".
                if (auto* stats = std::any_cast<const CDWGImporterStats*>(&arguments[0]))
                    pStats = *stats;
                else if (auto* mutableStats = std::any_cast<CDWGImporterStats*>(&arguments[0]))
                    pStats = *mutableStats;
            }
            return std::make_shared<Controller>(pStats);
        }
        else
            return std::make_shared<Controller>();
    }

private:
    std::string m_initializer;
};

} // namespace

void RegisterImportPanelClasses()
{
    // The panels load their nibs by name when constructed, so the nibs must be registered before a
    // class is asked for an instance.
    appkit::registerNib(ImportDxfDwgStatsController::kNibName, &BuildStatsPanelNib);
    RegisterImportProgressPanelNib();
    RegisterPanelClass(ImportDxfDwgStatsController::kClassName,
                       std::make_shared<ImportPanelClass<ImportDxfDwgStatsController>>("initWithStats:"));
    RegisterPanelClass(ImportProgressPanelController::kClassName,
                       std::make_shared<ImportPanelClass<ImportProgressPanelController>>("init"));
}
