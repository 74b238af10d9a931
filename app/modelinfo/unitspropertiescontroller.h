// UnitsPropertiesController: the Model Info page of the current model's units: length format, unit,
// precision and snapping, angle precision and snapping, unit symbols and inches in architectural
// lengths. The page keeps no copy of the options: every change goes straight to CUnitsOptions and
// every control is refilled from it.
#pragma once

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"

namespace platform
{
class Button;
class PopUpButton;
class TextField;
} // namespace platform

class UnitsPropertiesController : public PropertiesController
{
public:
    static constexpr const char* kClassName = "UnitsPropertiesController";
    static constexpr const char* kNibName = "ModelUnitsInfo";
    static constexpr int kLabelId = 21601;
    static constexpr int kInvalidSnapLengthId = 10555;
    static constexpr int kLengthPrecisionCount = 7;

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;

    void updateControls() override;
    // Item i of the precision menu shows the smallest step of precision i (or a zero with i decimals).
    void updateLengthPrecision();
    void updateSnapLength();
    // The smallest snap step of the format at the current precision and unit, in inches.
    double getMinLengthSnapValue(int format) const;

    // ---- actions
    void lengthFormatChanged(void* sender);
    void lengthUnitsChanged(void* sender);
    void lengthSnapLengthChanged(void* sender);
    void lengthPrecisionChanged(void* sender);
    void lengthSnappingChanged(void* sender);
    void anglePrecisionChanged(void* sender);
    void angleSnapAngleChanged(void* sender);
    void angleSnappingChanged(void* sender);
    void onDisplayUnitsChanged(void* sender);
    void onForceInchDisplayChanged(void* sender);

    const platform::ActionTable* actionTable() const override;

    // The unit last chosen in the unit menu while the program runs (inches at first); a switch back
    // to decimal lengths restores it.
    static int rememberedUnit();

    // ---- outlets, set by the nib
    struct Outlets
    {
        platform::PopUpButton* lengthFormatMenu = nullptr;
        platform::PopUpButton* lengthUnitsMenu = nullptr;
        platform::PopUpButton* lengthPrecisionMenu = nullptr;
        platform::Button* enableLengthSnappingCheck = nullptr;
        platform::TextField* lengthSnapEdit = nullptr;
        platform::Button* displayUnitsCheck = nullptr;
        platform::Button* forceInchDisplayCheck = nullptr;
        platform::PopUpButton* anglePrecisionMenu = nullptr;
        platform::Button* enableAngleSnappingCheck = nullptr;
        platform::PopUpButton* angleSnapMenu = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

    // The nib and the page class; called once as the program starts.
    static void registerClass();

private:
    Outlets m_outlets;
};

// Registers the units, scene transition, component settings and component behaviour pages (their
// page classes and nibs); called once as the program starts.
void RegisterModelSettingsPages();
