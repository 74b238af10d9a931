#include "platform/responder.h"

#include <set>

namespace platform
{

namespace
{
Responder* g_firstResponder = nullptr;
} // namespace

Responder::~Responder()
{
    if (g_firstResponder == this)
        g_firstResponder = nullptr;
}

bool Responder::respondsToSelector(const std::string& selector) const
{
    const ActionTable* table = actionTable();
    return table != nullptr && table->count(selector) != 0;
}

bool Responder::performSelector(const std::string& selector, void* sender)
{
    const ActionTable* table = actionTable();
    if (table == nullptr)
        return false;
    auto it = table->find(selector);
    if (it == table->end())
        return false;
    it->second(*this, sender);
    return true;
}

Responder* firstResponder()
{
    return g_firstResponder;
}

void setFirstResponder(Responder* responder)
{
    g_firstResponder = responder;
}

Responder* targetForAction(const std::string& selector, Responder* target)
{
    if (target != nullptr)
        return target->respondsToSelector(selector) ? target : nullptr;
    // A chain that loops back on itself is walked once.
    std::set<const Responder*> seen;
    for (Responder* r = g_firstResponder; r != nullptr && seen.insert(r).second; r = r->nextResponder())
    {
        if (r->respondsToSelector(selector))
            return r;
    }
    return nullptr;
}

bool sendAction(const std::string& selector, Responder* target, void* sender)
{
    Responder* receiver = targetForAction(selector, target);
    return receiver != nullptr && receiver->performSelector(selector, sender);
}

void Responder::mouseEntered(const Event& event)
{
    if (m_pNext != nullptr)
        m_pNext->mouseEntered(event);
}

void Responder::mouseExited(const Event& event)
{
    if (m_pNext != nullptr)
        m_pNext->mouseExited(event);
}

} // namespace platform
