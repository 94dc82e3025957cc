#pragma once
// A printer driver for tests: queues with given defaults, capabilities and paper lists;
// jobs draw on images, one per sheet, and every call is logged; the questions for
// capabilities and paper codes are counted.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/PainterDevice.h"
#include "platform/printing/PrinterDriver.h"

class TFakePrinterDriver : public TPrinterDriver {
 public:
  struct Queue {
    TPrinterQueue Info;
    TDeviceMode Defaults;
    TDeviceCaps Caps;
    std::vector<int> Papers;
    // The capabilities under given settings; none: Caps whatever they are.
    std::function<TDeviceCaps(const TDeviceMode&)> CapsUnder;
  };
  std::vector<Queue> queues;
  std::vector<std::string> log;
  std::vector<TDeviceMode> jobModes;
  std::vector<QImage> sheets;
  int capabilityQueries = 0, paperQueries = 0;

  // A 600-dpi A4 printer with a few paper sizes.
  static Queue A4Printer(const std::string& name, bool isDefault = false) {
    Queue q;
    q.Info = {name, "Fake Laser", "fake:/" + name, isDefault};
    q.Defaults.DeviceName = name;
    q.Defaults.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX;
    q.Defaults.PaperSize = 9;
    // A4 at 600 dpi is 4960 x 7016 dots; margins of 100 and 120 on both sides leave 4760 x 6776.
    q.Caps = {600, 600, 4960, 7016, 100, 120, 4760, 6776};
    q.Papers = {1, 5, 9, 11};
    return q;
  }

  std::vector<TPrinterQueue> Queues() override {
    std::vector<TPrinterQueue> out;
    for (const Queue& q : queues) out.push_back(q.Info);
    return out;
  }
  TDeviceMode DefaultDeviceMode(const std::string& queue) override { return Find(queue).Defaults; }
  TDeviceCaps Capabilities(const std::string& queue, const TDeviceMode& mode) override {
    ++capabilityQueries;
    const Queue& q = Find(queue);
    return q.CapsUnder ? q.CapsUnder(mode) : q.Caps;
  }
  std::vector<int> PaperCodes(const std::string& queue) override {
    ++paperQueries;
    return Find(queue).Papers;
  }

  class Job : public TPrintJob {
   public:
    // The first page opens at once, so one NewPage and an End give two sheets.
    Job(TFakePrinterDriver& d, const TDeviceCaps& caps) : driver_(d), caps_(caps) { Open(); }
    // Valid only until End or Abort, which drop the device.
    TCanvasDevice& Device() override { return *device_; }
    // Close must come first: it stores the drawn page, which Open would replace.
    void NewPage() override {
      driver_.log.push_back("newpage");
      Close();
      Open();
    }
    void End() override {
      driver_.log.push_back("end");
      Close();
    }
    // Skips Close, so the current page is dropped; pages already finished by NewPage stay in
    // sheets.
    void Abort() override {
      driver_.log.push_back("abort");
      device_.reset();
    }

   private:
    // 4760 x 6776 becomes 476 x 677 pixels, while the resolution stays 600 dpi.
    void Open() {
      // A tenth of the resolution keeps the images small; drawing tests use their own.
      device_ = std::make_unique<TImageDevice>(caps_.HorzRes / 10, caps_.VertRes / 10, caps_.LogPixelsX);
    }
    void Close() {
      if (device_) driver_.sheets.push_back(device_->TakeImage());
      device_.reset();
    }
    TFakePrinterDriver& driver_;
    TDeviceCaps caps_;
    std::unique_ptr<TImageDevice> device_;
  };

  // Logs before the lookup, so an unknown queue leaves its entry and mode behind and then throws.
  std::unique_ptr<TPrintJob> StartJob(const std::string& queue, const TDeviceMode& mode,
                                      const std::string& title) override {
    log.push_back("start " + queue + " \"" + title + "\"");
    jobModes.push_back(mode);
    return std::make_unique<Job>(*this, Find(queue).Caps);
  }

 private:
  // The first queue of that name wins. The reference points into queues, so callers copy from it
  // at once.
  Queue& Find(const std::string& name) {
    for (Queue& q : queues)
      if (q.Info.Name == name) return q;
    throw std::runtime_error("no fake queue " + name);
  }
};
