/*
 * Runs one edit of a colour from a colour list, keeping four things in step: the colour object,
 * the model material behind it if there is one, the colour panel and the editor's own fields.
 * setColor begins or retargets an edit and startEditing hooks the observers up. From then on,
 * panel changes arrive in onColorChanged and field or button actions in the other handlers, which
 * write to the material between Begin and End of the shared undo combiner and to the colour object
 * in place. The flag weAreSettingColor marks panel changes made by the editor itself, so they are
 * not taken for user edits. Closing goes through onEndEditing, directly or one run loop turn later
 * through scheduleEndEditing.
 */
#include "app/colors/coloreditor.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/colors/colorsinmodellist.h"
#include "app/common/korvantacolor.h"
#include "app/common/kvrlengthformatter.h"
#include "app/common/materialutils.h"
#include "app/documents/documentcontroller.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "foundation/foundationnotifications.h"
#include "foundation/materialnotification.h"
#include "image/fileimage.h"
#include "image/platformimage.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/base/string.h"
#include "platform/colors/colorlist.h"
#include "platform/colors/colorpanel.h"
#include "platform/colors/colors.h"
#include "platform/colors/colorwell.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tools/camera/cameratool.h"
#include "tools/document/baseeditdoc.h"
#include "tools/document/edittexturehelper.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/undocombiner.h"
#include "view/toolmanager.h"
#include "view/viewnotifications.h"

