// Decoding game-server messages, against our own encoder writing the same tree (and, through
// bench/amf3_amfjs.js, amfjs under node reading the same bytes, which this program writes into
// $CITADEL_BENCH_DATA). The roster's cold row is the first decode in a fresh process, against the
// first copy of the same bytes in one; its warm row has that copy as reference_memcpy too.
// Rosters of 1 KB to 64 MB show the cost per byte against memcpy; the resident rows the memory a
// decoded tree holds against its message's bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchCold.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

namespace {

using amf3::Bytes;
using amf3::Value;

// Each member is copied into the new object, since the elements of an initializer_list are const
// and cannot be moved out. The name and value pairs land in dynamicMembers, the one part of an
// object that ReferencingWriter writes.
Value record(std::initializer_list<std::pair<const char*, Value>> members) {
    Value v = Value::dynamicObject();
    for (const auto& [name, m] : members) v.asObject()->dynamicMembers.set(name, m);
    return v;
}

// Fills the dense part alone and leaves the named part empty, which lets ReferencingWriter end
// that part at once.
Value list(std::vector<Value> items) {
    amf3::Array a;
    a.dense.assign(items.begin(), items.end());
    return Value::array(std::move(a));
}

// A player-information reply: buildings with positions, levels and timers (about 3 KB).
Value gameReply() {
    // The values follow from i, so each run decodes the same bytes. For i = 35 the id is 1035, the
    // type 30001, the level 16, x is 1295 % 960 = 335 and y is 1855 % 640 = 575. finishTime has to
    // be a number, because an AMF 3 integer holds 29 bits and 1.7e12 is far beyond them.
    std::vector<Value> buildings;
    for (int i = 0; i < 36; ++i) {
        buildings.push_back(record({{"id", Value::integer(1000 + i)},
                                    {"type", Value::integer(30001 + i % 7)},
                                    {"level", Value::integer(1 + i % 20)},
                                    {"x", Value::integer(i * 37 % 960)},
                                    {"y", Value::integer(i * 53 % 640)},
                                    {"state", Value::integer(i % 3)},
                                    {"finishTime", Value::number(1.7e12 + i * 1000.0)},
                                    {"name", Value::string("building_" + std::to_string(i))}}));
    }
    return record({{"cmd", Value::integer(11000)},
                   {"errCode", Value::integer(0)},
                   {"userId", Value::number(1234567.0)},
                   {"maps", list(std::move(buildings))}});
}

const char* kClasses[] = {"warrior", "archer", "mage", "priest", "knight"};
const char* kRarity[] = {"common", "rare", "epic", "legendary"};

Value hero(int i) {
    return record({{"heroId", Value::integer(500000 + i)},
                   {"templateId", Value::integer(2000 + i % 150)},
                   {"level", Value::integer(1 + i % 80)},
                   {"exp", Value::number(12345.0 * (i % 97))},
                   {"star", Value::integer(i % 6)},
                   {"heroClass", Value::string(kClasses[i % 5])},
                   {"rarity", Value::string(kRarity[i % 4])},
                   {"locked", Value::boolean(i % 9 == 0)},
                   {"equipment", list({Value::integer(i), Value::integer(i + 1), Value::integer(i + 2)})},
                   {"nickname", Value::string("hero-" + std::to_string(i))}});
}

// A hero roster as the server sends it on login: many records of the same shape (7,000 make about
// 1 MB).
Value roster(int count = 7000) {
    std::vector<Value> heroes;
    for (int i = 0; i < count; ++i) heroes.push_back(hero(i));
    return record({{"cmd", Value::integer(33007)}, {"heroes", list(std::move(heroes))}});
}

void putU29(Bytes& out, uint32_t v) {
    Bytes one = amf3::encode(Value::integer(static_cast<int32_t>(v)));
    out.insert(out.end(), one.begin() + 1, one.end());
}

// The bytes of roster(count) written record by record, without its tree (a 64 MB roster's tree
// would be most of a gigabyte): our encoder writes everything inline, so the records' bytes
// simply follow each other.
Bytes rosterBytes(int count) {
    Bytes out = {0x0A, 0x0B, 0x01};  // anonymous dynamic object
    auto name = [&out](std::string_view n) {
        putU29(out, static_cast<uint32_t>(n.size() << 1 | 1));
        out.insert(out.end(), n.begin(), n.end());
    };
    name("cmd");
    Bytes cmd = amf3::encode(Value::integer(33007));
    out.insert(out.end(), cmd.begin(), cmd.end());
    name("heroes");
    out.push_back(0x09);
    putU29(out, static_cast<uint32_t>(count) << 1 | 1);
    out.push_back(0x01);
    for (int i = 0; i < count; ++i) amf3::encode(hero(i), out);
    out.push_back(0x01);
    return out;
}

// Writes values the way other AMF 3 writers do: repeated strings and traits as references.
class ReferencingWriter {
public:
    // Good for one message per writer: the buffer is moved out, but the string table and the
    // traits flag keep their state, so a second call would refer to entries its own bytes do not
    // contain.
    Bytes write(const Value& v) {
        value(v);
        return std::move(out_);
    }

private:
    // Seven bits go into each byte, high bits first, with 0x80 marking that another byte follows.
    // For example 14001, the header of a 7000-item array, becomes 0xED 0x31. The value must be
    // below 2^29.
    void u29(uint32_t v) {
        if (v < 0x80) {
            out_.push_back(static_cast<uint8_t>(v));
        } else if (v < 0x4000) {
            out_.push_back(static_cast<uint8_t>(v >> 7 | 0x80));
            out_.push_back(static_cast<uint8_t>(v & 0x7F));
        } else if (v < 0x200000) {
            out_.push_back(static_cast<uint8_t>(v >> 14 | 0x80));
            out_.push_back(static_cast<uint8_t>((v >> 7 & 0x7F) | 0x80));
            out_.push_back(static_cast<uint8_t>(v & 0x7F));
        } else {
            // The fourth byte carries a full eight bits and no continuation mark, hence shifts of
            // 22, 15 and 8 instead of multiples of seven.
            out_.push_back(static_cast<uint8_t>(v >> 22 | 0x80));
            out_.push_back(static_cast<uint8_t>((v >> 15 & 0x7F) | 0x80));
            out_.push_back(static_cast<uint8_t>((v >> 8 & 0x7F) | 0x80));
            out_.push_back(static_cast<uint8_t>(v & 0xFF));
        }
    }
    void text(std::string_view s) {
        // AMF 3 never puts the empty string in the reference table. Storing it would shift all
        // later indices away from those the reader counts.
        if (!s.empty()) {
            auto it = strings_.find(std::string(s));
            // A clear low bit marks a reference: table index 5 is written as 10, while an inline
            // text of 5 bytes starts with 11.
            if (it != strings_.end()) return u29(it->second << 1);
            // The size is taken before the insertion, so the first string gets index 0 and the
            // numbering follows the order of first appearance, as a reader rebuilds it.
            strings_.emplace(std::string(s), static_cast<uint32_t>(strings_.size()));
        }
        u29(static_cast<uint32_t>(s.size() << 1 | 1));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void value(const Value& v) {
        switch (v.type()) {
            case amf3::Type::String:
                out_.push_back(0x06);
                return text(*v.asString());
            case amf3::Type::Array:
                out_.push_back(0x09);
                u29(static_cast<uint32_t>(v.asArray()->dense.size() << 1 | 1));
                // An empty key closes the array's named part, which has no entries here; the dense
                // items follow it directly.
                out_.push_back(0x01);
                for (const Value& item : v.asArray()->dense) value(item);
                return;
            case amf3::Type::Object:
                out_.push_back(0x0A);
                // One flag is enough because every object is written with the same anonymous
                // dynamic traits, which take entry 0 of the traits table.
                if (anonymousTraitsWritten_) {
                    u29(0x01);  // traits reference 0
                } else {
                    // The bits of 0x0B say inline object, inline traits, dynamic, and no sealed
                    // members. The empty class name comes next.
                    u29(0x0B);
                    text("");
                    anonymousTraitsWritten_ = true;
                }
                for (const auto& [name, member] : v.asObject()->dynamicMembers) {
                    text(name);
                    value(member);
                }
                // An empty name ends the dynamic members.
                out_.push_back(0x01);
                return;
            default: {
                // In these trees only integers, numbers and booleans get here. They use no
                // reference table, so bytes from a separate encode call fit in without disturbing
                // the indices.
                Bytes one = amf3::encode(v);
                out_.insert(out_.end(), one.begin(), one.end());
            }
        }
    }

    Bytes out_;
    std::unordered_map<std::string, uint32_t> strings_;
    bool anonymousTraitsWritten_ = false;
};

struct Message {
    std::string row;
    Bytes bytes;
};

const std::vector<Message>& messages() {
    static const std::vector<Message> all = [] {
        std::vector<Message> m = {{"amf3_decode_reply_3k", amf3::encode(gameReply())},
                                  {"amf3_decode_roster_1m", rosterBytes(7000)},
                                  {"amf3_decode_roster_refs", ReferencingWriter().write(roster())}};
        // The node reference reads the same bytes.
        const char* dir = std::getenv("CITADEL_BENCH_DATA");
        if (dir && *dir && !benchcold::isChild()) {
            for (const Message& msg : m) {
                std::string path = std::string(dir) + "/" + msg.row + ".amf";
                if (FILE* f = std::fopen(path.c_str(), "wb")) {
                    std::fwrite(msg.bytes.data(), 1, msg.bytes.size(), f);
                    std::fclose(f);
                }
            }
        }
        return m;
    }();
    return all;
}

// Records in a roster of about `bytes` bytes (each about 150 bytes).
int recordsFor(size_t bytes) {
    return static_cast<int>(bytes * 7000 / 1'033'000);
}

const std::vector<Message>& sizedRosters() {
    static const std::vector<Message> all = [] {
        std::vector<Message> m;
        for (auto [label, bytes] : {std::pair{"1k", size_t{1} << 10}, {"1m", size_t{1} << 20},
                                    {"32m", size_t{32} << 20}, {"64m", (size_t{64} << 20) - 4096}})
            m.push_back({std::string("amf3_decode_roster_size/") + label, rosterBytes(recordsFor(bytes))});
        return m;
    }();
    return all;
}

void decodeSubject(benchmark::State& state, const Message* m) {
    for (auto _ : state) {
        // The result lives inside the loop, so freeing the decoded tree is timed along with
        // building it.
        amf3::DecodeResult r = amf3::decode(m->bytes);
        if (!r) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m->bytes.size()));
}

void encodeReference(benchmark::State& state, const Message* m) {
    // The tree is decoded once, outside the timing, so the loop measures encoding alone.
    Value tree = amf3::decode(m->bytes).value;
    Bytes out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(amf3::encode(tree, out));
    }
    // Counts the encoder's own output, which for the roster_refs row need not be as long as the
    // message that was decoded.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

bool copyOnce(const Bytes& bytes) {
    Bytes copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    return true;
}

void copyReference(benchmark::State& state, const Message* m) {
    for (auto _ : state) copyOnce(m->bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m->bytes.size()));
}

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Memory rows: the "time" of the subject is the growth of the process's resident set while it
// holds a decoded tree, one nanosecond a byte; the reference's is the message's size. Each tree is
// decoded in a freshly forked process that first hands its free heap back to the system, so that
// no page freed before is reused, and does so again after the decode.
void residentSubject(benchmark::State& state, const Message* m) {
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            ::malloc_trim(0);
            size_t before = residentBytes();
            amf3::DecodeResult r = amf3::decode(m->bytes);
            ::malloc_trim(0);  // what the decoder's tables took and gave back is not the tree's
            size_t held = r ? residentBytes() - before : 0;
            ssize_t written = ::write(pipeFds[1], &held, sizeof held);
            ::_exit(written == sizeof held ? 0 : 1);
        }
        ::close(pipeFds[1]);
        size_t held = 0;
        bool got = pid > 0 && ::read(pipeFds[0], &held, sizeof held) == sizeof held;
        ::close(pipeFds[0]);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        if (!got || held == 0) {
            state.SkipWithError("decode failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(held) * 1e-9);
    }
}

