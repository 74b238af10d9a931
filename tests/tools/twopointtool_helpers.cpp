/*
 * Puts the box scene, a view that records its tips, the finder and the tool manager in place for a
 * two-point tool test and takes them down again. SetUp makes them the current ones; TearDown
 * undoes this after the manager has been cleared. The click style scope works on a temporary
 * preferences file for as long as it lives.
 */
#include "tests/tools/twopointtool_helpers.h"

#include <unistd.h>

#include "foundation/profile.h"
#include "geometry/vector3d.h"
#include "platform/base/defaults.h"
#include "tools/toolclasses.h"
#include "view/document/preferences.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace kvtest
{

TipView::TipView(CKorvantaModel* pModel)
{
    SetModel(pModel);
    LookAt(CPoint3d(3, -16, 6), CPoint3d(3, 0, 1.5), CVector3d(0, 0, 1), 35.0);
}

TipView::~TipView()
{
    // The fixture declares the scene before the view, so the model still exists here.
    SetModel(nullptr);
}

void TipView::ShowToolTip(const CString& text, int kind)
{
    m_tips.emplace_back(kind, text.ToUTF8());
}

void TipView::ShowToolTipAt(const POINT& point, const CString& text, int kind)
{
    m_tips.emplace_back(kind, text.ToUTF8());
}

std::vector<std::string> TipView::TipsOf(int kind) const
{
    std::vector<std::string> tips;
    for (const auto& [tipKind, text] : m_tips)
        if (tipKind == kind)
            tips.push_back(text);
    return tips;
}

ClickStyleScope::ClickStyleScope(int style)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    m_savedFile = defaults.file();
    m_file =
        std::filesystem::temp_directory_path() / ("kv_clickstyle_" + std::to_string(::getpid()) + ".conf");
    defaults.setFile(m_file);
    // Written after setFile, so the value lands in the temporary file and not the saved one.
    WriteProfileInt(u"Preferences", u"ClickStyle", style);
    Preferences::LoadDrawingOptions();
}

ClickStyleScope::~ClickStyleScope()
{
    // Done before the saved file is put back, so that file does not receive the 2.
    WriteProfileInt(u"Preferences", u"ClickStyle", 2);
    Preferences::LoadDrawingOptions();
    platform::UserDefaults::standard().setFile(m_savedFile);
    // The overload taking an error_code reports a failed removal without throwing, which matters
    // in a destructor.
    std::error_code error;
    std::filesystem::remove(m_file, error);
}

void TwoPointSceneTest::SetUp()
{
    RegisterToolClasses();
    GetShellState().Reset();
    m_pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
    units.MakeCurrent();
    CUnitsOptions::SetLengthFormat(tavrel::utils::CUnitsInfo::kDecimal);
    CUnitsOptions::SetLengthUnit(tavrel::utils::CUnitsInfo::kInches);
    CUnitsOptions::SetLengthPrecision(3);
    CUnitsOptions::SetLengthSnapEnabled(false);
    view.m_pFinder = &finder;
    CToolManager::SetCurrent(&manager);
}

void TwoPointSceneTest::TearDown()
{
    manager.Clear();
    CToolManager::SetCurrent(nullptr);
    view.m_pFinder = nullptr;
    CKorvantaModel::SetActiveModel(m_pPrevious);
}

} // namespace kvtest