namespace
{

constexpr unsigned kEditMaterialName = 20089;
// The paint tool: while it is the active tool the editor stays open, and it goes when the editor closes.
constexpr unsigned kColorByLayerToolId = 21255;
constexpr unsigned kEditorCommitFlags = 3;
// Passed to the combiner's End instead of kEditorCommitFlags when UpdateMaterialFromColor reports
// that the transparency changed.
constexpr unsigned kEditorCommitFlagsTransparency = 35;

// The image files the platform's images read.
const std::vector<std::string> kTextureFileTypes = {"png", "jpg", "jpeg", "gif", "tif", "tiff", "bmp"};

// The code of "Material Notification" for a material that an undo or redo gave its other state.
constexpr int kMaterialUndoneOrRedone = 4;

// Returns the pointer by reference, so sharedEditor can fill it and the destructor can clear it,
// while sharedEditorIsActive can look at it without creating an editor.
ColorEditor*& SharedEditorSlot()
{
    static ColorEditor* editor = nullptr;
    return editor;
}

// The English text doubles as the lookup key, so a string with no entry in the bundle shows up as
// that English text rather than blank.
platform::String EditorText(const char* english)
{
    const platform::String key = platform::String::fromUTF8(english);
    return platform::Bundle::main().findLocalizedString(key).value_or(key);
}

std::string ToUTF8(const CString& text)
{
    return text.ToUTF8();
}

CString FromUTF8(const std::string& text)
{
    return CString(platform::String::fromUTF8(text));
}

// "textures/wood.png" gives "wood.png"; a path that ends in a separator gives an empty string.
std::string LastPathComponent(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The displayed form of a colour's key, as the name field shows it.
std::string DisplayName(const std::string& name)
{
    if (name.empty())
        return std::string();
    return ToUTF8(CMaterial::MakeDisplayName(FromUTF8(name)));
}

// Asks whether the panel exists before touching shared(), so the closing paths, the destructor
// included, simply skip the panel work when there is none.
platform::ColorPanel* SharedPanelIfAny()
{
    return platform::ColorPanel::sharedColorPanelExists() ? &platform::ColorPanel::shared() : nullptr;
}

// The nib "EditColorView": the colour well and the name at the top, the texture file with its
// buttons, the size of one repetition with the aspect lock, the reset and close buttons.
bool BuildEditColorView(platform::Object& owner)
{
    // The nib loader hands over a plain platform::Object, so the cast checks that the owner really
    // is the editor. Returning false for another owner leaves that owner without a view.
    auto* pEditor = dynamic_cast<ColorEditor*>(&owner);
    if (pEditor == nullptr)
        return false;
    constexpr double kWidth = 340.0;
    constexpr double kHeight = 128.0;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, kWidth, kHeight});
    // Moves the view into content and returns a raw pointer of the view's own type, which is how
    // the outlets get typed pointers. content owns the view from here on.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto label = [&](const char* text, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setStringValue(EditorText(text));
        add(std::move(field));
    };
    auto editField = [&](platform::Rect frame, const char* action)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setEditable(true);
        field->setDrawsBackground(true);
        field->setTarget(pEditor);
        field->setAction(action);
        return add(std::move(field));
    };
    auto button = [&](const char* title, platform::Rect frame, const char* action)
    {
        auto control = std::make_unique<platform::Button>(frame);
        control->setTitle(EditorText(title).utf8());
        control->setTarget(pEditor);
        control->setAction(action);
        return add(std::move(control));
    };

    ColorEditor::Outlets o;
    o.editColorView = content.get();
    // Vertical positions count up from the bottom edge: the well sits at y = 128 - 34 = 94, in the
    // top row, while the buttons at y = 6 form the bottom row. A change of kHeight moves the upper
    // rows but not the buttons.
    o.colorWell = add(platform::makeColorWell({8, kHeight - 34, 44, 26}));
    o.nameField = editField({60, kHeight - 30, 272, 22}, selector::kOnNameChanged);

    label("Texture", {8, kHeight - 60, 52, 18});
    o.textureNameField = editField({60, kHeight - 62, 190, 22}, selector::kOnTextureChanged);
    button("Browse...", {254, kHeight - 62, 78, 22}, selector::kOnLoadTexture);

    label("Width", {8, kHeight - 90, 44, 18});
    o.widthField = editField({52, kHeight - 92, 70, 22}, selector::kOnWidthChanged);
    label("Height", {128, kHeight - 90, 44, 18});
    o.heightField = editField({174, kHeight - 92, 70, 22}, selector::kOnHeightChanged);
    // A two-state switch that starts on, so the aspect ratio is locked until the user releases it.
    // Its action does nothing; lockAspectRatio reads the state when a size is entered.
    o.lockAspectButton = button("Lock", {254, kHeight - 92, 78, 22}, selector::kOnLockAspectChanged);
    o.lockAspectButton->setButtonType(platform::kSwitchButton);
    o.lockAspectButton->setState(1);

    button("Remove Texture", {8, 6, 100, 22}, selector::kOnClearTexture);
    o.textureExternalEditButton_ = button("Edit Texture", {112, 6, 80, 22}, selector::kOnEditTexture);
    button("Reset Color", {196, 6, 80, 22}, selector::kOnResetColor);
    button("Done", {280, 6, 52, 22}, selector::kOnEndEditing);

    // The outlets are raw pointers into the view tree that setView hands to the editor. Moving the
    // unique_ptr does not move the views, so the pointers hold for as long as the editor keeps
    // this view.
    pEditor->setOutlets(o);
    pEditor->setView(std::move(content));
    return true;
}

} // namespace

// ---- the shared editor

ColorEditor* ColorEditor::sharedEditor()
{
    ColorEditor*& editor = SharedEditorSlot();
    if (editor == nullptr)
        editor = new ColorEditor();
    return editor;
}

// Reads the slot directly, because going through sharedEditor() would create an editor just to
// answer the question.
bool ColorEditor::sharedEditorIsActive()
{
    return SharedEditorSlot() != nullptr && SharedEditorSlot()->isActive();
}

ColorEditor::ColorEditor() : m_pUndoCombiner(std::make_unique<CUndoCombiner>(kEditMaterialName)) {}

