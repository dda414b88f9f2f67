/*
 * Runs the CONNECT exchange with an HTTP proxy on a socket that is already connected, one handler
 * per way of authenticating. Each handler builds the request from BuildConnectHead, sends it with
 * or without a Proxy-Authorization header, then hands the socket to
 * VEXOProxyClientHandleHttpResponse, which reads one answer and, on a 407 to an NTLM type-1
 * message, continues into the type-2/type-3 exchange on the same connection. Failure codes pass
 * through KeepAuthVerdict, so refused credentials, a demand for other authentication and a bad
 * challenge reach the caller unchanged while other failures become each caller's own code. The
 * NTLM handlers set the response choice on a copy of the credentials, leaving the caller's record
 * as it was.
 */
#include "proxy_auth.h"

#include <strings.h>

#include <cstdio>
#include <vector>

#include "proxy_http.h"
#include "proxy_log.h"
#include "proxy_text.h"

namespace VexoProxy {

// Each entry's type equals its index, so AuthControlList[t] is the entry for PROXY_AUTH_TYPE t
// from 0 to 3.
const VEXO_PROXY_AUTH_CONTROL AuthControlList[4] = {
    {PROXY_NO_AUTH, "NO Auth", VEXOProxyClientHandleNoAuth},
    {PROXY_BASIC_AUTH, "BASIC Auth", VEXOProxyClientHandleBASICAuth},
    {PROXY_NTLM_AUTH, "NTLMv1 Auth", VEXOProxyClientHandleNTLMv1Auth},
    {PROXY_NTLMv2_AUTH, "NTLMv2 Auth", VEXOProxyClientHandleNTLMv2Auth},
};

namespace {

// The trailing space is part of the match, so a bare "NTLM" offer that carries no challenge token
// is skipped; the comparison is case-sensitive.
const char kNtlmOffer[] = "NTLM ";
const char kBasicScheme[] = "Basic";

// Null and empty texts both count as missing.
bool HasText(const char* s) { return s && *s; }

// Shared by the Basic and NTLM handlers. Only the user name must be non-empty; password, domain
// and host need only be non-null, so an empty password or domain passes.
int auth_parameter_valid_check(const VEXO_PROXY_AUTH_DATA* auth, const PROXY_TARGET_INFO* target)
{
    if (!auth || !target) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Invalid parameter\n");
        return PROXY_RC_PARAM;
    }
    if (!HasText(target->szTargetAddress)) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Invalid parameter\n");
        return PROXY_RC_PARAM;
    }
    if (!HasText(auth->szUserName)) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Need specified user name\n");
        return PROXY_RC_PARAM;
    }
    if (!auth->szUserPasswd) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Need specified password\n");
        return PROXY_RC_PARAM;
    }
    if (!auth->szDomainName || !auth->szHostName) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Need specified domain and host\n");
        return PROXY_RC_PARAM;
    }
    return 0;
}

// Which requests are written to the log, and how.
enum class RequestLog { kNone, kBasic, kNtlmType3 };

// Sends head + "Proxy-Authorization: <scheme> <token>". The logged copy has
// the token hidden: it carries credentials or values derived from them.
int SendAuthorized(int socket, const PROXY_TARGET_INFO* target, const char* scheme, const std::string& token,
                   RequestLog log)
{
    // The head has no closing blank line yet; the header below adds it.
    std::string head = BuildConnectHead(target);
    std::string request = head + "Proxy-Authorization: " + scheme + " " + token + "\r\n\r\n";
    // An oversized request is refused whole rather than cut, reported as an encoding failure
    // instead of an I/O one.
    if (request.size() >= kRequestLimit)
        return PROXY_RC_ENCODING;
    std::string shown = head + "Proxy-Authorization: " + scheme + " <hidden>\r\n\r\n";
    if (log == RequestLog::kBasic)
        PROXY_PRINT_MSG(PROXY_WARNING, L"[WARN]lib/vexoproxyclient_auth [%d]pkt buf = '%s'\n\n", shown.c_str());
    else if (log == RequestLog::kNtlmType3)
        PROXY_PRINT_MSG(PROXY_WARNING, L"[WARN]lib/vexoproxyclient_auth [%d]%s\n\n", shown.c_str());
    // A failed or stalled send becomes PROXY_RC_IO.
    return VEXOProxyClientPacketSend(socket, request.data(), request.size(), kExchangeTimeout) < 0 ? PROXY_RC_IO : 0;
}

