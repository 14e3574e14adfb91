#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A run's outside world, one record after another (docs/formats.md, "Run trace"): an 8-byte magic,
// a version byte, then one zlib stream of length-prefixed records sync-flushed at the ends of frames,
// so a file cut anywhere reads up to its last flushed frame.
namespace trace {

constexpr char kMagic[8] = {'C', 'I', 'T', 'T', 'R', 'A', 'C', 'E'};
constexpr uint8_t kVersion = 2;

enum class Kind : uint8_t {
    Info = 0,        // text: who wrote the trace
    Frame = 1,       // number, dt: a frame starts; the records after it belong to it
    Event = 2,       // text: one events-file line, delivered at this frame
    Connection = 3,  // connection, state, text (the address asked, or why it failed)
    Received = 4,    // connection, bytes: a message body handed to the game
    Sent = 5,        // connection, bytes: a message body the game sent
    Clock = 6,       // seconds: the calendar time the game reads from this frame on
    Http = 7,        // an HTTP transfer's answer (text: the URL)
    HandOver = 8,    // connection: the worker's kind; seconds: the frame it was posted at
    Java = 9,        // text: a Java call that answers ("CLASS.METHOD(ARGS)"); answer: what it answered
};

struct HttpFields {
    int result = 0;
    long status = 0;
    int64_t contentLength = -1;
    std::string location;
    std::string beside;  // the body's SHA-256 when it lies beside the trace (FILE.bodies/SHA256)
    struct Progress {
        int64_t total = 0, now = 0, frame = 0;
    };
    std::vector<Progress> progress;
};

enum class State : uint8_t { Asked = 0, Connected = 1, Failed = 2, Closed = 3 };

struct Record {
    Kind kind = Kind::Info;
    int64_t frame = 0;  // the frame it belongs to (0 before the first)
    float dt = 0;       // Frame
    uint8_t connection = 0;
    State state = State::Asked;
    std::string text;
    std::vector<uint8_t> bytes;
    int64_t seconds = 0;  // Clock, HandOver
    HttpFields http;      // Http; bytes: the body
    uint8_t answer = 0;   // Java: 1 an object, 0 null
};

const char* kindName(Kind kind);
const char* stateName(State state);

// Appends records to a file made owner-only (0600). Records wait in memory (up to 64 KiB) until
// flush() compresses them and hands them to the file, readable from then on.
class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return _fd >= 0; }
    void write(const Record& record);
    void flush();
    void close();

private:
    static constexpr size_t kPendingLimit = 65536;
    void compress(int mode);
    void deflateOut(int mode);

    int _fd = -1;
    z_stream _z{};
    std::vector<uint8_t> _pending;
    bool _failed = false;
};

struct ReadResult {
    std::vector<Record> records;
    bool complete = true;  // false: damaged or cut; `end` says where
    std::string end;       // e.g. "the trace is cut after frame 41 (record 310)"
};

// Reads the whole trace. False, with a one-line reason, only for what is no trace (or a newer one);
// a damaged or cut body gives the records before the damage with complete = false.
bool read(const uint8_t* data, size_t size, ReadResult& out, std::string& error);
bool readFile(const std::string& path, ReadResult& out, std::string& error);

// Encodes one record's bytes as the file holds them (length prefix first).
void encodeRecord(const Record& record, std::vector<uint8_t>& out);

}  // namespace trace
