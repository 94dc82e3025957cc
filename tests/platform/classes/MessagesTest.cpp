/*
 * Checks the message queue between threads: window handles are allocated for a target, posted
 * messages wait until the Qt event loop of the UI thread runs, and sent ones are dispatched at
 * once. The tests run the loop by hand with processEvents, which makes the moment of delivery
 * exact. InitializeMessages comes before any handle is allocated.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>
#include <vector>

#include "platform/classes/Messages.h"

namespace {

class TRecorder : public TMessageTarget {
 public:
  std::vector<std::intptr_t> Seen;
  // Doubles the parameter, so a sender can tell a real answer from a default: 21 gives 42.
  void Dispatch(TMessage& m) override {
    Seen.push_back(m.WParam);
    m.Result = m.WParam * 2;
  }
};

TEST(Messages, PostedFromAWorkerArriveInOrderOnTheUiThread) {
  InitializeMessages();
  TRecorder r;
  HWND h = AllocateHWnd(r);
  std::thread worker([h] {
    for (int i = 1; i <= 100; ++i) PostMessage(h, WM_USER + 1, i, 0);
  });
  // Joined before looking at Seen, so that the hundred messages are queued and no other thread is
  // running.
  worker.join();
  EXPECT_TRUE(r.Seen.empty());  // nothing is delivered before the loop runs
  QCoreApplication::processEvents();
  ASSERT_EQ(r.Seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(r.Seen[static_cast<std::size_t>(i)], i + 1);
  DeallocateHWnd(h);
}

TEST(Messages, AMessageForAWindowThatIsGoneIsDropped) {
  InitializeMessages();
  TRecorder r;
  HWND h = AllocateHWnd(r);
  EXPECT_TRUE(PostMessage(h, WM_USER, 7, 0));
  // The message is already queued here; the loop has to drop it instead of calling a target that
  // may no longer exist.
  DeallocateHWnd(h);
  QCoreApplication::processEvents();
  EXPECT_TRUE(r.Seen.empty());
  EXPECT_FALSE(PostMessage(h, WM_USER, 8, 0));
  EXPECT_FALSE(IsWindow(h));
}

TEST(Messages, SendIsDirectAndOnlyOnTheUiThread) {
  InitializeMessages();
  TRecorder r;
  HWND h = AllocateHWnd(r);
  EXPECT_EQ(SendMessage(h, WM_USER + 4, 21, 0), 42);
  // Starts at -1 so that the 0 checked below must have come from SendMessage, which refuses a call
  // from another thread.
  std::intptr_t fromWorker = -1;
  std::thread([&] { fromWorker = SendMessage(h, WM_USER + 4, 5, 0); }).join();
  EXPECT_EQ(fromWorker, 0);
  EXPECT_EQ(r.Seen, (std::vector<std::intptr_t>{21}));
  DeallocateHWnd(h);
}

TEST(Messages, APostedCallRunsOnTheUiThreadAfterWhatWasPostedBefore) {
  InitializeMessages();
  TRecorder r;
  HWND h = AllocateHWnd(r);
  EXPECT_EQ(WindowTarget(h), &r);
  std::vector<std::intptr_t> seenByCall;
  bool onUiThread = false;
  std::thread worker([&] {
    PostMessage(h, WM_USER, 1, 0);
    PostMessage(h, WM_USER, 2, 0);
    // Captures locals by reference, which works because processEvents runs the call before they go
    // out of scope.
    PostToMessageThread([&] {
      // A copy taken at the time of the call: it holds 1 and 2 only if both messages were
      // delivered first.
      seenByCall = r.Seen;
      onUiThread = OnMessageThread();
    });
  });
  worker.join();
  EXPECT_TRUE(seenByCall.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(seenByCall, (std::vector<std::intptr_t>{1, 2}));
  EXPECT_TRUE(onUiThread);
  DeallocateHWnd(h);
  EXPECT_EQ(WindowTarget(h), nullptr);
  EXPECT_EQ(WindowTarget(0), nullptr);
}

}  // namespace
