// A window-side object for the notification bridges: it takes any of a few selectors, records each
// call with its argument, and may run a hook from inside one (to remove itself, say).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/views/responder.h"

namespace kvtest
{

class RecordingResponder : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = []
        {
            platform::ActionTable actions;
            for (const char* selector : {"onA:", "onB:", "onTransaction:"})
            {
                actions[selector] = [selector](platform::Responder& receiver, void* argument)
                {
                    auto& self = static_cast<RecordingResponder&>(receiver);
                    self.calls.emplace_back(selector, argument);
                    if (self.hook)
                        self.hook(argument);
                };
            }
            return actions;
        }();
        return &table;
    }

    std::vector<std::pair<std::string, void*>> calls;
    std::function<void(void*)> hook;
};

} // namespace kvtest
