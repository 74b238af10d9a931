/*
 * Runs the document setup sheet: builds its controls, keeps the length fields, the print options
 * and the page count in step, and may hand over to printing. The constructor loads the nib, whose
 * builder calls back into setOutlets; run then fills the fields and opens the sheet. An edit goes
 * from a field's text into the options and on to the dependent fields: a size edit recomputes the
 * scale pair, a scale edit recomputes the size, and both end in a page count. onOKOrCancel ends
 * the sheet, and onEndSheet drops the resize observer and the reference that kept the controller
 * alive.
 */
#include "app/printing/documentsetupcontroller.h"

#include <cmath>
#include <cstdio>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/printing/korvantaprintjob.h"
#include "app/printing/printoptions.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "foundation/lengthformatter.h"
#include "geometry/tolerance.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/colors/colors.h"
#include "platform/menus/menu.h"
#include "platform/printing/printing.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "viewapi/isketchview.h"

namespace
{

// The next turn may come after the window's controller has gone.
bool IsSetupControllerLive(const DocumentWindowController* pController)
{
    // The pointer is only compared, not dereferenced, so it may belong to a controller that is
    // already gone.
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
        for (platform::WindowController* pOther : pDocument->windowControllers())
            if (pOther == pController)
                return true;
    return false;
}

platform::String SetupText(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key), platform::String());
}

std::unique_ptr<platform::TextField> SetupLabel(platform::Rect frame, const platform::String& text)
{
    auto label = std::make_unique<platform::TextField>(frame);
    label->setStringValue(text);
    return label;
}

std::unique_ptr<platform::TextField> SetupLengthField(platform::Rect frame, DocumentSetupController* pOwner,
                                                      const char* action)
{
    auto field = std::make_unique<platform::TextField>(frame);
    field->setEditable(true);
    field->setDrawsBackground(true);
    field->setTarget(pOwner);
    field->setAction(action);
    return field;
}

bool BuildSetupNib(platform::Object& owner)
{
    // The nib loader hands over a plain Object; an owner of another type gets no sheet.
    auto* pController = dynamic_cast<DocumentSetupController*>(&owner);
    if (pController == nullptr)
        return false;
    DocumentSetupController::Outlets outlets;
    outlets.window =
        std::make_unique<platform::Window>(platform::Rect{0, 0, 400, 250}, platform::kTitledWindowMask);
    platform::View* pContent = outlets.window->contentView();
    // The content view takes ownership of the control, and the cast gives the returned view its
    // own type back. The outlets are therefore borrowed pointers.
    auto add = [pContent](auto control)
    { return static_cast<decltype(control.get())>(pContent->addSubview(std::move(control))); };

    pContent->addSubview(SetupLabel({20, 214, 360, 18}, SetupText(u"Print Size")));
    pContent->addSubview(SetupLabel({40, 188, 100, 18}, SetupText(u"Width")));
    outlets.widthField = add(SetupLengthField({150, 186, 120, 22}, pController, "onWidthChanged:"));
    pContent->addSubview(SetupLabel({40, 160, 100, 18}, SetupText(u"Height")));
    outlets.heightField = add(SetupLengthField({150, 158, 120, 22}, pController, "onHeightChanged:"));
    auto fit = std::make_unique<platform::Button>(platform::Rect{40, 132, 300, 18});
    fit->setButtonType(platform::kSwitchButton);
    fit->setTitle(SetupText(u"Fit to page").utf8());
    fit->setTarget(pController);
    fit->setAction("onFitToPageChanged:");
    outlets.fitToPageCheck = add(std::move(fit));
    pContent->addSubview(SetupLabel({20, 106, 360, 18}, SetupText(u"Scale")));
    outlets.sizeInPrintField = add(SetupLengthField({40, 80, 120, 22}, pController, "onSizeInPrintChanged:"));
    pContent->addSubview(SetupLabel({166, 82, 20, 18}, platform::String(u"=")));
    outlets.sizeInModelField =
        add(SetupLengthField({190, 80, 120, 22}, pController, "onSizeInModelChanged:"));
    outlets.numberOfPagesField = add(SetupLabel({40, 54, 200, 18}, platform::String()));
    outlets.messageField = add(SetupLabel({20, 34, 360, 18}, platform::String()));
    auto cancel = std::make_unique<platform::Button>(platform::Rect{210, 6, 84, 24});
    cancel->setTitle(SetupText(u"Cancel").utf8());
    // The tag becomes the sheet's return code: 0 skips saving in onOKOrCancel and fails the test
    // for a positive code in onEndSheet, while OK's 1 passes both.
    cancel->setTag(0);
    cancel->setKeyEquivalent(platform::String(u"\x1b"));
    cancel->setTarget(pController);
    cancel->setAction("onOKOrCancel:");
    outlets.cancelButton = add(std::move(cancel));
    auto ok = std::make_unique<platform::Button>(platform::Rect{300, 6, 84, 24});
    ok->setTitle(SetupText(u"OK").utf8());
    ok->setTag(1);
    ok->setKeyEquivalent(platform::String(u"\r"));
    ok->setTarget(pController);
    ok->setAction("onOKOrCancel:");
    outlets.okButton = add(std::move(ok));
    pController->setOutlets(std::move(outlets));
    return true;
}

} // namespace

