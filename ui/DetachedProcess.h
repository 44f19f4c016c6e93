// Starting a program that runs on by itself, as a browser does.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// Starts arguments[0] (looked up in PATH when it has no '/') with the given arguments, directly,
// without a shell, in a session of its own, and returns without waiting for it. False when
// there is nothing to run or the program cannot be started. The ended process is reaped.
bool StartDetachedProcess(const std::vector<std::string>& arguments);

// Runs an opener such as xdg-open, which hands its address on and ends with a status that tells
// whether a program took it. True when it ends successfully, or is still running after `patience`
// (some desktops' openers run the browser in their own process until it closes); false when it
// cannot be started or ends with a failure.
bool RunOpener(const std::vector<std::string>& arguments, std::chrono::milliseconds patience);
