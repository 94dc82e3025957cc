// The thread class: suspended until started, the body's exception kept, terminating, waiting,
// OnTerminate on the user-interface thread after what the body posted, threads that free
// themselves, and the close-down that joins what owners left.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/classes/Messages.h"
#include "platform/classes/Thread.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Runs a given function as the thread's body and counts its own destruction in freed, which lets a
// test see when a thread that frees itself is gone.
class TBody : public TThread {
 public:
  explicit TBody(std::function<int(TBody&)> body, std::atomic<int>* freed = nullptr)
      : body_(std::move(body)), freed_(freed) {}
  // Terminate comes first so that a body watching Terminated can leave its loop and the wait can
  // end. The wait is here, not left to the base, because body_ is already destroyed when the base
  // destructor runs. A thread that frees itself is not waited for, as WaitFor throws then.
  ~TBody() override {
    Terminate();
    if (!FreeOnTerminate() && Started()) WaitFor();  // the body uses this object's members
    if (freed_) ++*freed_;
  }
  using TThread::Terminated;

 protected:
  // When the function throws, the assignment never happens and the exception passes on to the
  // caller of Execute.
  void Execute() override { ReturnValue = body_(*this); }

 private:
  std::function<int(TBody&)> body_;
  std::atomic<int>* freed_;
};

void DeliverPosted() { QCoreApplication::sendPostedEvents(); }

// Gives up after 2000 sleeps of at least a millisecond, so a condition that never holds fails the
// test instead of hanging it. done is called once more for the assertion and so must stay true. A
// failed assertion leaves only this helper, not the test.
void WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(done());
}

class Thread : public ::testing::Test {
 protected:
  void SetUp() override { InitializeMessages(); }
  // Ends still queued are delivered before the rest is joined, so that threads of one test do not
  // run on into the next.
  void TearDown() override {
    DeliverPosted();
    JoinThreads();
  }
};

TEST_F(Thread, ASuspendedThreadRunsOnlyOnceStartedAndWaitingGivesItsValue) {
  std::atomic<bool> ran = false;
  TBody t([&](TBody&) {
    ran = true;
    return 42;
  });
  // Gives a thread that ran too early the time to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(t.Started());
  EXPECT_EQ(t.WaitFor(), 0) << "a thread never started is waited for at once";
  t.Start();
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(t.FatalException());
  EXPECT_THROW(t.Start(), EThread);
}

TEST_F(Thread, TerminateStopsABodyThatWatchesForIt) {
  std::unique_ptr<TBody> t(StartThread<TBody>([](TBody& self) {
    int turns = 0;
    while (!self.Terminated()) {
      ++turns;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return turns;
  }));
  // Lets the body take some turns: terminated before its first check, it would return 0 and fail
  // the comparison below.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(t->Finished());
  t->Terminate();
  EXPECT_GT(t->WaitFor(), 0);
  EXPECT_TRUE(t->Terminated());
}

TEST_F(Thread, AnExceptionFromTheBodyIsKeptForTheOwner) {
  struct Row {
    const char* name;
    std::function<int(TBody&)> body;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"a system exception", [](TBody&) -> int { throw EConvertError("'x' is not a valid integer value"); },
       "'x' is not a valid integer value"},
      {"something else", [](TBody&) -> int { throw 7; }, "Unknown error"},
      {"waiting for itself", [](TBody& self) { return self.WaitFor(); }, "A thread cannot wait for itself"},
  };
  // The wait itself must stay quiet in each row; the failure is read from the object afterwards.
  // The thrown 7 carries no text, hence the fixed message.
  for (const Row& r : rows) {
    TBody t(r.body);
    t.Start();
    EXPECT_NO_THROW(t.WaitFor()) << r.name;
    EXPECT_TRUE(t.FatalException()) << r.name;
    EXPECT_EQ(t.FatalMessage(), r.message) << r.name;
  }
}

TEST_F(Thread, OnTerminateRunsOnTheUserInterfaceThreadAfterWhatTheBodyPostedThenTheThreadIsFreed) {
  std::atomic<int> freed = 0;
  std::vector<std::string> seen;  // user-interface thread only
  const std::thread::id ui = std::this_thread::get_id();
  // Made with new because the thread deletes itself; once started, t may only be used where it is
  // known to be alive, as in its own OnTerminate.
  auto* t = new TBody(
      [&](TBody&) -> int {
        PostToMessageThread([&] { seen.push_back("posted by the body"); });
        throw EInvalidOperation("the body failed");
      },
      &freed);
  t->SetFreeOnTerminate(true);
  t->OnTerminate.Handler = [&, t](TObject*) {
    EXPECT_EQ(std::this_thread::get_id(), ui);
    seen.push_back("terminated: " + t->FatalMessage());
  };
  EXPECT_THROW(t->WaitFor(), EThread) << "it may be gone by the time a wait returns";
  t->Start();
  // The condition delivers the posted events itself, so the body's post, the handler and the free
  // all run on this thread and seen needs no lock.
  WaitUntil([&] {
    DeliverPosted();
    return freed.load() == 1;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"posted by the body", "terminated: the body failed"}));
  EXPECT_EQ(UnjoinedThreadCount(), 0) << "freed on the user-interface thread, it was joined";
}

TEST_F(Thread, AThreadThatFreesItselfIsJoinedByTheCloseDownWhenNoLoopRunsAnyMore) {
  std::atomic<int> freed = 0;
  auto* t = new TBody([](TBody&) { return 0; }, &freed);
  t->SetFreeOnTerminate(true);
  t->Start();
  // This loop delivers nothing, so the object cannot be freed while Finished is being asked.
  WaitUntil([&] { return t->Finished(); });
  // Its end is posted and not yet delivered, as when the program's loop has stopped.
  EXPECT_EQ(UnjoinedThreadCount(), 1);
  JoinThreads();
  EXPECT_EQ(UnjoinedThreadCount(), 0);
  EXPECT_EQ(freed.load(), 0);
  DeliverPosted();
  EXPECT_EQ(freed.load(), 1) << "the end delivered late still frees it, with nothing left to join";
}

TEST_F(Thread, TheCloseDownTerminatesAndJoinsAThreadItsOwnerLeftRunning) {
  // Nothing in this test calls Terminate before JoinThreads, so the close-down has to ask for the
  // end itself or it would wait forever.
  TBody t([](TBody& self) {
    while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return 1;
  });
  t.Start();
  JoinThreads();
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.WaitFor(), 1);
}

}  // namespace
