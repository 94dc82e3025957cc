#include <cstdio>

#include "output/ExportTexts.h"
#include "output/VXExport.h"

// ---- CSV

const TVXExportFilterClass& TVXCommaSeparatedFilter::FilterClass() {
  static const TVXExportFilterClass cls{"TVXCommaSeparatedFilter", [](const std::string& fileName) {
                                          return std::make_unique<TVXCommaSeparatedFilter>(fileName);
                                        }};
  return cls;
}

std::string TVXCommaSeparatedFilter::GetDescription() { return export_texts::CsvDescription; }
std::string TVXCommaSeparatedFilter::GetFilterName() { return export_texts::CsvName; }

void TVXCommaSeparatedFilter::WritePage() {
  if (LineCount <= 0) return;
  const char separator = CSVSeparator();
  std::string line;
  for (int r = 1; r <= LineCount; ++r) {
    line.clear();
    for (int c = 1; c <= ColCount; ++c) {
      line += '"';
      if (const TTextEntry* e = CellAt(c, r)) {
        // Every field is quoted, so a doubled quote is the only escape a reader needs
        // (separators and line breaks inside a quoted field are data).
        const std::string& t = e->Text;
        std::size_t from = 0;
        for (std::size_t q; (q = t.find('"', from)) != std::string::npos; from = q + 1) {
          line.append(t, from, q + 1 - from);
          line += '"';
        }
        line.append(t, from);
      }
      line += '"';
      if (c == ColCount)
        line += "\r\n";
      else
        line += separator;
    }
    WriteText(line);
  }
}

// ---- HTML

const TVXExportFilterClass& TVXHTMLDocumentFilter::FilterClass() {
  static const TVXExportFilterClass cls{"TVXHTMLDocumentFilter", [](const std::string& fileName) {
                                          return std::make_unique<TVXHTMLDocumentFilter>(fileName);
                                        }};
  return cls;
}

std::string TVXHTMLDocumentFilter::GetDescription() { return export_texts::HtmlDescription; }
std::string TVXHTMLDocumentFilter::GetFilterName() { return export_texts::HtmlName; }

void TVXHTMLDocumentFilter::CreateStream(const std::string& fileName) {
  if (fileName.empty()) {
    OutputStream = std::make_unique<TMemoryStream>();
    OwnsStream = false;
    return;
  }
  OwnsStream = true;
  TVXAbstractExportFilter::CreateStream(fileName);
}

void TVXHTMLDocumentFilter::CloseStream() {
  if (OwnsStream) TVXAbstractExportFilter::CloseStream();
}

void TVXHTMLDocumentFilter::WritePage() {
  WriteText("<TABLE WIDTH=100% CELLPADDING=2 BORDER=0>");
  const TColor baseColor = BaseFont ? BaseFont->Color() : clWindowText;
  const int baseSize = BaseFont ? BaseFont->Size() : 0;
  std::string row;
  for (int r = 1; r <= LineCount; ++r) {
    row = "<TR>";
    for (int c = 1; c <= ColCount; ++c) {
      const TTextEntry* e = CellAt(c, r);
      // An empty cell is still a cell: without its TD the later cells of the row would
      // move one column to the left.
      if (!e || e->Text.empty()) {
        row += "<TD></TD>";
        continue;
      }
      std::string attributes;
      if (e->Font->Color() != baseColor) attributes = "COLOR=\"#" + ColorToHTMLHex(e->Font->Color()) + "\"";
      if (e->Font->Size() != baseSize) attributes += " SIZE=" + HTMLRelativeSize(e->Font->Size(), baseSize);
      row += "<TD>";
      if (!attributes.empty()) row += "<FONT " + attributes + ">";
      row += HTMLEscape(e->Text);
      if (!attributes.empty()) row += "</FONT>";
      row += "</TD>";
    }
    row += "</TR>\r\n";
    WriteText(row);
  }
  WriteText("</TABLE>");
}

std::string ColorToHTMLHex(TColor color) {
  // Stored with red in the low byte: the hex digits BBGGRR read backwards in pairs.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(ColorToRGB(color)));
  return std::string{hex[4], hex[5], hex[2], hex[3], hex[0], hex[1]};
}

int HTMLFontSizeClass(int size) {
  if (size <= 8) return 0;
  if (size <= 10) return 1;
  if (size <= 12) return 2;
  if (size <= 14) return 3;
  if (size <= 18) return 4;
  if (size <= 24) return 5;
  return 7;
}

std::string HTMLRelativeSize(int itemSize, int baseSize) {
  int d = HTMLFontSizeClass(itemSize) - HTMLFontSizeClass(baseSize);
  return d >= 0 ? "+" + std::to_string(d) : std::to_string(d);
}

std::string HTMLEscape(std::string_view text) {
  // The three bytes lie below every trail byte of the double-byte code pages, so a
  // byte-wise replacement never touches part of a character.
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += ch;
    }
  }
  return out;
}
