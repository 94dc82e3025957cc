#pragma once
// Helpers of the rich-text tests: documents as UTF-8 texts, and the text records of a page recorded from a rich edit.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/richtext/RichEdit.h"
#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"

inline std::string Utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

// The paragraphs' texts in UTF-8, joined by '|'.
inline std::string ParagraphsOf(const TRichDocument& doc) {
  std::string out;
  for (std::size_t i = 0; i < doc.Paragraphs.size(); ++i) out += (i ? "|" : "") + Utf8(doc.Paragraphs[i].Text);
  return out;
}

inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct TTextRecord {
  int X = 0, Y = 0;
  unsigned Options = 0;
  std::string Text;  // UTF-8
  int Width = 0;     // the advances summed
};

// The text records of a metafile, from its dump.
inline std::vector<TTextRecord> TextRecords(const TMetafile& mf) {
  std::vector<TTextRecord> out;
  for (const std::string& line : DumpMetafile(mf)) {
    if (line.rfind("TEXT ", 0) != 0) continue;
    TTextRecord r;
    std::sscanf(line.c_str(), "TEXT %d,%d options=%u", &r.X, &r.Y, &r.Options);
    const std::size_t open = line.find('"'), close = line.rfind('"');
    r.Text = line.substr(open + 1, close - open - 1);
    const std::size_t dx = line.find(" dx=", close);
    for (std::size_t at = dx == std::string::npos ? line.size() : dx + 4; at < line.size();) {
      r.Width += std::atoi(line.c_str() + at);
      at = line.find(',', at);
      at = at == std::string::npos ? line.size() : at + 1;
    }
    out.push_back(r);
  }
  return out;
}

// One page: the rich edit formatted from first into rect (twips) on a recording at dpi.
struct TRecordedPage {
  int Answer = 0;
  TMetafile Page;
};

inline TRecordedPage RecordPage(TCustomRichEdit& edit, int first, TRect rectTwips, int dpi,
                                bool render = true, bool placeFirstLine = false) {
  TRecordedPage out;
  out.Page.SetWidth(dpi * 8);
  out.Page.SetHeight(dpi * 11);
  {
    TMetafileCanvas canvas(out.Page, dpi);
    TFormatRange fr;
    fr.Canvas = &canvas;
    fr.Rect = rectTwips;
    fr.PageRect = Rect(0, 0, 8 * 1440, 11 * 1440);
    fr.First = first;
    fr.PlaceFirstLine = placeFirstLine;
    out.Answer = edit.FormatRange(&fr, render);
  }
  return out;
}
