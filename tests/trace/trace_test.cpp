// The trace file: what the writer writes reads back, a file cut anywhere reads up to its last whole
// record, and a newer or foreign file is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "../support/TempDir.h"
#include "amf3/Encoder.h"
#include "trace/Json.h"
#include "trace/Trace.h"

namespace {

using trace::Kind;
using trace::Record;

// The stream buffer iterators copy the bytes as they are, whitespace included. A file that can't
// be opened gives an empty vector, not a failure.
std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes 67 records: one Info, then for each of 30 frames a Frame record and one other, plus a Java
// record at every fifth frame. The result is the same on each call, so a test may call it again to
// learn how many records were written.
std::vector<Record> sample() {
    std::vector<Record> out;
    Record info;
    info.kind = Kind::Info;
    info.text = "publisher=auto";
    out.push_back(info);
    for (int64_t f = 1; f <= 30; ++f) {
        Record frame;
        frame.kind = Kind::Frame;
        frame.frame = f;
        // A different step for each frame, so a dt read back into the wrong record shows up.
        frame.dt = 1.f / 60 + static_cast<float>(f) * 1e-4f;
        out.push_back(frame);
        Record r;
        r.frame = f;
        r.connection = static_cast<uint8_t>(f % 2);
        if (f % 3 == 0) {
            r.kind = Kind::Connection;
            r.state = trace::State::Failed;
            r.text = "connect to 127.0.0.1:1 failed: Connection refused";
        } else if (f % 3 == 1) {
            r.kind = Kind::Event;
            r.connection = 0;  // events belong to no connection
            r.text = std::to_string(f) + " touch began 0:1.5,2";
        } else {
            // Reached when f % 3 is 2: frame 2 gives a Received of 74 bytes, frame 5 a Sent of
            // 185, and frame 29 the longest at 1073.
            r.kind = f % 2 ? Kind::Sent : Kind::Received;
            r.bytes.assign(static_cast<size_t>(f * 37), static_cast<uint8_t>(f));
        }
        out.push_back(r);
        if (f % 5 == 0) {
            Record java;
            java.kind = Kind::Java;
            java.frame = f;
            java.answer = f % 10 == 0;
            java.text = "a/B.getInstance ()La/B;";
            out.push_back(java);
        }
    }
    return out;
}

// The ASSERT leaves only this helper, so a caller carries on after a failed open. The writer is
// closed before returning because the callers read the file straight away.
void writeSample(const std::string& path, const std::vector<Record>& records) {
    trace::Writer writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, error)) << error;
    for (const Record& r : records) {
        // Flushing ahead of a Frame record pushes out everything up to the end of the frame before
        // it; the bound at the end of the cut-file test rests on this.
        if (r.kind == Kind::Frame) writer.flush();
        writer.write(r);
    }
    writer.close();
}

// Compares every listed field whatever the kind, so a field the kind doesn't use must come back
// with its default. dt is compared exactly, without a tolerance.
void expectSame(const Record& a, const Record& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.connection, b.connection);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.answer, b.answer);
}

TEST(TraceFile, ReadsBackWhatWasWrittenOwnerOnly) {
    testsupport::TempDir dir("citadel-trace");
    const std::string path = (dir.path() / "run.trace").string();
    { std::ofstream(path) << "an older file, readable by all"; }
    ::chmod(path.c_str(), 0644);
    const auto records = sample();
    writeSample(path, records);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The path already held a file that chmod had set to 0644 whatever the umask, so passing a
    // mode that counts only at creation would not give 0600 here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    trace::ReadResult result;
    std::string error;
    ASSERT_TRUE(trace::readFile(path, result, error)) << error;
    EXPECT_TRUE(result.complete) << result.end;
    ASSERT_EQ(result.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) expectSame(result.records[i], records[i]);
}

