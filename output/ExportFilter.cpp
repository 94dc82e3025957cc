/*
 * Holds one process-wide library of export filters and turns its entries into file-dialog filter
 * text. StartExportFilterLibrary must come first, since ExportFilterLibrary raises while no
 * library exists; stopping discards the entries.
 */
#include "ExportFilter.h"

#include "platform/rtl/Exceptions.h"

namespace {
std::unique_ptr<TVXExportFilterLibrary>& Library() {
  static std::unique_ptr<TVXExportFilterLibrary> library;
  return library;
}
}  // namespace

const TVXExportFilterClass& TVXExportFilter::FilterClass() {
  static const TVXExportFilterClass cls{"TVXExportFilter", [](const std::string& fileName) {
                                          return std::make_unique<TVXExportFilter>(fileName);
                                        }};
  return cls;
}

void TVXExportFilterLibrary::RegisterFilter(const TVXExportFilterClass& filterClass) {
  // A temporary instance supplies the name and extension; the entry keeps the class's address, so
  // filterClass must outlive it.
  std::unique_ptr<TVXExportFilter> probe = filterClass.Create("");
  entries_.push_back({&filterClass, probe->GetFilterName(), probe->GetExtension()});
}

void TVXExportFilterLibrary::UnregisterFilter(const TVXExportFilterClass& filterClass) {
  std::unique_ptr<TVXExportFilter> probe = filterClass.Create("");
  std::string name = probe->GetFilterName();
  // Matches by filter name, not class address, and removes only the first match; an unknown name
  // changes nothing.
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->FilterName == name) {
      entries_.erase(it);
      return;
    }
}

std::string TVXExportFilterLibrary::BuildSaveFilter() const {
  std::string text = "Lumbrel file(*.VXP)|*.VXP";
  // Name "CSV" with extension "csv" appends "|CSV (*.csv)|*.csv".
  for (const TVXExportFilterLibraryEntry& e : entries_)
    text += "|" + e.FilterName + " (*." + e.FileExtension + ")|*." + e.FileExtension;
  return text;
}

TVXExportFilterLibrary& ExportFilterLibrary() {
  if (!Library()) throw EInvalidOperation("The export filter library is not started");
  return *Library();
}

void StartExportFilterLibrary() {
  // A repeated start keeps the existing library and its entries.
  if (!Library()) Library() = std::make_unique<TVXExportFilterLibrary>();
}

void StopExportFilterLibrary() { Library().reset(); }
