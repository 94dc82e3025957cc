/*
 * Holds the process-wide state of the expression unit: the function library, the global
 * environment, the argument separator and the release guard. InitializeVXExpr creates the library,
 * fills it from the built-in table and then defines the start-up names in the environment;
 * FinalizeVXExpr takes both down again. In between, the parser looks a function up by name and
 * calls the entry's ElementClass to get a fresh element for each call it compiles. Outside that
 * span the accessors for library and environment return null, which callers have to check.
 */
#include "expr/ExprInternal.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ProgramInfo.h"

namespace {

// Written by start-up and close-down only, which run before and after everything else.
std::unique_ptr<TVXFunctionLibrary>& Library() {
  // A local static is constructed on first use, so the order in which source files initialise
  // their globals does not matter. It stays null until InitializeVXExpr fills it.
  static std::unique_ptr<TVXFunctionLibrary> library;
  return library;
}

std::unique_ptr<TVXEvEnvironment>& Global() {
  static std::unique_ptr<TVXEvEnvironment> global;
  return global;
}

char& Separator() {
  static char separator = ',';
  return separator;
}

constexpr const char* kVendor = "Built-in";

// One row of the built-in table. Template and Explanation are stored joined as a single
// description, and the "|" that belongs to Template marks the border between them.
struct TBuiltin {
  // A plain function pointer that makes a new element at each call, so two uses of SUM in one
  // expression keep separate state.
  TVXEvFunctionClass ElementClass;
  const char* Name;
  const char* Template;
  const char* Explanation;
  const char* ArgumentCode;
};

// Registration order is part of the library's face (an expression builder lists it).
const TBuiltin kBuiltins[] = {
    {&EvFunctionClass<TVXEvIfFunction>, "IF", "IF(<Exp>, <X>, <Y>)|",
     "Returns <X> or <Y> depending on the boolean expression <Exp>", "5BVV"},
    {&EvFunctionClass<TVXEvStrFunction>, "STR", "STR(<X>)|", "Convert a numeric <X> to a string", "7N"},
    {&EvFunctionClass<TVXEvUpperFunction>, "UPPER", "UPPER(<X>)|", "Converts a string to upper case letters", "7S"},
    {&EvFunctionClass<TVXEvLowerFunction>, "LOWER", "LOWER(<X>)|", "Converts a string to lower case letters", "7S"},
    {&EvFunctionClass<TVXEvPrettyFunction>, "PRETTY", "PRETTY(<X>)|",
     "Makes the first character upper case and the rest lower case", "7S"},
    {&EvFunctionClass<TVXEvTimeFunction>, "TIME", "TIME|", "Return current time as a string", "1"},
    {&EvFunctionClass<TVXEvDateFunction>, "DATE", "DATE|", "Return current date as a string", "1"},
    {&EvFunctionClass<TVXEvCopyFunction>, "COPY", "COPY(<X>, <St>,<Len>)|", "Returns a substring of string X", "7SNN"},
    {&EvFunctionClass<TVXEvSumFunction>, "SUM", "SUM(<X>)|", "Sums the numeric <X>", "3N"},
    {&EvFunctionClass<TVXEvCountFunction>, "COUNT", "COUNT|", "Increments for each iteration", "3"},
    {&EvFunctionClass<TVXEvMaxFunction>, "MAX", "MAX(<X>)|", "Returns the highest <X>", "3V"},
    {&EvFunctionClass<TVXEvMinFunction>, "MIN", "MIN(<X>)|", "Returns the lowest <X>", "3V"},
    {&EvFunctionClass<TVXEvAverageFunction>, "AVERAGE", "AVERAGE(<X>)|", "Returns the average of numeric <X>", "3N"},
    {&EvFunctionClass<TVXEvTrue>, "TRUE", "TRUE|", "boolean value", "5"},
    {&EvFunctionClass<TVXEvFalse>, "FALSE", "FALSE|", "boolean value", "5"},
    {&EvFunctionClass<TVXEvIntFunction>, "INT", "INT(<X>)|", "Returns the integer part of <X>", "2N"},
    {&EvFunctionClass<TVXEvFracFunction>, "FRAC", "FRAC(<X>)|", "Returns the fractional part of <X>", "2N"},
    {&EvFunctionClass<TVXEvSQRTFunction>, "SQRT", "SQRT(<X>)|", "Returns square root of <X>", "2N"},
    {&EvFunctionClass<TVXEvDivFunction>, "DIV", "DIV(<X>, <Y>) | ", "Integer division of <X> by <Y>", "2NN"},
    {&EvFunctionClass<TVXEvTypeOfFunction>, "TYPEOF", "TYPEOF(<Exp>)|", "Returns the data type of <Exp>", "6N"},
    {&EvFunctionClass<TVXEvFormatNumericFunction>, "FORMATNUMERIC", "FORMATNUMERIC(<F>,<N>)|",
     "Formats numeric <N> using the mask in <F>", "7SN"},
};
// Adding or removing a row breaks the build until this number is changed too.
static_assert(std::size(kBuiltins) == 21, "the library holds 21 built-in functions");

}  // namespace

