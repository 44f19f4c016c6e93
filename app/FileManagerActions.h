// "Make WAV File..." in the context menu of MP3 files, through each file manager's own way of
// adding entries there: a Dolphin service menu, a Nemo action, a file-manager action (the
// desktop-file format that PCManFM-Qt and Caja read), a Thunar custom action and a Nautilus
// script. Every one hands all the selected files to one start of the program. None of them is a
// desktop entry that declares the program an application for MP3 files, so the files' own
// double-click action stays what it was.
#pragma once

#include <string>

// Writes every entry for the program at `programPath` (nothing when it is empty), replacing the
// ones an earlier start wrote, and removes the application entry that earlier versions wrote.
void WriteFileManagerActions(const std::string& programPath);

// Removes every entry, and the earlier versions' application entry; a user's own Thunar actions
// stay.
void RemoveFileManagerActions();
