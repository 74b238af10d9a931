// A tool that records what its tool manager hands it, for the tests of the views that feed a tool
// manager: the call, the flags word and the point.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "model/root/korvantamodel.h"
#include "view/tool.h"

namespace kvtest
{

struct ToolCall
{
    std::string name;
    UINT flags = 0;
    int x = 0;
    int y = 0;
    bool operator==(const ToolCall&) const = default;
};

inline void PrintTo(const ToolCall& call, std::ostream* os)
{
    *os << call.name << "(" << std::hex << "0x" << call.flags << std::dec << ", " << call.x << ", " << call.y
        << ")";
}

class RecordingTool : public CTool
{
public:
    void OnLButtonDown(UINT flags, int x, int y, ISketchView*) override { Record("LDown", flags, x, y); }
    void OnLButtonUp(UINT flags, int x, int y, ISketchView*) override { Record("LUp", flags, x, y); }
    void OnLButtonDblClk(UINT flags, int x, int y, ISketchView*) override { Record("LDouble", flags, x, y); }
    void OnRButtonDown(UINT flags, int x, int y, ISketchView*) override { Record("RDown", flags, x, y); }
    void OnRButtonUp(UINT flags, int x, int y, ISketchView*) override { Record("RUp", flags, x, y); }
    void OnRButtonDblClk(UINT flags, int x, int y, ISketchView*) override { Record("RDouble", flags, x, y); }
    void OnMButtonDown(UINT flags, int x, int y, ISketchView*) override { Record("MDown", flags, x, y); }
    void OnMButtonUp(UINT flags, int x, int y, ISketchView*) override { Record("MUp", flags, x, y); }
    void OnMButtonDblClk(UINT flags, int x, int y, ISketchView*) override { Record("MDouble", flags, x, y); }
    void OnMouseMove(UINT flags, int x, int y, ISketchView*) override
    {
        Record("Move", flags, x, y);
        m_activeModelAtMove = CKorvantaModel::GetActiveModel();
    }
    bool HandlesMiddleButton() override { return m_bTakesMiddleButton; }
    void OnMouseEnter(ISketchView*) override { Record("Enter", 0, 0, 0); }
    void OnMouseLeave(ISketchView*) override { Record("Leave", 0, 0, 0); }
    bool OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView*) override
    {
        Record("KeyDown", flags, static_cast<int>(key), static_cast<int>(repeatCount));
        return m_bTakesKeys;
    }
    bool OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView*) override
    {
        Record("KeyUp", flags, static_cast<int>(key), static_cast<int>(repeatCount));
        return m_bTakesKeys;
    }
    void OnUserText(const CString& text) override
    {
        Record("Text", 0, 0, 0);
        m_texts.push_back(text);
    }
    void OnReturnKey() override { Record("Return", 0, 0, 0); }
    void OnCancel(int reason) override { Record("Cancel", 0, reason, 0); }
    bool UpdateCursor() override { return m_bSetsCursor; }

    std::vector<ToolCall> m_calls;
    std::vector<CString> m_texts;
    bool m_bTakesMiddleButton = false;
    bool m_bTakesKeys = false;
    bool m_bSetsCursor = false;
    CKorvantaModel* m_activeModelAtMove = nullptr;

private:
    void Record(const char* name, UINT flags, int x, int y) { m_calls.push_back({name, flags, x, y}); }
};

} // namespace kvtest
