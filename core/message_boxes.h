#pragma once

class TTextSlot;

// Modal message boxes captioned with the application title; they show the
// slot's current text (an empty slot gives an empty message).
void ShowInfoMessage(const TTextSlot& text);
void ShowWarningMessage(const TTextSlot& text);

// From now on Ctrl+C (the platform's copy keys) in any message box of the
// application puts the box's text on the clipboard, on every platform (Qt's
// own copy is Windows' only); a part of the text the user selected copies as
// it is. Installs one application-wide filter; later calls do nothing.
// GUI thread, with the application object made.
void EnableMessageBoxCopy();
