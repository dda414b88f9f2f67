#pragma once

// The server's control port where a saved connection, a typed address or a
// protocol client names none.
constexpr int kDefaultControlPort = 3362;
