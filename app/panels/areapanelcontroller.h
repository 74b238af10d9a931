// AreaPanelController: the shared panel that shows one computed area (square inches, shown in the
// model's units): of the selected faces, of the faces on their layers, or by their materials.
#pragma once

#include <memory>

#include "platform/application/document.h"
#include "platform/views/view.h"

namespace platform
{
class TextField;
class Window;
} // namespace platform

class AreaPanelController : public platform::WindowController, public platform::Object
{
public:
    static const char* const kNibName; // "AreaPanel"

    // Made on first use and kept until the program ends.
    static AreaPanelController& sharedInstance();
    // Shows the shared panel's window when it is not visible, then the area.
    static void showArea(double area);

    // Registers the panel's nib; done as the program starts.
    static void registerNib();

    AreaPanelController();
    ~AreaPanelController() override;

    // 0 the selected faces, 1 the faces on their layers, 2 by their materials; others give 0.
    int areaCalculationMode() const { return m_areaCalculationMode; }
    void setAreaCalculationMode(int mode) { m_areaCalculationMode = mode; }
    // The current document's area of the mode; nothing changes without a document.
    void updateArea();
    // A negative area empties the field.
    void setArea(double area);
    void showWindow(void* sender);

    platform::Window* window() const { return m_window.get(); }
    platform::TextField* areaField() const { return m_pAreaField; }
    void setOutlets(std::unique_ptr<platform::Window> window, platform::TextField* areaField);

private:
    std::unique_ptr<platform::Window> m_window;
    platform::TextField* m_pAreaField = nullptr;
    int m_areaCalculationMode = 0;
};
