// What the tests of controls share: a target for a control's action, and a key press to send it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/views/event.h"
#include "platform/views/responder.h"

namespace kvtest
{

// A control's target: it takes one action and keeps, call by call, what `read` makes of the control
// that sent it, so that a test reads the values the control reported in order.
template <class Control, class Value> class ActionTaker : public platform::Responder
{
public:
    ActionTaker(const std::string& action, std::function<Value(Control*)> read)
    {
        m_table[action] = [read = std::move(read)](platform::Responder& receiver, void* sender)
        { static_cast<ActionTaker&>(receiver).values.push_back(read(static_cast<Control*>(sender))); };
    }
    const platform::ActionTable* actionTable() const override { return &m_table; }

    std::vector<Value> values;

private:
    platform::ActionTable m_table;
};

// The key down that types `characters`, with these modifier flags, outside any window.
inline platform::Event KeyDown(const std::u16string& characters, unsigned flags = 0)
{
    return platform::Event::keyEvent(platform::Event::Type::KeyDown, platform::Point{}, flags, 0.0, nullptr,
                                     platform::String(characters), platform::String(characters), false, 0);
}

} // namespace kvtest
