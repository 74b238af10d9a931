// Fixtures of the two-point tool tests: the box scene as the active model in a view that records its
// tool tips, with a finder, a current tool manager, decimal inches and a virtual clock; and the click
// style preference set for the life of a scope.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/unitsoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tools/inference/inputpointfinder.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

namespace kvtest
{

// The box scene's view from the front, keeping every tool tip shown as (kind, text).
class TipView : public BoxSceneView
{
public:
    explicit TipView(CKorvantaModel* pModel);
    ~TipView() override;

    void ShowToolTip(const CString& text, int kind) override;
    void ShowToolTipAt(const POINT& point, const CString& text, int kind) override;
    void HideToolTip(int kind) override {}
    // The tips of a kind, oldest first.
    std::vector<std::string> TipsOf(int kind) const;

    std::vector<std::pair<int, std::string>> m_tips;
};

// "ClickStyle" set to the style through the user defaults, the compiled style back afterwards.
class ClickStyleScope
{
public:
    explicit ClickStyleScope(int style);
    ~ClickStyleScope();
    ClickStyleScope(const ClickStyleScope&) = delete;
    ClickStyleScope& operator=(const ClickStyleScope&) = delete;

private:
    std::filesystem::path m_savedFile;
    std::filesystem::path m_file;
};

class TwoPointSceneTest : public testing::Test
{
protected:
    static constexpr UINT kLeft = 0x2;
    static constexpr UINT kShift = 0x20000;
    static constexpr UINT kToolId = 30001;

    void SetUp() override;
    void TearDown() override;

    // The window pixel of a model point.
    POINT At(const tavrel::geometry::CPoint3d& p) { return view.ScreenPoint(p); }
    void Press(POINT p, UINT flags = 0) { manager.OnLButtonDown(flags | kLeft, p.x, p.y, &view); }
    void Release(POINT p, UINT flags = 0) { manager.OnLButtonUp(flags, p.x, p.y, &view); }
    void Move(POINT p, UINT flags = 0) { manager.OnMouseMove(flags, p.x, p.y, &view); }
    void Wait(double seconds) { clock.clock().advance(seconds); }

    platform::VirtualClockScope clock;
    BoxScene scene;
    TipView view{scene.m_pModel};
    CInputPointFinder finder{&view};
    CToolManager manager;
    CUnitsOptions units;
    CKorvantaModel* m_pPrevious = nullptr;
};

} // namespace kvtest
