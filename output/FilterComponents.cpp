#include "output/VXExport.h"
#include "platform/classes/ClassRegistry.h"

namespace {

// Shared by every CSV filter of the process; set by the components, read by the filters.
char gCsvSeparator = '\0';

// The library may already be gone when the last window is freed at close-down; there is
// nothing left to unregister from then.
void Unregister(const TVXExportFilterClass& cls) {
  try {
    ExportFilterLibrary().UnregisterFilter(cls);
  } catch (const EInvalidOperation&) {
  }
}

}  // namespace

char CSVSeparator() { return gCsvSeparator; }
void SetCSVSeparator(char separator) { gCsvSeparator = separator; }

// ---- TVXCSVFilter

TVXCSVFilter::TVXCSVFilter(TComponent* owner) : TComponent(owner) {
  ExportFilterLibrary().RegisterFilter(TVXCommaSeparatedFilter::FilterClass());
  SetCSVSeparator(',');
}

TVXCSVFilter::~TVXCSVFilter() { Unregister(TVXCommaSeparatedFilter::FilterClass()); }

const TClassInfo& TVXCSVFilter::StaticClass() {
  // A character property: the stream writes it as a one-character string (Separator = ',').
  static const TClassInfo info(
      "TVXCSVFilter", &TComponent::StaticClass(), ComponentFactory<TVXCSVFilter>(),
      {props::String<TVXCSVFilter>(
           "Separator", [](const TVXCSVFilter& f) { return std::string(1, f.Separator()); },
           [](TVXCSVFilter& f, const std::string& v) {
             if (v.size() != 1) throw EReadError("Invalid property value");
             f.SetSeparator(v[0]);
           },
           std::nullopt)});
  return info;
}

// ---- TVXHTMLFilter

TVXHTMLFilter::TVXHTMLFilter(TComponent* owner) : TComponent(owner) {
  ExportFilterLibrary().RegisterFilter(TVXHTMLDocumentFilter::FilterClass());
}

TVXHTMLFilter::~TVXHTMLFilter() { Unregister(TVXHTMLDocumentFilter::FilterClass()); }

const TClassInfo& TVXHTMLFilter::StaticClass() {
  static const TClassInfo info("TVXHTMLFilter", &TComponent::StaticClass(), ComponentFactory<TVXHTMLFilter>());
  return info;
}

// ---- TVXTextFilter

TVXTextFilter::TVXTextFilter(TComponent* owner) : TComponent(owner) {
  ExportFilterLibrary().RegisterFilter(TVXAsciiExportFilter::FilterClass());
}

TVXTextFilter::~TVXTextFilter() { Unregister(TVXAsciiExportFilter::FilterClass()); }

const TClassInfo& TVXTextFilter::StaticClass() {
  static const TClassInfo info("TVXTextFilter", &TComponent::StaticClass(), ComponentFactory<TVXTextFilter>());
  return info;
}

void StartExportFilters() {
  for (const TClassInfo* cls : {&TVXCSVFilter::StaticClass(), &TVXHTMLFilter::StaticClass(),
                                &TVXTextFilter::StaticClass()})
    RegisterClass(*cls);
}
