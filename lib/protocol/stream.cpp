// The blocking PObject codec: values other than file regions, the key
// history and the progress counters.
#include "protocol/stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "log.h"
#include "protocol/log-secrets.h"
#include "wire_format.h"

namespace {

// Names this code's log lines and the level checks made for them.
const char* const kComponent = "stream";

// The stream's own error and warning lines, none when it is silent.
#define STREAM_LOG(...)                                                                                    \
    do {                                                                                                   \
        if (!m_silent)                                                                                     \
            QM_LOG(__VA_ARGS__);                                                                           \
    } while (0)

using namespace wire_format;

// Small strings go out with their header in one channel write.
const size_t kInlineStringBytes = 256;
// A received buffer is read this much at a time, and its block grows with
// the bytes that actually arrive rather than to the count the peer announced.
const uint32_t kBufferReadChunk = 1024 * 1024;

// Picks the smallest of 1, 2, 4 or 8 bytes that holds the value. For example, 255 gives 1, 300
// gives 2 and 70000 gives 4.
size_t IntegerWidth(uint64_t value)
{
    if (value < 0x100ULL)
        return 1;
    if (value < 0x10000ULL)
        return 2;
    if (value < 0x100000000ULL)
        return 4;
    return 8;
}

// Writes the most significant byte first and drops bits above the width. The value 258 at width 2
// gives 0x01 0x02.
void PutBigEndian(char* out, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out[i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// The key as it goes on the wire: one leading "_" dropped.
bool WireKey(const std::string& key, const char*& bytes, size_t& n)
{
    // Returns true only when an underscore was dropped. The key "_" alone becomes an empty wire
    // key.
    bytes = key.data();
    n = key.size();
    if (n != 0 && key[0] == '_') {
        ++bytes;
        --n;
        return true;
    }
    return false;
}

}  // namespace

void PStream::BinaryHandler::Clear()
{
    // Only the hash fields are reset here.
    hash_algorithm.clear();
    hash_result.clear();
}

PStreamArraySink::~PStreamArraySink() = default;

PStream::PStream() : total_size(0), total_sent(0), indent(0), op_mode(MODE_NORMAL)
{
    // status_lock guards the history and the progress counters, which GetStatus reads under the
    // same lock.
    pthread_mutex_init(&status_lock, nullptr);
}

PStream::~PStream()
{
    pthread_mutex_destroy(&status_lock);
}

void PStream::GetVersion(unsigned& major, unsigned& minor, unsigned& patch)
{
    // A fixed 1.0.0, whatever the stream's state.
    major = 1;
    minor = 0;
    patch = 0;
}

void PStream::SetDefaultRecvLocation(const path_type& path)
{
    recv_path = path;
}

PStream::path_type PStream::GetDefaultRecvLocation() const
{
    return recv_path;
}

void PStream::SetReceiveBudget(uint64_t max_bytes, size_t max_values)
{
    m_max_bytes = max_bytes;
    // The value count is clamped to kMaxValuesPerMessage; the byte budget is taken as given.
    m_max_values = std::min(max_values, kMaxValuesPerMessage);
}

void PStream::SetArraySink(const string_type& key, PStreamArraySink* sink)
{
    // Elements of the array under this key in the top-level map go to the sink one by one. A null
    // sink turns this off.
    m_sink_key = key;
    m_sink = sink;
}

void PStream::SetDefaultHashAlgorithm(const string_type& name)
{
    default_hash_algorithm = name;
}

PStream::string_type PStream::GetDefaultHashAlgorithm() const
{
    return default_hash_algorithm;
}

// ---- status: history and progress, shared with GetStatus ----

void PStream::lock()
{
    pthread_mutex_lock(&status_lock);
}

void PStream::unlock()
{
    pthread_mutex_unlock(&status_lock);
}

void PStream::GetStatus(string_type& text, uint64_t& sent, uint64_t& size)
{
    // One lock around all three reads gives a path and counters that belong together.
    lock();
    text = GetHistory();
    sent = total_sent;
    size = total_size;
    unlock();
}

// Callers hold status_lock. Keys are joined with dots, so the history "a", "b" becomes "a.b".
PStream::string_type PStream::GetHistory()
{
    string_type text;
    for (size_t i = 0; i < history.size(); ++i) {
        if (i != 0)
            text += '.';
        text += history[i];
    }
    return text;
}

void PStream::PushHistory(const string_type& key)
{
    lock();
    // A name inside a secret's value is part of the secret.
    history.push_back(m_secret_depth > 0 ? string_type(log_secrets::kMask) : key);
    unlock();
}

void PStream::PopHistory()
{
    lock();
    if (!history.empty())
        history.pop_back();
    unlock();
}

// Besides the history, this zeroes the progress counters and the trace indent. m_counters_set is
// written outside the lock because only the coding thread reads or writes it.
void PStream::ClearHistory()
{
    lock();
    history.clear();
    total_size = 0;
    total_sent = 0;
    unlock();
    m_counters_set = false;
    indent = 0;
}

// On failure, the keys of the members being coded are left pushed, so the stack names the path to
// the failing value.
void PStream::DumpHistory()
{
    if (m_silent)
        return;
    lock();
    if (Logger::IsNeedToLog(Logger::L_ERR, kComponent)) {
        const string_type text = GetHistory();
        Logger::tLogLine(Logger::L_ERR, kComponent, __LINE__, L"[ERROR] stream(%d): Error stack: %s\n", text.c_str());
    }
    unlock();
}

// Every primitive starts from zeroed counters. Only this thread makes them
// non-zero (UpdateStatus from the progress reporter), so the lock is taken
// only when there is something to reset.
void PStream::ResetCounters()
{
    if (!m_counters_set)
        return;
    lock();
    total_size = 0;
    total_sent = 0;
    unlock();
    m_counters_set = false;
}

void PStream::UpdateStatus(uint64_t sent, uint64_t size)
{
    lock();
    total_sent = sent;
    total_size = size;
    unlock();
    m_counters_set = true;
}

// ---- trace lines ----

const char* PStream::Indentation() const
{
    // Two blanks per level, capped at 11 levels. At indent 3 the pointer lands 16 blanks in,
    // leaving 6.
    static const char kBlanks[] = "                      ";  // 22 blanks
    const size_t depth = std::min<size_t>(indent, 11);
    return kBlanks + (22 - 2 * depth);
}

// For a secret key, masks the value in the trace once, stops tracing and masks channel sizes until
// the destructor restores the saved settings. A secret nested in a secret saves tracing already
// off, so it writes no second mask.
PStream::SecretMember::SecretMember(PStream& stream, Channel& channel, const string_type& key)
    : m_stream(stream),
      m_channel(channel),
      m_secret(log_secrets::isSecretMember(key)),
      m_saved_trace(stream.m_trace),
      m_saved_sizes_masked(channel.SizesMasked())
{
    // Secrets never reach the log, whatever its level: not their value,
    // nor a name nested in it, nor their length.
    if (!m_secret)
        return;
    if (m_saved_trace) {
        m_stream.TraceText((std::string("\"") + log_secrets::kMask + "\"").c_str());
        m_stream.m_trace = false;
    }
    ++m_stream.m_secret_depth;
    m_channel.SetSizesMasked(true);
}

PStream::SecretMember::~SecretMember()
{
    if (!m_secret)
        return;
    m_stream.m_trace = m_saved_trace;
    --m_stream.m_secret_depth;
    m_channel.SetSizesMasked(m_saved_sizes_masked);
}

void PStream::TraceText(const char* text)
{
    if (m_trace)
        Logger::tLogMsg(Logger::L_DEBUG, kComponent, L"%s%s\n", Indentation(), text);
}

void PStream::TraceString(const string_type& value)
{
    if (m_trace)
        Logger::tLogMsg(Logger::L_DEBUG, kComponent, L"%s\"%s\"\n", Indentation(), value.c_str());
}

void PStream::TraceInteger(uint64_t value)
{
    if (m_trace)
        Logger::tLogMsg(Logger::L_DEBUG, kComponent, L"%s%llu\n", Indentation(),
                        static_cast<unsigned long long>(value));
}

// ---- raw integers and bytes ----

template <typename T>
int PStream::SendInt(Channel& channel, T value)
{
    // The width is the type's size, so a uint16_t always takes two bytes.
    char bytes[sizeof(T)];
    PutBigEndian(bytes, value, sizeof(T));
    return channel.Write(bytes, sizeof(T));
}

template <typename T>
int PStream::RecvInt(Channel& channel, T& value)
{
    unsigned char bytes[sizeof(T)];
    // value is set only on a full read. The channel's own code is passed back unchanged;
    // RecvCharged maps it to ERR_IO.
    int rc = channel.Read(reinterpret_cast<char*>(bytes), sizeof(T));
    if (rc == 0)
        value = static_cast<T>(readBigEndian(bytes, sizeof(T)));
    return rc;
}

int PStream::Send8(Channel& channel, uint8_t value)
{
    return SendInt(channel, value);
}
int PStream::Send16(Channel& channel, uint16_t value)
{
    return SendInt(channel, value);
}
int PStream::Send32(Channel& channel, uint32_t value)
{
    return SendInt(channel, value);
}
int PStream::Send64(Channel& channel, uint64_t value)
{
    return SendInt(channel, value);
}
int PStream::Recv8(Channel& channel, uint8_t& value)
{
    return RecvInt(channel, value);
}
int PStream::Recv16(Channel& channel, uint16_t& value)
{
    return RecvInt(channel, value);
}
int PStream::Recv32(Channel& channel, uint32_t& value)
{
    return RecvInt(channel, value);
}
int PStream::Recv64(Channel& channel, uint64_t& value)
{
    return RecvInt(channel, value);
}

int PStream::WriteBytes(Channel& channel, const char* bytes, size_t n)
{
    // Empty writes never reach the channel. Any channel failure is logged and becomes ERR_IO.
    if (n == 0)
        return ERR_OK;
    int rc = channel.Write(bytes, n);
    if (rc != 0) {
        STREAM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] stream(%d): Channel: %d\n", rc);
        return ERR_IO;
    }
    return ERR_OK;
}

int PStream::ReadBytes(Channel& channel, char* bytes, size_t n)
{
    if (n == 0)
        return ERR_OK;
    int rc = channel.Read(bytes, n);
    if (rc != 0) {
        STREAM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] stream(%d): Channel: %d\n", rc);
        return ERR_IO;
    }
    return ERR_OK;
}