// The binary NTLM message travels as Base64 under the "NTLM" scheme.
int SendNtlmMessage(int socket, const PROXY_TARGET_INFO* target, const std::vector<uint8_t>& message,
                    RequestLog log)
{
    std::string token;
    if (ToBase64(message.data(), message.size(), token) < 0)
        return PROXY_RC_ENCODING;
    return SendAuthorized(socket, target, "NTLM", token, log);
}

int VEXOProxyClientHandleNTLMResponse(int socket, const HttpHeaderList& headers, PROXY_TARGET_INFO* target,
                                      VEXO_PROXY_AUTH_DATA* auth)
{
    // Starting at -1 makes the search begin with the first header; the loop stops at the first
    // NTLM offer.
    int offer = -1;
    while ((offer = headers.GetNextEntryByKey("Proxy-Authenticate", offer)) >= 0)
        if (headers.ValueAt(offer).compare(0, sizeof kNtlmOffer - 1, kNtlmOffer) == 0)
            break;
    if (offer < 0) {
        PROXY_PRINT_MSG(PROXY_ERR,
                        L"[ERROR] lib/vexoproxyclient_auth [%d]No NTLM Proxy-Authenticate, NTLM not supported?\n");
        return PROXY_RC_NEED_AUTH;
    }
    // Drops the 5 characters of "NTLM " and keeps the Base64 challenge, trimmed of trailing white
    // space.
    std::string encoded = headers.ValueAt(offer).substr(sizeof kNtlmOffer - 1);
    VEXOProxyClientStrimWhiteSpace(encoded);
    std::vector<uint8_t> type2;
    if (FromBase64(encoded, type2) < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Decode challenge from base64 failed\n");
        return PROXY_RC_BAD_CHALLENGE;
    }
    // Rejects messages too short to hold a challenge before the full parse; finer checks happen
    // while building the type-3 message.
    if (type2.size() < 25) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Proxy server returning invalid challenge!\n");
        return PROXY_RC_BAD_CHALLENGE;
    }
    std::vector<uint8_t> type3;
    int built = VEXOProxyClientNTLMResponseType3Cal(type3, type2.data(), type2.size(), auth);
    // A malformed type-2 message is told apart from other build failures, which are reported as
    // encoding failures.
    if (built == kNtlmErrBadChallenge) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Proxy server returning invalid challenge!\n");
        return PROXY_RC_BAD_CHALLENGE;
    }
    if (built < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]create type 3 message failed\n");
        return PROXY_RC_ENCODING;
    }
    // A failed send of the type-3 message is also returned as PROXY_RC_ENCODING.
    if (SendNtlmMessage(socket, target, type3, RequestLog::kNtlmType3) < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]send fail\n");
        return PROXY_RC_ENCODING;
    }
    int code = 0;
    HttpHeaderList answer;
    // Success needs both a readable answer and status 200; a read failure or any other status ends
    // as PROXY_RC_FAILED below.
    int rc = VEXOProxyReadHttpAnswer(socket, code, answer);
    if (rc == 0 && code == 200) {
        PROXY_PRINT_MSG(PROXY_WARNING, L"[WARN]lib/vexoproxyclient_auth [%d]Connection establish OK\n");
        return 0;
    }
    if (rc == 0 && code == 407)
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]phase 2 transaction failed\n");
    else if (rc == 0)
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Unhandled response code: %d\n", code);
    PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]handle pahse 2 http auth failed\n");
    // A 407 to a complete NTLM exchange: the proxy checked our responses and
    // refused them (wrong password, unknown user or domain).
    return rc == 0 && code == 407 ? PROXY_RC_AUTH_REFUSED : PROXY_RC_FAILED;
}

