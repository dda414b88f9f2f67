#pragma once

#include <functional>

class ClientWindows;

// The program's main function: start-up, the event loop, shut-down.
// windowsFactory builds the windows the client manager shows, once the
// databases are open; without one the client runs its workers only. The
// result is the event loop's, or 0 after an early exit (another instance on
// the same user data folder, or a failed upgrade not moved aside), or 1
// after a message when the user data folder cannot be written.
int qMain(int argc, char** argv, const std::function<ClientWindows*()>& windowsFactory);
