#pragma once
// Texts of the export filters' string table. Not part of the unit's face: only the export
// filters' own files include it.
namespace export_texts {
inline constexpr const char* AbstractName = "VXAbstract";
inline constexpr const char* CsvDescription = "Comma separated text file";
inline constexpr const char* CsvName = "Comma Separated";
inline constexpr const char* HtmlDescription = "HTML document for web publishing";
inline constexpr const char* HtmlName = "HTML document";
inline constexpr const char* TextDescription = "Text export (ASCII) filter";
inline constexpr const char* TextName = "Text file";
inline constexpr const char* BadFontSize = "A text export needs a report font size above 0, not %d";
inline constexpr const char* NotStarted = "The export filter is not started";
inline constexpr const char* CannotCreateFile = "Cannot create file %s";
}  // namespace export_texts
