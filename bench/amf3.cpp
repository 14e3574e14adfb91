// Decoding game-server messages, against our own encoder writing the same tree (and, through
// bench/amf3_amfjs.js, amfjs under node reading the same bytes, which this program writes into
// $CITADEL_BENCH_DATA). The roster's cold row is the first decode in a fresh process, against the
// first copy of the same bytes in one; its warm row has that copy as reference_memcpy too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchCold.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

namespace {

using amf3::Bytes;
using amf3::Value;

Value record(std::initializer_list<std::pair<const char*, Value>> members) {
    Value v = Value::dynamicObject();
    for (const auto& [name, m] : members) v.asObject()->dynamicMembers.set(name, m);
    return v;
}

Value list(std::vector<Value> items) {
    amf3::Array a;
    a.dense.assign(items.begin(), items.end());
    return Value::array(std::move(a));
}

// A player-information reply: buildings with positions, levels and timers (about 3 KB).
Value gameReply() {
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

// A hero roster as the server sends it on login: many records of the same shape (about 1 MB).
Value roster() {
    std::vector<Value> heroes;
    for (int i = 0; i < 7000; ++i) {
        heroes.push_back(
            record({{"heroId", Value::integer(500000 + i)},
                    {"templateId", Value::integer(2000 + i % 150)},
                    {"level", Value::integer(1 + i % 80)},
                    {"exp", Value::number(12345.0 * (i % 97))},
                    {"star", Value::integer(i % 6)},
                    {"heroClass", Value::string(kClasses[i % 5])},
                    {"rarity", Value::string(kRarity[i % 4])},
                    {"locked", Value::boolean(i % 9 == 0)},
                    {"equipment", list({Value::integer(i), Value::integer(i + 1), Value::integer(i + 2)})},
                    {"nickname", Value::string("hero-" + std::to_string(i))}}));
    }
    return record({{"cmd", Value::integer(33007)}, {"heroes", list(std::move(heroes))}});
}

// Writes values the way other AMF 3 writers do: repeated strings and traits as references.
class ReferencingWriter {
public:
    Bytes write(const Value& v) {
        value(v);
        return std::move(out_);
    }

private:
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
            out_.push_back(static_cast<uint8_t>(v >> 22 | 0x80));
            out_.push_back(static_cast<uint8_t>((v >> 15 & 0x7F) | 0x80));
            out_.push_back(static_cast<uint8_t>((v >> 8 & 0x7F) | 0x80));
            out_.push_back(static_cast<uint8_t>(v & 0xFF));
        }
    }
    void text(std::string_view s) {
        if (!s.empty()) {
            auto it = strings_.find(std::string(s));
            if (it != strings_.end()) return u29(it->second << 1);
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
                out_.push_back(0x01);
                for (const Value& item : v.asArray()->dense) value(item);
                return;
            case amf3::Type::Object:
                out_.push_back(0x0A);
                if (anonymousTraitsWritten_) {
                    u29(0x01);  // traits reference 0
                } else {
                    u29(0x0B);
                    text("");
                    anonymousTraitsWritten_ = true;
                }
                for (const auto& [name, member] : v.asObject()->dynamicMembers) {
                    text(name);
                    value(member);
                }
                out_.push_back(0x01);
                return;
            default: {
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
                                  {"amf3_decode_roster_1m", amf3::encode(roster())},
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

void decodeSubject(benchmark::State& state, const Message* m) {
    for (auto _ : state) {
        amf3::DecodeResult r = amf3::decode(m->bytes);
        if (!r) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m->bytes.size()));
}

void encodeReference(benchmark::State& state, const Message* m) {
    Value tree = amf3::decode(m->bytes).value;
    Bytes out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(amf3::encode(tree, out));
    }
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
    }
    const auto prepare = [] { rosterMessage(); };
    benchcold::add(
        "amf3_decode_roster_1m_cold", "subject", [] { return bool(amf3::decode(rosterMessage().bytes)); },
        prepare);
    benchcold::add(
        "amf3_decode_roster_1m_cold", "reference", [] { return copyOnce(rosterMessage().bytes); }, prepare);
    return 0;
}();

}  // namespace

BENCHCOLD_MAIN()