const char* const DocumentSetupController::kNibName = "DocumentSetupPanel";

void RegisterDocumentSetupPanel()
{
    // The constructor loads the nib by this name, so registration must come before the first
    // controller is made. Without the builder no window is set, and run only beeps.
    appkit::registerNib(DocumentSetupController::kNibName, &BuildSetupNib);
}

DocumentSetupController::DocumentSetupController(DocumentWindowController* pController,
                                                 bool bContinuePrinting)
    : m_pController(pController), m_bShouldContinuePrinting(bContinuePrinting)
{
    if (m_pController != nullptr)
    {
        m_pView = m_pController->GetView();
        if (KorvantaPrintJob::Client* pDocument = KorvantaPrintJob::clientOf(m_pController->document()))
            m_printOptions = pDocument->printOptions();
    }
    // With no document to share options with, the controller makes its own, so the other methods
    // can use m_printOptions without a null check.
    if (!m_printOptions)
        m_printOptions = std::make_shared<PrintOptions>();
    appkit::loadNibNamed(kNibName, *this);
}

DocumentSetupController::~DocumentSetupController()
{
    // The resize handler captures this, so its registration must not survive the object, even if
    // onEndSheet has not run.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void DocumentSetupController::setOutlets(Outlets outlets)
{
    // The window owns the controls the other pointers refer to, so they are valid only as long as
    // m_window is.
    m_window = std::move(outlets.window);
    m_pFitToPageCheck = outlets.fitToPageCheck;
    m_pWidthField = outlets.widthField;
    m_pHeightField = outlets.heightField;
    m_pSizeInPrintField = outlets.sizeInPrintField;
    m_pSizeInModelField = outlets.sizeInModelField;
    m_pNumberOfPagesField = outlets.numberOfPagesField;
    m_pMessageField = outlets.messageField;
    m_pOKButton = outlets.okButton;
    m_pCancelButton = outlets.cancelButton;
}

// Both showLength and fieldChanged use this text, so a field left untouched compares equal to the
// value that filled it. With the mark removed, "~ 3" becomes "3".
platform::String DocumentSetupController::lengthText(double inches)
{
    CString text = CLengthFormatter().Format(inches);
    // The sheet's fields never mark a length approximate.
    if (text.Left(2) == CString(u"~ "))
        text = text.Mid(2);
    return platform::String(text.GetString());
}

CKorvantaModel* DocumentSetupController::model() const
{
    return m_pController != nullptr ? m_pController->getModel() : nullptr;
}

platform::PrintInfo* DocumentSetupController::printInfo() const
{
    KorvantaPrintJob::Client* pDocument =
        m_pController != nullptr ? KorvantaPrintJob::clientOf(m_pController->document()) : nullptr;
    return pDocument != nullptr ? pDocument->printInfo().get() : nullptr;
}

void DocumentSetupController::run()
{
    platform::Window* pParent = m_pController != nullptr ? m_pController->window() : nullptr;
    if (!m_window || pParent == nullptr)
    {
        platform::beep();
        return;
    }
    // The flag keeps a repeated run from registering a second observer; onEndSheet clears it
    // together with the registration.
    if (!m_bObservingResize)
    {
        m_bObservingResize = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, [this](const platform::Notification&) { onWindowDidResize(); },
            notification::kWindowDidResize, pParent);
    }
    // The options are adjusted first because updateControls shows what they hold.
    m_printOptions->makeConsistentWith(m_pView, printInfo());
    updateControls();
    // The end callback holds only a weak reference, so this one must be taken before the sheet
    // opens, or a caller that lets go of the controller would end it with the sheet still up.
    // shared_from_this needs the controller to be owned by a shared_ptr already, which is also why
    // this cannot happen in the constructor.
    m_self = shared_from_this();
    std::weak_ptr<DocumentSetupController> weak = m_self;
    pParent->beginSheet(m_window.get(),
                        [weak](int returnCode)
                        {
                            if (const std::shared_ptr<DocumentSetupController> self = weak.lock())
                                self->onEndSheet(returnCode);
                        });
}

