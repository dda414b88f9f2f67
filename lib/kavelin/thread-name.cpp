#include "kavelin/thread-name.h"

namespace kavelin {

const char* const kClientEnd = "cli";
const char* const kServerEnd = "srv";

namespace {

// What the kernel keeps of a thread's name, without the final NUL.
constexpr size_t kMaxNameLength = 15;
const char kPrefix[] = "qm-";

// The end of the calling thread: the part of its name after the last '-',
// when it is an engine thread's name that carries one.
std::string callerEnd()
{
    char name[kMaxNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
        return std::string();
    const std::string own(name);
    if (own.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
        return std::string();
    const size_t cut = own.rfind('-');
    const std::string end = own.substr(cut + 1);
    return end == kClientEnd || end == kServerEnd ? end : std::string();
}

}  // namespace

std::string engineThreadName(const std::string& role, const std::string& end)
{
    const std::string side = end.empty() ? callerEnd() : end;
    std::string name = kPrefix + role;
    if (!side.empty()) {
        // The end outlasts the role when the name must be cut: it is what
        // tells two engines apart.
        const size_t room = kMaxNameLength - side.size() - 1;
        if (name.size() > room)
            name.resize(room);
        name += "-" + side;
    }
    if (name.size() > kMaxNameLength)
        name.resize(kMaxNameLength);
    return name;
}

void nameEngineThread(pthread_t thread, const std::string& role, const std::string& end)
{
    pthread_setname_np(thread, engineThreadName(role, end).c_str());
}

}  // namespace kavelin
