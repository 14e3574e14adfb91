/*
 * Records what enters a run into a trace and plays such a trace back. TraceRecorder turns what it
 * is told into records, replaces secrets in messages and platform logins, and writes under one
 * mutex; nextFrame() opens a frame and endFrame() decides on the flush. TraceReplayer::load()
 * sorts the records into queues, advance() moves the frame count, and the other methods hand out
 * what the recording had by that frame. What the game sends is compared with the recording, after
 * the same replacement of secrets on both sides. load() must come before the first advance(), and
 * finish() after the last frame.
 */
#include "TraceRun.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FrameLoop.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"
#include "device/DeviceInfoManager.h"
#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "trace/Json.h"
#include "update/Sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStandInPrefix = "~secret-";

// Four parts match anywhere in the name, whatever the case, so accessToken and sessionKey both
// count. sid and skey must be the whole name: as a part, sid would also hit inside.
bool secretName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* part : {"token", "session", "pfkey", "openkey"})
        if (lower.find(part) != std::string::npos) return true;
    return lower == "sid" || lower == "skey";
}

// Which fields of a platform line are secrets.
std::vector<size_t> secretFields(HostEvent::Kind kind) {
    // The indexes count from 0 at the first field: in a login-ok line TYPE is 0 and TOKEN is 2,
    // while OPENID at 1 is kept as it is. A change to the order of these fields must be made here
    // too.
    switch (kind) {
        case HostEvent::Kind::PlatformLoginOk:
            return {2, 3, 4, 6};  // TYPE OPENID TOKEN PAYTOKEN REFRESHTOKEN PF PFKEY
        case HostEvent::Kind::PlatformRefreshOk:
            return {1, 2, 3, 5};  // OPENID TOKEN PAYTOKEN REFRESHTOKEN PF PFKEY
        default:
            return {};
    }
}

std::string connectionText(int connection) {
    return "connection " + std::to_string(connection);
}

}  // namespace

// Equal values get the same replacement and different values different ones, so a trace still
// shows where a secret came back. With _next at 5, a new value becomes ~secret-5~ and the next new
// one ~secret-6~. An empty value stays empty.
std::string SecretStandIns::standIn(const std::string& value) {
    if (value.empty()) return value;
    const size_t prefix = std::char_traits<char>::length(kStandInPrefix);
    // The prefix is 8 characters long, so the size test asks for at least one character between it
    // and the closing '~'.
    if (value.rfind(kStandInPrefix, 0) == 0 && value.size() > prefix + 1 && value.back() == '~') {
        // A stand-in already (a replay's events hold them): it keeps its number.
        const int n = std::atoi(value.c_str() + prefix);
        // Moves the counter past the number just met: after ~secret-7~ the next new value gets 8
        // or more and cannot share 7.
        _next = std::max(_next, n + 1);
        return value;
    }
    auto [it, added] = _standIns.try_emplace(value);
    if (added) it->second = kStandInPrefix + std::to_string(_next++) + "~";
    return it->second;
}

// Rewrites `body` and returns true only when a secret was replaced. A body that does not decode,
// holds no secret or cannot be encoded again keeps its exact bytes, because a new encoding could
// differ from the original even with equal content.
bool SecretStandIns::replaceIn(std::vector<uint8_t>& body) {
    amf3::DecodeResult decoded = amf3::decode(body.data(), body.size());
    if (!decoded) return false;
    bool changed = false;
    // The lambda gets itself as an argument, as it cannot name itself while being defined.
    // `secret` says whether the name that led to this value is a secret one.
    auto walk = [&](auto& self, amf3::Value& v, bool secret, int depth) -> void {
        // AMF3 references let an object contain itself; without a limit the walk would never come
        // back from such a loop.
        if (depth > 64) return;
        if (auto s = v.asString(); s && v.is(amf3::Type::String)) {
            if (!secret) return;
            std::string replaced = standIn(std::string(*s));
            if (replaced != *s) {
                v = amf3::Value::string(replaced);
                changed = true;
            }
            return;
        }
        if (amf3::Object* o = v.asObject()) {
            // Sealed names and values are two lists paired by index, so the loop ends with the
            // shorter one.
            const auto names = o->traits().sealedNames;
            for (size_t i = 0; i < names.size() && i < o->sealedValues.size(); ++i)
                self(self, o->sealedValues[i], secretName(names[i]), depth + 1);
            for (auto& [name, value] : o->dynamicMembers) self(self, value, secretName(name.view()), depth + 1);
        } else if (amf3::Array* a = v.asArray()) {
            // Dense items have no name and take over the array's: with tokens: [a, b] both are
            // replaced. Named members are judged by their own names instead.
            for (auto& item : a->dense) self(self, item, secret, depth + 1);
            for (auto& [name, value] : a->associative) self(self, value, secretName(name.view()), depth + 1);
        } else if (amf3::VectorObject* vo = v.asVectorObject()) {
            for (auto& item : vo->items) self(self, item, secret, depth + 1);
        }
    };
    walk(walk, decoded.value, false, 0);
    if (!changed) return false;
    amf3::Bytes encoded;
    if (!amf3::encode(decoded.value, encoded)) return false;
    // Reached only with a complete encoding, so a failed one never leaves half a message in
    // `body`.
    body.assign(encoded.begin(), encoded.end());
    return true;
}

