/*
 * Exercises the process-wide command registry. A command registers under a number when
 * constructed, is found and invoked by that number, and goes away by a counted release, a plain
 * delete or Cleanup(). It owns its invoker and validator, so the helper invoker counts its own
 * destruction to show when the command was freed. A release passed true is only listed, and
 * DeleteCommands() carries it out later. The first test checks absolute numbers and therefore
 * needs a process in which no command has been made yet.
 */
#include "appkit/uicommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using tavrel::ui::Command;

class Invoker : public tavrel::utils::CommandInvoker
{
public:
    // The counter is optional; tests that don't watch the lifetime leave it null.
    explicit Invoker(std::function<void()> action, int* deleted = nullptr)
        : m_action(std::move(action)), m_deleted(deleted)
    {
    }
    ~Invoker() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void Invoke() override { m_action(); }

private:
    std::function<void()> m_action;
    // Borrowed from a local of the test. A command carrying it must be freed before the body ends,
    // because the Cleanup() in TearDown() runs after those locals are gone.
    int* m_deleted;
};

// Answers with a fixed state, to be told apart from the command's own default.
class Validator : public tavrel::ui::CommandValidator
{
public:
    explicit Validator(unsigned long state) : m_state(state) {}
    unsigned long GetState() override { return m_state; }

private:
    unsigned long m_state;
};

class CommandTest : public ::testing::Test
{
protected:
    // Frees commands a test left registered, so they don't show up in the next one.
    void TearDown() override { Command::Cleanup(); }
};

// The first commands of the process: this suite runs first (and alone under ctest).
TEST(CommandIdTest, IdsStartAt50000AndFreedOnesComeBackLastFirst)
{
    auto* a = new Command(nullptr, nullptr);
    auto* b = new Command(nullptr, nullptr);
    auto* c = new Command(nullptr, nullptr);
    EXPECT_EQ(a->GetId(), 50000);
    EXPECT_EQ(b->GetId(), 50001);
    EXPECT_EQ(c->GetId(), 50002);
    // A plain delete also unregisters the command and hands its number back.
    delete b;
    EXPECT_EQ(Command::Lookup(50001), nullptr);
    auto* d = new Command(nullptr, nullptr);
    EXPECT_EQ(d->GetId(), 50001);
    // Freed numbers form a stack: 50000 goes on, then 50002. The next commands take 50002, then
    // 50000, and with the stack empty a fresh 50003.
    delete a;
    delete c;
    auto* e = new Command(nullptr, nullptr);
    auto* f = new Command(nullptr, nullptr);
    auto* g = new Command(nullptr, nullptr);
    EXPECT_EQ(e->GetId(), 50002);
    EXPECT_EQ(f->GetId(), 50000);
    EXPECT_EQ(g->GetId(), 50003);
    // Cleanup frees without recycling: fresh numbers follow.
    Command::Cleanup();
    auto* h = new Command(nullptr, nullptr);
    EXPECT_EQ(h->GetId(), 50004);
    EXPECT_EQ(Command::Lookup(50004), h);
    Command::Cleanup();
}

TEST_F(CommandTest, ReferencesDecideTheLifeOfACommand)
{
    int deleted = 0;
    auto* command = new Command(new Invoker([] {}, &deleted), nullptr);
    const int id = command->GetId();
    // Never AddRef'd: a release changes nothing and the command stays registered.
    EXPECT_EQ(command->Release(), 0);
    Command::ReleaseCommand(id, false);
    EXPECT_EQ(Command::Lookup(id), command);
    // AddRef() and Release() both return the new count.
    EXPECT_EQ(command->AddRef(), 1);
    EXPECT_EQ(command->AddRef(), 2);
    EXPECT_EQ(command->Release(), 1);
    EXPECT_EQ(deleted, 0);
    // Drops the last reference and deletes the command at once. The pointer dangles from here on,
    // so the checks use the number.
    Command::ReleaseCommand(id, false);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Command::Lookup(id), nullptr);
    // An unknown identifier is ignored.
    Command::ReleaseCommand(id, false);

    // Still registered at Cleanup: freed then, invoker and validator with it.
    int deletedAtEnd = 0;
    // No pointer is kept, as the registry alone is enough for Cleanup() to find the command.
    new Command(new Invoker([] {}, &deletedAtEnd), new Validator(0));
    Command::Cleanup();
    EXPECT_EQ(deletedAtEnd, 1);
}