template <typename T>
int PStream::RecvCharged(Channel& channel, T& value)
{
    // The budget is charged before the read, so reading stops once the budget is spent.
    int rc = ChargeBytes(sizeof(T));
    if (rc != ERR_OK)
        return rc;
    rc = RecvInt(channel, value);
    if (rc != 0) {
        STREAM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] stream(%d): Channel: %d\n", rc);
        return ERR_IO;
    }
    return ERR_OK;
}

template <typename T>
int PStream::RecvLength(Channel& channel, T& length, uint64_t limit, const char* what)
{
    // The header is charged first, checked against the limit, and then its length is charged, all
    // before any payload is read. A string count of 300 charges 2 bytes and then 300.
    int rc = RecvCharged(channel, length);
    if (rc != ERR_OK)
        return rc;
    if (length > limit) {
        STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: %s of %llu bytes is above the limit of %llu\n",
               what, static_cast<unsigned long long>(length), static_cast<unsigned long long>(limit));
        return ERR_STREAM;
    }
    return ChargeBytes(length);
}

// ---- sending ----

int PStream::Send(Channel& channel, const PObject& object)
{
    // Tracing is decided once per message, so a level change mid-message has no effect on it.
    m_trace = !m_silent && Logger::IsNeedToLog(Logger::L_DEBUG, kComponent);
    // The whole tree is checked before any byte is written, so a refused object leaves the channel
    // untouched.
    int rc = CheckSendable(object, 0);
    if (rc == ERR_OK)
        rc = SendObject(channel, object);
    if (rc != ERR_OK) {
        DumpHistory();
        ClearHistory();
        return rc;
    }
    // The flush comes only after the whole object was written without error.
    int flushed = channel.FlushWrite(0);
    if (flushed != 0) {
        STREAM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] stream(%d): Channel: %d\n", flushed);
        rc = ERR_IO;
    }
    ClearHistory();
    return rc;
}