// A kind without secrets keeps its line as it was read; the others are built again from their
// fields.
std::string SecretStandIns::eventLine(const HostEvent& event) {
    const std::vector<size_t> secret = secretFields(event.kind);
    if (secret.empty()) return event.raw;
    std::string line = std::to_string(event.frame) + " " + event.name;
    for (size_t i = 0; i < event.fields.size(); ++i) {
        const bool hidden = std::find(secret.begin(), secret.end(), i) != secret.end();
        const std::string field = hidden ? standIn(event.fields[i]) : event.fields[i];
        // An empty field is written as '-', as in the events file. Left blank, it would vanish
        // between the separators and shift the fields after it.
        line += " " + (field.empty() ? std::string("-") : field);
    }
    return line;
}

// The header is one Info record of KEY=VALUE lines, the form load() takes apart, with the frame
// size cut to whole pixels as in 1280x720. It is flushed at once, so even a run that ends early
// leaves its facts. No lock is taken here, so nothing else may record until this returns.
bool TraceRecorder::open(const std::string& path, const TraceFacts& facts, std::string& error) {
    if (!_writer.open(path, error)) return false;
    _path = path;
    trace::Record info;
    info.kind = trace::Kind::Info;
    info.text = "publisher=" + facts.publisher + "\nframe-size=" + std::to_string(int(facts.frameWidth)) + "x" +
                std::to_string(int(facts.frameHeight)) + "\napp-version=" + facts.appVersion;
    _writer.write(info);
    _writer.flush();
    return true;
}