// Undoes what still points at this object: the observers (through endEditing), the pending close
// whose callback captures this, the panel's accessory view and the shared slot. With the slot
// cleared, the next sharedEditor() call makes a new editor instead of returning a dangling
// pointer.
ColorEditor::~ColorEditor()
{
    endEditing();
    if (m_endTimer != 0)
        platform::RunLoop::main().cancelTimer(m_endTimer);
    // The panel is cleared only if it shows this editor's view, so an accessory view set by
    // someone else stays. It has to happen before m_view is destroyed.
    if (platform::ColorPanel* pPanel = SharedPanelIfAny();
        pPanel != nullptr && m_view && pPanel->accessoryView() == m_view.get())
        pPanel->setAccessoryView(nullptr);
    if (SharedEditorSlot() == this)
        SharedEditorSlot() = nullptr;
}

// Loading the nib runs BuildEditColorView, which calls back setOutlets and setView on this object;
// that is how m_view gets its value. After a failed load m_view is still null, so the next call
// tries again. The length formatter is attached once, right after the first load.
platform::View* ColorEditor::editColorView()
{
    if (!m_view)
    {
        if (!appkit::loadNibNamed(kNibName, *this))
            return nullptr;
        auto formatter = KvrLengthFormatter::formatter();
        if (m_outlets.widthField != nullptr)
            m_outlets.widthField->setFormatter(formatter);
        if (m_outlets.heightField != nullptr)
            m_outlets.heightField->setFormatter(formatter);
    }
    return m_view.get();
}

void ColorEditor::setView(std::unique_ptr<platform::View> view)
{
    m_view = std::move(view);
}

// ---- starting and ending

void ColorEditor::setColor(const platform::ColorRef& color, const std::string& name,
                           const platform::ColorListRef& list)
{
    // Setting the panel's colour can post the change notification that onColorChanged listens to.
    // The flag makes that handler return, so showing a colour is not written back as an edit and
    // opens no undo step.
    weAreSettingColor = true;
    platform::ColorPanel::shared().setColor(color);
    weAreSettingColor = false;

    // The arguments may be references to the editor's own members, as when onMaterialNotification
    // calls in to refresh the display, so the members must not be cleared before the arguments
    // have been read.
    theColor = color;
    if (name != theColorName)
        theColorName = name;
    theColorList = list;

    // Null when the colour is not a KorvantaColor. The well and the name still show it, but the
    // size fields go blank and disabled and the texture name is empty. The outlets are null until
    // editColorView has loaded the view, so that must come first for the fields to show this
    // colour.
    auto material = AsKorvantaColor(color);
    if (m_outlets.colorWell != nullptr)
        m_outlets.colorWell->setColor(color);
    if (m_outlets.nameField != nullptr)
        m_outlets.nameField->setStringValue(
            platform::String::fromUTF8(LocalizedMaterialName(DisplayName(name))));
    const bool bTextured = material && material->materialType() > 0;
    setWidth(material ? material->xScale() : 0.0, material ? material->yScale() : 0.0, bTextured);
    enableExternalEdit();
    if (m_outlets.textureNameField != nullptr)
    {
        const std::string file = material ? material->imageFilename() : std::string();
        m_outlets.textureNameField->setStringValue(
            platform::String::fromUTF8(file.empty() ? std::string() : LastPathComponent(file)));
    }
    startEditing();
}

void ColorEditor::startEditing()
{
    // Registered once for the whole edit, however often a new colour comes.
    if (m_bActive)
        return;
    // Two notification centres are used: the platform's takes lambdas that capture this, the KVR
    // one takes selectors that have rows in actionTable. endEditing has to remove the observer
    // from both.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const platform::Notification&) { onColorChanged(); },
        platform::notification::kColorPanelColorDidChange);
    center.addObserver(
        this, [this](const platform::Notification&) { onModelChanged(); }, notification::kModelChanged);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnToolChange, notification::kTool);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnMaterialNotification,
                                                        notification::kMaterial);
    m_bActive = true;
}

