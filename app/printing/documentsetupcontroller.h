// DocumentSetupController: the document setup sheet on a model window. The user sets how large the
// view prints, by its printed width and height or by a scale pair (a printed length and the model
// length it stands for), or fits it to one page, and sees how many pages the print takes. Edits act on
// the document's print options at once; OK stores them into the model, Cancel only skips that. A
// sheet opened on the way to printing goes on to print when it is accepted.
#pragma once

#include <memory>

#include "platform/application/document.h"
#include "platform/views/button.h"
#include "platform/views/view.h"

class CKorvantaModel;
class ISketchView;
class DocumentWindowController;
class PrintOptions;
namespace platform
{
class PrintInfo;
class TextField;
class Window;
} // namespace platform

class DocumentSetupController : public platform::WindowController,
                                public platform::Object,
                                public std::enable_shared_from_this<DocumentSetupController>
{
public:
    static const char* const kNibName; // "DocumentSetupPanel"

    // Keeps the controller (not owned), its view and the document's print options; builds the sheet.
    DocumentSetupController(DocumentWindowController* pController, bool bContinuePrinting);
    ~DocumentSetupController() override;

    // Shows the sheet on the model window; a beep and no sheet without a window or a controller.
    // While the sheet is up the controller keeps itself alive; it lets go when the sheet ends.
    void run();

    // The print info of the controller's document; null without a controller or a document.
    platform::PrintInfo* printInfo() const;
    float aspectRatio() const { return m_viewAspectRatio; }
    // Fits the box to the view's aspect ratio; a near-zero height leaves it unchanged.
    void adjustWidthHeight(float* pWidth, float* pHeight) const;
    void updateControls();
    void updateForFitToPage();
    void updateNumberOfPages();
    void updateScaleFields();
    void updateSizeFields();

    // Actions of the controls.
    void onFitToPageChanged(platform::Button* sender);
    void onWidthChanged(platform::TextField* sender);
    void onHeightChanged(platform::TextField* sender);
    void onSizeInPrintChanged(platform::TextField* sender);
    void onSizeInModelChanged(platform::TextField* sender);
    void onWindowDidResize();
    // OK has a non-zero tag and stores the options into the model; Cancel's tag is 0.
    void onOKOrCancel(platform::Button* sender);
    void onEndSheet(int returnCode);
    const platform::ActionTable* actionTable() const override;

    // What the sheet shows (tests read it).
    platform::Window* window() const { return m_window.get(); }
    platform::Button* fitToPageCheck() const { return m_pFitToPageCheck; }
    platform::TextField* widthField() const { return m_pWidthField; }
    platform::TextField* heightField() const { return m_pHeightField; }
    platform::TextField* sizeInPrintField() const { return m_pSizeInPrintField; }
    platform::TextField* sizeInModelField() const { return m_pSizeInModelField; }
    platform::TextField* numberOfPagesField() const { return m_pNumberOfPagesField; }
    platform::TextField* messageField() const { return m_pMessageField; }
    platform::Button* okButton() const { return m_pOKButton; }
    platform::Button* cancelButton() const { return m_pCancelButton; }
    const std::shared_ptr<PrintOptions>& printOptions() const { return m_printOptions; }
    bool viewIsScalable() const { return m_bViewIsScalable; }
    bool viewIsMeasurable() const { return m_bViewIsMeasurable; }
    float pageWidth() const { return m_pageWidth; }
    float pageHeight() const { return m_pageHeight; }
    int numberOfPages() const { return m_numberOfPages; }
    bool shouldContinuePrinting() const { return m_bShouldContinuePrinting; }

    // The texts a length field shows and reads: inches in the model's length units, never marked
    // approximate.
    static platform::String lengthText(double inches);

    struct Outlets
    {
        std::unique_ptr<platform::Window> window;
        platform::Button* fitToPageCheck = nullptr;
        platform::TextField* widthField = nullptr;
        platform::TextField* heightField = nullptr;
        platform::TextField* sizeInPrintField = nullptr;
        platform::TextField* sizeInModelField = nullptr;
        platform::TextField* numberOfPagesField = nullptr;
        platform::TextField* messageField = nullptr;
        platform::Button* okButton = nullptr;
        platform::Button* cancelButton = nullptr;
    };
    // The nib connects the outlets.
    void setOutlets(Outlets outlets);

private:
    CKorvantaModel* model() const;
    // The view's frustum width and height, in inches.
    void frustumSize(double* pWidth, double* pHeight) const;
    void showLength(platform::TextField* pField, double inches);
    // Whether an edit of the field changes the value: not when its text is the one the value shows.
    bool fieldChanged(const platform::TextField* pField, float current) const;
    // The length the field's text reads as; none when it does not read.
    bool fieldLength(const platform::TextField* pField, float* pValue) const;

    std::unique_ptr<platform::Window> m_window;
    platform::Button* m_pFitToPageCheck = nullptr;
    platform::TextField* m_pWidthField = nullptr;
    platform::TextField* m_pHeightField = nullptr;
    platform::TextField* m_pSizeInPrintField = nullptr;
    platform::TextField* m_pSizeInModelField = nullptr;
    platform::TextField* m_pNumberOfPagesField = nullptr;
    platform::TextField* m_pMessageField = nullptr;
    platform::Button* m_pOKButton = nullptr;
    platform::Button* m_pCancelButton = nullptr;
    DocumentWindowController* m_pController = nullptr;
    ISketchView* m_pView = nullptr;
    bool m_bViewIsScalable = false;
    bool m_bViewIsMeasurable = false;
    std::shared_ptr<PrintOptions> m_printOptions;
    float m_pageWidth = 0.0f;
    float m_pageHeight = 0.0f;
    float m_viewAspectRatio = 1.0f;
    float m_paperAspectRatio = 1.0f;
    int m_numberOfPages = 1;
    bool m_bShouldContinuePrinting = false;
    bool m_bObservingResize = false;
    // Held while the sheet is up.
    std::shared_ptr<DocumentSetupController> m_self;
};

// Registers the sheet's nib; called once as the program starts.
void RegisterDocumentSetupPanel();
