// ModelGeneralController: the Model Info window's general page: the model's file (path, size, date),
// its version and description, and its own component behaviour, shown read-only.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"

class CComponentBehavior;
namespace platform
{
class Button;
class PopUpButton;
class TextField;
} // namespace platform

class ModelGeneralController : public PropertiesController
{
public:
    static const char* const kClassName; // "ModelGeneralController"
    static const char* const kNibName;   // "ModelGeneralInfo"

    ModelGeneralController() = default;
    // Stops observing the model's changes.
    ~ModelGeneralController() override;

    std::string className() const override { return kClassName; }
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;
    // Observes "ModelChangedNotification".
    void awakeFromNib() override;
    // The active model's file, version, description and behaviour; nothing without an active model.
    void updateControls() override;
    // Nothing for a null behaviour.
    void updateBehaviorControls(const CComponentBehavior* behavior);

    // The behaviour is not changed here: these only beep.
    void onAlignToChanged(void* sender);
    void onCutChanged(void* sender);
    void onAlwaysFaceCameraChanged(void* sender);
    void onShadowsFaceSunChanged(void* sender);
    // The description field's text becomes the active model's description.
    void descriptionChanged(void* sender);
    // The data is the DBTransactionNotification of the model's transaction that ended.
    void onEndTransaction(void* data);
    const platform::ActionTable* actionTable() const override;

    // "%.2fKB (%@ bytes)": the size over 1024 and the whole size grouped in thousands as the
    // numeric locale groups them.
    static platform::String sizeText(std::uint64_t bytes);
    // "%a, %b %e, %Y, %I:%M%p" in the local time zone.
    static platform::String dateText(std::time_t when);

    // ---- the nib's outlets
    struct Outlets
    {
        platform::TextField* fileModDate = nullptr;
        platform::TextField* filePath = nullptr;
        platform::TextField* fileSize = nullptr;
        platform::TextField* fileVersion = nullptr;
        platform::TextField* fileDescription = nullptr;
        platform::Button* cutCheck = nullptr;
        platform::Button* alwaysFaceCameraCheck = nullptr;
        platform::Button* shadowsFaceSunCheck = nullptr;
        platform::PopUpButton* alignmentType = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

private:
    Outlets m_outlets;
    bool m_bObserving = false;
};

// Registers the page's class and nib.
void RegisterModelGeneralController();