// A string longer than its u16 count can say, or nesting deeper than a reader
// accepts, would corrupt or break the message half-way: refuse it whole.
int PStream::CheckSendable(const PObject& object, size_t depth) const
{
    switch (object.getType()) {
    case PObject::TYPE_STRING: {
        const size_t n = object.asStringRef().size();
        if (n > kMaxStringBytes) {
            STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: a string of %llu bytes cannot be sent\n",
                   static_cast<unsigned long long>(n));
            return ERR_INPUT;
        }
        return ERR_OK;
    }
    case PObject::TYPE_ARRAY:
    case PObject::TYPE_MAP:
    case PObject::TYPE_BINARY_EX:  // its own strings never travel, only its region
        // depth counts the containers above this one, so a top-level map checks 1 against
        // kMaxDepth.
        if (depth + 1 > kMaxDepth) {
            STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: nesting deeper than %u cannot be sent\n",
                   static_cast<unsigned>(kMaxDepth));
            return ERR_INPUT;
        }
        break;
    default:
        return ERR_OK;
    }
    if (object.isArray()) {
        for (const PObject& element : object.asArray()) {
            int rc = CheckSendable(element, depth + 1);
            if (rc != ERR_OK)
                return rc;
        }
    } else if (object.isMap()) {
        for (const map_type::value_type& member : object.asMap()) {
            const char* key;
            size_t n;
            // Keys are measured as sent, after the leading underscore is dropped.
            WireKey(member.first, key, n);
            if (n > kMaxStringBytes) {
                STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: a key of %llu bytes cannot be sent\n",
                       static_cast<unsigned long long>(n));
                return ERR_INPUT;
            }
            int rc = CheckSendable(member.second, depth + 1);
            if (rc != ERR_OK)
                return rc;
        }
    }
    return ERR_OK;
}

