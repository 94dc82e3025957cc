#pragma once
// The reader of rich text (RTF) into a document. It reads the part of the format that
// report texts and word processors use: the font table with character sets and the
// document's code page, the colour table, font sizes, bold, italic, underline, strike,
// \plain, the associated properties of East Asian and complex-script text (\af, \afs, \ab,
// \ai after \dbch or \rtlch; \loch, \hich and \ltrch name Latin runs), hidden text \v
// (left out), \super, \sub, \up and \dn, paragraphs with alignment, indents, spacing and
// tab stops (\tx, with \tqc and \tqr), line breaks, tabs, table cells (\cell, \nestcell:
// a tab each; \row ends a paragraph), \'hh bytes (double-byte pairs joined through the
// font's code page), \uN with \ucN fallbacks and the escapes \\ \{ \}. Other
// destinations ({\* ...}, \pict, \info, \stylesheet, headers, footers, ...) and \bin data
// are skipped.
//
// Rich text comes from outside (fields, files): the reader never raises, never loops,
// never reads past its input, and bounds what it keeps. The rule is to clamp:
// - groups nested deeper than kMaxGroupDepth are skipped with all they hold;
// - a control word longer than kMaxWordLetters is unknown (ignored); a number's digits
//   beyond kMaxNumberDigits are read and dropped, and values saturate at 32 bits;
// - font numbers and colour indices the tables lack give the default font and colour;
//   each table keeps at most kMaxTableEntries entries, a paragraph kMaxTabStops stops;
// - \binN skips N bytes or what is left; unbalanced groups close at the end of the input;
// - text beyond kMaxTextUnits UTF-16 units or kMaxParagraphs paragraphs is left out.
#include <cstddef>
#include <string_view>

#include "platform/richtext/RichDocument.h"

namespace rtf_limits {
inline constexpr std::size_t kMaxGroupDepth = 200;
inline constexpr std::size_t kMaxWordLetters = 32;
inline constexpr std::size_t kMaxNumberDigits = 10;
inline constexpr std::size_t kMaxTableEntries = 4096;
inline constexpr std::size_t kMaxCharFormats = 4096;
inline constexpr std::size_t kMaxTextUnits = std::size_t{1} << 24;
inline constexpr std::size_t kMaxParagraphs = std::size_t{1} << 20;
inline constexpr int kMaxFallbackSkip = 16;
inline constexpr std::size_t kMaxTabStops = 64;
}  // namespace rtf_limits

// True when the text is rich text: it begins with "{\rtf".
bool IsRichText(std::string_view text);

// The document the rich text holds. defaults is format 0 of the document and gives the
// face of text whose font the font table does not name.
TRichDocument ReadRtf(std::string_view rtf, const TRichCharFormat& defaults);
