#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// The TLS contexts of data connections: one per end for the whole process,
// shared by every connection of that end. Building one costs far more than a
// connection's set-up (providers, the key and chain or the CA file parsed),
// and nothing in it differs between connections. A context is built again
// when what it was made from changes: the server's paths, or a file at them
// replaced or rewritten (a renewed certificate), checked at each acquire.
//
// Each acquire hands out a reference of its own; the holder frees it with
// SSL_CTX_free, and the last holder of a replaced context frees it.
class DataTlsContexts {
public:
    // Room for several full records per read (see the TLS read pass).
    static constexpr long kReadBufferBytes = 256 * 1024;

    // The server end's private key and certificate chain (PEM files).
    static void setServerCertificatePaths(const std::string& key_path, const std::string& chain_path);

    // A reference to the end's context, or null with what failed, the file's
    // path and OpenSSL's reason in `why`. A failure is not remembered: the
    // next acquire tries again. The client end's context still comes when
    // its CA file does not load (the server is judged by its pinned
    // signature); `why` then holds a note, once per build.
    static SSL_CTX* acquireServer(std::string& why);
    static SSL_CTX* acquireClient(std::string& why);
};
