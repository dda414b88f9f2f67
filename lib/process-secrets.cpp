/*
 * Marks the process non-dumpable, and confirms it by reading the flag back. Also overwrites secret
 * strings before clearing them.
 */
#include "process-secrets.h"

#include <openssl/crypto.h>
#include <sys/prctl.h>

bool keepSecretsOutOfCoreDumps()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

void wipeSecret(std::string& secret)
{
    // Wiping up to the capacity also reaches bytes left over from longer earlier contents.
    secret.resize(secret.capacity());
    OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}
