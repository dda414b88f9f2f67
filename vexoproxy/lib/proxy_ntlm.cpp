/*
 * Builds NTLM messages for proxy authentication: the negotiate (type 1) message, the parsing of
 * the server's challenge (type 2) and the authenticate (type 3) reply.
 * VEXOProxyClientNTLMResponseType3Cal parses the challenge with ParseNtlmChallenge and computes
 * responses with ComputeV2 for NTLMv2 or ComputeV1 for NT/LM. It then lays those out after the
 * names converted by StrToUnicode. The hashing helpers derive NT, LM and NTLMv2 keys from the
 * password, and setup_des_key turns 7-byte slices into DES keys. The password hashes are wiped
 * with OPENSSL_cleanse once used.
 */
#include "proxy_ntlm.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>
#include <ctime>

#include "proxy_crypto.h"
#include "proxy_log.h"
#include "proxy_text.h"

namespace VexoProxy {

namespace {

const uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
// Seconds between 1601-01-01 and 1970-01-01, in 100 ns units.
const uint64_t kEpochDelta1601 = 116444736000000000ULL;

// These little-endian writers put the lowest 8 bits in byte 0, as NTLM fields use.
void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutLe64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// p[1] is promoted to int before the shift, so no bits are lost.
uint32_t GetLe16(const uint8_t* p) { return p[0] | (p[1] << 8); }

uint32_t GetLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A security buffer descriptor: length, maximum length, offset.
void PutSecBuffer(uint8_t* p, size_t len, size_t offset)
{
    // The length is written twice, as both the length and the maximum length.
    PutLe16(p, static_cast<uint32_t>(len));
    PutLe16(p + 2, static_cast<uint32_t>(len));
    PutLe32(p + 4, static_cast<uint32_t>(offset));
}

// Null C strings become empty strings, so a missing name or password yields an empty field.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// A security buffer of a received message lies wholly inside its `length`
// bytes. An empty one may point anywhere: nothing is read through it.
bool FieldInside(size_t len, size_t offset, size_t length)
{
    // The check is written as len <= length - offset after first testing offset <= length, so a
    // huge offset cannot wrap a sum. For example, len 10, offset 40 and length 48 give 10 <= 8,
    // which is false.
    return len == 0 || (offset <= length && len <= length - offset);
}

}  // namespace

bool ntlm_hash_nt_password(const std::string& password, uint8_t out[21])
{
    std::vector<uint8_t> unicode;
    if (StrToUnicode(password, unicode) < 0)
        return false;
    // The output has 21 bytes but MD4 fills only 16, so the zeroed last 5 bytes stay zero.
    std::memset(out, 0, 21);
    bool ok = Md4Digest(unicode.data(), unicode.size(), out);
    OPENSSL_cleanse(unicode.data(), unicode.size());
    return ok;
}

bool ntlm_hash_lm_password(const std::string& password, uint8_t out[16])
{
    static const uint8_t kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
    uint8_t pw[14] = {0};
    // Longer passwords are cut to 14 bytes and shorter ones are zero-padded. Only ASCII a-z are
    // uppercased.
    std::memcpy(pw, password.data(), password.size() < 14 ? password.size() : 14);
    for (uint8_t& c : pw)
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 'a' + 'A');
    uint8_t key[8];
    // Each 7-byte half of the padded password becomes a DES key that encrypts the same 8-byte
    // constant. The first half fills out[0..7] and the second fills out[8..15].
    setup_des_key(pw, key);
    bool ok = DesEcbEncrypt(key, kMagic, out);
    setup_des_key(pw + 7, key);
    ok = ok && DesEcbEncrypt(key, kMagic, out + 8);
    OPENSSL_cleanse(pw, sizeof pw);
    OPENSSL_cleanse(key, sizeof key);
    return ok;
}

void setup_des_key(const uint8_t in[7], uint8_t key[8])
{
    // Spreads the 56 input bits over the high 7 bits of each key byte. For example, key[1] carries
    // the lowest bit of in[0] and the top six bits of in[1]. __builtin_parity is 1 for an odd
    // count of bits, so the low bit is set only when the high bits hold an even count: 0x00
    // becomes 0x01 and 0xfe stays 0xfe.
    key[0] = in[0];
    key[1] = static_cast<uint8_t>((in[0] << 7) | (in[1] >> 1));
    key[2] = static_cast<uint8_t>((in[1] << 6) | (in[2] >> 2));
    key[3] = static_cast<uint8_t>((in[2] << 5) | (in[3] >> 3));
    key[4] = static_cast<uint8_t>((in[3] << 4) | (in[4] >> 4));
    key[5] = static_cast<uint8_t>((in[4] << 3) | (in[5] >> 5));
    key[6] = static_cast<uint8_t>((in[5] << 2) | (in[6] >> 6));
    key[7] = static_cast<uint8_t>(in[6] << 1);
    // Odd parity in the low bit of each byte.
    for (int i = 0; i < 8; ++i)
        key[i] = static_cast<uint8_t>((key[i] & 0xfe) | (__builtin_parity(key[i] & 0xfe) ? 0 : 1));
}

