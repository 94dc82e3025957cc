#pragma once
// Window handles and window messages. A handle is an id in a registry that maps it to a
// message target; a target that goes takes its handle with it, and a message for a handle
// that is gone is dropped.
//
// Posting queues a message for the user-interface thread from any thread; messages posted
// to one handle arrive in the order they were posted. Sending delivers at once, and only
// on the user-interface thread: a send from another thread is refused.
#include <cstdint>
#include <exception>
#include <functional>

using HWND = std::uint32_t;  // 0 is no window

inline constexpr unsigned WM_USER = 1024;

struct TMessage {
  unsigned Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

class TMessageTarget {
 public:
  virtual ~TMessageTarget() = default;
  virtual void Dispatch(TMessage& message) = 0;
};

// Registers a target (user-interface thread); never returns 0.
HWND AllocateHWnd(TMessageTarget& target);
// Unregisters; later messages for the handle are dropped.
void DeallocateHWnd(HWND handle);
bool IsWindow(HWND handle);
// The target registered for the handle, or nullptr when it is not a window. Use it on the
// user-interface thread, where targets come and go.
TMessageTarget* WindowTarget(HWND handle);

// Any thread. False when the handle is not a window (nothing is queued).
bool PostMessage(HWND handle, unsigned msg, std::intptr_t wParam, std::intptr_t lParam);
// User-interface thread only; returns the target's Result, or 0 when the handle is not
// a window or the caller is on another thread.
std::intptr_t SendMessage(HWND handle, unsigned msg, std::intptr_t wParam, std::intptr_t lParam);

// Any thread: runs f on the user-interface thread, in order with the messages posted
// before it. Without a Qt application (nothing runs posted work) f runs at once.
void PostToMessageThread(std::function<void()> f);

// Where an exception goes that leaves a message handler or a posted call: it must not reach
// the Qt event loop. The forms layer puts in the application's handler; without one it is
// dropped.
void SetMessageExceptionHandler(std::function<void(std::exception_ptr)> handler);

// The user-interface thread: the thread that called this first (the program's start-up).
void InitializeMessages();
bool OnMessageThread();