int PStream::SendObject(Channel& channel, const PObject& object)
{
    switch (object.getType()) {
    case PObject::TYPE_NULL:
        return SendNull(channel);
    case PObject::TYPE_INTEGER:
        return Send(channel, object.asInteger());
    case PObject::TYPE_STRING:
        return Send(channel, object.asStringRef());
    case PObject::TYPE_MAP:
        return Send(channel, object.asMap());
    case PObject::TYPE_ARRAY:
        return Send(channel, object.asArray());
    case PObject::TYPE_BINARY:
        return Send(channel, object.asBinary());
    case PObject::TYPE_BINARY_EX:
        return Send(channel, object.asBinaryEx());
    case PObject::TYPE_BUFFER:
        return Send(channel, object.asBuffer());
    default:
        // An unknown type fails before anything is written.
        return ERR_SYS;
    }
}

int PStream::SendNull(Channel& channel)
{
    ResetCounters();
    // A null is its tag and a zero length byte, which RecvNullBody requires.
    static const char kNull[2] = {TAG_NULL, 0};
    int rc = WriteBytes(channel, kNull, sizeof kNull);
    if (rc == ERR_OK)
        TraceText("null");
    return rc;
}

int PStream::Send(Channel& channel, integer_type value)
{
    ResetCounters();
    // Tag, width byte, then the value. For example, 300 goes as TAG_INTEGER, 2, 0x01, 0x2C.
    char bytes[2 + 8];
    const size_t width = IntegerWidth(value);
    bytes[0] = static_cast<char>(TAG_INTEGER);
    bytes[1] = static_cast<char>(width);
    PutBigEndian(bytes + 2, value, width);
    int rc = WriteBytes(channel, bytes, 2 + width);
    if (rc == ERR_OK)
        TraceInteger(value);
    return rc;
}

