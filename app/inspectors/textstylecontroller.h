// The Model Info window's text and dimension pages: they show the model's text style and dimension
// style. Of their editing actions only a few change anything: the text page's font changes (one undo
// step while the page stays shown), its updating of the selected texts and its focus; the dimension
// page's enabling of dependent controls and its expert drawer. The other actions exist and do nothing.
#pragma once

#include <memory>
#include <string>

#include "app/common/propertiescontroller.h"
#include "platform/base/string.h"
#include "platform/views/button.h"
#include "platform/views/view.h"

class CDimensionStyle;
class CTextStyle;
class CUndoCombiner;

namespace platform
{
class Button;
class ColorWell;
class Drawer;
struct Font;
class Matrix;
class PopUpButton;
class Slider;
class TextField;
} // namespace platform

class TextStyleController;

// A box of the text page that shows whether it has the page's focus; a click gives it the focus.
class FocusView : public platform::View
{
public:
    FocusView(platform::Rect frame, TextStyleController* pPage) : View(frame), m_pPage(pPage) {}
    void mouseDown(const platform::Event& event) override;
    void drawRect(platform::Rect dirtyRect) override;

private:
    TextStyleController* m_pPage;
};

class TextStyleController : public PropertiesController
{
public:
    TextStyleController();
    ~TextStyleController() override;

    std::string className() const override { return "TextStyleController"; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return "ModelTextInfo"; }
    platform::String label() const override;
    const platform::ActionTable* actionTable() const override;

    // Made on first use; its operation is named 20648.
    CUndoCombiner* undoCombiner();
    // The active model's text style; null without an active model.
    CTextStyle* textStyle() const;
    void refreshView();

    void activate() override;
    void deactivate() override;
    void installNotifications();
    void removeNotifications();
    void windowDidBecomeKey(platform::Window* window) override;
    void windowDidResignKey(platform::Window* window) override;
    void windowDidChangeKey();
    void updateControls() override;

    // "%@ %d": the font's display name and its size truncated; "" for null.
    static platform::String fontDisplayName(const platform::Font* font);
    bool isFocus(const platform::View* view) const;
    void setFocusFromView(const platform::View* view);
    void setFocus(int focus);
    int textFocus() const { return m_textFocus; }

    void showFontPanel(void* sender);
    // The sender is the font panel's font manager (null: the shared one).
    void changeFont(void* sender);
    void onUpdateSelectedText(void* sender);
    // The name fields show the style's fonts; a style without fonts leaves them as they are.
    void updateFontNames();

    // ---- outlets, connected by the nib; the views belong to the page's view
    platform::PopUpButton* arrowTypePopup = nullptr;
    platform::PopUpButton* leaderTypePopup = nullptr;
    platform::ColorWell* screenTextColorWell = nullptr;
    platform::TextField* screenFontNameField = nullptr;
    platform::Button* screenFontPanelButton = nullptr;
    FocusView* screenFocusView = nullptr;
    platform::PopUpButton* screenTextTypePopUpButton = nullptr;
    platform::ColorWell* leaderTextColorWell = nullptr;
    platform::TextField* leaderFontNameField = nullptr;
    platform::Button* leaderFontPanelButton = nullptr;
    FocusView* leaderFocusView = nullptr;
    platform::PopUpButton* leaderTextTypePopUpButton = nullptr;

private:
    int m_textFocus = 0;
    std::unique_ptr<CUndoCombiner> m_undoCombiner;
};

class DimStyleController : public PropertiesController
{
public:
    DimStyleController();
    ~DimStyleController() override;

    std::string className() const override { return "DimStyleController"; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return "ModelDimensionInfo"; }
    platform::String label() const override;
    const platform::ActionTable* actionTable() const override;

    // The active model's dimension style; null without an active model.
    CDimensionStyle* dimensionStyle() const;
    void refreshView();

    void awakeFromNib() override;
    void activate() override;
    void deactivate() override;
    void registerForNotifications();
    void unregisterForNotifications();
    void windowDidBecomeKey(platform::Window* window) override;
    void updateControls() override;
    void showFontName();

    void onTextOrientationChanged(void* sender);
    void onHideOutOfPlaneChanged(void* sender);
    void onHideSmallChanged(void* sender);
    void onShowExpertDimensions(void* sender);

    // The style's font as the platform shows it, set on activation; nothing reads it.
    const std::shared_ptr<const platform::Font>& font() const { return m_font; }

    // ---- outlets, connected by the nib; the views belong to the page's view, the drawer to the page
    platform::TextField* fontNameField = nullptr;
    platform::PopUpButton* arrowTypePopup = nullptr;
    platform::Matrix* textOrientationRadio = nullptr;
    platform::PopUpButton* textPositionPopup = nullptr;
    platform::ColorWell* dimensionColorWell = nullptr;
    platform::Button* hideOutOfPlaneCheck = nullptr;
    platform::Slider* hideOutOfPlaneSlider = nullptr;
    platform::Button* hideSmallCheck = nullptr;
    platform::Slider* hideSmallSlider = nullptr;
    platform::ColorWell* overrideColorWell = nullptr;
    platform::Button* showNonAssociativeCheck = nullptr;
    platform::Button* showPrefixCheck = nullptr;
    platform::PopUpButton* fontTypePopup = nullptr;
    platform::View* expertDimensionsView = nullptr;
    std::unique_ptr<platform::Drawer> expertDimensionsDrawer;

private:
    std::shared_ptr<const platform::Font> m_font;
};

// Registers both page classes and their nibs.
void RegisterTextPages();
