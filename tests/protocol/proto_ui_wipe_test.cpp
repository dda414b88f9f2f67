// A password leaves no copy in memory the client gives back: every block
// freed on the client's thread while it logs in and closes is searched for
// the password before it goes back to the heap. The program of its own
// replaces the global operator delete for that.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "proto_ui_fixture.h"

namespace {

const char kPassword[] = "wipe-me:correct-horse-battery-7f3a9c";

thread_local bool t_watching = false;
std::atomic<int> g_freed_with_password{0};

void inspect(void* block)
{
    if (!block || !t_watching)
        return;
    // Without its first byte: emptying a string writes its terminator there
    // and leaves the rest.
    if (::memmem(block, ::malloc_usable_size(block), kPassword + 1, sizeof kPassword - 2))
        g_freed_with_password.fetch_add(1);
}

}  // namespace

// Replaced in pairs, so that every block the delete operators see comes from
// malloc.
void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* block) noexcept
{
    inspect(block);
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    inspect(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    inspect(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    inspect(block);
    std::free(block);
}

namespace {

PObject AuthAnswer(bool with_seed)
{
    PObject answer;
    answer["server"]["package_version"]["build"] = uint64_t(200);
    if (with_seed)
        answer["seed"] = uint64_t(77);
    return answer;
}

// The "auth" request that carried the password, the channel buffer that
// encoded it and the client's own copy: none is freed unwiped, whether the
// login was accepted or its answer refused, once the client is closed (the
// tab of its site).
TEST(ProtoUIWipe, PasswordIsWipedFromEveryBufferBeforeItIsFreed)
{
    struct Case {
        const char* name;
        bool with_seed;
        int result;
    };
    const Case cases[] = {{"accepted", true, 0}, {"answer refused", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({{AuthAnswer(c.with_seed)}});
        const std::string password(kPassword);
        auto* client = new ProtoUI;
        client->SetServer("127.0.0.1", server.Port());
        client->SetUser("alice", password, "");
        client->SetSSL(false, false, "", "");
        client->SetTimeout(5);

        g_freed_with_password = 0;
        t_watching = true;

        uint64_t seed = 0;
        const int result = client->Auth(seed, false);
        const std::string message = client->GetLastErrorMessage();
        delete client;
        t_watching = false;

        EXPECT_EQ(c.result, result) << message;
        ASSERT_EQ(1u, server.Requests().size());
        EXPECT_EQ(password, server.Requests()[0]["password"].asStringRef()) << "the password did go out";
        EXPECT_EQ(0, g_freed_with_password.load());
    }
}

}  // namespace