// Also runs when no edit is live, since the destructor and onEndEditing call it unconditionally.
// Resetting the combiner keeps the next colour's changes from folding into this edit's undo step.
// Once theColor is empty, later calls of the handlers find no colour to change.
void ColorEditor::endEditing()
{
    m_bActive = false;
    m_pUndoCombiner->Reset();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    theColor.reset();
    theColorName.clear();
    theColorList.reset();
    if (platform::ColorPanel* pPanel = SharedPanelIfAny())
    {
        editorPickerMode = pPanel->mode();
        if (originalPickerMode >= 0)
        {
            pPanel->setMode(originalPickerMode);
            originalPickerMode = -1;
        }
        if (m_bHasOriginalPanelTitle)
        {
            pPanel->setTitle(platform::String::fromUTF8(originalPanelTitle));
            originalPanelTitle.clear();
            m_bHasOriginalPanelTitle = false;
        }
    }
}

// endEditing comes first because it removes the observers: popping the paint tool is itself a tool
// change, and with the observer still in place it would schedule another close.
void ColorEditor::onEndEditing(void*)
{
    endEditing();
    CToolManager* pTools = CToolManager::GetCurrent();
    if (pTools != nullptr && pTools->IsActiveTool(kColorByLayerToolId))
        pTools->PopTool();
    if (platform::ColorPanel* pPanel = SharedPanelIfAny())
        pPanel->setAccessoryView(nullptr);
}

void ColorEditor::onEndEditingNotification()
{
    onEndEditing(nullptr);
}

// Puts the close off until the notification now being delivered has returned, so observers are not
// removed and tools not popped in the middle of it. A non-zero m_endTimer means a close is already
// waiting, so a model change and a tool change in the same turn lead to one close.
void ColorEditor::scheduleEndEditing()
{
    if (m_endTimer != 0)
        return;
    m_endTimer = platform::RunLoop::main().performAfterDelay(0.0,
                                                             [this]
                                                             {
                                                                 // Cleared before closing, because this timer has
                                                                 // fired: the destructor must not cancel it, and a
                                                                 // later edit must be able to schedule its own close.
                                                                 m_endTimer = 0;
                                                                 onEndEditing(nullptr);
                                                             });
}

void ColorEditor::onModelChanged()
{
    scheduleEndEditing();
}

void ColorEditor::onToolChange(void* data)
{
    if (data == nullptr)
        return;
    // The cast also accepts classes derived from CCameraTool, so moving the view around does not
    // interrupt an edit.
    CTool* pTool = static_cast<const ToolNotification*>(data)->m_pTool;
    if (dynamic_cast<CCameraTool*>(pTool) != nullptr)
        return;
    CToolManager* pTools = CToolManager::GetCurrent();
    // The notification must be about the tool that is active now, and that tool must be the paint
    // tool. A notice about some other tool closes the editor even while the paint tool is active.
    if (pTools != nullptr && pTools->GetActiveTool() == pTool && pTools->IsActiveTool(kColorByLayerToolId))
        return;
    scheduleEndEditing();
}

void ColorEditor::onMaterialNotification(void* data)
{
    const auto* pData = static_cast<const MaterialNotificationData*>(data);
    if (pData == nullptr || pData->kind != kMaterialUndoneOrRedone || !m_bActive)
        return;
    // The notification may concern another material of the model, so it counts only when it names
    // the one behind the edited colour.
    CMaterial* pMaterial = ColorMaterial(theColor);
    if (pMaterial == nullptr || pMaterial != pData->pMaterial)
        return;
    // The edited material came back to an earlier state: the colour (the list's own object, which
    // the list keeps) takes it over, and the well, the fields and the panel show it.
    auto color = AsKorvantaColor(theColor);
    // A fresh colour built from the material serves as the source, and its values are copied into
    // the existing object. Replacing theColor instead would cut the editor off from the object the
    // list holds.
    auto restored = AsKorvantaColor(ColorForMaterial(pMaterial));
    if (color == nullptr || restored == nullptr)
        return;
    // The image is copied only when the file name differs, so undoing a mere colour change leaves
    // the loaded image data as it is.
    if (restored->imageFilename() != color->imageFilename())
    {
        color->setImageFilename(restored->imageFilename());
        color->setImageData(restored->imageData());
    }
    // An untextured state has no repetition size to give, so the colour keeps its previous one.
    if (restored->materialType() > 0)
        color->setXScale(restored->xScale(), restored->yScale());
    color->setRed(restored->redComponent(), restored->greenComponent(), restored->blueComponent(),
                  restored->alphaComponent());
    color->setMaterialType(restored->materialType());
    color->setColorizeType(restored->colorizeType());
    // Refreshes the display through the normal entry. The edit is already live, so startEditing
    // returns at once, and the panel update is flagged, so the undone state does not come back as
    // a new edit.
    setColor(theColor, theColorName, theColorList);
}

