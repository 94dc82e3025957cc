/*
 * Keeps the single application object that starts Qt, runs its event loop and turns exceptions
 * into message boxes. Initialize must come first, on the thread that is to own the user interface;
 * forms are created next, and Run returns at once without a main form. Exceptions caught by
 * GuardedCall or the message layer's handler pass through HandleExceptionPtr to HandleException.
 */
#include "Application.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "platform/classes/Messages.h"
#include "platform/forms/Dialogs.h"

namespace {
// QApplication keeps references to these, so they must last as long as it does.
int gArgc = 1;
char gArg0[] = "tovrin";
char* gArgv[] = {gArg0, nullptr};
}  // namespace

TApplication& TApplication::Instance() {
  static TApplication* app = new TApplication();  // lives to the end of the process
  return *app;
}

TApplication::TApplication() : TComponent(nullptr), uiThread_(std::this_thread::get_id()) {}

void TApplication::Initialize() {
  uiThread_ = std::this_thread::get_id();
  if (!std::getenv("FONTCONFIG_FILE")) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(ExeName()).parent_path();
    // For an executable in /opt/app/bin this tries /opt/app/bin/fonts.conf, then
    // /opt/app/fonts/fonts.conf. The variable must be set before Qt starts and loads its fonts.
    for (const fs::path& candidate : {dir / "fonts.conf", dir.parent_path() / "fonts" / "fonts.conf"})
      if (fs::exists(candidate)) {
        setenv("FONTCONFIG_FILE", candidate.c_str(), 1);
        break;
      }
  }
  if (!QCoreApplication::instance()) qapp_ = std::make_unique<QApplication>(gArgc, gArgv);
  InitializeMessages();
  SetMessageExceptionHandler(HandleExceptionPtr);
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  terminated_ = false;
  QApplication::exec();
  terminated_ = true;
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::quit();
}

bool TApplication::IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

void TApplication::ProcessMessages() {
  if (IsUiThread() && QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::string TApplication::ExeName() const {
  if (!exeName_.empty()) return exeName_;
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no terminating zero, so the length comes from n; a failure (-1) gives an empty
  // name.
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string TApplication::Title() const {
  if (!title_.empty()) return title_;
  return std::filesystem::path(ExeName()).stem().string();
}

void TApplication::HandleException(const std::exception& e) {
  if (OnException)
    OnException(e);
  else
    ShowException(e);
}

void TApplication::ShowException(const std::exception& e) {
  std::string msg = e.what();
  if (!msg.empty() && msg.back() != '.') msg += '.';
  MessageBox(msg, Title(), MB_OK | MB_ICONSTOP);
}

void TApplication::Shutdown() {
  mainForm_ = nullptr;
  DestroyComponents();
}

void HandleExceptionPtr(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    TApplication::Instance().HandleException(x);
  } catch (...) {
    // A thrown value not derived from std::exception has no message to show, so it gets a fixed
    // one.
    TApplication::Instance().HandleException(Exception("Unknown error"));
  }
}

void GuardedCall(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    HandleExceptionPtr(std::current_exception());
  }
}
