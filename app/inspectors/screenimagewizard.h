// Two modal windows that set up screen images while the view shows each change at once: a wizard of
// pages (Previous, Next, Cancel) for a screen image just added, and an editor of an existing one
// that puts every value back unless it ends with OK.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

class CWatermark;
class MacWatermark;

namespace platform
{
class Button;
class PopUpButton;
class TextField;
} // namespace platform

// String resources of the windows.
enum
{
    kScreenImageWizardTitle = 20634,
    kWizardNextTitle = 57777,
    kWizardFinishTitle = 57778,
};

// The values a screen image shows in the wizard and the editor; both read and write the screen image
// through these.
namespace screenimage
{
// 0 stretched, 1 tiled, 2 placed at a position.
int PositionSelection(const CWatermark& watermark);
// Other values change nothing.
void SetPositionSelection(CWatermark& watermark, int selection);
// The picture as TIFF data; empty without one.
std::vector<unsigned char> ImageData(CWatermark& watermark);
} // namespace screenimage

// A wizard of pages shown one at a time in its backing view.
class KvrWizard : public platform::Object, public platform::Responder, public platform::WindowDelegate
{
public:
    // Loads the nib of wizardNibName (or "KvrWizard") unless the window is there already.
    KvrWizard();
    ~KvrWizard() override;
    KvrWizard(const KvrWizard&) = delete;
    KvrWizard& operator=(const KvrWizard&) = delete;

    virtual std::string wizardNibName() const { return std::string(); }
    // The pages, in order (not owned).
    virtual std::vector<platform::View*> views() { return {}; }
    int viewCount() { return static_cast<int>(views().size()); }
    virtual CString kvrWizardTitle() const { return CString(); }

    int viewIndex() const { return m_viewIndex; }
    void setViewIndex(int index);
    void setDelegate(platform::Object* delegate) { m_pDelegate = delegate; }
    platform::Object* delegate() const { return m_pDelegate; }

    virtual void next(void* sender);
    virtual void previous(void* sender);
    virtual void cancel(void* sender);
    // YES only when Next on the last page ended the run.
    bool runModal();
    bool runModalAtStartingPoint(int index);
    bool validate() const { return m_bValidated; }
    void updateUIStatus();
    void windowWillClose(platform::Window& window) override;
    void runSheetForWindow(platform::Window* window) {}

    bool allowNext() const { return m_bAllowNext; }
    bool allowPrevious() const { return m_bAllowPrevious; }
    bool allowCancel() const { return m_bAllowCancel; }
    const CString& nextTitle() const { return m_nextTitle; }

    // ---- outlets (the nib's builder); the wizard owns its window
    void setWizardWindowOutlet(std::unique_ptr<platform::Window> window);
    void setBackingViewOutlet(platform::View* view) { m_pBackingView = view; }
    void setButtonOutlets(platform::Button* previous, platform::Button* next, platform::Button* cancel);
    platform::Window* wizardWindow() const { return m_wizardWindow.get(); }
    platform::View* backingView() const { return m_pBackingView; }

    // Told of every announced key (the bindings of the window's controls).
    void setKeyObserver(std::function<void(const std::string&)> observer)
    {
        m_keyObserver = std::move(observer);
    }

    const platform::ActionTable* actionTable() const override;

protected:
    // Loads the nibs; subclasses call it from their constructors, since a base constructor cannot
    // reach their outlets.
    void loadWizardNib();
    void announce(const std::string& key);
    // Ends editing in the window: the fields hand in their text, which may clear validated.
    virtual void endEditing() {}
    // The buttons follow the status.
    void refreshButtons();

    bool shouldValidate = true;
    bool m_bValidated = true;

private:
    std::unique_ptr<platform::Window> m_wizardWindow;
    platform::View* m_pBackingView = nullptr;
    platform::Button* m_pPreviousButton = nullptr;
    platform::Button* m_pNextButton = nullptr;
    platform::Button* m_pCancelButton = nullptr;
    platform::Object* m_pDelegate = nullptr;
    int m_viewIndex = 0;
    bool m_bAllowNext = true;
    bool m_bAllowPrevious = false;
    bool m_bAllowCancel = true;
    CString m_nextTitle;
    bool m_bRunning = false;
    std::function<void(const std::string&)> m_keyObserver;
};

// The well of the picture page: the picture scaled to fit inside its frame, its proportions kept.
class ScreenImageWell : public platform::View
{
public:
    using View::View;
    // TIFF data as the wizard keeps it; empty or unreadable data shows an empty well.
    void setImageData(const std::vector<unsigned char>& data);
    bool hasImage() const { return m_image != nullptr; }
    void drawRect(platform::Rect dirtyRect) override;

private:
    std::unique_ptr<platform::BitmapImageRep> m_image;
};

// The wizard of a screen image the list panel has just added.
class ScreenImageWizard : public KvrWizard
{
public:
    ScreenImageWizard();
    ~ScreenImageWizard() override;

    std::string wizardNibName() const override { return "ScreenImageWizard"; }
    std::vector<platform::View*> views() override;
    CString kvrWizardTitle() const override;

    void setWatermarkReference(CWatermark* pWatermark);
    CWatermark* watermark() const { return m_pWatermark; }