// True when the answer offers Basic: a 407 to Basic credentials then means
// they were refused, not that the proxy wants another scheme. Scheme names
// ignore case (RFC 7235).
bool OffersBasic(const HttpHeaderList& headers)
{
    // n is 5. The scheme must end the value or be followed by a space: "basic realm=x" matches,
    // "Basicx" does not.
    const size_t n = sizeof kBasicScheme - 1;
    for (int i = -1; (i = headers.GetNextEntryByKey("Proxy-Authenticate", i)) >= 0;) {
        const std::string& offer = headers.ValueAt(i);
        if (offer.size() >= n && strncasecmp(offer.c_str(), kBasicScheme, n) == 0 &&
            (offer.size() == n || offer[n] == ' '))
            return true;
    }
    return false;
}

// The CONNECT without credentials. 0 or PROXY_RC_IO.
int SendBareConnect(int socket, PROXY_TARGET_INFO* target)
{
    // The head closed by one empty line: no credentials are sent.
    std::string request = BuildConnectHead(target) + "\r\n";
    if (request.size() >= kRequestLimit ||
        VEXOProxyClientPacketSend(socket, request.data(), request.size(), kExchangeTimeout) < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Send proxy connect request failed\n");
        return PROXY_RC_IO;
    }
    return 0;
}

// Reads one answer: 0 for 200, kAuthDemanded for 407 (the headers say
// what the proxy wants), else a failure.
const int kAuthDemanded = 1;
// Read failures become PROXY_RC_IO, and any status other than 200 or 407 becomes
// PROXY_RC_UNEXPECTED.
int ReadAnswerUpToDemand(int socket, int& code, HttpHeaderList& headers)
{
    if (VEXOProxyReadHttpAnswer(socket, code, headers) < 0)
        return PROXY_RC_IO;
    if (code == 200) {
        PROXY_PRINT_MSG(PROXY_WARNING, L"[WARN]lib/vexoproxyclient_auth [%d]Connection establish OK\n");
        return 0;
    }
    if (code != 407) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Unhandled response code: %d\n", code);
        return PROXY_RC_UNEXPECTED;
    }
    return kAuthDemanded;
}

// Order matters: the type-1 message goes out first, and the proxy's 407 answer to it carries the
// type-2 challenge that VEXOProxyClientHandleHttpResponse answers on the same socket.
int HandleNtlm(int socket, VEXO_PROXY_AUTH_DATA* auth, PROXY_TARGET_INFO* target, int auth_type)
{
    int rc = auth_parameter_valid_check(auth, target);
    if (rc < 0)
        return rc;
    std::vector<uint8_t> type1;
    // Failures of building the type-1 message are returned as they are.
    rc = VEXOProxyClientPrepareNTLMRequest(type1, auth);
    if (rc < 0)
        return rc;
    // The type-1 message holds no secrets but is not logged.
    if (SendNtlmMessage(socket, target, type1, RequestLog::kNone) < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Send proxy connect request failed\n");
        return PROXY_RC_IO;
    }
    rc = VEXOProxyClientHandleHttpResponse(socket, auth_type, target, auth);
    if (rc < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Handle http response failed\n");
        return KeepAuthVerdict(rc, PROXY_RC_FAILED);
    }
    return 0;
}

}  // namespace

// Example: KeepAuthVerdict(PROXY_RC_UNEXPECTED, PROXY_RC_FAILED) gives -2, while
// KeepAuthVerdict(PROXY_RC_AUTH_REFUSED, PROXY_RC_FAILED) keeps -7.
int KeepAuthVerdict(int rc, int otherwise)
{
    return rc == PROXY_RC_AUTH_REFUSED || rc == PROXY_RC_NEED_AUTH || rc == PROXY_RC_BAD_CHALLENGE ? rc : otherwise;
}