int PStream::Send(Channel& channel, const string_type& value)
{
    ResetCounters();
    const size_t n = value.size();
    // Checked again because keys come here straight from SendKeyAndValue.
    if (n > kMaxStringBytes)
        return ERR_INPUT;
    char bytes[3 + kInlineStringBytes];
    bytes[0] = static_cast<char>(TAG_STRING);
    PutBigEndian(bytes + 1, n, 2);
    int rc;
    // Up to 256 bytes go with the three-byte header in a single write; longer strings take two
    // writes.
    if (n <= kInlineStringBytes) {
        std::memcpy(bytes + 3, value.data(), n);
        rc = WriteBytes(channel, bytes, 3 + n);
    } else {
        rc = WriteBytes(channel, bytes, 3);
        if (rc == ERR_OK)
            rc = WriteBytes(channel, value.data(), n);
    }
    if (rc == ERR_OK)
        TraceString(value);
    return rc;
}

int PStream::Send(Channel& channel, const buffer_type& value)
{
    ResetCounters();
    char header[5];
    header[0] = static_cast<char>(TAG_BUFFER);
    // The buffer has a four-byte length. The trace shows the length, never the content.
    PutBigEndian(header + 1, value.data_length, 4);
    int rc = WriteBytes(channel, header, sizeof header);
    if (rc == ERR_OK)
        rc = WriteBytes(channel, value.data, value.data_length);
    if (rc == ERR_OK)
        TraceInteger(value.data_length);
    return rc;
}

template <typename Each>
int PStream::SendContainer(Channel& channel, uint8_t tag, const char* open, const char* close, Each each)
{
    const char start = static_cast<char>(tag);
    int rc = WriteBytes(channel, &start, 1);
    if (rc != ERR_OK)
        return rc;
    TraceText(open);
    // The members are traced one level deeper; the level is lowered only after the end tag is
    // written.
    ++indent;
    rc = each();
    if (rc != ERR_OK)
        return rc;
    const char end = static_cast<char>(TAG_END);
    rc = WriteBytes(channel, &end, 1);
    if (rc != ERR_OK)
        return rc;
    --indent;
    TraceText(close);
    return ERR_OK;
}

int PStream::Send(Channel& channel, const map_type& value)
{
    return SendContainer(channel, TAG_MAP, "{", "}", [&]() {
        for (const map_type::value_type& member : value) {
            const char* key;
            size_t n;
            // A stripped key is copied into a new string; others are sent as they are. Either way,
            // the history records the wire key.
            const int rc = WireKey(member.first, key, n) ? SendKeyAndValue(channel, string_type(key, n), member.second)
                                                         : SendKeyAndValue(channel, member.first, member.second);
            if (rc != ERR_OK)
                return rc;
        }
        return static_cast<int>(ERR_OK);
    });
}

int PStream::Send(Channel& channel, const array_type& value)
{
    return SendContainer(channel, TAG_ARRAY, "[", "]", [&]() {
        for (const PObject& element : value) {
            const int rc = SendObject(channel, element);
            if (rc != ERR_OK)
                return rc;
        }
        return static_cast<int>(ERR_OK);
    });
}

