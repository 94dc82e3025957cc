#pragma once
// The screen's resolution in pixels per inch: read once (from VX_SCREEN_DPI when set, as
// the tests do, else from the primary screen, else 96) and replaceable for tests.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int dpi);
