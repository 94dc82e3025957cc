#pragma once
// Message boxes. Every box the system shows goes through MessageBox, which tests can
// replace so that nothing waits for a click in a headless run.
#include <functional>
#include <string>

inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box with the text and caption (system code page) and waits; returns the
// button pressed.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// A box with the application's title and an OK button.
void ShowMessage(const std::string& text);

using TMessageBoxHook = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
// Replaces the box (tests); an empty hook restores it. Returns the previous hook.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);
