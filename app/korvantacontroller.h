// KorvantaController: the window controller of a model window. It builds the window ("KorvantaDocument":
// the GL view above a status bar of the prompt and the measurements box), binds the GL view's model
// view to the document's model and tool manager, keeps the status panes, the measurements box and the
// progress indicator, routes the window's keys to the model view, and keeps the stack of active views
// through which the rest of the application reaches the window's view. KorvantaWindow is the model
// window's class: it hands Escape to the controller before anything else sees it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "platform/colors.h"
#include "platform/document.h"
#include "platform/geometry.h"
#include "platform/runloop.h"
#include "platform/window.h"

class CKorvantaModel;
class CMacFeedbackManager;
class CMacKorvantaDoc;
class CMacKorvantaView;
class CToolManager;
class ISketchView;
class KorvantaDocument;
class KorvantaGLView;
namespace platform
{
class ImageView;
class ProgressIndicator;
class TextField;
class View;
} // namespace platform

class KorvantaController : public platform::WindowController
{
public:
    // Sizes of the window the builder makes: the GL view and the status bar under it.
    static constexpr double kViewWidth = 640.0;
    static constexpr double kViewHeight = 480.0;
    static constexpr double kStatusBarHeight = 22.0;
    // The window never gets narrower than this.
    static constexpr double kMinimumWidth = 365.0;
    // Command id of the orbit tool selected when a window becomes main with no tool active.
    static constexpr UINT kOrbitToolId = 10508;
    // String resource of the measurements box's default label.
    static constexpr UINT kDefaultLabelId = 58033;

    // Schedules the highlight timer (one second, for the life of the window).
    KorvantaController();
    ~KorvantaController() override;

    // ---- lookups
    // The first controller of the first open document whose model it is; null for none.
    static KorvantaController* controllerForModel(CKorvantaModel* pModel);
    // controllerForModel of the view's model.
    static KorvantaController* controllerForView(ISketchView* pView);
    KorvantaDocument* korvantaDocument() const;
    CMacKorvantaDoc* getDocument() const;
    CKorvantaModel* getModel() const;
    void incrementChangeCount();

    // ---- the window
    // Builds the window (once: then awakeFromNib and windowDidLoad) and puts it in front.
    void showWindow();
    // The window; null until built.
    platform::Window* window() const { return m_pWindow.get(); }
    KorvantaGLView* mainView() const { return m_pMainView; }
    platform::TextField* promptText() const { return m_pPromptText; }
    platform::TextField* vcbLabel() const { return m_pVcbLabel; }
    platform::TextField* vcbValue() const { return m_pVcbValue; }
    // Places the first window of the session.
    void adjustFrame();

    // ---- the active views: the top is the window's view
    ISketchView* GetView() const { return m_activeViewStack.empty() ? nullptr : m_activeViewStack.back(); }
    // The view as the model view of a model window; null when it is none.
    CMacKorvantaView* GetMacView() const;
    // A null view is ignored.
    void pushActiveKorvantaView(ISketchView* pView);
    // Null when the stack is empty.
    ISketchView* popActiveKorvantaView();
    const std::vector<ISketchView*>& activeViewStack() const { return m_activeViewStack; }
    // The window's own view without a built window (tests, headless runs): the stack holds only it.
    void setView(ISketchView* pView);
    ISketchView* view() const { return GetView(); }
    // The tool manager the window's view works with: the document's until it closes.
    CToolManager* toolManager() const { return m_pToolManager; }
    void setToolManager(CToolManager* pManager);

    void invalidateView();
    // Ending the measurements box's editing this way never submits its text.
    void makeViewFirstResponder(platform::View* pView);
    // A point of the window's base coordinates in the GL view, origin top left.
    POINT pointFromPoint(platform::Point point) const;
    void mouseMoved(const platform::Event& event) override;

    // ---- window delegate
    void windowDidBecomeMain();
    void windowDidBecomeKey();
    void windowWillClose();
    // Lets go of the view's engine objects and render surface; the application calls it for every
    // window still open before it shuts the render engine down.
    void releaseRenderResources();
    void windowDidResize();
    // The width stays at kMinimumWidth or more; the height as asked.
    platform::Size windowWillResize(platform::Size proposed) const;
    // "<name> - <application name>".
    platform::String windowTitleForDocumentDisplayName(const platform::String& displayName) const;

    // ---- keys of the window
    void keyDown(const platform::Event& event) override;
    void keyUp(const platform::Event& event) override;
    void flagsChanged(const platform::Event& event) override;
    const platform::ActionTable* actionTable() const override;

