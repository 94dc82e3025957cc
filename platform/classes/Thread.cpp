#include "platform/classes/Thread.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/classes/Messages.h"

struct TThread::TState {
  std::thread Handle;
  std::mutex JoinLock;  // held while the handle is joined or moved
  std::atomic<bool> Terminated = false;
  std::atomic<bool> Finished = false;
  std::atomic<bool> Done = false;  // the thread touches nothing more

  // Whether the calling thread is this one (it cannot wait for its own end).
  bool IsCurrent() const;
  // Joins, unless called on the thread itself. The thread never takes the lock, so it is
  // held while waiting.
  void Join() {
    if (IsCurrent()) return;
    std::lock_guard lock(JoinLock);
    if (Handle.joinable()) Handle.join();
  }
  bool Joinable() {
    std::lock_guard lock(JoinLock);
    return Handle.joinable();
  }
};

namespace {

// The state of the thread the caller runs on, when it is one of ours.
thread_local const TThread::TState* tCurrent = nullptr;

struct TThreadRegistry {
  std::mutex Lock;
  std::vector<std::shared_ptr<TThread::TState>> Threads;
};

TThreadRegistry& Registry() {
  static TThreadRegistry* r = new TThreadRegistry();  // lives to the end of the process
  return *r;
}

// Joins the threads that have ended, so the list holds only those that may still run.
void Reap() {
  std::vector<std::shared_ptr<TThread::TState>> ended;
  {
    TThreadRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    auto it = std::stable_partition(r.Threads.begin(), r.Threads.end(),
                                    [](const auto& s) { return !s->Done.load(std::memory_order_acquire); });
    ended.assign(it, r.Threads.end());
    r.Threads.erase(it, r.Threads.end());
  }
  for (const auto& s : ended) s->Join();
}

}  // namespace

bool TThread::TState::IsCurrent() const { return tCurrent == this; }

TThread::TThread() : state_(std::make_shared<TState>()) {}

TThread::~TThread() {
  if (!started_) return;
  // On its own thread (freed by its body or by an OnTerminate that ran there) the handle
  // stays with the module, which joins it later.
  state_->Terminated.store(true, std::memory_order_release);
  state_->Join();
}

void TThread::Terminate() { state_->Terminated.store(true, std::memory_order_release); }
bool TThread::Terminated() const { return state_->Terminated.load(std::memory_order_acquire); }
bool TThread::Finished() const { return state_->Finished.load(std::memory_order_acquire); }

void TThread::Start() {
  if (started_) throw EThread("The thread has been started already");
  Reap();
  started_ = true;
  {
    // The handle is set under its lock, so a join from the module sees it whole.
    std::lock_guard lock(state_->JoinLock);
    state_->Handle = std::thread(&TThread::Run, state_, this);
  }
  TThreadRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  r.Threads.push_back(state_);
}

void TThread::Run(std::shared_ptr<TState> state, TThread* self) {
  tCurrent = state.get();
  try {
    self->Execute();
  } catch (...) {
    self->fatal_ = std::current_exception();
  }
  const bool handOver = self->freeOnTerminate_ || static_cast<bool>(self->OnTerminate);
  const std::weak_ptr<int> alive = self->life_;
  state->Finished.store(true, std::memory_order_release);
  // After this the object may be freed at any moment: only the state is touched.
  if (handOver)
    PostToMessageThread([self, alive] {
      if (!alive.expired()) self->Ended();
    });
  state->Done.store(true, std::memory_order_release);
}

void TThread::Ended() {
  struct TFreeAfter {
    TThread* Thread;
    ~TFreeAfter() {
      if (Thread->freeOnTerminate_) delete Thread;
    }
  } freeAfter{this};
  if (OnTerminate) OnTerminate(nullptr);
}

int TThread::WaitFor() {
  if (freeOnTerminate_) throw EThread("A thread that frees itself cannot be waited for");
  if (!started_) return ReturnValue;
  if (state_->IsCurrent()) throw EThread("A thread cannot wait for itself");
  state_->Join();
  return ReturnValue;
}

std::string TThread::FatalMessage() const {
  if (!fatal_) return {};
  try {
    std::rethrow_exception(fatal_);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

void JoinThreads() {
  std::vector<std::shared_ptr<TThread::TState>> all;
  {
    TThreadRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    all.swap(r.Threads);
  }
  for (const auto& s : all) s->Terminated.store(true, std::memory_order_release);
  for (const auto& s : all) s->Join();
}

int UnjoinedThreadCount() {
  TThreadRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  return static_cast<int>(std::count_if(r.Threads.begin(), r.Threads.end(), [](const auto& s) { return s->Joinable(); }));
}