namespace {

// Keeps the device's facts apart from the run's own keys in Info records; load() strips it again.
constexpr const char* kDevicePrefix = "device.";

// One overload for each type of device fact, so that the macro below can treat all fields alike.
// readFact() has the matching set, and a field of a new type needs both.
std::string factText(const std::string& v) {
    return v;
}
std::string factText(int32_t v) {
    return std::to_string(v);
}
std::string factText(float v) {
    char buf[32];
    // Nine significant digits are enough to bring any finite float back bit for bit.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
void readFact(const std::string& text, std::string& out) {
    out = text;
}
void readFact(const std::string& text, int32_t& out) {
    out = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}
void readFact(const std::string& text, float& out) {
    out = std::strtof(text.c_str(), nullptr);
}

// Text of one line: a fact holding a line break would split its record.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

void TraceRecorder::recordDeviceFacts() {
    DeviceInfoManager* device = DeviceInfoManager::getInstance();
    trace::Record r;
    r.kind = trace::Kind::Info;
// Expands once for each entry of the field list. The suffix names the getter and, as text, the key
// in the trace, so renaming one makes the replay pass over that fact in earlier traces.
#define CITADEL_TRACE_FACT(Type, Suffix, member) \
    r.text += std::string(r.text.empty() ? "" : "\n") + kDevicePrefix + #Suffix "=" + oneLine(factText(device->get##Suffix()));
    CITADEL_DEVICE_INFO_FIELDS(CITADEL_TRACE_FACT)
#undef CITADEL_TRACE_FACT
    std::lock_guard<std::mutex> lock(_mutex);
    _writer.write(r);
    _writer.flush();
}

// Needs load() first. A fact the trace does not have leaves the device's present value alone.
void TraceReplayer::applyDeviceFacts() const {
    DeviceInfoManager* device = DeviceInfoManager::getInstance();
#define CITADEL_TRACE_FACT(Type, Suffix, member)                           \
    if (auto it = _deviceFacts.find(#Suffix); it != _deviceFacts.end()) { \
        Type value{};                                                      \
        readFact(it->second, value);                                       \
        device->set##Suffix(value);                                        \
    }
    CITADEL_DEVICE_INFO_FIELDS(CITADEL_TRACE_FACT)
#undef CITADEL_TRACE_FACT
}

float TraceRecorder::nextFrame() {
    const float dt = _inner.nextFrame();
    trace::Record r;
    r.kind = trace::Kind::Frame;
    // Counted up before anything else of the frame is recorded, so the first frame is 1 and later
    // records can take their frame from _frame.
    r.frame = ++_frame;
    r.dt = dt;
    _gameTime += dt;
    std::lock_guard<std::mutex> lock(_mutex);
    // Written directly and not through write(), so a frame's dt alone does not count as something
    // that entered and does not force a flush in endFrame().
    _writer.write(r);
    return dt;
}

void TraceRecorder::write(const trace::Record& record) {
    // Not recursive: a caller that already holds _mutex would block itself here.
    std::lock_guard<std::mutex> lock(_mutex);
    _writer.write(record);
    _entered = true;
}

void TraceRecorder::httpAnswered(const HttpAnswer& answer) {
    trace::Record r;
    r.kind = trace::Kind::Http;
    r.frame = _frame.load();
    r.text = answer.url;
    r.http.result = answer.result;
    r.http.status = answer.status;
    r.http.contentLength = answer.contentLength;
    r.http.location = answer.location;
    for (const auto& step : answer.progress) r.http.progress.push_back({step.total, step.now, step.frame});
    // A small body goes into the record. A larger one is put beside the trace and the record names
    // its digest; when that fails the digest is empty and the body goes into the record after all.
    if (answer.body.size() <= kBodyInTraceLimit || !putBeside(answer.body, r.http.beside)) r.bytes = answer.body;
    write(r);
}

// A large body (an update package) lies beside the trace under its digest, owner-only as the trace.
bool TraceRecorder::putBeside(const std::vector<uint8_t>& body, std::string& digest) {
    const std::string folder = _path + ".bodies";
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, ec);
    std::string partial;
    {
        // Held only for the number, which gives each body its own partial file; the slow writing
        // below does not hold up other records.
        std::lock_guard<std::mutex> lock(_mutex);
        partial = folder + "/.partial-" + std::to_string(++_bodies);
    }
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < body.size()) {
        // write() may take only part of the data, so the loop goes on from where it stopped. An
        // error leaves `done` short, which the check after the loop catches.
        const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // The file gets its digest as name only after it was written in full and read back, so a
    // half-written body never stands under a digest. Two equal bodies end up as one file.
    if (done != body.size() || !sha256HexOfFile(partial, digest) ||
        std::rename(partial.c_str(), (folder + "/" + digest).c_str()) != 0) {
        std::remove(partial.c_str());
        engine::log("citadel: cannot put a body beside the trace in %s: it goes in the trace", folder.c_str());
        digest.clear();
        return false;
    }
    return true;
}

void TraceRecorder::handOverRan(int kind, uint64_t postedAt) {
    trace::Record r;
    r.kind = trace::Kind::HandOver;
    // Two fields serve another purpose here: connection carries the kind and seconds the frame of
    // the posting. load() reads them back the same way.
    r.connection = static_cast<uint8_t>(kind);
    r.seconds = static_cast<int64_t>(postedAt);
    write(r);
}

void TraceRecorder::javaAnswered(const std::string& call, bool object) {
    trace::Record r;
    r.kind = trace::Kind::Java;
    r.answer = object ? 1 : 0;
    r.text = call;
    write(r);
}

void TraceRecorder::endFrame() {
    using namespace std::chrono_literals;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(_mutex);
    // A frame in which nothing but its dt was recorded waits for the 50 ms: at 10 ms a frame,
    // about every fifth one flushes. Anything that came in through write() is flushed at the end
    // of its frame.
    if (!_entered && now - _flushed < 50ms) return;
    _writer.flush();
    _flushed = now;
    _entered = false;
}

void TraceRecorder::delivered(const HostEvent& event) {
    trace::Record r;
    r.kind = trace::Kind::Event;
    r.text = _secrets.eventLine(event);
    write(r);
}

void TraceRecorder::input(const std::string& line) {
    trace::Record r;
    r.kind = trace::Kind::Event;
    // The frame in front gives the line the form of the events file, so load() can parse it
    // together with the delivered events.
    r.text = std::to_string(_frame.load()) + " " + line;
    write(r);
}

int64_t TraceRecorder::wallClock(int64_t real) {
    // One reading a frame, so that the replay, which knows frames, reads the same.
    if (_clockFrame == _frame) return _clock;
    // The first reading is written even if it equals the initial value of _clock. After that a
    // record is made only on a change: readings of 100, 100 and 101 in three frames leave two
    // records.
    const bool first = _clockFrame < 0;
    _clockFrame = _frame;
    if (!first && real == _clock) return _clock;
    _clock = real;
    trace::Record r;
    r.kind = trace::Kind::Clock;
    r.seconds = real;
    write(r);
    return _clock;
}

void TraceRecorder::connectionState(int connection, State state, const std::string& detail) {
    trace::Record r;
    r.kind = trace::Kind::Connection;
    r.connection = static_cast<uint8_t>(connection);
    // A plain cast here and back in load(), so the two State enums must keep the same numbers.
    r.state = static_cast<trace::State>(state);
    r.text = detail;
    write(r);
}

void TraceRecorder::message(trace::Kind kind, int connection, const uint8_t* data, size_t size) {
    trace::Record r;
    r.kind = kind;
    r.connection = static_cast<uint8_t>(connection);
    // The secrets are replaced in this copy; the caller's data stays as it is.
    r.bytes.assign(data, data + size);
    _secrets.replaceIn(r.bytes);
    write(r);
}

void TraceRecorder::received(int connection, const uint8_t* data, size_t size) {
    message(trace::Kind::Received, connection, data, size);
}

void TraceRecorder::sent(int connection, const uint8_t* data, size_t size) {
    message(trace::Kind::Sent, connection, data, size);
}

TraceReplayer::TraceReplayer(bool realTime) : GameClock(realTime ? Pacing([] { return true; }) : Pacing()) {}

// Sorts the records by kind into queues that keep the recording's order. Event lines are collected
// as text and parsed together at the end. A trace that breaks off is still accepted, with a log
// line, and replayed as far as it goes; false is for one that cannot be read or whose events do
// not parse.
bool TraceReplayer::load(const std::string& path, std::string& error) {
    _path = path;
    trace::ReadResult result;
    if (!trace::readFile(path, result, error)) return false;
    std::string eventText;
    for (trace::Record& r : result.records) {
        switch (r.kind) {
            case trace::Kind::Info: {
                size_t at = 0;
                while (at < r.text.size()) {
                    size_t end = r.text.find('\n', at);
                    if (end == std::string::npos) end = r.text.size();
                    const std::string line = r.text.substr(at, end - at);
                    at = end + 1;
                    const size_t eq = line.find('=');
                    if (eq == std::string::npos) continue;
                    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
                    if (key.rfind(kDevicePrefix, 0) == 0) _deviceFacts[key.substr(std::strlen(kDevicePrefix))] = value;
                    if (key == "publisher") _facts.publisher = value;
                    if (key == "app-version") _facts.appVersion = value;
                    if (key == "frame-size") {
                        const size_t x = value.find('x');
                        if (x != std::string::npos) {
                            _facts.frameWidth = std::strtof(value.c_str(), nullptr);
                            _facts.frameHeight = std::strtof(value.c_str() + x + 1, nullptr);
                        }
                    }
                }
                break;
            }
            case trace::Kind::Frame:
                // Frames follow one another; one the trace skipped runs at 1/60 s.
                _dts.resize(static_cast<size_t>(r.frame), 1.f / 60);
                // _dts[n - 1] belongs to frame n. With frames 1, 2 and 5 in the trace, frame 5
                // makes the list 5 long, puts its dt last and leaves 1/60 for 3 and 4.
                _dts.back() = r.dt;
                break;
            case trace::Kind::Event:
                eventText += r.text + "\n";
                break;
            case trace::Kind::Connection:
                // States and received messages of a connection share one queue, so a message
                // cannot overtake the state recorded before it.
                if (r.state != trace::State::Asked)
                    _incoming[r.connection].push_back(
                        {r.frame, {true, static_cast<State>(r.state), std::move(r.text), {}}});
                break;
            case trace::Kind::Received:
                // The leading false marks a message; the state beside it is only a filler.
                _incoming[r.connection].push_back({r.frame, {false, State::Asked, {}, std::move(r.bytes)}});
                break;
            case trace::Kind::Sent:
                _sent[r.connection].push_back({r.frame, std::move(r.bytes)});
                break;
            case trace::Kind::Clock:
                _clocks.emplace_back(r.frame, r.seconds);
                break;
            case trace::Kind::Http: {
                HttpAnswer a;
                a.url = r.text;
                a.result = r.http.result;
                a.status = r.http.status;
                a.contentLength = r.http.contentLength;
                a.location = r.http.location;
                a.beside = r.http.beside;
                for (const auto& step : r.http.progress) a.progress.push_back({step.total, step.now, step.frame});
                a.body = std::move(r.bytes);
                // Queued by URL, so repeated requests for one address get their answers in the
                // recorded order whatever other transfers do in between. std::move() is just a
                // cast, so a.url is still whole when it serves as the key.
                _http[a.url].push_back(std::move(a));
                break;
            }
            case trace::Kind::Java:
                _java.emplace_back(std::move(r.text), r.answer != 0);
                break;
            case trace::Kind::HandOver:
                // A pair is the frame of the posting and the frame in which it ran; advance() uses
                // the first and handOverDue() the second.
                if (r.connection < kHandOverKinds) _handOvers[r.connection].emplace_back(r.seconds, r.frame);
                break;
        }
    }
    if (!parseEventScript(eventText, "the trace " + path + "'s events", _events, error)) return false;
    if (!result.complete)
        engine::log("replay: the trace %s %s: the replay ends there", path.c_str(), result.end.c_str());
    return true;
}

// Hands out the next recorded answer for this URL, or returns false when none is left. An answer
// whose body lies beside the trace has it read in from there.
bool TraceReplayer::nextHttpAnswer(const std::string& url, HttpAnswer& out) {
    std::lock_guard<std::mutex> lock(_httpMutex);
    auto it = _http.find(url);
    if (it == _http.end() || it->second.empty()) return false;
    out = std::move(it->second.front());
    it->second.pop_front();
    if (out.beside.empty()) return true;
    const std::string file = _path + ".bodies/" + out.beside;
    std::ifstream in(file, std::ios::binary);
    if (in) {
        out.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    // The replay cannot go on past it as the recording did.
    engine::log("replay: the body of %s is not beside the trace (%s): the replay ends at this transfer",
                url.c_str(), file.c_str());
    FrameLoop::requestStop();
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        _ended = true;  // nothing waits for what would have followed
    }
    _postedChanged.notify_all();
    // The result is still true: the caller gets a failed connection as its answer, with no body
    // and no progress.
    out.result = CURLE_COULDNT_CONNECT;
    out.body.clear();
    out.progress.clear();
    return true;
}

// Numbers the postings of a kind from 0, in the order in which handOverDue() looks them up, and
// wakes an advance() that waits for them.
uint64_t TraceReplayer::handOverPosted(int kind) {
    std::lock_guard<std::mutex> lock(_postedMutex);
    const uint64_t number = kind >= 0 && kind < kHandOverKinds ? _posted[kind]++ : 0;
    _postedChanged.notify_all();
    return number;
}

// Meant for a thread other than the one that calls advance(): that one would wait for a count it
// alone can raise.
void TraceReplayer::waitForFrame(int64_t frame) {
    std::unique_lock<std::mutex> lock(_postedMutex);
    // Bounded: a replay that ended (or stalls) lets the worker go on.
    _postedChanged.wait_for(lock, std::chrono::seconds(10), [&] { return _frame.load() >= frame || _ended; });
}

bool TraceReplayer::handOverDue(int kind, uint64_t number) {
    // More postings than the recording had, or an unknown kind, have no frame to wait for and are
    // due at once.
    if (kind < 0 || kind >= kHandOverKinds || number >= _handOvers[kind].size()) return true;
    // Posted in frame 3 and run in frame 5 in the recording, it is held back in frame 4 and due
    // from frame 5 on.
    return _handOvers[kind][number].second <= _frame;
}

float TraceReplayer::advance() {
    {
        // The count changes under the lock that waitForFrame() checks it with; otherwise a waiter
        // could test the old value and then miss the wake-up.
        std::lock_guard<std::mutex> lock(_postedMutex);
        ++_frame;
    }
    _postedChanged.notify_all();
    // What a worker handed over in an earlier frame of the recording is waited for here, so it runs
    // at its frame however long the worker takes now.
    for (int kind = 0; kind < kHandOverKinds; ++kind) {
        // Counts the postings of frames before this one. With postings in frames 3, 3 and 4, frame
        // 4 waits for two and frame 5 for three.
        uint64_t needed = 0;
        for (const auto& handOver : _handOvers[kind])
            if (handOver.first < _frame) ++needed;
        std::unique_lock<std::mutex> lock(_postedMutex);
        if (_posted[kind] >= needed || _ended) continue;
        // After 10 seconds the missing posting is logged and the frame runs without it, so a
        // stalled worker slows the replay but does not hang it.
        if (!_postedChanged.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return _posted[kind] >= needed || _ended; }))
            engine::log("replay: frame %lld: a worker did not hand over what the recording had",
                        static_cast<long long>(_frame));
    }
    // Frame 1 reads _dts[0]; frames past the end of the recording run at 1/60 s.
    const float dt = _frame <= lastFrame() ? _dts[static_cast<size_t>(_frame - 1)] : 1.f / 60;
    _gameTime += dt;
    return dt;
}

