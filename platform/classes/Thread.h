#pragma once
// The platform's thread class: a body (Execute) that runs on a std::thread of its own.
//
// A thread is made suspended and begins with Start; StartThread<T>(...) makes one running.
// (A C++ base cannot begin a body before the derived class is constructed, so there is no
// running constructor.) An exception that leaves the body is caught and kept: the owner
// reads it through FatalException once the body has ended (after WaitFor, or in
// OnTerminate).
//
// When the body has ended, OnTerminate runs on the user-interface thread, after the messages
// the body posted; then a thread with FreeOnTerminate is freed there, which joins its
// finished std::thread. A thread freed on its own thread (there was no message loop to hand
// the end to) leaves its std::thread to the module, and JoinThreads, the module's
// close-down, joins those and any thread still running, so none outlives the program.
//
// Which thread may call: Start, WaitFor, the destructor and the setters on the thread that
// owns the object (the user-interface thread for one that frees itself), the setters before
// Start; Terminate, Terminated, Finished and the body's own members from any thread.
//
// The base destructor terminates and joins a thread still running, but by then a derived
// class's members are gone: a class whose body uses them waits in its own destructor.
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/classes/ClassInfo.h"
#include "platform/rtl/Exceptions.h"

class EThread : public Exception { using Exception::Exception; };

class TThread {
 public:
  TThread();
  // Terminates a thread that is still running and waits for it; a thread freed on its
  // own thread (from its body or OnTerminate) leaves the joining to the module.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Begins the body; EThread when it was begun before.
  void Start();
  bool Started() const { return started_; }

  // Asks the body to stop: it reads Terminated and returns.
  void Terminate();
  bool Terminated() const;
  // The body has returned (or raised).
  bool Finished() const;

  // Waits for the body to end and returns ReturnValue; at once for a thread never started.
  // EThread on the thread itself and for a thread that frees itself (it may be gone).
  int WaitFor();

  bool FreeOnTerminate() const { return freeOnTerminate_; }
  void SetFreeOnTerminate(bool v) { freeOnTerminate_ = v; }

  // What left the body, or none; read it once the body has ended.
  std::exception_ptr FatalException() const { return fatal_; }
  // Its message ("" when none).
  std::string FatalMessage() const;

  // Runs on the user-interface thread once the body has ended, before a free (Sender: none).
  TNotifyEvent OnTerminate;

  // Internal: what the thread shares with the module that joins it.
  struct TState;

 protected:
  virtual void Execute() = 0;
  int ReturnValue = 0;

 private:
  static void Run(std::shared_ptr<TState> state, TThread* self);
  void Ended();

  // Shared with the module, which joins what its owner left (a thread freed on its own
  // thread, or still running at close-down).
  std::shared_ptr<TState> state_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // expires with the object
  bool started_ = false;
  bool freeOnTerminate_ = false;
  std::exception_ptr fatal_;
};

// Makes a T with the arguments and starts it.
template <class T, class... A>
T* StartThread(A&&... args) {
  T* t = new T(std::forward<A>(args)...);
  t->Start();
  return t;
}

// The module's close-down (user-interface thread): joins the threads freed on their own
// thread and waits for every thread object still running, after asking it to terminate.
void JoinThreads();
// Threads begun and not yet joined (tests).
int UnjoinedThreadCount();
