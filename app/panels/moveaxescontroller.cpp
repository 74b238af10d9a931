/*
 * Builds a window of three rows, each with a length field and an angle field, and applies the
 * typed values to the active model's sketch axes. The constructor loads the nib by name; its
 * builder makes the views and hands them back through setOutlets. The Move button reaches
 * onMoveAxes through the action table, and that method reads all six fields before it touches the
 * model. While shown, the panel holds a shared pointer to itself, which windowWillClose gives up,
 * so it has to be owned by a shared_ptr before showWindow is called.
 */
#include "app/panels/moveaxescontroller.h"

#include <cmath>
#include <optional>

#include "app/actions/applicationselectors.h"
#include "app/common/kvrlengthformatter.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "foundation/angleformatter.h"
#include "geometry/tolerance.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/runloop.h"
#include "platform/views/button.h"
#include "platform/views/textfield.h"

namespace
{

constexpr UINT kMoveAxesOperation = 20047;
// Pi / 180: a typed 90 becomes about 1.5708 radians.
constexpr double kRadiansPerDegree = 0.0174532925199433;

bool BuildMoveAxesNib(platform::Object& owner)
{
    auto* pController = dynamic_cast<MoveAxesController*>(&owner);
    if (pController == nullptr)
        return false;
    auto window = std::make_unique<platform::Window>(
        platform::Rect{0, 0, 330, 170}, platform::kTitledWindowMask | platform::kClosableWindowMask);
    window->setTitle(platform::Bundle::main().localizedString(platform::String(u"Move Axes")));
    platform::View* pContent = window->contentView();
    const char16_t* const rows[] = {u"Red", u"Green", u"Blue"};
    platform::TextField* move[3] = {};
    platform::TextField* rotate[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        // Red, green and blue sit at y 120, 90 and 60; the offset column starts at x 80 and the
        // angle column at x 200.
        const double y = 120 - 30 * i;
        auto label = std::make_unique<platform::TextField>(platform::Rect{14, y + 2, 60, 18});
        label->setStringValue(platform::Bundle::main().localizedString(platform::String(rows[i])));
        pContent->addSubview(std::move(label));
        for (int column = 0; column < 2; ++column)
        {
            auto field =
                std::make_unique<platform::TextField>(platform::Rect{80.0 + 120 * column, y, 110, 22});
            field->setEditable(true);
            field->setDrawsBackground(true);
            field->setStringValue(platform::String(u"0"));
            // The content view owns the field from here on; the plain pointer is kept for the
            // outlets.
            auto* pField = static_cast<platform::TextField*>(pContent->addSubview(std::move(field)));
            (column == 0 ? move : rotate)[i] = pField;
        }
    }
    auto button = std::make_unique<platform::Button>(platform::Rect{230, 10, 84, 24});
    button->setTitle(platform::Bundle::main().localizedString(platform::String(u"Move")).utf8());
    button->setTarget(pController);
    button->setAction(selector::kOnMoveAxes);
    pContent->addSubview(std::move(button));
    // One length formatter for the three offsets: typed lengths read in the model's units.
    const std::shared_ptr<KvrLengthFormatter> formatter = KvrLengthFormatter::formatter();
    // Only the offset fields get a formatter. The angle fields have none, as AngleOf parses their
    // text itself.
    for (platform::TextField* pField : move)
        pField->setFormatter(formatter);
    pController->setOutlets(std::move(window), move, rotate);
    return true;
}

// A length field's value in inches through its formatter; false for text that does not read.
bool OffsetOf(const platform::TextField* pField, double& inches)
{
    inches = 0.0;
    if (pField == nullptr)
        return true;
    platform::String error;
    // A field without a formatter gives no value and is refused like unreadable text; only a
    // missing field counts as 0.
    const std::optional<double> value =
        pField->formatter() ? pField->formatter()->getObjectValue(pField->stringValue(), error)
                            : std::nullopt;
    if (!value || !std::isfinite(*value))
        return false;
    inches = *value;
    return true;
}

// An angle field's value in radians; false for text without a number in degrees.
bool AngleOf(const platform::TextField* pField, double& radians)
{
    radians = 0.0;
    double degrees = 0.0;
    if (pField == nullptr)
        return true;
    if (!CAngleFormatter().Parse(pField->stringValue().c_str(), &degrees) || !std::isfinite(degrees))
        return false;
    radians = degrees * kRadiansPerDegree;
    return true;
}

} // namespace