// Gives the last reading recorded at or before this frame: with readings at frames 1, 60 and 120,
// frame 90 gets that of 60. A frame before the first reading gets the first, and a trace without
// readings passes the real time through.
int64_t TraceReplayer::wallClock(int64_t real) {
    if (_clocks.empty()) return real;
    while (_clockAt + 1 < _clocks.size() && _clocks[_clockAt + 1].first <= _frame) ++_clockAt;
    return _clocks[_clockAt].second;
}

// Gives out one item a call, so a caller has to ask until it hears false. An item of a later frame
// stays at the front and holds back those behind it.
bool TraceReplayer::nextIncoming(int connection, Incoming& out) {
    auto it = _incoming.find(connection);
    if (it == _incoming.end() || it->second.empty() || it->second.front().frame > _frame) return false;
    out = std::move(it->second.front().incoming);
    it->second.pop_front();
    return true;
}

// Only the front of the queue is compared. A call that does not match takes nothing from it, so
// with A recorded next, a stray C returns false and a following A still gets its answer.
bool TraceReplayer::nextJavaAnswer(const std::string& call, bool& object) {
    if (_java.empty() || _java.front().first != call) {
        engine::log("replay: frame %lld: the Java call %s has no recorded answer; the desktop side answers",
                    static_cast<long long>(_frame), call.c_str());
        return false;
    }
    object = _java.front().second;
    _java.pop_front();
    return true;
}