bool ntlm_calc_resp(const uint8_t hash[16], const uint8_t challenge[8], uint8_t out[24])
{
    // Zero-padding the 16-byte hash to 21 bytes yields three 7-byte DES keys. Each key encrypts
    // the challenge into 8 of the 24 output bytes, and the loop stops at the first failed
    // encryption.
    uint8_t padded[21] = {0};
    std::memcpy(padded, hash, 16);
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        uint8_t key[8];
        setup_des_key(padded + 7 * i, key);
        ok = DesEcbEncrypt(key, challenge, out + 8 * i);
    }
    OPENSSL_cleanse(padded, sizeof padded);
    return ok;
}

bool ntlm2_hash_password(const std::string& user, const std::string& domain, const std::string& password,
                         uint8_t out[16])
{
    uint8_t nt_hash[21];
    if (!ntlm_hash_nt_password(password, nt_hash))
        return false;
    std::vector<uint8_t> identity;
    // The v2 key is HMAC-MD5, keyed with the first 16 bytes of the NT hash, over the converted
    // uppercased user followed by the uppercased domain.
    bool ok = StrToUnicode(StrToUpper(user) + StrToUpper(domain), identity) >= 0 &&
              HmacMd5(nt_hash, 16, identity.data(), identity.size(), out);
    OPENSSL_cleanse(nt_hash, sizeof nt_hash);
    return ok;
}

bool ntlm2_responses(const uint8_t key[16], const uint8_t challenge[8], const uint8_t nonce[8],
                     uint64_t timestamp, const std::vector<uint8_t>& target_info, std::vector<uint8_t>& ntv2,
                     std::vector<uint8_t>& lmv2)
{
    // blob: 0x0101, six zero bytes, timestamp, nonce, four zero bytes, target info, four zero bytes.
    std::vector<uint8_t> blob(32 + target_info.size(), 0);
    blob[0] = 0x01;
    blob[1] = 0x01;
    PutLe64(&blob[8], timestamp);
    std::memcpy(&blob[16], nonce, 8);
    if (!target_info.empty())
        std::memcpy(&blob[28], target_info.data(), target_info.size());

    // The NTv2 proof is HMAC-MD5 over the server challenge followed by the blob. The response is
    // the 16-byte proof with the blob appended, which is 48 bytes when target_info is empty.
    std::vector<uint8_t> text(8 + blob.size());
    std::memcpy(text.data(), challenge, 8);
    std::memcpy(text.data() + 8, blob.data(), blob.size());
    ntv2.assign(16, 0);
    if (!HmacMd5(key, 16, text.data(), text.size(), ntv2.data()))
        return false;
    ntv2.insert(ntv2.end(), blob.begin(), blob.end());

    // LMv2 is HMAC-MD5 over the challenge and the nonce, followed by the nonce, so it is always 24
    // bytes.
    uint8_t lm_text[16];
    std::memcpy(lm_text, challenge, 8);
    std::memcpy(lm_text + 8, nonce, 8);
    lmv2.assign(16, 0);
    if (!HmacMd5(key, 16, lm_text, sizeof lm_text, lmv2.data()))
        return false;
    lmv2.insert(lmv2.end(), nonce, nonce + 8);
    return true;
}