// ---- following the panel

void ColorEditor::onColorChanged()
{
    if (weAreSettingColor)
        return;
    // Without a panel colour or an edited colour there is nothing to transfer, so no undo step is
    // begun.
    platform::ColorRef panelColor = platform::ColorPanel::shared().color();
    if (!panelColor || !theColor)
        return;
    if (CMaterial* pMaterial = ColorMaterial(theColor))
    {
        m_pUndoCombiner->Begin();
        ColorListManager& manager = ColorListManager::sharedInstance();
        // The list manager ignores changes while the material takes the panel's colour, as this
        // change comes from the editor itself. The two calls must stay paired, or the manager
        // would go on ignoring later changes.
        manager.setIgnoreChanges(true);
        const bool bTransparencyChanged = UpdateMaterialFromColor(pMaterial, panelColor);
        manager.setIgnoreChanges(false);
        m_pUndoCombiner->End(bTransparencyChanged ? kEditorCommitFlagsTransparency : kEditorCommitFlags);
    }
    // The colour object is changed in place and not replaced by panelColor, so the list entry, its
    // name and its link to the material remain. This also runs for a colour with no model
    // material.
    if (auto material = AsKorvantaColor(theColor))
        material->setColor(panelColor);
    redisplayWell();
    enableExternalEdit();
}

// ---- name

void ColorEditor::onNameChanged(void* sender)
{
    if (theColorName.empty())
        return;
    auto* pField = static_cast<platform::TextField*>(sender);
    const std::string newName = pField != nullptr ? pField->stringValue().utf8() : std::string();
    const std::string oldName = DisplayName(theColorName);
    if (newName.empty())
    {
        // An empty name is refused: the field gets the old name back and the list is not touched.
        platform::beep();
        if (pField != nullptr)
            pField->setStringValue(platform::String::fromUTF8(oldName));
        return;
    }
    if (newName == oldName)
        return;
    // The list is renamed first. If there is no list or it refuses the name, the editor's name and
    // the colour's material name stay unchanged and so still agree with the list.
    if (!theColorList || !theColorList->renameColorFrom(oldName, newName))
        return;
    theColorName = newName;
    if (auto material = AsKorvantaColor(theColor))
        material->setMaterialName(newName);
}

// ---- size

bool ColorEditor::lockAspectRatio() const
{
    // Counts as unlocked while the view has not been loaded.
    return m_outlets.lockAspectButton != nullptr && m_outlets.lockAspectButton->state() == 1;
}

namespace
{

// Width over height of one repetition: 4 by 2 gives 2.0. A height of zero or less gives 1.0, which
// avoids the division and treats the texture as square.
double AspectRatio(const KorvantaColor& color)
{
    return color.yScale() > 0.0 ? color.xScale() / color.yScale() : 1.0;
}

} // namespace

void ColorEditor::onWidthChanged(void* sender)
{
    auto material = AsKorvantaColor(theColor);
    if (!material)
        return;
    auto* pField = static_cast<platform::TextField*>(sender);
    const double width = pField != nullptr ? pField->floatValue() : 0.0;
    double height = material->yScale();
    if (lockAspectRatio())
    {
        // The ratio comes from the sizes stored in the colour, not from the fields, so it must be
        // read before updateWidth overwrites them. With 4 by 2 stored, a new width of 6 gives a
        // height of 6 / 2.0 = 3.
        height = width / AspectRatio(*material);
        if (m_outlets.heightField != nullptr)
            m_outlets.heightField->setFloatValue(height);
    }
    updateWidth(width, height);
}

