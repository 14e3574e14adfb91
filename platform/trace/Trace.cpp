/*
 * Turns records into length-prefixed bytes inside a zlib stream and reads them back. On the way
 * out, Writer encodes each record into a pending buffer, which compress() feeds to the open file's
 * deflate stream when the buffer fills, on flush() and on close(). On the way in, read() checks
 * the plain header, inflates the rest into memory and splits it with parseBody(). That function
 * mirrors encodeRecord(), so a change to a layout in one needs the same change in the other. Frame
 * numbers are stored just in Frame records, and read() stamps them on the records that follow.
 */
#include "trace/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace trace {

namespace {

// A message body is at most 16 MiB; nothing else comes near.
constexpr uint64_t kMaxRecordLength = uint64_t{32} << 20;

// Seven bits go in each byte, lowest first, with the top bit set on all but the last: 300 becomes
// 0xAC 0x02. A negative number cast to uint64_t takes ten bytes.
void putVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Moves p past the bytes it takes, even when it fails. The shift limit allows ten bytes, enough
// for 64 bits; false means that the number did not end within them or before end.
bool getVarint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
        const uint8_t b = *p++;
        v |= uint64_t{b & 0x7fu} << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A signal can interrupt write() before it takes anything, so that call is repeated; a
        // short write just moves on to what is left.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One record's body (after its length); false when it is not a well-formed record.
bool parseBody(const uint8_t* p, const uint8_t* end, Record& r) {
    if (p >= end) return false;
    const uint8_t kind = *p++;
    r.kind = static_cast<Kind>(kind);
    // A text at the end of a record has no length of its own: it runs to where the record ends.
    auto rest = [&](std::string& text) { text.assign(reinterpret_cast<const char*>(p), end - p); };
    switch (r.kind) {
        case Kind::Info:
        case Kind::Event:
            rest(r.text);
            return true;
        case Kind::Frame: {
            uint64_t frame = 0;
            // The dt has to fill exactly the four bytes that remain, and a frame above INT64_MAX
            // would turn negative in the cast below.
            if (!getVarint(p, end, frame) || end - p != 4 || frame > uint64_t{INT64_MAX}) return false;
            // Put together lowest byte first, to match encodeRecord() on a machine of either byte
            // order; memcpy then carries the float's bits over unchanged.
            uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
            std::memcpy(&r.dt, &bits, 4);
            r.frame = static_cast<int64_t>(frame);
            return true;
        }
        case Kind::Connection:
            if (end - p < 2 || p[1] > static_cast<uint8_t>(State::Closed)) return false;
            r.connection = p[0];
            r.state = static_cast<State>(p[1]);
            p += 2;
            rest(r.text);
            return true;
        case Kind::Received:
        case Kind::Sent:
            if (end - p < 1) return false;
            r.connection = *p++;
            r.bytes.assign(p, end);
            return true;
        case Kind::Clock: {
            uint64_t seconds = 0;
            if (!getVarint(p, end, seconds) || p != end) return false;
            r.seconds = static_cast<int64_t>(seconds);
            return true;
        }
        case Kind::HandOver: {
            uint64_t posted = 0;
            if (end - p < 1) return false;
            r.connection = *p++;
            if (!getVarint(p, end, posted) || p != end) return false;
            r.seconds = static_cast<int64_t>(posted);
            return true;
        }
        case Kind::Java:
            if (end - p < 1 || *p > 1) return false;
            r.answer = *p++;
            rest(r.text);
            return true;
        case Kind::Http: {
            uint64_t result = 0, status = 0, length = 0, count = 0;
            auto text = [&](std::string& out) {
                uint64_t n = 0;
                // Checked against the bytes left before p moves, so a false length cannot take it
                // past end.
                if (!getVarint(p, end, n) || n > static_cast<uint64_t>(end - p)) return false;
                out.assign(reinterpret_cast<const char*>(p), n);
                p += n;
                return true;
            };
            // A progress step takes at least three bytes, so a count above the bytes left is
            // refused before the loop starts.
            if (!getVarint(p, end, result) || !getVarint(p, end, status) || !getVarint(p, end, length) ||
                !text(r.text) || !text(r.http.location) || !text(r.http.beside) || !getVarint(p, end, count) ||
                count > static_cast<uint64_t>(end - p))
                return false;
            r.http.result = static_cast<int>(result & 0x7fffffff);
            r.http.status = static_cast<long>(status & 0x7fffffff);
            // Stored one higher, so the default of -1 fits an unsigned number: -1 is written as 0,
            // 500 as 501.
            r.http.contentLength = static_cast<int64_t>(length & ((uint64_t{1} << 62) - 1)) - 1;
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t total = 0, now = 0, frame = 0;
                if (!getVarint(p, end, total) || !getVarint(p, end, now) || !getVarint(p, end, frame)) return false;
                // encodeRecord() doubles these, so 7 comes as 14 and is halved here; the shift
                // also keeps a full 64-bit value from turning negative.
                r.http.progress.push_back({static_cast<int64_t>(total >> 1), static_cast<int64_t>(now >> 1),
                                           static_cast<int64_t>(frame >> 1)});
            }
            r.bytes.assign(p, end);
            return true;
        }
    }
    // Reached by a kind byte that matches no case: such a record is refused, not skipped.
    return false;
}

}  // namespace

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Info:
            return "info";
        case Kind::Frame:
            return "frame";
        case Kind::Event:
            return "event";
        case Kind::Connection:
            return "connection";
        case Kind::Received:
            return "received";
        case Kind::Sent:
            return "sent";
        case Kind::Clock:
            return "clock";
        case Kind::Http:
            return "http";
        case Kind::HandOver:
            return "hand-over";
        case Kind::Java:
            return "java";
    }
    return "?";
}

