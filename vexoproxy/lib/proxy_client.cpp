/*
 * Opens TCP connections to an HTTP proxy and runs proxy authentication over them for the class
 * interface, ProxyClient. ConnectNonBlocking resolves the proxy to IPv4, configures a non-blocking
 * socket and waits for the connect in timed slices. Its ConnectFace argument changes only which
 * messages are logged and whether Nagle is disabled. ProxyClient::Connect validates the server and
 * target info, dials the proxy and runs the handler for the chosen auth type from AuthControlList
 * on that socket. In automatic mode it instead runs one copy of the client per auth type, each on
 * its own thread, and keeps the socket of the first type, in type order, that succeeded.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "proxy_auth.h"
#include "proxy_connect.h"
#include "proxy_http.h"
#include "proxy_log.h"
#include "vexoproxyclient.h"

namespace VexoProxy {

// Logger callback shared by every thread of the library. It is atomic so that a store from
// VEXOProxyInitLogger and reads from worker threads do not race.
std::atomic<LOGGER_FP> log_func{nullptr};

namespace {

// Logs a failure of the function interface's connect with the system's reason.
void LogFunctionConnectFailure(int err)
{
    PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient [%d]Connect failed:%s\n", std::strerror(err));
}

// Resolves host to its first IPv4 address. False when it cannot.
bool ResolveIPv4(const char* host, uint16_t port, ConnectFace face, struct sockaddr_in& addr)
{
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* result = nullptr;
    // No service is passed, so the port is not resolved here. It is written into the copied
    // address below, converted to network order by htons.
    int rc = getaddrinfo(host, nullptr, &hints, &result);
    if (rc != 0 || !result) {
        if (face == ConnectFace::kFunction)
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient [%d]Proxy server could not be resolved.\n");
        else if (rc != 0)
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]getaddrinfo failed\n");
        else
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Failed to resolve proxy\n");
        if (result)
            freeaddrinfo(result);
        return false;
    }
    // Only the first entry is used. With AF_INET hints its ai_addr is a sockaddr_in, so copying
    // sizeof addr bytes fits.
    std::memcpy(&addr, result->ai_addr, sizeof addr);
    freeaddrinfo(result);
    addr.sin_port = htons(port);
    return true;
}

// Linger 1 s, non-blocking, and for the function interface no Nagle delay. False on failure.
bool SetupProxySocket(int fd, ConnectFace face)
{
    const bool cls = face == ConnectFace::kClass;
    struct linger lg = {1, 1};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) != 0) {
        if (cls)
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Set linger failed\n");
        return false;
    }
    int fl = fcntl(fd, F_GETFL, 0);
    if (fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0) {
        if (cls)
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Set non-blocking failed\n");
        return false;
    }
    int on = 1;
    // The || lets the class interface return true without touching TCP_NODELAY. Only the function
    // interface's result depends on that setsockopt.
    return cls || setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

// Waits for a connect in progress. 0 connected, else the failure's errno (or ETIMEDOUT).
int WaitConnected(int fd, int slice_ms, int slices, ConnectFace face)
{
    const bool cls = face == ConnectFace::kClass;
    // Each slice waits up to slice_ms for writability, and a slice that times out simply starts
    // the next. The total wait is therefore at most slices × slice_ms, for example 13 × 800 ms for
    // ConnectToProxy(10).
    for (int i = 0; i < slices; ++i) {
        int r = WaitSocket(fd, true, slice_ms);
        if (r < 0) {
            // errno is saved before logging, because logging may overwrite it.
            int err = errno;
            if (cls)
                PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Select failed\n");
            else
                PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient [%d]Select interrupt\n");
            return err;
        }
        if (r == 0) {
            if (!cls)
                PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient [%d]Socket connect timeout\n");
            continue;
        }
        // Writable also means "failed" (e.g. refused): the pending error decides.
        int err = 0;
        socklen_t len = sizeof err;
        // If SO_ERROR itself cannot be read, the errno of that call is reported as the connect
        // failure.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0) {
            if (cls)
                PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Failed to connect '%d'\n", err);
            else
                PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient [%d]Error in connection() %d - %s\n", err,
                                std::strerror(err));
        }
        // A pending error of 0 means the connect completed, so 0 is returned as success.
        return err;
    }
    if (cls)
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Select timed out\n");
    else
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient [%d]connect retry %d times and fail\n", slices - 1);
    return ETIMEDOUT;
}

}  // namespace

// Returns a connected, non-blocking, close-on-exec socket that the caller owns, or -1. On every
// failure after the socket is created, the descriptor is closed here.
int ConnectNonBlocking(const char* host, uint16_t port, int slice_ms, int slices, ConnectFace face)
{
    const bool cls = face == ConnectFace::kClass;
    struct sockaddr_in addr;
    if (!ResolveIPv4(host, port, face, addr))
        return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (cls)
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Cannot create proxy socket\n");
        else
            LogFunctionConnectFailure(errno);
        return -1;
    }
    int err = 0;
    if (!SetupProxySocket(fd, face)) {
        // The setup helper returns only a bool, so the current errno is taken, with EINVAL used
        // when errno is 0. This keeps err nonzero so that the socket is closed.
        err = errno != 0 ? errno : EINVAL;
    } else if (::connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        // A non-blocking connect normally reports EINPROGRESS, and only that case enters the wait
        // loop. Any other errno is final.
        if (err == EINPROGRESS)
            err = WaitConnected(fd, slice_ms, slices, face);
        else if (cls)
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Failed to connect '%d'\n", err);
    }
    if (err == 0)
        return fd;
    if (!cls)
        LogFunctionConnectFailure(err);
    close(fd);
    return -1;
}

ProxyClient::ProxyClient()
    : realAuthType(PROXY_AUTO_AUTH),
      pProxyServerInfo(nullptr),
      pProxyTargetInfo(nullptr),
      pProxyAuthInfo(nullptr),
      socket(-1),
      basicOnlyWhenOffered(false)
{
}

// Copies share the original's info structs, since only the pointers are copied, but never its
// socket. Each copy starts with -1, so destroying a copy cannot close the original's connection.
ProxyClient::ProxyClient(const ProxyClient& other)
    : realAuthType(other.realAuthType),
      pProxyServerInfo(other.pProxyServerInfo),
      pProxyTargetInfo(other.pProxyTargetInfo),
      pProxyAuthInfo(other.pProxyAuthInfo),
      socket(-1),
      basicOnlyWhenOffered(other.basicOnlyWhenOffered)
{
}

// Destruction closes any socket the client still owns. Call Handover first to keep it.
ProxyClient::~ProxyClient() { Close(); }

void ProxyClient::SetInfo(PROXY_SERVER_INFO* server, PROXY_TARGET_INFO* target, PROXY_AUTH_INFO* auth)
{
    pProxyServerInfo = server;
    pProxyTargetInfo = target;
    pProxyAuthInfo = auth;
    // With no auth info the client uses automatic mode. The three structs are borrowed, not
    // copied, and are dereferenced by every later Connect.
    realAuthType = auth ? auth->AuthType : PROXY_AUTO_AUTH;
}

int ProxyClient::Handover()
{
    // Transfers ownership of the descriptor: afterwards the client's Close and destructor leave it
    // alone.
    int fd = socket;
    socket = -1;
    return fd;
}

void ProxyClient::Close()
{
    if (socket >= 0)
        CloseSocket(socket);
    socket = -1;
}

// Checks presence only: both infos set, both addresses non-empty and both ports nonzero. It
// returns -1 at the first failure and 0 otherwise.
int ProxyClient::CheckParameters() const
{
    if (!pProxyServerInfo) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]proxy not set\n");
        return -1;
    }
    if (!pProxyServerInfo->szProxyAddress || !*pProxyServerInfo->szProxyAddress) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]proxy ip is not set\n");
        return -1;
    }
    if (pProxyServerInfo->ProxyPort == 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]proxy port is not valid: '%u'\n", 0u);
        return -1;
    }
    if (!pProxyTargetInfo) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]target not set\n");
        return -1;
    }
    if (!pProxyTargetInfo->szTargetAddress || !*pProxyTargetInfo->szTargetAddress) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]target ip is not set\n");
        return -1;
    }
    if (pProxyTargetInfo->TargetPort == 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]target port is not valid: '%u'\n", 0u);
        return -1;
    }
    return 0;
}

int ProxyClient::ConnectToProxy(int timeout_seconds)
{
    // 800 ms slices within the budget: 13 slices for 10 s.
    int slices = timeout_seconds * 1000000 / 800000 + 1;
    // Overwrites socket with the new descriptor, or with -1 when the connect fails.
    // pProxyServerInfo must already have been checked as non-null.
    socket = ConnectNonBlocking(pProxyServerInfo->szProxyAddress, pProxyServerInfo->ProxyPort, 800, slices,
                                ConnectFace::kClass);
    return socket < 0 ? -1 : 0;
}

namespace {

// The result of Connect for a handler's result.
int ConnectResultOf(int handler_rc)
{
    // Any non-negative handler result means success. Negative codes without their own mapping
    // collapse to PROXY_CONNECT_FAILED.
    if (handler_rc >= 0)
        return PROXY_CONNECT_OK;
    if (handler_rc == PROXY_RC_AUTH_REFUSED)
        return PROXY_CONNECT_AUTH_REFUSED;
    if (handler_rc == PROXY_RC_NEED_AUTH)
        return PROXY_CONNECT_AUTH_REQUIRED;
    if (handler_rc == PROXY_RC_BAD_CHALLENGE)
        return PROXY_CONNECT_BAD_CHALLENGE;
    return PROXY_CONNECT_FAILED;
}

// Of two failures, the one that tells the user more: refused credentials,
// then an NTLM challenge that cannot be answered (the proxy offered NTLM, so
// a demand from the other methods says less), then a demand for
// authentication, then anything else.
int MoreTelling(int a, int b)
{
    // The codes are checked in this order. For example, MoreTelling(PROXY_CONNECT_AUTH_REQUIRED,
    // PROXY_CONNECT_BAD_CHALLENGE) returns the challenge failure, while two plain failures stay
    // PROXY_CONNECT_FAILED.
    for (int verdict : {PROXY_CONNECT_AUTH_REFUSED, PROXY_CONNECT_BAD_CHALLENGE, PROXY_CONNECT_AUTH_REQUIRED})
        if (a == verdict || b == verdict)
            return verdict;
    return PROXY_CONNECT_FAILED;
}

}  // namespace

int ProxyClient::Connect()
{
    if (CheckParameters() < 0)
        return PROXY_CONNECT_FAILED;
    // Any earlier connection is dropped before a new one is made.
    Close();
    if (realAuthType == PROXY_AUTO_AUTH)
        return HandleAutoAuth();
    if (ConnectToProxy(10) < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Failed to establish a connection to proxy\n");
        return PROXY_CONNECT_FAILED;
    }
    // Authenticate uses the type as an index into AuthControlList, so anything outside
    // NO_AUTH..NTLMv2 is rejected here.
    if (realAuthType < PROXY_NO_AUTH || realAuthType > PROXY_NTLMv2_AUTH) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Invalid auth type: %d\n",
                        static_cast<int>(realAuthType));
        return PROXY_CONNECT_FAILED;
    }
    int rc = Authenticate();
    if (rc < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_cpp [%d]Auth failed; rc='%d'; auth_type = '%d'\n", rc,
                        static_cast<int>(realAuthType));
        return ConnectResultOf(rc);
    }
    return PROXY_CONNECT_OK;
}

int ProxyClient::Authenticate()
{
    VEXO_PROXY_AUTH_DATA auth = MakeAuthData(pProxyAuthInfo);
    if (realAuthType == PROXY_BASIC_AUTH && basicOnlyWhenOffered) {
        // In automatic mode's Basic attempt, the handler receives a way to redial. The lambda
        // reconnects through ConnectToProxy, which stores the new descriptor in socket, and
        // returns that descriptor or -1.
        return VEXOProxyClientHandleBASICAuthWhenOffered(socket, &auth, pProxyTargetInfo, [this] {
            return ConnectToProxy(10) < 0 ? -1 : socket;
        });
    }
    // Indexes the table by type value and relies on the range check in Connect.
    return AuthControlList[realAuthType].auth_cb(socket, &auth, pProxyTargetInfo);
}

int ProxyClient::HandleAutoAuth()
{
    PROXY_PRINT_MSG(PROXY_INFO, L"[INFO]lib/vexoproxyclient_cpp [%d]ProxyClient::HandleAutoAuth entering\n");
    // Each attempt owns a copy of this client, which shares its info structs, together with that
    // copy's thread and result.
    struct AuthThreadInfo {
        explicit AuthThreadInfo(const ProxyClient& base) : proxy(base), result(-1) {}
        ProxyClient proxy;
        std::thread thread_id;
        int result;
    };
    // unique_ptr keeps each attempt at a fixed address while the vector grows, because each
    // thread's lambda holds a raw pointer to its attempt.
    std::vector<std::unique_ptr<AuthThreadInfo>> attempts;
    for (int type = PROXY_NO_AUTH; type <= PROXY_NTLMv2_AUTH; ++type) {
        attempts.emplace_back(new AuthThreadInfo(*this));
        AuthThreadInfo* attempt = attempts.back().get();
        // The copy's type is never PROXY_AUTO_AUTH, so its Connect takes the single-type path
        // instead of recursing into this function.
        attempt->proxy.realAuthType = static_cast<PROXY_AUTH_TYPE>(type);
        attempt->proxy.basicOnlyWhenOffered = true;
        try {
            attempt->thread_id = std::thread([attempt] { attempt->result = attempt->proxy.Connect(); });
        } catch (const std::system_error&) {
            // The thread is then not joinable, so the loop below skips the join and sees the
            // failure result.
            attempt->result = PROXY_CONNECT_FAILED;  // counts as a failed attempt
        }
    }
    socket = -1;
    int failure = PROXY_CONNECT_FAILED;
    // Results are read in type order after each join, so the lowest successful type wins even if a
    // later type finished first. Failures are combined with MoreTelling to keep the most
    // informative one.
    for (size_t type = 0; type < attempts.size(); ++type) {
        AuthThreadInfo& attempt = *attempts[type];
        if (attempt.thread_id.joinable())
            attempt.thread_id.join();
        if (attempt.result < 0) {
            PROXY_PRINT_MSG(PROXY_INFO, L"[INFO]lib/vexoproxyclient_cpp [%d]Connect fail for auth type '%d'\n",
                            static_cast<int>(type));
            failure = MoreTelling(failure, attempt.result);
        } else if (socket < 0) {
            PROXY_PRINT_MSG(PROXY_INFO, L"[INFO]lib/vexoproxyclient_cpp [%d]Use proxy auth '%d' as result\n",
                            static_cast<int>(type));
            socket = attempt.proxy.Handover();
        } else {
            PROXY_PRINT_MSG(PROXY_INFO, L"[INFO]lib/vexoproxyclient_cpp [%d]Discard proxy auth '%d'\n",
                            static_cast<int>(type));
        }
        // Closes the socket of every attempt that was not handed over, including later successes.
        attempt.proxy.Close();
    }
    return socket < 0 ? failure : PROXY_CONNECT_OK;
}

}  // namespace VexoProxy