int PStream::SendKeyAndValue(Channel& channel, const string_type& key, const PObject& value)
{
    // The key is sent and traced before the secret scope opens, so only the value is masked.
    int rc = Send(channel, key);
    if (rc != ERR_OK)
        return rc;
    PushHistory(key);
    const SecretMember secret(*this, channel, key);
    rc = SendObject(channel, value);
    if (rc != ERR_OK)
        return rc;  // the key stays for the error report
    PopHistory();
    return ERR_OK;
}

// ---- receiving ----

int PStream::Recv(Channel& channel, PObject& object)
{
    op_mode = MODE_NORMAL;
    return RecvMessage(channel, object);
}

int PStream::Discard(Channel& channel, PObject& object)
{
    // The same path as Recv; here only op_mode differs.
    op_mode = MODE_DISCARD;
    return RecvMessage(channel, object);
}

int PStream::RecvMessage(Channel& channel, PObject& object)
{
    m_trace = !m_silent && Logger::IsNeedToLog(Logger::L_DEBUG, kComponent);
    // The budget, refusal reason and depth start afresh with each message, and the sink is told
    // before the first byte.
    m_values_received = 0;
    m_bytes_received = 0;
    m_refusal = REFUSED_NONE;
    indent = 0;
    if (m_sink)
        m_sink->Begin();
    int rc = RecvObject(channel, object);
    if (rc > 0)
        rc = ERR_OK;
    if (rc != ERR_OK)
        DumpHistory();
    ClearHistory();
    return rc;
}

int PStream::RecvTag(Channel& channel, uint8_t& tag)
{
    return RecvCharged(channel, tag);
}

int PStream::RecvObject(Channel& channel, PObject& object)
{
    uint8_t tag = 0;
    int rc = RecvTag(channel, tag);
    if (rc != ERR_OK)
        return rc;
    return RecvDispatch(channel, tag, object);
}

int PStream::Refuse(Refusal why)
{
    // The reason is kept in m_refusal, while callers see the ERR_STREAM of any other stream error;
    // each message clears the reason.
    m_refusal = why;
    return ERR_STREAM;
}

int PStream::CountValue()
{
    // The count is checked after the increment. With m_max_values at 3, the fourth value is
    // refused.
    if (++m_values_received > m_max_values) {
        STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: more than %llu values in one message\n",
               static_cast<unsigned long long>(m_max_values));
        return Refuse(REFUSED_VALUES);
    }
    return ERR_OK;
}

// Checked before the bytes are read, so an announced length beyond the
// budget is refused before anything is allocated for it.
int PStream::ChargeBytes(uint64_t n)
{
    // Compared as a remainder so that no sum can overflow; m_bytes_received never passes
    // m_max_bytes. With a budget of 100 and 90 already received, charging 20 is refused.
    if (n > m_max_bytes - m_bytes_received) {
        STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: message larger than %llu bytes\n",
               static_cast<unsigned long long>(m_max_bytes));
        return Refuse(REFUSED_BYTES);
    }
    m_bytes_received += n;
    return ERR_OK;
}

int PStream::EnterContainer()
{
    // indent doubles as the nesting depth. The top-level container enters at 0 and leaves it at 1,
    // which the sink test relies on.
    if (indent >= kMaxDepth) {
        STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: nesting deeper than %u\n",
               static_cast<unsigned>(kMaxDepth));
        return Refuse(REFUSED_DEPTH);
    }
    ++indent;
    return ERR_OK;
}