void ColorEditor::onHeightChanged(void* sender)
{
    auto material = AsKorvantaColor(theColor);
    if (!material)
        return;
    auto* pField = static_cast<platform::TextField*>(sender);
    const double height = pField != nullptr ? pField->floatValue() : 0.0;
    double width = material->xScale();
    if (lockAspectRatio())
    {
        // The inverse of the step in onWidthChanged: with 4 by 2 stored, a new height of 3 gives a
        // width of 2.0 * 3 = 6.
        width = AspectRatio(*material) * height;
        if (m_outlets.widthField != nullptr)
            m_outlets.widthField->setFloatValue(width);
    }
    updateWidth(width, height);
}

// The texture's two scales change between one Begin and End, so undo never restores just one of
// them. The colour stores the size even when no material or texture is bound, which keeps the
// ratio right for the next entry.
void ColorEditor::updateWidth(double width, double height)
{
    CMaterial* pMaterial = ColorMaterial(theColor);
    if (pMaterial != nullptr && pMaterial->GetTexture() != nullptr)
    {
        m_pUndoCombiner->Begin();
        pMaterial->GetTexture()->SetXScale(width);
        pMaterial->GetTexture()->SetYScale(height);
        m_pUndoCombiner->End();
    }
    if (auto material = AsKorvantaColor(theColor))
        material->setXScale(width, height);
}

// Touches just the two fields; storing a size is the work of updateWidth. Disabled fields are
// blanked instead of showing 0, so an untextured colour does not appear to have a size.
void ColorEditor::setWidth(double width, double height, bool enable)
{
    for (auto [pField, value] :
         {std::pair{m_outlets.widthField, width}, std::pair{m_outlets.heightField, height}})
    {
        if (pField == nullptr)
            continue;
        pField->setEnabled(enable);
        if (enable)
            pField->setFloatValue(value);
        else
            pField->setStringValue(platform::String());
    }
}

// ---- texture

bool ColorEditor::isBoundTexture() const
{
    // A textured colour that exists only in a list has no model material, so it does not count as
    // bound and the "Edit Texture" button stays disabled for it.
    auto material = AsKorvantaColor(theColor);
    return material && material->materialType() >= 1 && material->material() != nullptr;
}

void ColorEditor::enableExternalEdit()
{
    if (m_outlets.textureExternalEditButton_ != nullptr)
        m_outlets.textureExternalEditButton_->setEnabled(isBoundTexture());
}

void ColorEditor::redisplayWell()
{
    if (m_outlets.colorWell != nullptr)
    {
        if (theColor)
            m_outlets.colorWell->setColor(theColor);
        // The edited colour is usually the same object with new contents, so the redraw is
        // requested explicitly and does not depend on the well noticing a different pointer.
        m_outlets.colorWell->setNeedsDisplay(true);
    }
}

void ColorEditor::setPanelColor()
{
    weAreSettingColor = true;
    platform::ColorPanel::shared().setColor(theColor);
    weAreSettingColor = false;
}

void ColorEditor::onLoadTexture(void*)
{
    auto material = AsKorvantaColor(theColor);
    std::filesystem::path folder;
    std::string file;
    // The open panel starts at the current texture's folder with its file name filled in. With no
    // texture, or no folder found for it, it starts in the remembered texture folder.
    if (material && material->materialType() > 0 && !material->imageFilename().empty())
    {
        file = LastPathComponent(material->imageFilename());
        folder = ToUTF8(TextureFileFolder(FromUTF8(material->imageFilename())));
    }
    if (folder.empty())
        folder = GetTextureFolder();
    // Held by shared_ptr and captured by its own completion handler, so the panel outlives this
    // function and its file names can still be read when the sheet ends.
    auto panel = std::make_shared<platform::OpenPanel>();
    platform::Window* pWindow = m_view ? m_view->window() : nullptr;
    panel->beginSheetForDirectory(folder, platform::String::fromUTF8(file), kTextureFileTypes, pWindow,
                                  [this, panel](int returnCode)
                                  {
                                      const auto& chosen = panel->filenames();
                                      loadTexture(chosen.empty() ? std::string() : chosen.front().string(),
                                                  returnCode);
                                  });
}

