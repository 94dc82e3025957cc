#include "Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<HWND, TMessageTarget*> targets;
  HWND next = 1;
  std::thread::id uiThread = std::this_thread::get_id();
  bool uiThreadSet = false;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TMessageEvent : public QEvent {
 public:
  TMessageEvent(HWND h, const TMessage& m) : QEvent(kMessageEvent), Handle(h), Message(m) {}
  HWND Handle;
  TMessage Message;
};

class TCallEvent : public QEvent {
 public:
  explicit TCallEvent(std::function<void()> f) : QEvent(kCallEvent), Call(std::move(f)) {}
  std::function<void()> Call;
};

// Events are made and queued under the registry lock and taken over under it again before
// their fields are read, so the hand-over from the posting thread is ordered by a lock our
// own code holds (Qt's queue is locked inside Qt, where thread checkers do not see it).
void Post(QEvent* event);
void TakeOver() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
}

TMessageTarget* Lookup(HWND h) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.targets.find(h);
  return it == r.targets.end() ? nullptr : it->second;
}

std::function<void(std::exception_ptr)>& ExceptionHandler() {
  static std::function<void(std::exception_ptr)> handler;
  return handler;
}

void ReportException(std::exception_ptr e) {
  if (!ExceptionHandler()) return;
  try {
    ExceptionHandler()(e);
  } catch (...) {
    // The handler's own failure has nowhere left to go.
  }
}

// Lives on the Qt application's thread and hands queued messages to their targets.
class TMessageDispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    // Before any field is read, the type too: a worker may have made the event a moment ago.
    TakeOver();
    try {
      if (e->type() == kMessageEvent) {
        auto* me = static_cast<TMessageEvent*>(e);
        if (TMessageTarget* t = Lookup(me->Handle)) t->Dispatch(me->Message);
        return true;
      }
      if (e->type() == kCallEvent) {
        auto* ce = static_cast<TCallEvent*>(e);
        std::function<void()> call = std::move(ce->Call);
        if (call) call();
        return true;
      }
    } catch (...) {
      ReportException(std::current_exception());
      return true;
    }
    return QObject::event(e);
  }
};

TMessageDispatcher* Dispatcher() {
  static TMessageDispatcher* d = [] {
    auto* obj = new TMessageDispatcher();  // lives as long as the process
    if (QCoreApplication* app = QCoreApplication::instance()) obj->moveToThread(app->thread());
    return obj;
  }();
  return d;
}

void Post(QEvent* event) {
  TMessageDispatcher* d = Dispatcher();
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  QCoreApplication::postEvent(d, event);
}

}  // namespace

void SetMessageExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  ExceptionHandler() = std::move(handler);
}

void InitializeMessages() {
  Registry& r = TheRegistry();
  {
    std::lock_guard lock(r.mutex);
    if (!r.uiThreadSet) {
      r.uiThread = std::this_thread::get_id();
      r.uiThreadSet = true;
    }
  }
  Dispatcher();
}

bool OnMessageThread() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == r.uiThread;
}

HWND AllocateHWnd(TMessageTarget& target) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  HWND h = r.next++;
  if (r.next == 0) r.next = 1;
  r.targets[h] = &target;
  return h;
}

void DeallocateHWnd(HWND handle) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.targets.erase(handle);
}

bool IsWindow(HWND handle) { return handle != 0 && Lookup(handle) != nullptr; }

bool PostMessage(HWND handle, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  if (!IsWindow(handle) || !QCoreApplication::instance()) return false;
  TMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  Post(new TMessageEvent(handle, m));
  return true;
}

TMessageTarget* WindowTarget(HWND handle) { return handle == 0 ? nullptr : Lookup(handle); }

void PostToMessageThread(std::function<void()> f) {
  if (!f) return;
  if (!QCoreApplication::instance()) {
    f();
    return;
  }
  Post(new TCallEvent(std::move(f)));
}

std::intptr_t SendMessage(HWND handle, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  if (!OnMessageThread()) return 0;
  TMessageTarget* t = Lookup(handle);
  if (!t) return 0;
  TMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  t->Dispatch(m);
  return m.Result;
}