bool& GlobalReleaseGuard() {
  static bool guard = false;
  return guard;
}

// The name list holds bare pointers to the entries, so it is emptied before the entries that own
// the memory are destroyed.
TVXLibrary::~TVXLibrary() {
  names_.Clear();
  entries_.clear();
}

void TVXLibrary::AddEntry(TVXEvFunctionClass elementClass, const std::string& name, const std::string& description,
                          const std::string& vendor, const std::string& argumentCode) {
  auto entry = std::make_unique<TVXLibraryEntry>();
  entry->Description = description;
  entry->ArgumentCode = argumentCode;
  entry->ElementClass = elementClass;
  entry->Name = name;
  entry->Vendor = vendor;
  // The bare pointer stays valid after the move below, because moving a unique_ptr, or growing the
  // vector, leaves the entry itself where it is on the heap.
  names_.AddObject(name, entry.get());
  entries_.push_back(std::move(entry));
}

// The index counts positions in the name list, not in entries_. An index out of range gives null.
TVXLibraryEntry* TVXLibrary::EntryAt(int index) const {
  if (index < 0 || index >= names_.Count()) return nullptr;
  return static_cast<TVXLibraryEntry*>(names_.Objects(index));
}

// Gives null for an unknown name. The parser passes names in upper case, so a function must be
// registered in upper case to be sure of being found.
TVXLibraryEntry* TVXLibrary::Find(std::string_view name) const {
  int i = names_.IndexOf(name);
  return i < 0 ? nullptr : static_cast<TVXLibraryEntry*>(names_.Objects(i));
}

// An unknown name, or an entry without a factory, gives an error element instead of null, so the
// failure surfaces as an expression error.
std::unique_ptr<TVXEvElement> TVXFunctionLibrary::NewFunctionElement(std::string_view name) const {
  TVXLibraryEntry* entry = Find(name);
  if (entry && entry->ElementClass) return entry->ElementClass();
  return std::make_unique<TVXEvElementError>(Format(evmsg::UnknownFunction, name));
}

TVXFunctionLibrary* EvFunctionLibrary() { return Library().get(); }

char EvArgumentSeparator() { return Separator(); }

TVXEvEnvironment* GlobalEvEnvironment() { return Global().get(); }

// Does nothing while no library exists, so functions have to be registered after InitializeVXExpr,
// and again after each close-down.
void RegisterEvFunction(TVXEvFunctionClass elementClass, const std::string& name, const std::string& description,
                        const std::string& vendor, const std::string& argumentCode) {
  if (TVXFunctionLibrary* library = EvFunctionLibrary())
    library->AddEntry(elementClass, name, description, vendor, argumentCode);
}

void InitializeVXExpr() {
  // The library doubles as the "already started" mark: a second call changes nothing and keeps
  // functions registered since the first.
  if (Library()) return;
  GlobalReleaseGuard() = false;
  Separator() = ',';
  Library() = std::make_unique<TVXFunctionLibrary>();
  // For TIME the stored description becomes "TIME|Return current time as a string".
  for (const TBuiltin& b : kBuiltins)
    RegisterEvFunction(b.ElementClass, b.Name, std::string(b.Template) + b.Explanation, kVendor, b.ArgumentCode);
  Global() = std::make_unique<TVXEvEnvironment>();
  // String literals fixed at start-up; a quote inside stays as it is (the literal runs
  // from the first quote to the last).
  Global()->DefineFunction("AppStartTime", "'" + TimeToStr(Time()) + "'");
  // The quotes make the date a string literal; a bare 1/2/2024 would compile as two divisions.
  Global()->DefineFunction("AppStartDate", "'" + DateToStr(Date()) + "'");
  Global()->DefineFunction("AppName", "'" + ApplicationTitle() + "'");
}

void FinalizeVXExpr() {
  Library().reset();
  // Out of reach first, then freed: the entries' evaluators release on the way out and
  // must not call into the environment being destroyed.
  std::unique_ptr<TVXEvEnvironment> global = std::move(Global());
  global.reset();
  GlobalReleaseGuard() = false;
}