// Runs at most once in a replay, as both callers return early once _differed is set; with --strict
// it therefore counts as one silent failure.
void TraceReplayer::differ(const std::string& text) {
    _differed = true;
    engine::log("replay: frame %lld: %s", static_cast<long long>(_frame), text.c_str());
    if (engine::strict::enabled()) engine::strict::report("replay", "the game sent something else than the recording");
}

void TraceReplayer::sent(int connection, const uint8_t* data, size_t size) {
    if (_differed) return;  // after the first difference the rest follows from it
    std::vector<uint8_t> body(data, data + size);
    // This run's secrets differ from the recorded ones, so they are replaced before the
    // comparison. The same order of secrets gives the same numbers, and equal messages then have
    // equal bytes.
    _secrets.replaceIn(body);
    auto& queue = _sent[connection];
    const std::string who = connectionText(connection);
    if (queue.empty()) {
        differ(who + " sent " + trace::describeMessage(body) + "; the recording sent nothing more on it");
        return;
    }
    Sent recorded = std::move(queue.front());
    queue.pop_front();
    // Content and order on the connection are compared, not the frame: the same message sent a few
    // frames later is no difference.
    if (recorded.body != body)
        differ(who + " sent " + trace::describeMessage(body) + "; the recording sent " +
               trace::describeMessage(recorded.body));
}

void TraceReplayer::finish() {
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        // Set even after a difference, so that workers still waiting for a frame or a posting are
        // let go.
        _ended = true;
    }
    _postedChanged.notify_all();
    if (_differed) return;
    for (auto& [connection, queue] : _sent) {
        // A message recorded after the last replayed frame is not missing: a replay that stops at
        // frame 100 says nothing of one sent at frame 120.
        if (queue.empty() || queue.front().frame > _frame) continue;
        differ(connectionText(connection) + " sent nothing more; the recording sent " +
               trace::describeMessage(queue.front().body) + " at frame " + std::to_string(queue.front().frame));
        return;
    }
}