    CString imageTitle() const;
    void setImageTitle(const CString& title);
    // 0 accepts; else the refusal's string resource, whose text goes to *pError.
    unsigned validateImageTitle(const CString& title, CString* pError);
    const std::vector<unsigned char>& imageData() const { return m_imageData; }
    bool useForBackgroundImage() const { return m_bUseForBackgroundImage; }
    void setUseForBackgroundImage(bool flag);
    bool useColorIntensityForTransparency() const { return m_bUseColorIntensityForTransparency; }
    void setUseColorIntensityForTransparency(bool flag);
    double intensity() const { return m_intensity; }
    void setIntensity(double value);
    int positionSelection() const { return m_positionSelection; }
    void setPositionSelection(int selection);
    bool lockAspectRatio() const { return m_bLockAspectRatio; }
    void setLockAspectRatio(bool flag);
    // Per cent.
    double scale() const { return m_scale; }
    void setScale(double value);
    int positionLocation() const { return m_positionLocation; }
    void setPositionLocation(int location);

    void selectNewImage(void* sender);
    void exportScreenImage(void* sender);
    void cancel(void* sender) override;

    // ---- outlets
    void setPageOutlets(std::vector<std::unique_ptr<platform::View>> pages);
    // The name field of the title page.
    void setTitleFieldOutlet(platform::TextField* field) { m_pTitleField = field; }
    // The controls of the other pages, which show the values.
    struct Controls
    {
        platform::Button* background = nullptr;
        platform::Button* intensityForAlpha = nullptr;
        platform::TextField* intensity = nullptr;
        platform::PopUpButton* placement = nullptr;
        platform::PopUpButton* location = nullptr;
        platform::TextField* scale = nullptr;
        platform::Button* lockAspectRatio = nullptr;
        ScreenImageWell* imageWell = nullptr;
    };
    void setControlOutlets(const Controls& controls) { m_controls = controls; }
    const Controls& controls() const { return m_controls; }
    platform::TextField* titleField() const { return m_pTitleField; }
    const platform::ActionTable* actionTable() const override;

protected:
    void endEditing() override;

private:
    // Posts "Watermark Notification" with code 2 and redraws.
    void changed();
    void syncFields();

    std::vector<std::unique_ptr<platform::View>> m_pages;
    CWatermark* m_pWatermark = nullptr;
    std::vector<unsigned char> m_imageData;
    bool m_bUseForBackgroundImage = false;
    bool m_bUseColorIntensityForTransparency = false;
    double m_intensity = 1.0;
    int m_positionSelection = 0;
    bool m_bLockAspectRatio = true;
    double m_scale = 50.0;
    int m_positionLocation = 4;
    platform::TextField* m_pTitleField = nullptr;
    Controls m_controls;
};

// Edits one screen image in one panel; every way out but OK puts back what changed.
class ScreenImageEditor : public platform::Object, public platform::Responder
{
public:
    explicit ScreenImageEditor(std::shared_ptr<MacWatermark> row);
    ~ScreenImageEditor() override;
    ScreenImageEditor(const ScreenImageEditor&) = delete;
    ScreenImageEditor& operator=(const ScreenImageEditor&) = delete;

    bool runModal();
    void dismissPanel(void* sender);
    void nameChanged(void* sender);
    void cleanup();

    CString name() const;
    void setName(const CString& name);
    bool useColorIntensityForTransparency() const;
    void setUseColorIntensityForTransparency(bool flag);
    double intensity() const;
    void setIntensity(double value);
    int positionSelection() const;
    void setPositionSelection(int selection);
    bool lockAspectRatio() const;
    void setLockAspectRatio(bool flag);
    double scale() const;
    void setScale(double value);
    int positionLocation() const;
    void setPositionLocation(int location);
    void selectNewWatermark(void* sender);
    void exportScreenImage(void* sender);

    bool validated() const { return m_bValidated; }

    // ---- outlets (the nib's builder); the editor owns its panel
    void setEditWindowOutlet(std::unique_ptr<platform::Panel> panel);
    void setButtonOutlets(platform::Button* ok, platform::Button* cancel);
    void setNameEditOutlet(platform::TextField* field) { m_pNameEdit = field; }
    platform::Panel* editWindow() const { return m_editWindow.get(); }
    platform::Button* okButton() const { return m_pOkButton; }
    platform::Button* cancelButton() const { return m_pCancelButton; }
    platform::TextField* nameEdit() const { return m_pNameEdit; }
    const platform::ActionTable* actionTable() const override;

private:
    CWatermark* watermark() const;
    // The first value of a key before the edit.
    template <class T> void save(std::optional<T>& slot, T value);
    void changed();
    void restore();
    void endEditing();

    std::shared_ptr<MacWatermark> m_row;
    std::unique_ptr<platform::Panel> m_editWindow;
    platform::Button* m_pOkButton = nullptr;
    platform::Button* m_pCancelButton = nullptr;
    platform::TextField* m_pNameEdit = nullptr;
    bool m_bHasContent = false;
    bool m_bValidated = true;
    bool bInDismiss = false;
    std::optional<CString> m_imageTitle;
    std::optional<CString> imagePath;
    std::optional<bool> m_useColorIntensityForTransparency;
    std::optional<double> m_intensity;
    std::optional<int> m_positionSelection;
    std::optional<bool> m_lockAspectRatio;
    std::optional<double> m_scale;
    std::optional<int> m_positionLocation;
};

// Registers the nibs "KvrWizard", "ScreenImageWizard", "ScreenImageSmall" and "ScreenImageEditor".
void RegisterScreenImageWizardNibs();