int PStream::RecvDispatch(Channel& channel, uint8_t tag, PObject& object)
{
    // Each value is counted before its body is read. Any other tag, including an end tag where a
    // value must start, fails without being counted.
    switch (tag) {
    case TAG_STRING:
    case TAG_INTEGER:
    case TAG_MAP:
    case TAG_ARRAY:
    case TAG_BINARY:
    case TAG_BINARY_EX:
    case TAG_BUFFER:
    case TAG_NULL: {
        int rc = CountValue();
        if (rc != ERR_OK)
            return rc;
        break;
    }
    default:
        return ERR_STREAM;
    }
    if ((tag == TAG_BINARY || tag == TAG_BINARY_EX) && !m_file_values_allowed) {
        // Refused at the tag: not even the length is read, so no file is
        // opened and no payload is waited for.
        STREAM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] stream(%d): PStream: file value (tag %u) in a message that carries none\n",
               static_cast<unsigned>(tag));
        return Refuse(REFUSED_FILE_VALUE);
    }

    switch (tag) {
    case TAG_STRING: {
        string_type text;
        int rc = Recv(channel, text);
        if (rc == ERR_OK)
            object = std::move(text);
        return rc;
    }
    case TAG_INTEGER: {
        integer_type value = 0;
        int rc = Recv(channel, value);
        if (rc == ERR_OK)
            object = value;
        return rc;
    }
    case TAG_MAP:
        return Recv(channel, object.asMap());
    case TAG_ARRAY:
        return Recv(channel, object.asArray());
    case TAG_BINARY:
        return Recv(channel, object.asBinary());
    case TAG_BINARY_EX:
        return Recv(channel, object.asBinaryEx());
    case TAG_BUFFER:
        return Recv(channel, object.asBuffer());
    // Only TAG_NULL reaches here, because the first switch filters every other tag.
    default: {
        int rc = RecvNullBody(channel);
        if (rc == ERR_OK) {
            object.clear();
            TraceText("null");
        }
        return rc;
    }
    }
}

int PStream::RecvNullBody(Channel& channel)
{
    ResetCounters();
    uint8_t length = 0;
    int rc = RecvCharged(channel, length);
    if (rc != ERR_OK)
        return rc;
    if (length != 0) {
        STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): expect length 0, but we've got %u\n",
               static_cast<unsigned>(length));
        return ERR_STREAM;
    }
    return ERR_OK;
}

int PStream::Recv(Channel& channel, string_type& value)
{
    ResetCounters();
    uint16_t count = 0;
    int rc = RecvLength(channel, count, kMaxStringBytes, "a string");
    if (rc != ERR_OK)
        return rc;
    // Sized before the read, so a zero count gives an empty string without touching the channel.
    value.resize(count);
    if (count != 0) {
        rc = ReadBytes(channel, &value[0], count);
        if (rc != ERR_OK)
            return rc;
        // The text ends at an embedded zero byte; the rest was consumed.
        const void* zero = m_keep_zero_bytes ? nullptr : std::memchr(value.data(), 0, count);
        if (zero != nullptr)
            value.resize(static_cast<size_t>(static_cast<const char*>(zero) - value.data()));
    }
    TraceString(value);
    return ERR_OK;
}

int PStream::Recv(Channel& channel, integer_type& value)
{
    ResetCounters();
    uint8_t width = 0;
    // The limit rejects a width above kMaxIntegerWidth before anything is read into the fixed
    // array.
    int rc = RecvLength(channel, width, kMaxIntegerWidth, "an integer");
    if (rc != ERR_OK)
        return rc;
    unsigned char bytes[kMaxIntegerWidth];
    rc = ReadBytes(channel, reinterpret_cast<char*>(bytes), width);
    if (rc != ERR_OK)
        return rc;
    value = readBigEndian(bytes, width);
    TraceInteger(value);
    return ERR_OK;
}

int PStream::Recv(Channel& channel, buffer_type& value)
{
    ResetCounters();
    uint32_t count = 0;
    int rc = RecvLength(channel, count, kMaxBufferBytes, "a buffer");
    if (rc != ERR_OK)
        return rc;
    // Built apart from value, which is replaced only once every byte has arrived; a failure leaves
    // it unchanged.
    buffer_type received;
    uint32_t have = 0;
    while (have < count) {
        const uint32_t want = std::min(count - have, kBufferReadChunk);
        if (received.data_cap < have + want) {
            // Doubling keeps the copies of a growing block linear; the block
            // never passes the count announced, nor twice the bytes arrived.
            const uint64_t grown = std::max<uint64_t>(have + want, uint64_t(received.data_cap) * 2);
            if (received.realloc_data(static_cast<uint32_t>(std::min<uint64_t>(grown, count))) != 0)
                return ERR_SYS;
        }
        rc = ReadBytes(channel, received.data + have, want);
        if (rc != ERR_OK)
            return rc;
        have += want;
        received.data_length = have;
    }
    value = std::move(received);
    TraceInteger(count);
    return ERR_OK;
}