// Every prefix of the file: no failure, the records read are the first ones written, and the end is
// named with the frame it reached.
TEST(TraceFile, ACutFileReadsUpToItsLastWholeRecord) {
    testsupport::TempDir dir("citadel-trace");
    const std::string path = (dir.path() / "run.trace").string();
    const auto records = sample();
    writeSample(path, records);
    const std::vector<uint8_t> bytes = fileBytes(path);
    size_t lastCount = 0;
    // Byte 8 holds the version, so nine bytes is the shortest prefix that includes it. The whole
    // file is left out, as it would read as complete.
    for (size_t size = 9; size < bytes.size(); ++size) {
        trace::ReadResult result;
        std::string error;
        ASSERT_TRUE(trace::read(bytes.data(), size, result, error)) << size << ": " << error;
        ASSERT_FALSE(result.complete) << size;
        EXPECT_NE(result.end.find("is cut after frame "), std::string::npos) << result.end;
        ASSERT_LE(result.records.size(), records.size());
        // A longer prefix may never give fewer records than a shorter one.
        EXPECT_GE(result.records.size(), lastCount);
        lastCount = result.records.size();
        for (size_t i = 0; i < result.records.size(); ++i) expectSame(result.records[i], records[i]);
    }
    // Flushed at every frame: a cut just before the end loses at most the last frame's records.
    EXPECT_GE(lastCount, records.size() - 2);
}

TEST(TraceFile, DamageStopsTheReadingWhereItIs) {
    testsupport::TempDir dir("citadel-trace");
    const std::string path = (dir.path() / "run.trace").string();
    writeSample(path, sample());
    std::vector<uint8_t> bytes = fileBytes(path);
    // XOR with a value other than zero is sure to change the byte. Reading still succeeds: damage
    // shows in complete and in the shorter list, not as an error.
    bytes[bytes.size() / 2] ^= 0x5a;
    trace::ReadResult result;
    std::string error;
    ASSERT_TRUE(trace::read(bytes.data(), bytes.size(), result, error)) << error;
    EXPECT_FALSE(result.complete);
    EXPECT_LT(result.records.size(), sample().size());
}

TEST(TraceFile, RefusesWhatIsNoTraceOrANewerOne) {
    testsupport::TempDir dir("citadel-trace");
    const std::string path = (dir.path() / "run.trace").string();
    writeSample(path, sample());
    std::vector<uint8_t> newer = fileBytes(path);
    // The expected message spells out both version numbers, so it has to be edited whenever
    // kVersion changes.
    newer[8] = trace::kVersion + 1;
    // Ten bytes, enough to reach the version byte, so it isn't refused merely for being short.
    const std::vector<uint8_t> foreign = {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0};
    struct Case {
        const std::vector<uint8_t>* bytes;
        std::string reason;
    } cases[] = {{&newer, "is a trace of version 3; this citadel reads version 2"},
                 {&foreign, "is not a citadel trace"}};
    for (const auto& c : cases) {
        trace::ReadResult result;
        std::string error;
        EXPECT_FALSE(trace::read(c.bytes->data(), c.bytes->size(), result, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(TraceJson, AMessageReadsAsItsCommandAndJson) {
    amf3::Value message = amf3::Value::dynamicObject();
    amf3::Object* o = message.asObject();
    o->dynamicMembers.set("cmd", amf3::Value::integer(30003));
    // The quote and the line break must come out escaped in the JSON.
    o->dynamicMembers.set("name", amf3::Value::string("a \"b\"\n"));
    o->dynamicMembers.set("rate", amf3::Value::number(0.5));
    amf3::Array list;
    list.dense.push_back(amf3::Value::boolean(true));
    list.dense.push_back(amf3::Value::null());
    o->dynamicMembers.set("list", amf3::Value::array(std::move(list)));
    const amf3::Bytes body = amf3::encode(message);
    // The command is put in front and also stays in the JSON. The members appear sorted by name,
    // not in the order they were set: list was set last but comes second.
    EXPECT_EQ(trace::describeMessage(body),
              R"(cmd 30003 {"cmd":30003,"list":[true,null],"name":"a \"b\"\n","rate":0.5})");
    // 0x20 is no AMF3 type marker, so the body can't be decoded and only its length is told.
    EXPECT_EQ(trace::describeMessage({0x20, 1, 2}), "3 bytes that are no message");
}

}  // namespace
