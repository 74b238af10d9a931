/*
 * Keeps a process-wide table from identifiers to live commands. A command enters it in its
 * constructor and leaves it in its destructor; the table holds plain pointers and no reference, so
 * lifetime rests on AddRef and Release. Invoking by number and releasing by number, at once or in
 * the deferred batch, go through Lookup.
 */
#include "appkit/uicommand.h"

#include <cstdio>

namespace tavrel::ui
{

namespace
{

constexpr int kFirstCommandId = 50000;

// Main thread only, as menus are.
struct Registry
{
    std::map<int, Command*> s_commandMap;
    int s_nextAvailableCommandId = kFirstCommandId;
    std::vector<int> s_releasedIds;
    std::vector<int> s_commandsToDelete;
    int s_lastCommand = 0;
};

// Never destroyed: commands may still be released while the program ends.
Registry& TheRegistry()
{
    static auto* registry = new Registry;
    return *registry;
}

int TakeId()
{
    Registry& r = TheRegistry();
    if (!r.s_releasedIds.empty())
    {
        // With 50003 and then 50001 given back, the next commands get 50001, then 50003, then
        // fresh numbers.
        const int id = r.s_releasedIds.back();
        r.s_releasedIds.pop_back();
        return id;
    }
    return r.s_nextAvailableCommandId++;
}

void ReleaseNow(int id)
{
    if (Command* command = Command::Lookup(id))
        command->Release();
}

} // namespace

Command::Command(utils::CommandInvoker* invoker, CommandValidator* validator)
    : m_invoker(invoker), m_validator(validator), m_id(TakeId())
{
    TheRegistry().s_commandMap[m_id] = this;
}

Command::~Command()
{
    delete m_invoker;
    delete m_validator;
    // 0 means that Cleanup has already detached the command.
    if (m_id != 0)
    {
        Registry& r = TheRegistry();
        r.s_commandMap.erase(m_id);
        r.s_releasedIds.push_back(m_id);
    }
}

void Command::Invoke() const
{
    if (m_invoker != nullptr)
        m_invoker->Invoke();
}

int Command::Release()
{
    // The count is unsigned, so going below 0 would wrap to a huge value.
    if (m_refCount == 0)
        return 0;
    const unsigned long count = --m_refCount;
    if (count == 0)
        delete this;
    return static_cast<int>(count);
}

unsigned long Command::GetState() const
{
    return m_validator != nullptr ? m_validator->GetState() : GetDefaultState();
}

Command* Command::Lookup(int id)
{
    const Registry& r = TheRegistry();
    auto it = r.s_commandMap.find(id);
    return it != r.s_commandMap.end() ? it->second : nullptr;
}

void Command::InvokeCommand(int id)
{
    Command* command = Lookup(id);
    if (command == nullptr)
    {
        std::printf("Could not find command with ID %d\n", id);
        return;
    }
    // Recorded before the call so that the running command can ask for its own number.
    TheRegistry().s_lastCommand = id;
    command->Invoke();
}

int Command::GetLastCommandId()
{
    return TheRegistry().s_lastCommand;
}

void Command::ReleaseCommand(int id, bool deferred)
{
    if (deferred)
        TheRegistry().s_commandsToDelete.push_back(id);
    else
        ReleaseNow(id);
}

void Command::DeleteCommands()
{
    // A release may defer more: take the list as it stands.
    std::vector<int> ids;
    ids.swap(TheRegistry().s_commandsToDelete);
    for (int id : ids)
        ReleaseNow(id);
}

void Command::Cleanup()
{
    Registry& r = TheRegistry();
    std::map<int, Command*> commands;
    commands.swap(r.s_commandMap);
    for (auto& [id, command] : commands)
    {
        // Keeps the destructor away from the registry. As the map is already empty, a release by
        // number from a destructor finds nothing to delete twice.
        command->m_id = 0;
        delete command;
    }
}

} // namespace tavrel::ui
