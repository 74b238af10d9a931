// Commands that portable code puts into menus: a reference-counted object owning what it does (its
// invoker) and what decides whether it is enabled or checked (its validator), registered under an
// identifier from 50000 on, so that it can be invoked, looked up and released by that number.
// Identifiers of destroyed commands are handed out again, last freed first. A release can be
// deferred to a later batch, so that a command may let go of itself while it runs.
#pragma once

#include <map>
#include <vector>

namespace tavrel::utils
{

class CommandInvoker
{
public:
    virtual ~CommandInvoker() = default;
    virtual void Invoke() = 0;
};

} // namespace tavrel::utils

namespace tavrel::ui
{

// State word bits: 1 and 2 each make the command unavailable; 8 shows a check mark.
enum : unsigned long
{
    kCommandDisabled = 1,
    kCommandUnavailable = 2,
    kCommandChecked = 8,
};

class CommandValidator
{
public:
    virtual ~CommandValidator() = default;
    virtual unsigned long GetState() = 0;
};

class Command
{
public:
    // Owns both (either may be null); registered under a new identifier with no reference yet.
    Command(utils::CommandInvoker* invoker, CommandValidator* validator);
    // Frees the invoker and the validator; a registered command leaves the registry and its
    // identifier is free again.
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual void Invoke() const;
    virtual unsigned long GetDefaultState() const { return m_defaultState; }

    int AddRef() { return static_cast<int>(++m_refCount); }
    // A count already 0 answers 0 and does nothing; the count reaching 0 deletes the command.
    int Release();
    // The validator's state, else the default state.
    unsigned long GetState() const;
    int GetId() const { return m_id; }
    void SetDefaultState(unsigned long state) { m_defaultState = state; }

    // ---- the registry
    static Command* Lookup(int id);
    // Invokes the registered command and remembers its identifier; an unknown one is only reported.
    static void InvokeCommand(int id);
    static int GetLastCommandId();
    // Deferred: remembered for DeleteCommands. Otherwise one reference of the registered command
    // goes at once (nothing for an unknown identifier or a count of 0).
    static void ReleaseCommand(int id, bool deferred);
    // Carries out the deferred releases in order (twice for an identifier listed twice).
    static void DeleteCommands();
    // Deletes every registered command without recycling identifiers (the end of the program).
    static void Cleanup();

private:
    utils::CommandInvoker* m_invoker;
    CommandValidator* m_validator;
    int m_id = 0;
    unsigned long m_defaultState = 0;
    unsigned long m_refCount = 0;
};

} // namespace tavrel::ui