// The response choice and flags start at zero; the NTLM handlers set them on their own copies. A
// null info gives all-null texts, which the parameter check refuses.
VEXO_PROXY_AUTH_DATA MakeAuthData(const PROXY_AUTH_INFO* info)
{
    VEXO_PROXY_AUTH_DATA data = {nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
    if (info) {
        data.szUserName = info->szUserName;
        data.szUserPasswd = info->szUserPasswd;
        data.szDomainName = info->szUserDomain;
        data.szHostName = info->szUserHost;
    }
    return data;
}

// For target "example.com" port 443 this gives "CONNECT example.com:443 HTTP/1.1",
// Proxy-Connection, "Host: example.com:443" and "Content-Length: 0" lines. Callers check the
// address first, because it is read as a C string here.
std::string BuildConnectHead(const PROXY_TARGET_INFO* target)
{
    std::string host(target->szTargetAddress);
    std::string port = std::to_string(target->TargetPort);
    return "CONNECT " + host + ":" + port + " HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nHost: " + host + ":" +
           port + "\r\nContent-Length: 0\r\n";
}

int VEXOProxyClientHandleHttpResponse(int socket, int auth_type, PROXY_TARGET_INFO* target,
                                      VEXO_PROXY_AUTH_DATA* auth)
{
    // Credentials may be null only when no authentication is asked for.
    if ((auth_type != PROXY_NO_AUTH && !auth) || !target || !target->szTargetAddress)
        return PROXY_RC_PARAM;
    int code = 0;
    HttpHeaderList headers;
    int rc = ReadAnswerUpToDemand(socket, code, headers);
    // 200 gives 0 and failures return at once; only a 407 goes on to the switch.
    if (rc != kAuthDemanded)
        return rc;
    switch (auth_type) {
    case PROXY_NO_AUTH:
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Peer proxy server need authentication\n");
        return PROXY_RC_NEED_AUTH;
    // Here the 407 answers credentials already sent, so an answer that still offers Basic means
    // they were refused.
    case PROXY_BASIC_AUTH:
        if (OffersBasic(headers)) {
            PROXY_PRINT_MSG(PROXY_ERR,
                            L"[ERROR] lib/vexoproxyclient_auth [%d]Basic proxy auth failed, credentials refused\n");
            return PROXY_RC_AUTH_REFUSED;
        }
        PROXY_PRINT_MSG(PROXY_ERR,
                        L"[ERROR] lib/vexoproxyclient_auth [%d]Basic proxy auth failed, Not support basic auth?\n");
        return PROXY_RC_NEED_AUTH;
    // Both NTLM types land here: the 407 carries the challenge to answer.
    default: {
        rc = VEXOProxyClientHandleNTLMResponse(socket, headers, target, auth);
        if (rc < 0) {
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]NTLM auth failed\n");
            return KeepAuthVerdict(rc, PROXY_RC_FAILED);
        }
        return 0;
    }
    }
}

// Credentials are not needed; a 407 becomes PROXY_RC_NEED_AUTH, and other failures collapse into
// PROXY_RC_IO.
int VEXOProxyClientHandleNoAuth(int socket, VEXO_PROXY_AUTH_DATA* auth, PROXY_TARGET_INFO* target)
{
    if (!target || !HasText(target->szTargetAddress))
        return PROXY_RC_PARAM;
    if (SendBareConnect(socket, target) < 0)
        return PROXY_RC_IO;
    int rc = VEXOProxyClientHandleHttpResponse(socket, PROXY_NO_AUTH, target, auth);
    if (rc < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Hanlde http response failed\n");
        return KeepAuthVerdict(rc, PROXY_RC_IO);
    }
    return 0;
}