const char* stateName(State state) {
    switch (state) {
        case State::Asked:
            return "asked";
        case State::Connected:
            return "connected";
        case State::Failed:
            return "failed";
        case State::Closed:
            return "closed";
    }
    return "?";
}

// Appends to out without clearing it, which lets Writer gather many records in one buffer. The
// body is built apart because its length has to stand in front of it.
void encodeRecord(const Record& r, std::vector<uint8_t>& out) {
    // Kept between calls: a frame record a frame costs no allocation.
    static thread_local std::vector<uint8_t> body;
    body.clear();
    body.push_back(static_cast<uint8_t>(r.kind));
    auto text = [&](const std::string& t) { body.insert(body.end(), t.begin(), t.end()); };
    switch (r.kind) {
        case Kind::Info:
        case Kind::Event:
            text(r.text);
            break;
        case Kind::Frame: {
            putVarint(body, static_cast<uint64_t>(r.frame));
            uint32_t bits;
            std::memcpy(&bits, &r.dt, 4);
            for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
            break;
        }
        case Kind::Connection:
            body.push_back(r.connection);
            body.push_back(static_cast<uint8_t>(r.state));
            text(r.text);
            break;
        case Kind::Received:
        case Kind::Sent:
            body.push_back(r.connection);
            body.insert(body.end(), r.bytes.begin(), r.bytes.end());
            break;
        case Kind::Clock:
            putVarint(body, static_cast<uint64_t>(r.seconds));
            break;
        case Kind::HandOver:
            body.push_back(r.connection);
            putVarint(body, static_cast<uint64_t>(r.seconds));
            break;
        case Kind::Java:
            body.push_back(r.answer ? 1 : 0);
            text(r.text);
            break;
        case Kind::Http: {
            // Hides the outer text(): more fields follow these strings, so each needs its length
            // in front.
            auto text = [&](const std::string& t) {
                putVarint(body, t.size());
                body.insert(body.end(), t.begin(), t.end());
            };
            // Negative numbers become 0, as the mask in parseBody() would turn -1 into 2147483647.
            putVarint(body, static_cast<uint64_t>(std::max(r.http.result, 0)));
            putVarint(body, static_cast<uint64_t>(std::max<long>(r.http.status, 0)));
            putVarint(body, static_cast<uint64_t>(std::max<int64_t>(r.http.contentLength, -1) + 1));
            text(r.text);
            text(r.http.location);
            text(r.http.beside);
            putVarint(body, r.http.progress.size());
            for (const auto& step : r.http.progress)
                for (int64_t v : {step.total, step.now, step.frame})
                    putVarint(body, static_cast<uint64_t>(std::clamp<int64_t>(v, 0, INT64_MAX >> 1)) << 1);
            body.insert(body.end(), r.bytes.begin(), r.bytes.end());
            break;
        }
    }
    putVarint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

Writer::~Writer() {
    close();
}

bool Writer::open(const std::string& path, std::string& error) {
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A file that was there keeps its old mode through O_CREAT: the trace holds a run's messages.
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (deflateInit(&_z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        ::close(fd);
        error = "cannot write the trace " + path + ": no memory for the compressor";
        return false;
    }
    // Set only now: _fd is what marks the writer open, so close() never ends a deflate stream that
    // was not started.
    _fd = fd;
    std::vector<uint8_t> head(std::begin(kMagic), std::end(kMagic));
    head.push_back(kVersion);
    _failed = !writeAll(_fd, head.data(), head.size());
    return true;
}

void Writer::deflateOut(int mode) {
    uint8_t out[16384];
    // A full buffer means that deflate may hold more output, so it is called until it leaves some
    // room.
    do {
        _z.next_out = out;
        _z.avail_out = sizeof out;
        deflate(&_z, mode);
        const size_t have = sizeof out - _z.avail_out;
        // After one failed write nothing more is sent, since bytes after a gap could not be
        // inflated; deflate still runs to use up its input.
        if (have && !_failed && !writeAll(_fd, out, have)) _failed = true;
    } while (_z.avail_out == 0);
}

void Writer::write(const Record& record) {
    if (_fd < 0) return;
    encodeRecord(record, _pending);
    // Z_NO_FLUSH lets the compressor keep data back, so these records may not be readable until
    // the next flush().
    if (_pending.size() >= kPendingLimit) compress(Z_NO_FLUSH);
}

void Writer::compress(int mode) {
    _z.next_in = _pending.data();
    _z.avail_in = static_cast<uInt>(_pending.size());
    deflateOut(mode);
    _pending.clear();
}

void Writer::flush() {
    if (_fd < 0) return;
    compress(Z_SYNC_FLUSH);
}

void Writer::close() {
    if (_fd < 0) return;
    // Writes the end mark of the stream, which read() needs to call a trace complete.
    compress(Z_FINISH);
    deflateEnd(&_z);
    ::close(_fd);
    _fd = -1;
}

bool read(const uint8_t* data, size_t size, ReadResult& out, std::string& error) {
    out = {};
    if (size < sizeof kMagic + 1 || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        error = "is not a citadel trace";
        return false;
    }
    const uint8_t version = data[sizeof kMagic];
    // An older version passes and is parsed with the same layouts.
    if (version > kVersion) {
        error = "is a trace of version " + std::to_string(version) + "; this citadel reads version " +
                std::to_string(kVersion);
        return false;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "cannot be read: no memory for the decompressor";
        return false;
    }
    z.next_in = const_cast<uint8_t*>(data + sizeof kMagic + 1);
    z.avail_in = static_cast<uInt>(size - sizeof kMagic - 1);
    std::vector<uint8_t> plain;
    bool streamEnded = false, damaged = false;
    uint8_t chunk[65536];
    while (z.avail_in > 0 && !streamEnded) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        plain.insert(plain.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_STREAM_END) streamEnded = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            damaged = true;
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
        // Bounded: a trace inflates to no more than what its records may hold.
        if (plain.size() > (size_t{1} << 31)) {
            damaged = true;
            break;
        }
    }
    inflateEnd(&z);

    const uint8_t* p = plain.data();
    const uint8_t* end = p + plain.size();
    int64_t frame = 0;
    bool whole = true;
    while (p < end) {
        uint64_t length = 0;
        Record r;
        const bool prefixed = getVarint(p, end, length);
        // A record that runs past the end of a stream that did not end is where the file was cut.
        if (!streamEnded && (!prefixed || (length <= kMaxRecordLength && length > static_cast<uint64_t>(end - p)))) {
            whole = false;
            break;
        }
        // No record is empty, as the kind takes a byte, and frame numbers must rise from above 0.
        // A length over the limit counts as damage even in a cut file.
        if (!prefixed || length == 0 || length > kMaxRecordLength || length > static_cast<uint64_t>(end - p) ||
            !parseBody(p, p + length, r) || (r.kind == Kind::Frame && r.frame <= frame)) {
            whole = false;
            damaged = true;
            break;
        }
        p += length;
        if (r.kind == Kind::Frame) frame = r.frame;
        // Just Frame records store a number; the others take that of the last one.
        r.frame = frame;
        out.records.push_back(std::move(r));
    }
    // A file cut right at a flush holds only whole records, so the stream's own end is needed too.
    out.complete = whole && !damaged && streamEnded;
    if (!out.complete) {
        out.end = std::string(damaged ? "is damaged" : "is cut") + " after frame " +
                  std::to_string(frame) + " (record " + std::to_string(out.records.size()) + ")";
    }
    return true;
}

bool readFile(const std::string& path, ReadResult& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reasons from read() start with a verb, to read on from the path: "the trace run.bin is not a
    // citadel trace".
    if (!read(data.data(), data.size(), out, error)) {
        error = "the trace " + path + " " + error;
        return false;
    }
    return true;
}

}  // namespace trace
