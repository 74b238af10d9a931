// The colour editor: edits one material colour of a colour list in a view the picker puts below the
// colour panel's controls. It shows the colour, its name, its texture file and the size of one
// texture repetition (with an aspect lock), loads, removes, resets and externally edits textures.
// While the colour stands for a model material, every change goes into the material too, and
// successive changes form one undo step. While an edit is live the editor follows the colour panel,
// and a model change or a tool other than the camera's and the paint tool ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

class CUndoCombiner;

namespace platform
{
class Button;
class Color;
class ColorList;
class ColorWell;
class MenuItem;
class TextField;
class View;
using ColorRef = std::shared_ptr<Color>;
using ColorListRef = std::shared_ptr<ColorList>;
} // namespace platform

class ColorEditor : public platform::Responder, public platform::Object
{
public:
    static constexpr const char* kNibName = "EditColorView";
    // The menu item tags validateMenuItem knows.
    enum
    {
        kTexturedItemTag = 1,
        kColorizedItemTag = 2,
        kBoundTextureItemTag = 3,
    };

    // The process's editor, made on first use.
    static ColorEditor* sharedEditor();
    // Whether the shared editor exists and is editing live.
    static bool sharedEditorIsActive();

    ColorEditor();
    ~ColorEditor() override;
    ColorEditor(const ColorEditor&) = delete;
    ColorEditor& operator=(const ColorEditor&) = delete;

    // The editor's view, built on first use; null when the nib does not load. The editor owns it; the
    // colour panel shows it while editing.
    platform::View* editColorView();

    bool isActive() const { return m_bActive; }
    const platform::ColorRef& color() const { return theColor; }
    const std::string& colorName() const { return theColorName; }
    const platform::ColorListRef& colorList() const { return theColorList; }

    // Starts editing the colour held in the list under the name: the panel, the well and the fields
    // show it, and the edit goes live.
    void setColor(const platform::ColorRef& color, const std::string& name,
                  const platform::ColorListRef& list);
    // Goes live: follows the panel's colour, tool changes and model changes.
    void startEditing();
    // Stops following, forgets the colour and gives the panel back its mode and title.
    void endEditing();

    // ---- actions and handlers
    // The editor closes: ends editing, pops the paint tool, takes the view out of the panel.
    void onEndEditing(void* sender);
    void onEndEditingNotification();
    // Closes the editor on the next turn of the run loop.
    void onModelChanged();
    // The tool notification's data; any tool other than a camera tool or the paint tool closes the
    // editor on the next turn.
    void onToolChange(void* data);
    // The panel's colour changed: it goes into the colour and its material.
    void onColorChanged();
    // The data of "Material Notification": an undo or redo of the edited material shows its state.
    void onMaterialNotification(void* data);
    void onNameChanged(void* sender);
    bool lockAspectRatio() const;
    void onLockAspectChanged(void* sender) {}
    void onWidthChanged(void* sender);
    void onHeightChanged(void* sender);
    // The size of one texture repetition, into the bound material's texture and the colour.
    void updateWidth(double width, double height);
    void setWidth(double width, double height, bool enable);
    void onLoadTexture(void* sender);
    // Completion of the open panel (1: OK).
    void loadTexture(const std::string& chosenPath, int returnCode);
    bool loadTextureFile(const std::string& path);
    void onTextureChanged(void* sender);
    void onClearTexture(void* sender) { clearTexture(); }
    void clearTexture();
    void onEditTexture(void* sender);
    void onResetColor(void* sender);

    bool validateMenuItem(platform::MenuItem& item) override;
    const platform::ActionTable* actionTable() const override;

    // ---- the nib's outlets
    struct Outlets
    {
        platform::View* editColorView = nullptr;
        platform::ColorWell* colorWell = nullptr;
        platform::TextField* nameField = nullptr;
        platform::TextField* widthField = nullptr;
        platform::TextField* heightField = nullptr;
        platform::Button* lockAspectButton = nullptr;
        platform::Button* textureExternalEditButton_ = nullptr;
        platform::TextField* textureNameField = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }
    // The nib hands the editor its view.
    void setView(std::unique_ptr<platform::View> view);

    // The undo step edits fold into (tests read its state).
    CUndoCombiner& undoCombiner() { return *m_pUndoCombiner; }

private:
    bool isBoundTexture() const;
    void enableExternalEdit();
    void redisplayWell();
    // Sets the panel's colour without taking it back as an edit.
    void setPanelColor();
    void scheduleEndEditing();

    Outlets m_outlets;
    std::unique_ptr<platform::View> m_view;
    platform::ColorRef theColor;
    std::string theColorName;
    platform::ColorListRef theColorList;
    bool m_bActive = false;
    std::unique_ptr<CUndoCombiner> m_pUndoCombiner;
    bool weAreSettingColor = false;
    int originalPickerMode = -1;
    int editorPickerMode = -1;
    std::string originalPanelTitle;
    bool m_bHasOriginalPanelTitle = false;
    std::uint64_t m_endTimer = 0; // the deferred close, while one waits
};

// Registers the material colours with the colour archive and the nib "EditColorView"; at start-up.
void RegisterColorEditor();
