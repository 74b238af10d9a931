// ImportProgressPanelController: the panel that shows how far a running import has come, with a
// message and a cancel button that the importer polls. An importer loaded at run time makes it by
// class name ("ImportProgressPanelController", initialiser "init").
#pragma once

#include <memory>

#include "app/plugins/panelclasses.h"
#include "platform/base/string.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

namespace platform
{
class ProgressIndicator;
class TextField;
class Window;
} // namespace platform

class ImportProgressPanelController : public platform::Object, public platform::Responder, public PanelObject
{
public:
    static const char* const kClassName; // "ImportProgressPanelController"
    static const char* const kNibName;   // "ImportProgressPanel"

    ImportProgressPanelController();
    ~ImportProgressPanelController() override;
    ImportProgressPanelController(const ImportProgressPanelController&) = delete;
    ImportProgressPanelController& operator=(const ImportProgressPanelController&) = delete;

    void setStepSize(double stepSize) { m_stepSize = stepSize; }
    // Adds the step, up to 100.
    void step();
    // Up to 100; nothing keeps it from going below 0.
    void setPercentDone(double percent);
    void setMessage(const platform::String& message);
    bool hasBeenCancelled() const { return m_bCancel; }
    void onCancel(void* sender);

    double stepSize() const { return m_stepSize; }
    double percentDone() const { return m_percentDone; }
    int roundedPercentDone() const { return m_roundedPercentDone; }

    const platform::ActionTable* actionTable() const override;
    // "setStepSize:", "step", "setPercentDone:" (doubles), "setMessage:" (a string), "hasBeenCancelled"
    // (a bool), "showWindow:", "close".
    std::any perform(const std::string& selector, const PanelArguments& arguments) override;

    // The nib connects these; the controller owns the window.
    void setOutlets(std::unique_ptr<platform::Window> window, platform::ProgressIndicator* pIndicator,
                    platform::TextField* pTaskName);
    platform::Window* window() const { return m_window.get(); }
    platform::ProgressIndicator* progressIndicator() const { return m_pProgressIndicator; }
    platform::TextField* taskName() const { return m_pTaskName; }

private:
    // The indicator changes at most once per whole percent.
    void updateProgressIndicator();

    std::unique_ptr<platform::Window> m_window;
    platform::ProgressIndicator* m_pProgressIndicator = nullptr;
    platform::TextField* m_pTaskName = nullptr;
    double m_stepSize = 1.0;
    double m_percentDone = 0.0;
    int m_roundedPercentDone = 0;
    bool m_bCancel = false;
};

// The builder of the panel's nib.
void RegisterImportProgressPanelNib();
