// PrintOptionsController: the accessory view of the print panel. A check box for vector (hidden-line)
// printing, a pop-up of raster resolutions and a combo box of line weights, filled from the user
// defaults each time the view is asked for, written into the document's print options as the user
// changes them, and saved back to the user defaults when the controller goes (also after a cancel).
#pragma once

#include <memory>
#include <optional>

#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

class ISketchView;
class PrintOptions;
namespace platform
{
class PrintInfo;
class PopUpButton;
class ComboBox;
class TextField;
} // namespace platform

class PrintOptionsController : public platform::Object, public platform::Responder
{
public:
    // Registers the builder of the accessory view's nib (done when the program starts).
    static void registerNib();
    // The name of the nib that builds the accessory view with this controller as owner.
    static const char* const kNibName; // "PrintOptions"
    // The user-defaults keys of the output settings (the command line's print options set them too).
    // The weight's key has a lower-case w: it is not the model's "Print.LineWeight".
    static const char* const kVectorModeKey;    // "Print.VectorMode", a bool
    static const char* const kPixelsPerInchKey; // "Print.PixelsPerInch", a number
    static const char* const kLineWeightKey;    // "Print.Lineweight", a number
    // The pop-up items' tags 0 to 3 and the resolutions they stand for; any other tag means 150.
    static float pixelsPerInchForTag(int tag);
    // The line weights the combo box offers, in points, in order.
    static constexpr float kLineWeights[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 6.0f};

    // Keeps the three; builds no view yet.
    PrintOptionsController(ISketchView* pView, std::shared_ptr<PrintOptions> printOptions,
                           platform::PrintInfo* pPrintInfo);
    // When the view was built: the options' vector mode, resolution and line weight go to the user
    // defaults.
    ~PrintOptionsController() override;
    PrintOptionsController(const PrintOptionsController&) = delete;
    PrintOptionsController& operator=(const PrintOptionsController&) = delete;

    // Builds the view on first use and, on every call, sets the controls and the print options from
    // the user defaults; null when the nib gives no view.
    platform::View* accessoryView();

    // Choices made in the panel as a user would make them (the command line's): the controls and the
    // print options follow each one given. Saved with the others when the controller goes.
    void choose(std::optional<bool> vectorMode, std::optional<float> pixelsPerInch);

    // The controls' actions ("onVectorModeChanged:", "onPrintQualityChanged:", "onLineWeightChanged:").
    void onVectorModeChanged(platform::Button* sender);
    // The resolution of the sender's selected tag; kNotFound (no selection) changes nothing.
    void onPrintQualityChanged(platform::View* sender);
    // The typed or chosen weight; a typed one that differs from the chosen item deselects it.
    void onLineWeightChanged(platform::TextField* sender);
    const platform::ActionTable* actionTable() const override;

    // The nib connects these.
    void setOutlets(std::unique_ptr<platform::View> accessoryView, platform::Button* vectorCheckBox,
                    platform::PopUpButton* printQualityMenu, platform::ComboBox* lineWeightCombo);
    platform::Button* vectorCheckBox() const { return m_pVectorCheckBox; }
    platform::PopUpButton* printQualityMenu() const { return m_pPrintQualityMenu; }
    platform::ComboBox* lineWeightCombo() const { return m_pLineWeightCombo; }
    const std::shared_ptr<PrintOptions>& printOptions() const { return m_printOptions; }

private:
    // The check box and the options; the pop-up's item of the resolution (the 150 item for one it has
    // none of) and the options.
    void showVectorMode(bool vector);
    void showPixelsPerInch(float ppi);
    // The raster quality is offered only while the print is a raster one.
    void followVectorMode();

    std::unique_ptr<platform::View> m_accessoryView;
    platform::Button* m_pVectorCheckBox = nullptr;
    platform::PopUpButton* m_pPrintQualityMenu = nullptr;
    platform::ComboBox* m_pLineWeightCombo = nullptr;
    ISketchView* theView = nullptr;
    platform::PrintInfo* thePrintInfo = nullptr;
    std::shared_ptr<PrintOptions> m_printOptions;
};
