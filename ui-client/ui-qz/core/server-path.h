#pragma once

#include <string>

// The server side of a transfer as an absolute server path. The views name a
// share's items without a leading "/" ("3:share/dir"); the data side reads a
// server path from the share root and refuses any other, and the transfer
// log shows the path the server has. One that has its "/" is kept as it is.
std::string absoluteServerPath(const std::string& path);
