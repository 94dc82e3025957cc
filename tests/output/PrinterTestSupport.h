#pragma once
// Doubles for the printer object's tests: a fake client window and a fake preview control
// that record the messages they receive, a fake master, a fake printer driver installed as
// the process-wide one, and pages that carry a marker telling them apart on a sheet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "tests/platform/printing/FakePrinterDriver.h"

namespace printer_test {

struct TSeenMessage {
  unsigned Msg;
  std::intptr_t WParam;
  std::intptr_t LParam;
  TVXPrinterStatus StatusThen;  // the watched printer object's status on arrival
  bool operator==(const TSeenMessage&) const = default;
};
inline void PrintTo(const TSeenMessage& m, std::ostream* os) {
  *os << "{" << m.Msg << ", " << m.WParam << ", " << m.LParam << ", status " << int(m.StatusThen) << "}";
}

// A client window: a control without a widget that records what reaches it.
class TFakeClient : public TWinControl {
 public:
  TFakeClient() : TWinControl(nullptr) {}
  std::vector<TSeenMessage> Seen;
  TVXPrinter* Watched = nullptr;
  std::function<void(TMessage&)> OnMessage;

 protected:
  void WndProc(TMessage& m) override {
    Seen.push_back({m.Msg, m.WParam, m.LParam, Watched ? Watched->Status() : TVXPrinterStatus::Ready});
    if (OnMessage) OnMessage(m);
  }
};

// A preview control as far as the printer object sees it.
class TFakePreview : public TFakeClient, public TVXPrinterView {
 public:
  TVXPrinter* ShownPrinter() const override { return shown_; }
  void AttachPrinter(TVXPrinter* p) override {
    ++Attachments;
    if (shown_ && shown_->ClientWindow() == this) {
      shown_->MarkPreviewShown(false);
      shown_->SetClientWindow(nullptr);
    }
    shown_ = p;
    if (p) {
      p->SetClientWindow(this);
      p->MarkPreviewShown(true);
    }
  }
  int Attachments = 0;

 private:
  TVXPrinter* shown_ = nullptr;
};

class TFakeMaster : public TFakeClient, public TVXPrinterMaster {
 public:
  HWND MasterHandle() override { return Handle(); }
  bool OwnRunBusy() override { return false; }
};

// Delivers what was posted to the user-interface thread.
inline void DeliverPosted() { QCoreApplication::sendPostedEvents(); }

// The fake driver with a hook that runs whenever a job begins its next sheet.
class THookedDriver : public TFakePrinterDriver {
 public:
  std::function<void()> OnNewPage;

  std::unique_ptr<TPrintJob> StartJob(const std::string& queue, const TDeviceMode& mode,
                                      const std::string& title) override {
    return std::make_unique<Job>(TFakePrinterDriver::StartJob(queue, mode, title), *this);
  }

 private:
  class Job : public TPrintJob {
   public:
    Job(std::unique_ptr<TPrintJob> inner, THookedDriver& d) : inner_(std::move(inner)), driver_(d) {}
    TCanvasDevice& Device() override { return inner_->Device(); }
    void NewPage() override {
      inner_->NewPage();
      if (driver_.OnNewPage) driver_.OnNewPage();
    }
    void End() override { inner_->End(); }
    void Abort() override { inner_->Abort(); }

   private:
    std::unique_ptr<TPrintJob> inner_;
    THookedDriver& driver_;
  };
};

// Installs a fake driver as the process-wide one for the life of the object.
class TFakeDriverScope {
 public:
  explicit TFakeDriverScope(std::vector<TFakePrinterDriver::Queue> queues) {
    TApplication::Instance().Initialize();
    auto d = std::make_unique<THookedDriver>();
    d->queues = std::move(queues);
    driver_ = d.get();
    SetPrinterDriver(std::move(d));
  }
  ~TFakeDriverScope() {
    DeliverPosted();
    SetPrinterDriver(nullptr);
  }
  THookedDriver& Driver() { return *driver_; }

 private:
  THookedDriver* driver_;
};

// One 600-dpi A4 printer (offsets 100 and 120 pixels: 42 and 51 native), papers Letter,
// Legal, A4, A5, or the given papers.
inline TFakePrinterDriver::Queue OfficePrinter(std::vector<int> papers = {}) {
  auto q = TFakePrinterDriver::A4Printer("Office", true);
  if (!papers.empty()) q.Papers = std::move(papers);
  return q;
}

// Page k carries a black square in slot k of a row near the top left of the page.
constexpr long double kMarkerTop = 60, kMarkerSize = 12, kMarkerStep = 24, kMarkerLeft = 60;
inline long double MarkerCentreX(int k) { return kMarkerLeft + kMarkerStep * (k - 1) + kMarkerSize / 2; }
inline long double MarkerCentreY() { return kMarkerTop + kMarkerSize / 2; }

inline void DrawMarker(TVXPrinter& p, int k) {
  TCanvas& c = *p.PageCanvas();
  c.Brush().SetColor(clBlack);
  const long double x = kMarkerLeft + kMarkerStep * (k - 1);
  c.FillRect(Rect(p.DeviceX(x), p.DeviceY(kMarkerTop), p.DeviceX(x + kMarkerSize), p.DeviceY(kMarkerTop + kMarkerSize)));
}

// Runs a whole document of n pages, each with its marker.
inline void MakeDocument(TVXPrinter& p, int n) {
  p.StartDocument();
  for (int k = 1; k <= n; ++k) {
    p.NextPage();
    DrawMarker(p, k);
  }
  p.FinishDocument();
}

// A worker thread that makes the pages of a document, each with its marker, with a gate it
// waits at before the page given (0: none).
class TPageWorker {
 public:
  TPageWorker(TVXPrinter& p, int pages, int waitBefore = 0) : thread_([&p, pages, waitBefore, this] {
      p.StartDocument();
      for (int k = 1; k <= pages; ++k) {
        if (k == waitBefore) {
          AtGate = true;
          std::unique_lock lock(mutex_);
          opened_.wait(lock, [this] { return open_; });
        }
        p.NextPage();
        DrawMarker(p, k);
        p.AnnounceProgress(k * 100 / pages);
      }
      p.FinishDocument();
    }) {}
  ~TPageWorker() {
    Open();
    if (thread_.joinable()) thread_.join();
  }
  // Waits (two seconds at most) until the worker stands at its gate.
  bool WaitAtGate() {
    for (int i = 0; i < 2000 && !AtGate; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return AtGate;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  // Lets the worker finish, waits for it and delivers what it posted.
  void Join() {
    Open();
    thread_.join();
    DeliverPosted();
  }
  std::atomic<bool> AtGate = false;

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::thread thread_;
};

inline bool IsDark(const QImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 80;
}

// Which page markers a sheet shows; `at` maps a native point to the sheet's pixels.
inline std::vector<int> MarkersOn(const QImage& sheet, const std::function<QPoint(long double, long double)>& at,
                                  int markers = 8) {
  std::vector<int> found;
  for (int k = 1; k <= markers; ++k) {
    QPoint p = at(MarkerCentreX(k), MarkerCentreY());
    if (IsDark(sheet, p.x(), p.y())) found.push_back(k);
  }
  return found;
}

}  // namespace printer_test