// Cancelling, or confirming with nothing chosen, leaves the texture alone; the external edit
// button is brought up to date either way.
void ColorEditor::loadTexture(const std::string& chosenPath, int returnCode)
{
    if (returnCode == platform::kOKButton && !chosenPath.empty())
        loadTextureFile(chosenPath);
    enableExternalEdit();
}

bool ColorEditor::loadTextureFile(const std::string& path)
{
    auto material = AsKorvantaColor(theColor);
    if (!material)
        return false;
    // The file is located before anything changes, so a false result means the colour, the
    // material and the fields are as they were. Callers decide how to respond.
    const std::string found = ToUTF8(FindTextureFile(FromUTF8(path)));
    if (found.empty())
        return false;
    SetTextureFolder(std::filesystem::path(found).parent_path());
    // Replacing an existing texture keeps its repetition size: one set to 4 by 2 stays 4 by 2. A
    // colour with no texture, or with no image data, starts with a square of the default size. The
    // test must come before setTexturePath, since it asks about the colour's state before the new
    // file.
    if (!(material->materialType() > 0 && material->imageData()))
    {
        const double size = GetDefaultTextureSize();
        material->setXScale(size, size);
    }
    material->setTexturePath(found);
    if (CMaterial* pMaterial = material->material())
    {
        // The finished colour, with path and size set, goes to the material in one bracket, so
        // undo takes back the whole texture change together.
        m_pUndoCombiner->Begin();
        ApplyColorToMaterial(pMaterial, theColor);
        m_pUndoCombiner->End();
    }
    redisplayWell();
    setWidth(material->xScale(), material->yScale(), true);
    if (m_outlets.textureNameField != nullptr)
        m_outlets.textureNameField->setStringValue(platform::String::fromUTF8(LastPathComponent(found)));
    return true;
}

void ColorEditor::onTextureChanged(void* sender)
{
    auto* pField = static_cast<platform::TextField*>(sender);
    const std::string text = pField != nullptr ? pField->stringValue().utf8() : std::string();
    // An emptied field is a deliberate removal and makes no sound. A name that cannot be loaded
    // also removes the present texture, but with a beep.
    if (text.empty())
    {
        clearTexture();
        return;
    }
    if (!loadTextureFile(text))
    {
        clearTexture();
        platform::beep();
    }
}

void ColorEditor::clearTexture()
{
    auto material = AsKorvantaColor(theColor);
    if (material)
    {
        // Both the path and the image are dropped before the colour is applied, so the material
        // receives the untextured state. The fields below are reset even when the colour is not a
        // KorvantaColor.
        material->setTexturePath(std::string());
        material->setImageFileRep(nullptr);
        if (CMaterial* pMaterial = material->material())
        {
            m_pUndoCombiner->Begin();
            ApplyColorToMaterial(pMaterial, theColor);
            m_pUndoCombiner->End();
        }
    }
    redisplayWell();
    setWidth(0.0, 0.0, false);
    if (m_outlets.textureNameField != nullptr)
        m_outlets.textureNameField->setStringValue(platform::String());
    enableExternalEdit();
}

void ColorEditor::onEditTexture(void*)
{
    if (CMaterial* pMaterial = ColorMaterial(theColor))
    {
        // With no document, or one that is not a CBaseEditDoc, the texture is edited with a null
        // monitor.
        auto* pDocument = dynamic_cast<CBaseEditDoc*>(FindDocumentForModel(nullptr));
        EditMaterialTexture(pMaterial,
                            pDocument != nullptr ? pDocument->GetEditTextureMonitor(true) : nullptr);
        return;
    }
    platform::AlertRequest request;
    request.message = EditorText("CANT_EDIT_MATERIAL");
    platform::runAlert(request);
}

