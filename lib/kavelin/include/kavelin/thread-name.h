#pragma once
// Names of the engine's threads, as top -H, perf and /proc/<pid>/task/*/comm
// show them: "qm-<role>-<end>", the end being "cli" or "srv", so that the
// CPU of one end can be told from the other's where both run in one process
// (the tests and the benchmarks run the server side beside the client).

#include <pthread.h>

#include <string>

namespace kavelin {

// The end of an engine named in its threads' names.
extern const char* const kClientEnd;  // "cli"
extern const char* const kServerEnd;  // "srv"

// The name a thread of role gets: "qm-<role>-<end>", cut to the 15
// characters Linux keeps. An empty end takes the end of the calling thread
// when that is a named engine thread (the service thread starts the file
// finisher, which starts its sync threads), and none otherwise.
std::string engineThreadName(const std::string& role, const std::string& end = std::string());

// Gives thread that name; called where the thread is created. Naming is a
// help for whoever measures: a failure is ignored.
void nameEngineThread(pthread_t thread, const std::string& role, const std::string& end = std::string());

}  // namespace kavelin