TEST_F(CommandTest, StatesComeFromTheValidatorElseTheDefault)
{
    // These two live on the stack and are destroyed with the body, before TearDown() calls
    // Cleanup(), so they are not freed twice.
    Command plain(nullptr, nullptr);
    EXPECT_EQ(plain.GetState(), 0u);
    plain.SetDefaultState(8);
    EXPECT_EQ(plain.GetState(), 8u);
    Command validated(nullptr, new Validator(9));
    validated.SetDefaultState(8);
    EXPECT_EQ(validated.GetState(), 9u);
    plain.Invoke(); // nothing without an invoker
}

TEST_F(CommandTest, InvokingByIdRemembersOnlyCommandsFound)
{
    std::vector<int> runs;
    auto* one = new Command(new Invoker([&runs] { runs.push_back(1); }), nullptr);
    auto* two = new Command(new Invoker([&runs] { runs.push_back(2); }), nullptr);
    Command::InvokeCommand(two->GetId());
    Command::InvokeCommand(one->GetId());
    EXPECT_EQ(Command::GetLastCommandId(), one->GetId());
    // The failed lookup reports on standard output, which is captured to compare the exact
    // message.
    testing::internal::CaptureStdout();
    Command::InvokeCommand(49999);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find command with ID 49999\n");
    EXPECT_EQ(Command::GetLastCommandId(), one->GetId());
    EXPECT_EQ(runs, (std::vector<int>{2, 1}));
}

TEST_F(CommandTest, AReleaseFromInsideInvokeWaitsForDeleteCommands)
{
    int deleted = 0;
    int id = 0;
    int runs = 0;
    // The lambda takes id by reference because the number is known only after construction; it is
    // filled in before the first invocation.
    auto* command = new Command(new Invoker(
                                    [&]
                                    {
                                        ++runs;
                                        Command::ReleaseCommand(id, true);
                                        // Still alive to finish its own work.
                                        EXPECT_NE(Command::Lookup(id), nullptr);
                                    },
                                    &deleted),
                                nullptr);
    id = command->GetId();
    // Two references for two deferred releases: one made inside the invoker, one made below after
    // it returns.
    command->AddRef();
    command->AddRef();
    Command::InvokeCommand(id);
    EXPECT_EQ(deleted, 0);
    // Listed twice, released twice.
    Command::ReleaseCommand(id, true);
    // The same number is listed twice, so one call takes the count from 2 to 1 to 0 and deletes
    // the command.
    Command::DeleteCommands();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(runs, 1);
    // The list is empty now; a missing command is skipped.
    Command::ReleaseCommand(id, true);
    Command::DeleteCommands();
    Command::DeleteCommands();
}

TEST_F(CommandTest, AReleaseDeferredWhileDeferredReleasesRunWaitsForTheNextBatch)
{
    int deleted = 0;
    auto* second = new Command(new Invoker([] {}, &deleted), nullptr);
    second->AddRef();
    const int secondId = second->GetId();
    // The first one's invoker defers the second's release as it is freed.
    struct Deferring : tavrel::utils::CommandInvoker
    {
        int id;
        explicit Deferring(int i) : id(i) {}
        // Runs while DeleteCommands() is freeing the command that owns this invoker, so the list
        // grows in the middle of a batch.
        ~Deferring() override { Command::ReleaseCommand(id, true); }
        void Invoke() override {}
    };
    auto* first = new Command(new Deferring(secondId), nullptr);
    first->AddRef();
    Command::ReleaseCommand(first->GetId(), true);
    // This batch frees the first command only. The entry its invoker adds on the way out stays
    // listed, and the second command survives until the next call.
    Command::DeleteCommands();
    EXPECT_EQ(deleted, 0);
    Command::DeleteCommands();
    EXPECT_EQ(deleted, 1);
}

} // namespace
