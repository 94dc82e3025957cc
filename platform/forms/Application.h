#pragma once
// The application object: brings up Qt, creates the main form, runs the message loop on
// the user-interface thread, and shows every exception that reaches it in a message box
// and goes on.
#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/classes/Component.h"
#include "platform/forms/Forms.h"

class TApplication : public TComponent {
 public:
  static TApplication& Instance();

  // Creates the Qt application when there is none yet (the font configuration beside the
  // executable is put in place first) and records the user-interface thread.
  void Initialize();

  template <class T>
  T* CreateForm() {
    T* form = new T(this);
    if (!mainForm_) mainForm_ = form;
    form->InitializeForm();
    return form;
  }
  TCustomForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until it closes.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs pending events once; does nothing off the user-interface thread.
  void ProcessMessages();
  bool IsUiThread() const;

  std::string ExeName() const;
  void SetExeName(const std::string& path) { exeName_ = path; }
  std::string Title() const;
  void SetTitle(const std::string& t) { title_ = t; }

  // The default handler: OnException when set, else the message in a box.
  void HandleException(const std::exception& e);
  void ShowException(const std::exception& e);
  std::function<void(const std::exception&)> OnException;

  // Frees the forms (close-down).
  void Shutdown();

 private:
  TApplication();
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::string exeName_;
  std::string title_;
  std::thread::id uiThread_;
  std::unique_ptr<QApplication> qapp_;
};
