#pragma once

#include <string>

// True for a name that stands for one item inside its folder: not empty, not
// "." or "..", without "/" or NUL. Names that fail would, joined to a folder,
// mean the folder itself, a parent, or an item further down.
bool isPlainEntryName(const std::string& name);

// True for the name of a transfer's partial file (the engine's temporary
// name: a name, "-", eight letters, ".vexofm"). Listings leave such files
// out: a user who opened, renamed or removed one would break its transfer.
bool isTransferPartialName(const std::string& name);
