#pragma once
// The platform's common print dialog: a record in (flags, page fields, the printer's
// names and device mode) and out (what the user chose). The dialog goes through a
// runner that tests replace, so no test ever waits for a person; the real runner shows
// Qt's print dialog and must run on the user-interface thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/printing/DeviceMode.h"

class QWidget;

inline constexpr std::uint32_t PD_ALLPAGES = 0x00000000;
inline constexpr std::uint32_t PD_SELECTION = 0x00000001;
inline constexpr std::uint32_t PD_PAGENUMS = 0x00000002;
inline constexpr std::uint32_t PD_NOSELECTION = 0x00000004;
inline constexpr std::uint32_t PD_NOPAGENUMS = 0x00000008;
inline constexpr std::uint32_t PD_COLLATE = 0x00000010;
inline constexpr std::uint32_t PD_PRINTTOFILE = 0x00000020;
inline constexpr std::uint32_t PD_PRINTSETUP = 0x00000040;
inline constexpr std::uint32_t PD_NOWARNING = 0x00000080;
inline constexpr std::uint32_t PD_SHOWHELP = 0x00000800;
inline constexpr std::uint32_t PD_ENABLEPRINTHOOK = 0x00001000;
inline constexpr std::uint32_t PD_ENABLESETUPHOOK = 0x00002000;
inline constexpr std::uint32_t PD_DISABLEPRINTTOFILE = 0x00080000;
inline constexpr std::uint32_t PD_HIDEPRINTTOFILE = 0x00100000;

struct TPrintDlgData {
  std::uint32_t Flags = 0;
  std::uint16_t FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  std::uint16_t Copies = 0;  // 0 in: the device mode's count; out: 1 when the device mode keeps it
  // The printer: its device, driver and port names and device mode, in and out.
  std::string Device, Driver, Port;
  TDeviceModeHandle DevMode;
  // Called with the dialog window once it exists, and when it goes (the hooks).
  std::function<void(QWidget&)> OnInit;
  std::function<void()> OnClose;
};

class TPrintDialogRunner {
 public:
  virtual ~TPrintDialogRunner() = default;
  // True when the user confirmed; data then holds the choices.
  virtual bool Run(TPrintDlgData& data) = 0;
};

// The process-wide runner (Qt's print dialog unless replaced).
TPrintDialogRunner& PrintDialogRunner();
void SetPrintDialogRunner(std::unique_ptr<TPrintDialogRunner> runner);

// The runner over Qt's print dialog.
class TQtPrintDialogRunner : public TPrintDialogRunner {
 public:
  bool Run(TPrintDlgData& data) override;
};
