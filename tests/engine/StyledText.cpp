/*
 * Turns the text dump of a recorded page back into texts with the font and colour in force when
 * each was drawn. StyledTexts walks the dump once, in order, carrying the selected font and the
 * colour from record to record. PlayedPage feeds it a page fetched from the printer and also plays
 * that page into an image, which Dark probes.
 */
#include "tests/engine/StyledText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "output/Printer.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"

namespace engine_test {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "CREATEFONT 3 height=..." -> 3 and the rest.
std::pair<std::string, std::string> HandleAndRest(const std::string& line) {
  const std::size_t first = line.find(' ');
  const std::size_t second = line.find(' ', first + 1);
  return {line.substr(first + 1, second - first - 1), second == std::string::npos ? "" : line.substr(second + 1)};
}

}  // namespace

std::vector<TStyledText> StyledTexts(const std::vector<std::string>& records) {
  std::map<std::string, std::string> fonts;  // by object handle
  std::string font, color = "#000000";
  std::vector<TStyledText> out;
  for (const std::string& line : records) {
    if (StartsWith(line, "CREATEFONT ")) {
      auto [handle, rest] = HandleAndRest(line);
      fonts[handle] = rest;
    } else if (StartsWith(line, "CREATEPEN ") || StartsWith(line, "CREATEBRUSH ")) {
      // Handles are reused: a pen or brush under a former font's number must drop that font, or
      // selecting it would change the font of later texts.
      fonts.erase(HandleAndRest(line).first);
    } else if (StartsWith(line, "SELECTOBJECT ")) {
      auto it = fonts.find(line.substr(13));
      if (it != fonts.end()) font = it->second;
    } else if (StartsWith(line, "SETTEXTCOLOR ")) {
      color = line.substr(13);
    } else if (StartsWith(line, "TEXT ")) {
      TStyledText t;
      std::sscanf(line.c_str(), "TEXT %d,%d options=%u", &t.X, &t.Y, &t.Options);
      // The first and last quotes bound the text, so quotes inside it are kept, and a " dx="
      // inside it is not taken for the advances.
      const std::size_t open = line.find('"'), close = line.rfind('"');
      t.Text = line.substr(open + 1, close - open - 1);
      const std::size_t dx = line.find(" dx=", close);
      // " dx=5,6,7" sums to 18: atoi stops at the comma and the search moves past it. Without dx
      // the loop starts at the line's end and Width stays 0.
      for (std::size_t at = dx == std::string::npos ? line.size() : dx + 4; at < line.size();) {
        t.Width += std::atoi(line.c_str() + at);
        at = line.find(',', at);
        at = at == std::string::npos ? line.size() : at + 1;
      }
      t.Font = font;
      t.Color = color;
      out.push_back(t);
    }
  }
  return out;
}

std::vector<std::string> TextsOf(const std::vector<TStyledText>& texts) {
  std::vector<std::string> out;
  for (const TStyledText& t : texts) out.push_back(t.Text);
  return out;
}

bool TPlayedPage::Dark(int x, int y) const {
  return x >= 0 && y >= 0 && x < Image.width() && y < Image.height() && qGray(Image.pixel(x, y)) < 128;
}

TPlayedPage PlayedPage(TVXPrinter& printer, int n, int dpi) {
  TPlayedPage out;
  std::unique_ptr<TMetafile> page = printer.FetchPage(n);
  if (!page) {
    // This does not stop the test: the caller gets empty lists and a null image, for which Dark is
    // false everywhere.
    ADD_FAILURE() << "no page " << n;
    return out;
  }
  out.Records = DumpMetafile(*page);
  out.Texts = StyledTexts(out.Records);
  TImageDevice device(page->Width(), page->Height(), dpi);
  PlayMetafile(*page, device, Rect(0, 0, page->Width(), page->Height()));
  out.Image = device.TakeImage();
  return out;
}

}  // namespace engine_test
