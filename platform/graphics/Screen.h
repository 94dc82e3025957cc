#pragma once
// The screen's resolution in pixels per inch: read once (from VX_SCREEN_DPI when set, as
// the tests do, else from the primary screen, else 96) and replaceable for tests.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int dpi);

// The screen's colour depth in bits per pixel (from VX_SCREEN_DEPTH when set, else the
// primary screen's, else 24), read once and replaceable for tests.
int ScreenColorDepth();
void SetScreenColorDepth(int bits);
// What the platform's NUMCOLORS device capability answers for the screen: the number of
// colours of a palette display (at most 8 bits per pixel), -1 for a true-colour display.
int ScreenNumColors();