void DocumentSetupController::frustumSize(double* pWidth, double* pHeight) const
{
    *pWidth = 0.0;
    *pHeight = 0.0;
    // Without a view or a definition both sizes stay 0, which updateScaleFields treats as having
    // no scale.
    const CViewDefinition* pDefinition = m_pView != nullptr ? m_pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    pDefinition->GetFrustum(left, right, bottom, top);
    *pWidth = right - left;
    *pHeight = top - bottom;
}

void DocumentSetupController::showLength(platform::TextField* pField, double inches)
{
    if (pField != nullptr)
        pField->setStringValue(lengthText(inches));
}

void DocumentSetupController::updateControls()
{
    platform::PrintInfo* pInfo = printInfo();
    if (model() == nullptr || pInfo == nullptr)
        return;
    // A provisional value; updateNumberOfPages below replaces it with the real count.
    m_numberOfPages = 1;
    const platform::Rect r = maximizePrintArea(*pInfo, true);
    // The print area is in points, 72 to the inch: a width of 540 gives 7.5 inches.
    m_pageWidth = static_cast<float>(r.width / 72.0);
    m_pageHeight = static_cast<float>(r.height / 72.0);
    m_paperAspectRatio = m_pageHeight != 0.0f ? m_pageWidth / m_pageHeight : 1.0f;

    const CViewDefinition* pDefinition = m_pView != nullptr ? m_pView->GetViewDefinition() : nullptr;
    // The view's proportions in points, as the print has them on a screen of any density.
    int width = 0, height = 0;
    // Without a definition both stay 0, and the ratio falls back to 1. A viewport of 800 by 600
    // gives 1.333; the cast below keeps that from being an integer division.
    if (pDefinition != nullptr)
        pDefinition->GetViewportSizeInPoints(m_pView->GetPixelScale(), width, height);
    // A viewport of no height has no proportions: the box keeps its own.
    m_viewAspectRatio = height != 0 ? static_cast<float>(width) / height : 1.0f;

    // Only a parallel projection has one scale for the whole picture; in perspective, the printed
    // size of a length depends on its depth.
    m_bViewIsScalable = pDefinition != nullptr && !pDefinition->GetCamera().GetPerspective();
    m_bViewIsMeasurable = false;
    if (m_bViewIsScalable)
    {
        // The axis is a unit vector, so a component of exactly 1 or -1 means the view looks along
        // a coordinate axis. (0, 0, -1) is measurable; (0.6, 0, 0.8) is not, and brings up the
        // warning in updateForFitToPage.
        const tavrel::geometry::CUnitVector3d& z = pDefinition->GetZAxis();
        m_bViewIsMeasurable = std::fabs(z.X()) == 1.0 || std::fabs(z.Y()) == 1.0 || std::fabs(z.Z()) == 1.0;
    }
    else
    {
        // updateForFitToPage enables the scale fields only for a scalable view, so they stay
        // disabled in perspective.
        if (m_pSizeInPrintField != nullptr)
            m_pSizeInPrintField->setEnabled(false);
        if (m_pSizeInModelField != nullptr)
            m_pSizeInModelField->setEnabled(false);
    }
    showLength(m_pWidthField, m_printOptions->printWidth());
    showLength(m_pHeightField, m_printOptions->printHeight());
    showLength(m_pSizeInPrintField, m_printOptions->sizeInPrint());
    showLength(m_pSizeInModelField, m_printOptions->sizeInModel());
    updateNumberOfPages();
    if (m_pFitToPageCheck != nullptr)
        m_pFitToPageCheck->setState(m_printOptions->fitToPage() ? platform::kOnState : platform::kOffState);
    // Comes last: with fit to page on, it replaces the sizes shown above with those that fit the
    // page, and it decides which fields can be edited.
    updateForFitToPage();
}

