// The process-wide TLS contexts of data connections, one per end.
#include "kavelin/data-tls-contexts.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "bio/ssl_socket.h"
#include "channel/channel.h"

namespace {

const char* const kServerCipherList = "ECDHE+AESGCM:ECDHE+CHACHA20:ECDHE+AES:!aNULL:!eNULL";

// TLS 1.3 suites, AES-128-GCM first as in the TLS 1.2 lists: it is the
// cheaper of the two AES suites per byte, and a data connection's socket
// thread spends much of its time in the cipher. The server follows the
// client's order, so a peer that prefers another suite still gets it.
const char* const kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

// What a context was built from, as far as a stat tells: a file replaced
// (renamed over: new inode) or rewritten in place (size, mtime) or made
// unreadable (ctime) gives another stamp. File times are as fine as the
// kernel's clock tick, so a rewrite of the same size within a tick of the
// build goes unseen; renewals replace their files.
struct FileStamp {
    int error = 0;  // errno of a failed stat
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const FileStamp& o) const
    {
        return error == o.error && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

FileStamp stampOf(const std::string& path)
{
    FileStamp stamp;
    if (path.empty())
        return stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        stamp.error = errno;
        return stamp;
    }
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return stamp;
}

// The files a context was built from and their stamps when it was.
struct Source {
    std::vector<std::string> paths;
    std::vector<FileStamp> stamps;

    bool operator==(const Source& o) const { return paths == o.paths && stamps == o.stamps; }
};

Source sourceOf(std::vector<std::string> paths)
{
    Source source;
    for (const std::string& path : paths)
        source.stamps.push_back(stampOf(path));
    source.paths = std::move(paths);
    return source;
}

struct Shared {
    SSL_CTX* ctx = nullptr;  // the cache's own reference
    Source source;
};

// Guards the server paths and both shared contexts. A build happens under it
// too: it is rare, and two threads accepting at once then build one context.
std::mutex g_lock;
std::string g_server_key_path =
    "/usr/local/etc/certificate/QuillmarFileManager/QuillmarFileManager/privkey.pem";
std::string g_server_chain_path =
    "/usr/local/etc/certificate/QuillmarFileManager/QuillmarFileManager/fullchain.pem";
Shared g_server;
Shared g_client;

// Every error OpenSSL queued on this thread, oldest (the most specific) first.
std::string takeOpensslErrors()
{
    std::string text;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof(buf));
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text.empty() ? std::string("no reason given") : text;
}

SSL_CTX* fail(SSL_CTX* ctx, std::string& why, const std::string& what)
{
    why = what + ": " + takeOpensslErrors();
    SSL_CTX_free(ctx);
    return nullptr;
}

// What both ends share: modern TLS only, the TLS 1.3 suites, the read buffer.
SSL_CTX* newContext(const SSL_METHOD* method, const char* cipher_list, std::string& why)
{
    SSL_CTX* ctx = SSL_CTX_new(method);
    if (!ctx)
        return fail(nullptr, why, "cannot create a TLS context");
    if (!qelt::requireModernTls(ctx))
        return fail(ctx, why, "cannot restrict the TLS context to TLS 1.2 and later");
    if (SSL_CTX_set_cipher_list(ctx, cipher_list) != 1)
        return fail(ctx, why, std::string("no cipher of the list ") + cipher_list);
    if (SSL_CTX_set_ciphersuites(ctx, kTls13Suites) != 1)
        return fail(ctx, why, std::string("no TLS 1.3 suite of the list ") + kTls13Suites);
    SSL_CTX_set_default_read_buffer_len(ctx, DataTlsContexts::kReadBufferBytes);
    return ctx;
}

SSL_CTX* buildServer(const std::string& key_path, const std::string& chain_path, std::string& why)
{
    // TLS 1.2 only with forward secrecy; TLS 1.3 suites always have it.
    SSL_CTX* ctx = newContext(TLS_server_method(), kServerCipherList, why);
    if (!ctx)
        return nullptr;
    // This engine never resumes sessions; a shared context would otherwise
    // keep every TLS 1.2 session of every connection in its cache.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    // The chain first: loading the key then checks it against the
    // certificate and names a mismatch, where the other order drops the key
    // without a word.
    if (SSL_CTX_use_certificate_chain_file(ctx, chain_path.c_str()) != 1)
        return fail(ctx, why, "cannot load the certificate chain '" + chain_path + "'");
    if (SSL_CTX_use_PrivateKey_file(ctx, key_path.c_str(), SSL_FILETYPE_PEM) != 1)
        return fail(ctx, why, "cannot load the private key '" + key_path + "' for the certificate '" + chain_path + "'");
    if (SSL_CTX_check_private_key(ctx) != 1)
        return fail(ctx, why, "the private key '" + key_path + "' does not match the certificate '" + chain_path + "'");
    return ctx;
}

SSL_CTX* buildClient(const std::string& ca_path, std::string& why)
{
    SSL_CTX* ctx = newContext(TLS_client_method(), qelt::kClientCipherList, why);
    if (!ctx)
        return nullptr;
    // The certificate is judged by its pinned signature, not by a CA, so a
    // CA file that does not load costs nothing but this note.
    if (!ca_path.empty() && SSL_CTX_load_verify_locations(ctx, ca_path.c_str(), nullptr) != 1)
        why = "cannot load the CA file '" + ca_path + "' (not needed): " + takeOpensslErrors();
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    return ctx;
}

// The shared context if it was built from `source` as it is now, else a new
// one built by `build` in its place. Called under g_lock.
template <typename Build>
SSL_CTX* shareOrBuild(Shared& shared, Source source, Build build)
{
    if (!shared.ctx || !(shared.source == source)) {
        if (shared.ctx) {
            SSL_CTX_free(shared.ctx);  // connections still on it keep it alive
            shared.ctx = nullptr;
        }
        ERR_clear_error();  // only this build's reasons
        SSL_CTX* built = build();
        ERR_clear_error();
        if (!built)
            return nullptr;
        shared.ctx = built;
        shared.source = std::move(source);
    }
    SSL_CTX_up_ref(shared.ctx);
    return shared.ctx;
}

} // namespace

void DataTlsContexts::setServerCertificatePaths(const std::string& key_path, const std::string& chain_path)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_server_key_path = key_path;
    g_server_chain_path = chain_path;
    if (g_server.ctx) {
        SSL_CTX_free(g_server.ctx);
        g_server.ctx = nullptr;
    }
}

SSL_CTX* DataTlsContexts::acquireServer(std::string& why)
{
    why.clear();
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string key_path = g_server_key_path;
    const std::string chain_path = g_server_chain_path;
    // Stamped before the files are read: a change while they are read shows
    // at the next acquire.
    return shareOrBuild(g_server, sourceOf({key_path, chain_path}),
                        [&] { return buildServer(key_path, chain_path, why); });
}

SSL_CTX* DataTlsContexts::acquireClient(std::string& why)
{
    why.clear();
    const std::string ca_path = Channel::GetVerifyCAPath();
    std::lock_guard<std::mutex> guard(g_lock);
    return shareOrBuild(g_client, sourceOf({ca_path}), [&] { return buildClient(ca_path, why); });
}