// Returns -1 only when the fixed header is unusable, leaving out unchanged. Every target-info
// problem returns 0 with target_info empty, so a v2 answer can still be built.
int ParseNtlmChallenge(const uint8_t* type2, size_t length, NtlmChallenge& out)
{
    PROXY_PRINT_MSG(PROXY_WARNING, L"[WARN]lib/vexoproxyclient_auth [%d]challenge len = %d\n",
                    static_cast<int>(length));
    // The challenge ends at byte 32: anything shorter cannot be answered.
    if (!type2 || length < 32 || std::memcmp(type2, kSignature, 8) != 0 || GetLe32(type2 + 8) != 2) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Invalid type 2 message\n");
        return -1;
    }
    // Header fields: message type at 8, target name length at 12 and offset at 16, flags at 20,
    // challenge at 24.
    std::memcpy(out.challenge, type2 + 24, 8);
    out.flags = GetLe32(type2 + 20);
    // Cleared first so that a reused NtlmChallenge never keeps target info from an earlier
    // message.
    out.target_info.clear();
    const size_t name_len = GetLe16(type2 + 12);
    const size_t name_offset = GetLe32(type2 + 16);
    PROXY_PRINT_MSG(PROXY_WARNING,
                    L"[WARN]lib/vexoproxyclient_auth [%d]target_name_len = %d, target_name_offset = %d\n",
                    static_cast<int>(name_len), static_cast<int>(name_offset));
    // The target name is never read: where it lies does not matter (some
    // proxies send an offset far outside the message).
    if (!FieldInside(name_len, name_offset, length))
        PROXY_PRINT_MSG(PROXY_WARNING, L"[WARN]lib/vexoproxyclient_auth [%d]target name outside the message, ignored\n");
    // Without the flag, bytes 40 on may be the payload itself (older servers
    // put the target name there): they are not target-information fields.
    if (!(out.flags & kNtlmNegotiateTargetInfo))
        return 0;
    if (length < 48) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Target info announced but cut off\n");
        return 0;
    }
    // The target info buffer has a 16-bit length at 40 and a 32-bit offset at 44, which is why the
    // header must reach byte 48.
    const size_t info_len = GetLe16(type2 + 40);
    const size_t info_offset = GetLe32(type2 + 44);
    PROXY_PRINT_MSG(PROXY_WARNING,
                    L"[WARN]lib/vexoproxyclient_auth [%d]target_info_len = %d, target_info_offset = %d\n",
                    static_cast<int>(info_len), static_cast<int>(info_offset));
    if (!FieldInside(info_len, info_offset, length)) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Target info outside the message\n");
        return 0;
    }
    out.target_info.assign(type2 + info_offset, type2 + info_offset + info_len);
    return 0;
}

// Returns the message length, -6 when auth is null, or -1. v2 takes precedence, and v1 is
// negotiated only when both hashnt and hashlm are set.
int VEXOProxyClientPrepareNTLMRequest(std::vector<uint8_t>& dst, const VEXO_PROXY_AUTH_DATA* auth)
{
    if (!auth)
        return -6;
    uint32_t flags;
    if (auth->hashntlm2) {
        flags = kNtlmV2NegotiateFlags;
    } else if (auth->hashnt && auth->hashlm) {
        flags = kNtlmV1NegotiateFlags;
    } else {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Unknown auth op\n");
        return -1;
    }
    // Host and domain are uppercased but sent as single bytes, without conversion by StrToUnicode.
    std::string host = StrToUpper(Text(auth->szHostName));
    std::string domain = StrToUpper(Text(auth->szDomainName));
    size_t total = 32 + host.size() + domain.size();
    if (total > kNtlmMessageLimit) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Domain or host name too long\n");
        return -1;
    }
    dst.assign(total, 0);
    std::memcpy(&dst[0], kSignature, 8);
    PutLe32(&dst[8], 1);
    PutLe32(&dst[12], flags);
    // The 32-byte header is followed by the host at 32 and then the domain. For example, host
    // "PC1" and domain "CORP" give a domain offset of 35 and a total of 39 bytes.
    PutSecBuffer(&dst[16], domain.size(), 32 + host.size());
    PutSecBuffer(&dst[24], host.size(), 32);
    std::memcpy(&dst[32], host.data(), host.size());
    std::memcpy(&dst[32 + host.size()], domain.data(), domain.size());
    return static_cast<int>(total);
}

namespace {

bool ComputeV2(const VEXO_PROXY_AUTH_DATA* auth, const NtlmChallenge& challenge, std::vector<uint8_t>& nt,
               std::vector<uint8_t>& lm)
{
    uint8_t key[16];
    if (!ntlm2_hash_password(Text(auth->szUserName), Text(auth->szDomainName), Text(auth->szUserPasswd), key)) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Create NTLMv2 hash failed\n");
        return false;
    }
    uint8_t nonce[8];
    // If the random generator fails, the response computation is skipped but the key is still
    // wiped.
    bool ok = RAND_bytes(nonce, sizeof nonce) == 1;
    // Seconds since 1970 times 10^7 gives 100 ns ticks, and adding the delta counts them from
    // 1601. A time of 1 s yields 10,000,000 plus the delta.
    uint64_t timestamp = static_cast<uint64_t>(std::time(nullptr)) * 10000000ULL + kEpochDelta1601;
    ok = ok && ntlm2_responses(key, challenge.challenge, nonce, timestamp, challenge.target_info, nt, lm);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]create ntlm2 response failed\n");
    return ok;
}

// One v1 response: the password's hash (wiped after use) answering the
// challenge; each failure logs its own line.
bool RespondV1(bool (*hash_password)(const std::string&, uint8_t*), const std::string& password,
               const NtlmChallenge& challenge, uint8_t* out, const wchar_t* hash_failed, const wchar_t* response_failed)
{
    uint8_t hash[21];  // the NT hash's size; the LM hash fills 16
    // Both hash functions take an array parameter that decays to uint8_t*, so either one fits
    // hash_password.
    bool ok = hash_password(password, hash);
    if (!ok)
        PROXY_PRINT_MSG(PROXY_ERR, hash_failed);
    else if (!(ok = ntlm_calc_resp(hash, challenge.challenge, out)))
        PROXY_PRINT_MSG(PROXY_ERR, response_failed);
    OPENSSL_cleanse(hash, sizeof hash);
    return ok;
}