void residentReference(benchmark::State& state, const Message* m) {
    for (auto _ : state) state.SetIterationTime(static_cast<double>(m->bytes.size()) * 1e-9);
}

const Message& rosterMessage() {
    return messages()[1];
}

int registered = [] {
    // A child runs only its cold work; the roster is made before its clock starts.
    if (!benchcold::isChild()) {
        for (const Message& m : messages()) {
            benchmark::RegisterBenchmark((m.row + "/subject").c_str(), decodeSubject, &m);
            benchmark::RegisterBenchmark((m.row + "/reference").c_str(), encodeReference, &m);
        }
        benchmark::RegisterBenchmark("amf3_decode_roster_1m/reference_memcpy", copyReference, &rosterMessage());
        for (const Message& m : sizedRosters()) {
            benchmark::RegisterBenchmark((m.row + "/subject").c_str(), decodeSubject, &m);
            benchmark::RegisterBenchmark((m.row + "/reference_memcpy").c_str(), copyReference, &m);
        }
        for (const Message& m : sizedRosters()) {
            if (m.bytes.size() < (size_t{1} << 19) || m.bytes.size() > (size_t{40} << 20)) continue;
            std::string row = "amf3_tree_resident_roster/" + m.row.substr(m.row.rfind('/') + 1);
            benchmark::RegisterBenchmark((row + "/subject").c_str(), residentSubject, &m)
                ->UseManualTime()
                ->Iterations(3);
            benchmark::RegisterBenchmark((row + "/reference").c_str(), residentReference, &m)
                ->UseManualTime()
                ->Iterations(1);
        }
    }
    // Only the roster's bytes, written record by record: building the other messages' trees first
    // would leave freed pages behind for the decode to reuse.
    static const auto coldRoster = [] {
        static const Bytes bytes = rosterBytes(7000);
        return &bytes;
    };
    const auto prepare = [] { coldRoster(); };
    benchcold::add(
        "amf3_decode_roster_1m_cold", "subject", [] { return bool(amf3::decode(*coldRoster())); }, prepare);
    benchcold::add("amf3_decode_roster_1m_cold", "reference", [] { return copyOnce(*coldRoster()); }, prepare);
    return 0;
}();

}  // namespace

BENCHCOLD_MAIN()