int PStream::Recv(Channel& channel, map_type& value)
{
    TraceText("{");
    int rc = EnterContainer();
    if (rc != ERR_OK)
        return rc;
    for (;;) {
        uint8_t tag = 0;
        rc = RecvTag(channel, tag);
        if (rc != ERR_OK)
            return rc;
        if (tag == TAG_END)
            break;
        // Keys must be strings. Their tag is read here, so a key is charged to the byte budget but
        // not counted as a value.
        if (tag != TAG_STRING) {
            STREAM_LOG(Logger::L_ERR, kComponent, L"[ERROR] stream(%d): PStream: expect string, but get tag %u\n",
                   static_cast<unsigned>(tag));
            return ERR_STREAM;
        }
        string_type key;
        rc = Recv(channel, key);
        if (rc != ERR_OK)
            return rc;
        PushHistory(key);
        // Members usually arrive in key order, so the end is the right hint;
        // a repeated key finds the member the first one created.
        const SecretMember secret(*this, channel, key);
        // Only a direct member of the top-level map, where indent is 1, can go to the sink.
        const bool sunk = m_sink && indent == 1 && key == m_sink_key;
        PObject& member = value.try_emplace(value.end(), std::move(key))->second;
        rc = sunk ? RecvSunkMember(channel, member) : RecvObject(channel, member);
        if (rc != ERR_OK)
            return rc;  // the key stays for the error report
        PopHistory();
    }
    --indent;
    TraceText("}");
    return ERR_OK;
}

// next supplies the slot for each element before it is read, and take sees it only after a full
// read. Element tags go straight to RecvDispatch, which counts each one.
template <typename Next, typename Take>
int PStream::RecvElements(Channel& channel, Next next, Take take)
{
    TraceText("[");
    int rc = EnterContainer();
    if (rc != ERR_OK)
        return rc;
    for (;;) {
        uint8_t tag = 0;
        rc = RecvTag(channel, tag);
        if (rc != ERR_OK)
            return rc;
        if (tag == TAG_END)
            break;
        PObject& element = next();
        rc = RecvDispatch(channel, tag, element);
        if (rc != ERR_OK)
            return rc;
        take(element);
    }
    --indent;
    TraceText("]");
    return ERR_OK;
}

// Non-array values are received as usual. The array is counted here because its tag bypasses
// RecvDispatch. The member stays an empty array, and its elements go to the sink.
int PStream::RecvSunkMember(Channel& channel, PObject& member)
{
    uint8_t tag = 0;
    int rc = RecvTag(channel, tag);
    if (rc != ERR_OK)
        return rc;
    if (tag != TAG_ARRAY)
        return RecvDispatch(channel, tag, member);
    rc = CountValue();
    if (rc != ERR_OK)
        return rc;
    member.asArray();
    // One element at a time: its blocks are freed and taken again for the
    // next, rather than the whole array's staying allocated.
    PObject element;
    return RecvElements(
        channel,
        [&element]() -> PObject& {
            // Cleared before each element so that nothing of the previous one carries over.
            element.clear();
            return element;
        },
        [this](PObject& taken) { m_sink->Take(taken); });
}

int PStream::Recv(Channel& channel, array_type& value)
{
    return RecvElements(
        channel,
        [&value]() -> PObject& {
            // Each element is appended before it is read. On failure, the earlier elements and the
            // partly filled last one stay in value.
            value.emplace_back();
            return value.back();
        },
        [](PObject&) {});
}