// Finds the texture's natural colour in one of two ways: a colorized model material is turned back
// into a plain texture and asked for its display colour, otherwise the average of the image's
// pixels is used. The alpha is kept in both cases. With neither source, the colour stays as it is.
void ColorEditor::onResetColor(void*)
{
    auto material = AsKorvantaColor(theColor);
    if (!material)
        return;
    CMaterial* pMaterial = material->material();
    if (pMaterial != nullptr && pMaterial->GetType() == kMaterialColorizedTexture)
    {
        m_pUndoCombiner->Begin();
        // The type is switched before the display colour is read, so the colour is the one the
        // material reports as a plain texture and not as a colorized one.
        pMaterial->SetType(kMaterialTexture);
        const tavrel::utils::CColor display = pMaterial->GetDisplayColor();
        pMaterial->SetColor(display);
        m_pUndoCombiner->End();
        material->setRed(display.GetRedF(), display.GetGreenF(), display.GetBlueF(),
                         material->alphaComponent());
        material->setMaterialType(kMaterialTexture);
    }
    else if (material->imageData())
    {
        float red = 0, green = 0, blue = 0;
        platform::BitmapImageRep* bitmap = BitmapImageRepFromData(*material->imageData());
        if (bitmap != nullptr && AverageColorOfBitmapImageRep(bitmap, red, green, blue))
        {
            material->setRed(red, green, blue, material->alphaComponent());
            material->setMaterialType(kMaterialTexture);
        }
    }
    redisplayWell();
    // Goes through the guarded setter: an unguarded panel change would reach onColorChanged and be
    // applied as a new edit of the colour just reset.
    setPanelColor();
}

bool ColorEditor::validateMenuItem(platform::MenuItem& item)
{
    auto material = AsKorvantaColor(theColor);
    if (!theColor)
        return false;
    // Type 0 has no texture, type 1 or more has one, and above 1 it is colorized. So type 1
    // enables the textured item but not the colorized one, while type 2 enables both. The bound
    // texture item also needs a model material, and unknown tags stay enabled whenever a colour is
    // being edited.
    const int type = material ? material->materialType() : 0;
    switch (item.tag())
    {
    case kTexturedItemTag:
        return type != 0;
    case kColorizedItemTag:
        return type > 1;
    case kBoundTextureItemTag:
        return type >= 1 && ColorMaterial(theColor) != nullptr;
    default:
        return true;
    }
}

const platform::ActionTable* ColorEditor::actionTable() const
{
    // Built once and shared by all editors, so the returned pointer stays valid. A new control
    // action or KVR observer selector needs a row here to reach its method.
    static const platform::ActionTable table = {
        {selector::kOnEndEditing, platform::Action<&ColorEditor::onEndEditing>},
        {selector::kOnToolChange, platform::Action<&ColorEditor::onToolChange>},
        {selector::kOnMaterialNotification, platform::Action<&ColorEditor::onMaterialNotification>},
        {selector::kOnNameChanged, platform::Action<&ColorEditor::onNameChanged>},
        {selector::kOnLockAspectChanged, platform::Action<&ColorEditor::onLockAspectChanged>},
        {selector::kOnWidthChanged, platform::Action<&ColorEditor::onWidthChanged>},
        {selector::kOnHeightChanged, platform::Action<&ColorEditor::onHeightChanged>},
        {selector::kOnLoadTexture, platform::Action<&ColorEditor::onLoadTexture>},
        {selector::kOnTextureChanged, platform::Action<&ColorEditor::onTextureChanged>},
        {selector::kOnClearTexture, platform::Action<&ColorEditor::onClearTexture>},
        {selector::kOnEditTexture, platform::Action<&ColorEditor::onEditTexture>},
        {selector::kOnResetColor, platform::Action<&ColorEditor::onResetColor>},
    };
    return &table;
}

// Has to run before the first editColorView call, which finds BuildEditColorView through the nib
// name registered here.
void RegisterColorEditor()
{
    RegisterKorvantaColor();
    appkit::registerNib(ColorEditor::kNibName, &BuildEditColorView);
}