void DocumentSetupController::adjustWidthHeight(float* pWidth, float* pHeight) const
{
    // Guards the division by the height below.
    if (std::fabs(*pHeight) < tavrel::geometry::g_lengthTolerance)
        return;
    // Shortens whichever side is too long for the ratio, so the result stays inside the given box.
    // With a ratio of 1.5, a box of 7.5 by 10 becomes 7.5 by 5, and one of 10 by 4 becomes 6 by 4.
    const float a = aspectRatio();
    if (*pWidth / *pHeight < a)
        *pHeight = *pWidth / a;
    else
        *pWidth = a * *pHeight;
}

void DocumentSetupController::updateForFitToPage()
{
    platform::String message;
    platform::TextField* const lengthFields[] = {m_pWidthField, m_pHeightField, m_pSizeInPrintField,
                                                 m_pSizeInModelField};
    if (m_printOptions->fitToPage())
    {
        // Starts from the print area of one page and cuts it to the view's proportions.
        float w = m_pageWidth;
        float h = m_pageHeight;
        adjustWidthHeight(&w, &h);
        m_printOptions->setPrintWidth(w);
        m_printOptions->setPrintHeight(h);
        showLength(m_pWidthField, w);
        showLength(m_pHeightField, h);
        // Reads the print size back from the options, so it has to follow the two setters above.
        updateScaleFields();
        updateNumberOfPages();
        // The page now determines these four values, so none of them can be edited until the box
        // is cleared.
        for (platform::TextField* pField : lengthFields)
            if (pField != nullptr)
                pField->setEnabled(false);
    }
    else
    {
        if (m_pWidthField != nullptr)
            m_pWidthField->setEnabled(true);
        if (m_pHeightField != nullptr)
            m_pHeightField->setEnabled(true);
        if (m_bViewIsScalable)
        {
            if (m_pSizeInPrintField != nullptr)
                m_pSizeInPrintField->setEnabled(true);
            if (m_pSizeInModelField != nullptr)
                m_pSizeInModelField->setEnabled(true);
            if (!m_bViewIsMeasurable)
                message = SetupText(u"Warning:print may not be measurable");
        }
        else
            message = SetupText(u"Perspective views are not scalable");
    }
    // An empty message is written as well, which clears a warning left from an earlier state.
    if (m_pMessageField != nullptr)
        m_pMessageField->setStringValue(message);
    updateNumberOfPages();
}

void DocumentSetupController::updateNumberOfPages()
{
    const int n = m_printOptions->numberOfPagesFor(printInfo());
    m_numberOfPages = n;
    // Stored before the field is checked, so the options get the count even when there is no field
    // to show it.
    m_printOptions->setNumberOfPages(n);
    if (m_pNumberOfPagesField == nullptr)
        return;
    // The sheet's words have keys of their own: "Pages" alone names the model's scenes.
    const platform::String word = SetupText(n == 1 ? u"PrintedPage" : u"PrintedPages");
    m_pNumberOfPagesField->setStringValue(platform::String::fromUTF8(std::to_string(n) + " " + word.utf8()));
    // Ten pages or more show in red; nine are still black.
    m_pNumberOfPagesField->setTextColor(n > 9 ? platform::Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0)
                                              : platform::Color::colorWithCalibratedWhite(0.0, 1.0));
}