    // ---- status panes (0 prompt, 1 measurements label, 2 measurements value; others ignored)
    void setStatusPaneString(int pane, const platform::String& text, bool bUpdate);
    void setStatusPaneText(int pane, const CString& text, bool bUpdate);
    // Id 0 clears; an id without a string shows its number.
    void setStatusPaneId(int pane, UINT nID, bool bUpdate);
    void setStatusPaneFromTextInput(int pane, const CString& text, bool bUpdate);
    void setVCBColorEdited(bool bEdited);
    void vcbCharInputTimerFired();
    void setVCBEditable(bool bEditable);
    // The measurements box's action: the text goes to the active tool.
    void onVCBTextEntered(platform::TextField* pSender);
    void showProgressBar(bool bShow);
    void showPercentDone(double percent);

    // What the window's two places of the measurements box show.
    const platform::String& vcbLabelText() const { return m_vcbLabelText; }
    const platform::String& vcbValueText() const { return m_vcbValueText; }
    const platform::Color& vcbTitleTextColor() const { return m_vcbTitleTextColor; }
    bool isVCBEditable() const { return m_bVcbEditable; }
    bool isVCBColorEdited() const { return m_bVcbEdited; }
    platform::ProgressIndicator* progressBar() const { return m_pProgressBar.get(); }
    bool isIgnoringTextFromVCB() const { return m_bIgnoreTextFromVCB; }
    platform::RunLoop::Id vcbCharInputTimer() const { return m_vcbCharInputTimer; }

private:
    class WindowWatcher;
    void loadWindow();
    void awakeFromNib();
    void windowDidLoad();
    void layoutStatusBar();
    // The core's slot of the active view follows the current document's window.
    void syncActiveViewSlot() const;
    // Empties the stack; the active view is none when it was one of them.
    void forgetActiveViews();
    void setVCBLabelText(const platform::String& text, const platform::Color& color);
    void setVCBValueText(const platform::String& text);

    unsigned m_lastFlags = 0;
    KorvantaGLView* m_pMainView = nullptr;
    platform::TextField* m_pPromptText = nullptr;
    platform::TextField* m_pVcbLabel = nullptr;
    platform::TextField* m_pVcbValue = nullptr;
    platform::View* m_pStatusBar = nullptr;
    bool m_bIgnoreTextFromVCB = false;
    std::unique_ptr<platform::ProgressIndicator> m_pProgressBar;
    std::unique_ptr<platform::ImageView> m_pImageView;
    std::vector<ISketchView*> m_activeViewStack;
    CToolManager* m_pToolManager = nullptr;
    platform::String m_vcbLabelText;
    platform::String m_vcbValueText;
    double m_vcbPromptDelta = 0.0;
    bool m_bVcbEditable = false;
    bool m_bVcbEdited = false;
    bool m_bHideDocumentVCB = false;
    platform::RunLoop::Id m_vcbCharInputTimer = 0;
    std::optional<double> m_vcbCharInputDate;
    platform::Color m_vcbTitleTextColor;
    std::unique_ptr<WindowWatcher> m_pWatcher;
    std::unique_ptr<platform::Window> m_pWindow;
    // The status bar's fields stay the controller's: the measurements box leaves the bar while the
    // progress indicator stands in its place. They go first, leaving the window.
    std::vector<std::unique_ptr<platform::TextField>> m_fields;
};

// The model window: the window side knows a document's window by this class.
class KorvantaWindow : public platform::Window
{
public:
    KorvantaWindow(KorvantaController* pController, platform::Rect contentRect);
    KorvantaController* controller() const { return m_pController; }
    // The model window a notification's object names; null when it is no live model window.
    static const KorvantaWindow* fromObject(const void* object);
    // Escape goes to the delegate's key handlers first, so that it arrives while another control has
    // the keyboard; its auto-repeats are dropped.
    void sendEvent(const platform::Event& event) override;

private:
    KorvantaController* m_pController;
};

// The view of the open document whose model it is; null when no window shows it.
ISketchView* FindViewForModel(CKorvantaModel* pModel);
// The open KorvantaDocument whose model it is; null asks for the active model's.
KorvantaDocument* FindKorvantaDocumentForModel(CKorvantaModel* pModel);

// ---- the application's services of the current view (the current document's first controller's)
ISketchView* GetCurrentView();
CMacKorvantaView* GetActiveMacView();
// The current view's fast-feedback manager, made on first request; null without a current view.
CMacFeedbackManager* GetActiveFeedbackManager();
// Installs the window side of the shell services and the active-view stack's road for pushes.
void InstallModelWindowServices();
