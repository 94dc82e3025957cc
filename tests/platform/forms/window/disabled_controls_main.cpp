// A window of controls in pairs for the script beside it: each kind (button, tool button,
// speed button, edit, spin edit) once as it stays and once as the "Disable" button makes it.
// Every control shows black "MMMM", so a screenshot tells whether the ones disabled draw
// their text in the style's disabled colour. What happens is written to standard output,
// one line each: where each control lies in the window, and every click a control takes.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Spin.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Format.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

constexpr int kRowHeight = 40;
constexpr int kControlWidth = 150, kControlHeight = 28;

class TDisabledControlsWindow : public TForm {
 public:
  explicit TDisabledControlsWindow(TComponent* owner) : TForm(owner) {
    SetName("DisabledControls");
    SetText("Disabled controls test");
    SetBounds(0, 0, 400, 280);
    for (const char* column : {"kept", "disabled"}) {
      const int left = std::string(column) == "kept" ? 10 : 200;
      int row = 0;
      const auto place = [&](TControl* c, TWinControl* parent, const std::string& kind) {
        c->SetParent(parent);
        c->SetBounds(parent == this ? left : 0, parent == this ? 10 + kRowHeight * row : 0, kControlWidth,
                     kControlHeight);
        c->SetText("MMMM");
        const std::string name = kind + "-" + column;
        c->OnClick.Handler = [name](TObject*) { Say("clicked " + name); };
        if (std::string(column) == "disabled") toDisable_.push_back(c);
        const int x = parent == this ? c->Left() : parent->Left() + c->Left();
        const int y = parent == this ? c->Top() : parent->Top() + c->Top();
        places_.push_back(Format("at %s %d %d %d %d", name, x, y, kControlWidth, kControlHeight));
        ++row;
      };
      place(new TButton(this), this, "button");
      auto* bar = new TToolBar(this);
      bar->SetParent(this);
      bar->SetAlign(TAlign::alNone);
      bar->SetBounds(left, 10 + kRowHeight * row, kControlWidth, kControlHeight);
      bar->SetButtonWidth(kControlWidth);
      bar->SetButtonHeight(kControlHeight);
      place(new TToolButton(this), bar, "toolbutton");
      place(new TSpeedButton(this), this, "speedbutton");
      place(new TEdit(this), this, "edit");
      auto* spin = new TSpinEdit(this);
      place(spin, this, "spinedit");
      spin->SetMaxValue(9999);
      spin->SetValue(8888);  // the spin edit shows its number
    }
    auto* disable = new TButton(this);
    disable->SetParent(this);
    disable->SetBounds(10, 10 + kRowHeight * 5 + 10, 120, 28);
    disable->SetText("Disable");
    disable->OnClick.Handler = [this](TObject*) {
      for (TControl* c : toDisable_) c->SetEnabled(false);
      Say("disabled");
    };
    places_.push_back(Format("at disable %d %d %d %d", disable->Left(), disable->Top(), 120, 28));
  }

  void SayPlaces() const {
    for (const std::string& line : places_) Say(line);
    Say("shown");
  }

 private:
  std::vector<TControl*> toDisable_;
  std::vector<std::string> places_;
};

}  // namespace

int main() {
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  auto* window = app.CreateForm<TDisabledControlsWindow>();
  window->Show();
  window->SayPlaces();
  app.Run();
  app.Shutdown();
  return 0;
}