void DocumentSetupController::updateScaleFields()
{
    double W = 0.0, H = 0.0;
    frustumSize(&W, &H);
    // A frustum of no area has no scale; the pair stays as it was rather than becoming infinite.
    if (!(W > 0.0) || !(H > 0.0))
        return;
    // Printed inches per inch of the frustum: a print 5 wide of a frustum 20 wide gives 0.25.
    const float sx = static_cast<float>(m_printOptions->printWidth() / W);
    const float sy = static_cast<float>(m_printOptions->printHeight() / H);
    // The two scales agree when the print size has the view's proportions. A difference is only
    // logged, and the width's scale is the one used.
    if (std::fabs(sx - sy) >= tavrel::geometry::g_lengthTolerance)
    {
        platform::logLine("Warning scales computed for width and height are different\n");
        char line[96];
        std::snprintf(line, sizeof line, "%f, %f\n", sx, sy);
        platform::logLine(line);
    }
    // A zero, negative, infinite or NaN scale leaves the fields and the stored pair as they were.
    if (!(sx > 0.0f) || !std::isfinite(sx))
        return;
    // The pair is written with its smaller side as 1: a scale of 2 becomes 2 = 1, and a scale of
    // 0.25 becomes 1 = 4.
    float inPrint = sx;
    float inModel = 1.0f;
    if (sx < 1.0f)
    {
        inPrint = 1.0f;
        inModel = 1.0f / sx;
    }
    showLength(m_pSizeInPrintField, inPrint);
    showLength(m_pSizeInModelField, inModel);
    // Records that the size was given and the scale derived from it; updateSizeFields records the
    // opposite.
    m_printOptions->setComputeSizeFromScale(false);
    m_printOptions->setSizeInPrint(inPrint);
    m_printOptions->setSizeInModel(inModel);
}

void DocumentSetupController::updateSizeFields()
{
    double W = 0.0, H = 0.0;
    frustumSize(&W, &H);
    const float inModel = m_printOptions->sizeInModel();
    // The inverse of updateScaleFields: the pair 1 = 4 gives 0.25, so a frustum 20 wide prints 5
    // wide. A model length that is negative, zero or close to it cannot be divided by and counts
    // as a scale of 1.
    const double k = inModel > 1e-6f ? static_cast<double>(m_printOptions->sizeInPrint()) / inModel : 1.0;
    const float width = static_cast<float>(W * k);
    const float height = static_cast<float>(H * k);
    showLength(m_pWidthField, width);
    showLength(m_pHeightField, height);
    m_printOptions->setComputeSizeFromScale(true);
    m_printOptions->setPrintWidth(width);
    m_printOptions->setPrintHeight(height);
}

bool DocumentSetupController::fieldChanged(const platform::TextField* pField, float current) const
{
    // Texts are compared, not numbers, because the shown text may be rounded: leaving a field
    // without typing must not replace the exact value with the rounded one. A null field counts as
    // changed, and fieldLength then turns it down.
    return pField == nullptr || lengthText(current).units() != pField->stringValue().units();
}

bool DocumentSetupController::fieldLength(const platform::TextField* pField, float* pValue) const
{
    if (pField == nullptr)
        return false;
    double inches = 0.0;
    // On failure the output is left alone, and the edit handlers return before they change the
    // options or another field.
    if (!CLengthFormatter().Parse(pField->stringValue().c_str(), &inches) || !std::isfinite(inches))
        return false;
    *pValue = static_cast<float>(inches);
    return true;
}

void DocumentSetupController::onFitToPageChanged(platform::Button* sender)
{
    // A null sender counts as an unchecked box. Clearing the box keeps the last fitted size in the
    // options and only makes the fields editable again.
    m_printOptions->setFitToPage(sender != nullptr && sender->state() == platform::kOnState);
    updateForFitToPage();
}

void DocumentSetupController::onWidthChanged(platform::TextField* sender)
{
    float w = 0.0f;
    if (!fieldChanged(sender, m_printOptions->printWidth()) || !fieldLength(sender, &w))
        return;
    // Keeps the view's proportions: a width of 6 at a ratio of 1.5 gives a height of 4.
    const float h = w / aspectRatio();
    showLength(m_pHeightField, h);
    m_printOptions->setPrintWidth(w);
    m_printOptions->setPrintHeight(h);
    updateScaleFields();
    updateNumberOfPages();
}

void DocumentSetupController::onHeightChanged(platform::TextField* sender)
{
    float h = 0.0f;
    if (!fieldChanged(sender, m_printOptions->printHeight()) || !fieldLength(sender, &h))
        return;
    // The reverse of onWidthChanged: a height of 4 at a ratio of 1.5 gives a width of 6.
    const float w = h * aspectRatio();
    showLength(m_pWidthField, w);
    m_printOptions->setPrintWidth(w);
    m_printOptions->setPrintHeight(h);
    updateScaleFields();
    updateNumberOfPages();
}