int VEXOProxyClientProbeForBasic(int socket, PROXY_TARGET_INFO* target)
{
    if (!target || !HasText(target->szTargetAddress))
        return PROXY_RC_PARAM;
    if (SendBareConnect(socket, target) < 0)
        return PROXY_RC_IO;
    int code = 0;
    HttpHeaderList headers;
    int rc = ReadAnswerUpToDemand(socket, code, headers);
    if (rc != kAuthDemanded)
        return rc;
    // Without a Basic offer the password is never sent.
    if (!OffersBasic(headers)) {
        PROXY_PRINT_MSG(PROXY_ERR,
                        L"[ERROR] lib/vexoproxyclient_auth [%d]Proxy does not offer Basic, credentials not sent\n");
        return PROXY_RC_NEED_AUTH;
    }
    PROXY_PRINT_MSG(PROXY_INFO, L"[INFO]lib/vexoproxyclient_auth [%d]Proxy offers Basic\n");
    return kProxyBasicOffered;
}

int VEXOProxyClientHandleBASICAuthWhenOffered(int& socket, VEXO_PROXY_AUTH_DATA* auth, PROXY_TARGET_INFO* target,
                                              const std::function<int()>& reconnect)
{
    int rc = VEXOProxyClientProbeForBasic(socket, target);
    if (rc != kProxyBasicOffered)
        return rc;
    // A proxy may close the connection after its 407: the credentials go on a new one.
    CloseSocket(socket);
    // The old socket is already closed, so it is replaced even when reconnect fails; the caller
    // then holds -1 and closes nothing twice.
    socket = reconnect();
    if (socket < 0)
        return PROXY_RC_IO;
    return VEXOProxyClientHandleBASICAuth(socket, auth, target);
}

int VEXOProxyClientHandleBASICAuth(int socket, VEXO_PROXY_AUTH_DATA* auth, PROXY_TARGET_INFO* target)
{
    int rc = auth_parameter_valid_check(auth, target);
    if (rc < 0)
        return rc;
    // Basic credentials are "user:password" in Base64; the clear copy is wiped whether or not
    // encoding succeeded.
    std::string credentials = std::string(auth->szUserName) + ":" + auth->szUserPasswd;
    std::string token;
    rc = ToBase64(credentials.data(), credentials.size(), token);
    WipeString(credentials);
    if (rc < 0)
        return PROXY_RC_ENCODING;
    rc = SendAuthorized(socket, target, "Basic", token, RequestLog::kBasic);
    // The token is as good as the password, so it is wiped once sent.
    WipeString(token);
    if (rc < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Send basic req failed\n");
        // An oversized request keeps its encoding code; every other send failure is an I/O
        // failure.
        return rc == PROXY_RC_ENCODING ? PROXY_RC_ENCODING : PROXY_RC_IO;
    }
    rc = VEXOProxyClientHandleHttpResponse(socket, PROXY_BASIC_AUTH, target, auth);
    if (rc < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Handle http response failed\n");
        return KeepAuthVerdict(rc, PROXY_RC_FAILED);
    }
    return 0;
}

int VEXOProxyClientHandleNTLMv1Auth(int socket, VEXO_PROXY_AUTH_DATA* auth, PROXY_TARGET_INFO* target)
{
    if (!auth)
        return PROXY_RC_PARAM;
    // The copy keeps the caller's choice of responses unchanged; NTLMv1 sends both the NT and LM
    // responses.
    VEXO_PROXY_AUTH_DATA v1 = *auth;
    v1.hashnt = 1;
    v1.hashlm = 1;
    v1.hashntlm2 = 0;
    return HandleNtlm(socket, &v1, target, PROXY_NTLM_AUTH);
}

int VEXOProxyClientHandleNTLMv2Auth(int socket, VEXO_PROXY_AUTH_DATA* auth, PROXY_TARGET_INFO* target)
{
    if (!auth)
        return PROXY_RC_PARAM;
    // NTLMv2 sends only the NTLMv2 and LMv2 responses.
    VEXO_PROXY_AUTH_DATA v2 = *auth;
    v2.hashntlm2 = 1;
    v2.hashnt = 0;
    v2.hashlm = 0;
    return HandleNtlm(socket, &v2, target, PROXY_NTLMv2_AUTH);
}

}  // namespace VexoProxy
