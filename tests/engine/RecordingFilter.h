#pragma once
// An export filter that records what a run hands it: every call as a line, and every text
// line with its position (native units), alignment and text.
#include <string>
#include <vector>

#include "output/ExportFilter.h"

namespace engine_test {

struct TExportedText {
  long double X, Y;
  TAlignment Alignment;
  std::string Text;
  int Page;  // counted from the NewPage calls
  bool operator==(const TExportedText&) const = default;
};

class TRecordingFilter : public TVXExportFilter {
 public:
  TRecordingFilter() : TVXExportFilter("recorded") {}
  bool SinglePage = false;
  std::vector<std::string> Calls;  // "Start 2100 2970", "NewPage", "TextOut", "EndPage", "Finish"
  std::vector<TExportedText> Texts;

  bool GetSinglePage() override { return SinglePage; }
  void Start(int paperWidth, int paperLength, const TFont& font) override {
    TVXExportFilter::Start(paperWidth, paperLength, font);
    Calls.push_back("Start " + std::to_string(paperWidth) + " " + std::to_string(paperLength));
  }
  void NewPage() override {
    ++page_;
    Calls.push_back("NewPage");
  }
  void EndPage() override { Calls.push_back("EndPage"); }
  void Finish() override {
    TVXExportFilter::Finish();
    Calls.push_back("Finish");
  }
  void TextOut(long double x, long double y, const TFont&, TColor, TAlignment alignment,
               const std::string& text) override {
    // Runs of TextOut calls are kept as one line of the protocol.
    if (Calls.empty() || Calls.back() != "TextOut") Calls.push_back("TextOut");
    Texts.push_back({x, y, alignment, text, page_});
  }
  std::vector<std::string> TextsOfPage(int page) const {
    std::vector<std::string> out;
    for (const TExportedText& t : Texts)
      if (t.Page == page) out.push_back(t.Text);
    return out;
  }

 private:
  int page_ = 0;
};

// Attaches the filter to the report for the life of the object; export says whether the run
// draws nothing (an export run) or draws as well.
class TAttachedFilter {
 public:
  TAttachedFilter(TVXReportServices& report, TVXExportFilter& filter, bool exportRun) : run_(report.Run()) {
    run_.ExportActive = true;
    run_.ActiveFilter = &filter;
    run_.DrawOutput = !exportRun;
  }
  ~TAttachedFilter() {
    run_.ExportActive = false;
    run_.ActiveFilter = nullptr;
    run_.DrawOutput = true;
  }
  TAttachedFilter(const TAttachedFilter&) = delete;
  TAttachedFilter& operator=(const TAttachedFilter&) = delete;

 private:
  TVXRunState& run_;
};

}  // namespace engine_test