void DocumentSetupController::onSizeInPrintChanged(platform::TextField* sender)
{
    float value = 0.0f;
    if (!fieldChanged(sender, m_printOptions->sizeInPrint()) || !fieldLength(sender, &value))
        return;
    // Only this half of the pair changes, and it is not reduced to 1 again, so the user's figures
    // stay as typed. Going from 1 = 4 to 2 = 4 doubles the print size.
    m_printOptions->setSizeInPrint(value);
    updateSizeFields();
    updateNumberOfPages();
}

void DocumentSetupController::onSizeInModelChanged(platform::TextField* sender)
{
    float value = 0.0f;
    if (!fieldChanged(sender, m_printOptions->sizeInModel()) || !fieldLength(sender, &value))
        return;
    // The model length divides, so going from 1 = 4 to 1 = 8 halves the print size.
    m_printOptions->setSizeInModel(value);
    updateSizeFields();
    updateNumberOfPages();
}

void DocumentSetupController::onWindowDidResize()
{
    // Resizing the model window can change the view's proportions, on which the ratio, the sizes
    // and the page count depend, so the options and then the controls are brought up to date.
    m_printOptions->makeConsistentWith(m_pView, printInfo());
    updateControls();
}

void DocumentSetupController::onOKOrCancel(platform::Button* sender)
{
    // A null sender is treated as Cancel.
    const int tag = sender != nullptr ? sender->tag() : 0;
    // Saved before the sheet ends, because ending it leads to onEndSheet, which may set printing
    // going.
    if (tag != 0)
        m_printOptions->saveTo(model());
    if (m_window)
    {
        // The tag reaches onEndSheet through the callback given in run.
        if (platform::Window* pParent = m_window->sheetParent())
            pParent->endSheet(m_window.get(), tag);
        // The window is still there even if onEndSheet has already run, since that puts off
        // letting go of the controller to a later turn.
        m_window->orderOut(sender);
    }
}

void DocumentSetupController::onEndSheet(int returnCode)
{
    // With the sheet gone there is nothing to refresh on a resize. Clearing the flag lets a later
    // run register again.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_bObservingResize = false;
    // Only OK's tag accepts: a sheet stopped or closed without its buttons (the platform's negative
    // codes) never goes on to print.
    if (returnCode > 0 && m_bShouldContinuePrinting && m_pController != nullptr &&
        KorvantaPrintJob::clientOf(m_pController->document()) != nullptr)
    {
        // The task captures this pointer and not the setup controller, which may be gone by the
        // time it runs.
        DocumentWindowController* pController = m_pController;
        // Put off even with no delay, so that printing starts only after the sheet's end callback
        // has returned.
        platform::RunLoop::main().performAfterDelay(
            0.0,
            [pController]
            {
                if (!IsSetupControllerLive(pController))
                    return;
                // The document is looked up again, as it may have changed since the check above.
                if (KorvantaPrintJob::Client* pDocument = KorvantaPrintJob::clientOf(pController->document()))
                    pDocument->continuePrintOperation();
            });
    }
    // Let go on the next turn, as an autorelease would: the sheet's action is still on the stack.
    if (std::shared_ptr<DocumentSetupController> self = std::move(m_self))
        platform::RunLoop::main().performAfterDelay(0.0, [self] {});
}

const platform::ActionTable* DocumentSetupController::actionTable() const
{
    using C = DocumentSetupController;
    // Built once and shared by the instances. A new control needs its action set in BuildSetupNib
    // and a row here that leads to the handler.
    static const platform::ActionTable table = {
        {selector::kOnFitToPageChanged, platform::Action<&C::onFitToPageChanged>},
        {selector::kOnWidthChanged, platform::Action<&C::onWidthChanged>},
        {selector::kOnHeightChanged, platform::Action<&C::onHeightChanged>},
        {selector::kOnSizeInPrintChanged, platform::Action<&C::onSizeInPrintChanged>},
        {selector::kOnSizeInModelChanged, platform::Action<&C::onSizeInModelChanged>},
        {selector::kOnOKOrCancel, platform::Action<&C::onOKOrCancel>},
    };
    return &table;
}
