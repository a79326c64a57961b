#pragma once

class TTextSlot;

// Modal message boxes captioned with the application title; they show the
// slot's current text (an empty slot gives an empty message).
void ShowInfoMessage(const TTextSlot& text);
void ShowWarningMessage(const TTextSlot& text);