bool ComputeV1(const VEXO_PROXY_AUTH_DATA* auth, const NtlmChallenge& challenge, std::vector<uint8_t>& nt,
               std::vector<uint8_t>& lm)
{
    // The LM response always occupies 24 bytes, zero when not computed.
    nt.assign(24, 0);
    lm.assign(24, 0);
    std::string password = Text(auth->szUserPasswd);
    // Each response is computed only when its flag is set, and the other stays 24 zero bytes. The
    // first failure aborts the whole computation.
    if (auth->hashnt && !RespondV1(ntlm_hash_nt_password, password, challenge, nt.data(),
                                   L"[ERROR] lib/vexoproxyclient_auth [%d]create NTLM hash failed\n",
                                   L"[ERROR] lib/vexoproxyclient_auth [%d]create nt response failed\n"))
        return false;
    if (auth->hashlm && !RespondV1(ntlm_hash_lm_password, password, challenge, lm.data(),
                                   L"[ERROR] lib/vexoproxyclient_auth [%d]Create ln hash failed\n",
                                   L"[ERROR] lib/vexoproxyclient_auth [%d]create lm response failed\n"))
        return false;
    return true;
}

}  // namespace

int VEXOProxyClientNTLMResponseType3Cal(std::vector<uint8_t>& dst, const uint8_t* type2, size_t length,
                                        const VEXO_PROXY_AUTH_DATA* auth)
{
    if (!auth)
        return -1;
    NtlmChallenge challenge;
    // A header parse failure gets its own code so that the caller can report a bad challenge.
    // Target-info problems do not fail here.
    if (ParseNtlmChallenge(type2, length, challenge) < 0)
        return kNtlmErrBadChallenge;

    std::vector<uint8_t> nt, lm;
    uint32_t flags;
    if (auth->hashntlm2) {
        // Without usable target information (none announced, as squid's
        // helpers send, or announced but not wholly inside the message) the
        // blob carries an empty one: a proxy that needs it refuses the answer.
        if (challenge.target_info.empty())
            PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Target info not found\n");
        flags = kNtlmV2NegotiateFlags;
        if (!ComputeV2(auth, challenge, nt, lm))
            return -1;
    } else if (auth->hashnt || auth->hashlm) {
        flags = kNtlmV1NegotiateFlags;
        if (!ComputeV1(auth, challenge, nt, lm))
            return -1;
    } else {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]Unknown auth op\n");
        return -1;
    }

    std::vector<uint8_t> domain, user, host;
    // Domain and host are uppercased before conversion, while the user name keeps its case.
    if (StrToUnicode(StrToUpper(Text(auth->szDomainName)), domain) < 0 ||
        StrToUnicode(Text(auth->szUserName), user) < 0 ||
        StrToUnicode(StrToUpper(Text(auth->szHostName)), host) < 0) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]to unicode failed\n");
        return -1;
    }
    size_t d = domain.size(), u = user.size(), h = host.size();
    // The payload follows a 64-byte header in the order domain, user, host, LM, NT. For example,
    // v1 with d=8, u=10 and h=6 gives lm_offset 88, nt_offset 112 and total 136.
    size_t lm_offset = 64 + d + u + h;
    size_t nt_offset = lm_offset + lm.size();
    size_t total = nt_offset + nt.size();
    if (total > kNtlmMessageLimit) {
        PROXY_PRINT_MSG(PROXY_ERR, L"[ERROR] lib/vexoproxyclient_auth [%d]type 3 message too long\n");
        return -1;
    }
    dst.assign(total, 0);
    std::memcpy(&dst[0], kSignature, 8);
    PutLe32(&dst[8], 3);
    PutSecBuffer(&dst[12], lm.size(), lm_offset);
    PutSecBuffer(&dst[20], nt.size(), nt_offset);
    PutSecBuffer(&dst[28], d, 64);
    PutSecBuffer(&dst[36], u, 64 + d);
    PutSecBuffer(&dst[44], h, 64 + d + u);
    // The session key buffer is empty and points at the end of the message.
    PutSecBuffer(&dst[52], 0, total);
    // We send the flags we negotiated with: the responses computed follow them.
    PutLe32(&dst[60], flags);
    uint8_t* p = &dst[64];
    for (const std::vector<uint8_t>* part : {&domain, &user, &host, &lm, &nt}) {
        // Skipping empty parts avoids calling memcpy with a data() pointer that may be null.
        if (!part->empty())
            std::memcpy(p, part->data(), part->size());
        p += part->size();
    }
    return static_cast<int>(total);
}

}  // namespace VexoProxy
