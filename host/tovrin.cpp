// The program: starts every module in its order, creates the main window and runs the
// message loop until the main window closes; then the modules close down in reverse.
#include "host/Modules.h"
#include "host/Unit1.h"
#include "platform/forms/Application.h"

int main() {
  StartModules();
  TApplication& app = TApplication::Instance();
  app.Initialize();
  app.CreateForm<TForm1>();
  app.Run();
  app.Shutdown();
  StopModules();
  return 0;
}