const char* const MoveAxesController::kNibName = "MoveAxesPanel";

void MoveAxesController::registerNib()
{
    appkit::registerNib(kNibName, &BuildMoveAxesNib);
}

MoveAxesController::MoveAxesController()
{
    // When this returns, the builder has already called setOutlets, so m_window tells whether the
    // nib was built.
    appkit::loadNibNamed(kNibName, *this);
    if (m_window)
    {
        // Without the delegate, windowWillClose would not be called and m_self would keep the
        // panel alive for good.
        m_window->setDelegate(this);
        m_window->setFrameAutosaveName(platform::String::fromUTF8(kNibName));
    }
}

MoveAxesController::~MoveAxesController()
{
    // The window is destroyed after this body has run, so it must no longer be able to call back
    // into the controller.
    if (m_window)
        m_window->setDelegate(nullptr);
}

void MoveAxesController::setOutlets(std::unique_ptr<platform::Window> window,
                                    platform::TextField* const moveFields[3],
                                    platform::TextField* const rotateFields[3])
{
    // The window owns the fields, so the six pointers are good only as long as m_window is.
    m_window = std::move(window);
    for (int i = 0; i < 3; ++i)
    {
        m_pMoveFields[i] = moveFields[i];
        m_pRotateFields[i] = rotateFields[i];
    }
}

void MoveAxesController::showWindow(void* sender)
{
    if (!m_window)
        return;
    // shared_from_this needs an existing shared_ptr owner, which is why this cannot be done in the
    // constructor.
    m_self = shared_from_this();
    m_window->makeKeyAndOrderFront(sender);
}

void MoveAxesController::onMoveAxes(void* sender)
{
    double offsets[3];
    double angles[3];
    bool bAllZero = true;
    for (int i = 0; i < 3; ++i)
    {
        // Text that does not read is refused, never taken as 0: the field keeps it for correcting.
        platform::TextField* pRefused = !OffsetOf(m_pMoveFields[i], offsets[i])   ? m_pMoveFields[i]
                                        : !AngleOf(m_pRotateFields[i], angles[i]) ? m_pRotateFields[i]
                                                                                  : nullptr;
        // The first refused field wins, row by row and offset before angle. The model is still
        // unchanged here and the window stays open.
        if (pRefused != nullptr)
        {
            platform::beep();
            if (m_window)
                m_window->makeFirstResponder(pRefused);
            return;
        }
        // The one tolerance serves inches and radians alike; a single value above it in any row is
        // enough to make the move happen.
        bAllZero = bAllZero && std::fabs(offsets[i]) <= tavrel::geometry::g_lengthTolerance &&
                   std::fabs(angles[i]) <= tavrel::geometry::g_lengthTolerance;
    }
    if (!bAllZero)
    {
        CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
        CSketchCS* pAxes = pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
        if (pAxes == nullptr)
            return;
        CUndoManager* pUndo = pModel->GetUndoManager();
        // The operation opens before the axes change and is committed after, so the change falls
        // inside one undo step. Without an undo manager the axes still move.
        if (pUndo != nullptr)
            pUndo->StartOperation(kMoveAxesOperation);
        pAxes->MoveAndRotate(offsets[0], offsets[1], offsets[2], angles[0], angles[1], angles[2]);
        if (pUndo != nullptr)
            pUndo->CommitOperation(2);
    }
    // This may run windowWillClose while the button's action is still on the stack, so that method
    // must not destroy the panel at once.
    if (m_window)
        m_window->performClose(sender);
}

// Moving m_self out leaves it empty, so a second call schedules nothing. The empty lambda matters
// only for its captured copy, which keeps the panel alive until the run loop drops it.
void MoveAxesController::windowWillClose(platform::Window&)
{
    // Let go on the next turn, as an autorelease would: the close may come from the panel's own button.
    if (std::shared_ptr<MoveAxesController> self = std::move(m_self))
        platform::RunLoop::main().performAfterDelay(0.0, [self] {});
}

const platform::ActionTable* MoveAxesController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kOnMoveAxes, platform::Action<&MoveAxesController::onMoveAxes>},
    };
    return &table;
}
