// ImportDxfDwgStatsController: the modal panel that shows what an import of a drawing file brought in,
// one line per kind of item that came in, under three headings. The application makes none of these
// itself: an importer loaded at run time makes it by class name ("ImportDxfDwgStatsController",
// initialiser "initWithStats:").
#pragma once

#include <cstdint>
#include <memory>

#include "app/plugins/panelclasses.h"
#include "platform/base/string.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{
class TextView;
}

// The counts an importer fills, one per kind of imported item. Indices 0, 23, 27 and 43 are not shown.
struct CDWGImporterStats
{
    static constexpr int kCount = 50;
    int32_t counts[kCount] = {};
};

// The text's paragraph style: left tab stops, the default interval between further stops, and
// whether lines too long for the view are clipped rather than wrapped.
struct StatsParagraphStyle
{
    double tabStops[3] = {};
    double defaultTabInterval = 0.0;
    bool clipsLines = false;
};

class ImportDxfDwgStatsController : public platform::Object,
                                    public platform::Responder,
                                    public platform::WindowDelegate,
                                    public PanelObject
{
public:
    static const char* const kClassName; // "ImportDxfDwgStatsController"
    static const char* const kNibName;   // "ImportDxfDwgStatsPanel"

    // "initWithStats:": the window from the nib and the text from the counts; null counts give
    // "Stats not set".
    explicit ImportDxfDwgStatsController(const CDWGImporterStats* pStats);
    ~ImportDxfDwgStatsController() override;
    ImportDxfDwgStatsController(const ImportDxfDwgStatsController&) = delete;
    ImportDxfDwgStatsController& operator=(const ImportDxfDwgStatsController&) = delete;

    // The statistics text: a heading, then a line per positive count, in the panel's order.
    static platform::String statsText(const CDWGImporterStats* pStats);

    void awakeFromNib();
    // Runs the window modally; answers the code that ended the run.
    int showModal();
    // The sender's tag (0 without a sender) ends the modal run after any editing has ended.
    void closePanel(platform::View* sender);

    void windowWillClose(platform::Window& window) override;
    platform::Responder* delegateResponder() override { return this; }
    const platform::ActionTable* actionTable() const override;
    // "showModal" (an int) and "closePanel:" (a view or nothing).
    std::any perform(const std::string& selector, const PanelArguments& arguments) override;

    // The nib connects these; the controller owns the window.
    void setWindow(std::unique_ptr<platform::Window> window) { m_window = std::move(window); }
    void setStatsText(platform::TextView* pText) { statsText_ = pText; }
    platform::Window* window() const { return m_window.get(); }
    platform::TextView* statsTextView() const { return statsText_; }
    const platform::String& statsString() const { return statsString_; }
    const StatsParagraphStyle& paragraphStyle() const { return m_paragraphStyle; }

private:
    std::unique_ptr<platform::Window> m_window;
    platform::TextView* statsText_ = nullptr;
    platform::String statsString_;
    StatsParagraphStyle m_paragraphStyle;
};

// Registers the nibs and the class names of the import panels (statistics and progress).
void RegisterImportPanelClasses();
