// Amf3Object and Amf3Utils as scripts reach them: what each setter puts on the wire, what each reader
// returns, and the files scripts decode.
#include <string>
#include <vector>

#include "../amf3/Hex.h"
#include "ScriptFixture.h"
#include "engine/lua/LuaValue.h"
#include "net/Amf3Object.h"
#include "net/Amf3Utils.h"
#include "net/PacketBuffer.h"

using amf3test::hex;
using amf3test::toHex;

namespace {

// The tests work in both directions on one Lua state: a script fills a message and its encoded
// bytes are compared, or C++ fills one and scripts read it back. The two sides meet in Lua
// globals.
class MessageBindingsTest : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        start();
    }
    // The bytes of the script's global message `m`.
    std::string encodedGlobal() {
        // The pop comes before the early return, so the Lua stack keeps its height whether or not
        // the conversion succeeds. Failures come back as text that cannot be a hex dump, so the
        // caller's comparison fails and prints the reason.
        lua_getglobal(L, "m");
        Amf3Object* m = nullptr;
        const bool ok = engine::lua::Value<Amf3Object*>::get(L, -1, m);
        lua_pop(L, 1);
        if (!ok) return "no message";
        PacketBuffer* buffer = Amf3Utils::encodeObject(m);
        if (!buffer) return "not encodable";
        const auto* data = reinterpret_cast<const uint8_t*>(buffer->getData());
        return toHex(amf3::Bytes(data, data + buffer->getLength()));
    }
    void setGlobal(const char* name, Amf3Object* m) {
        stack->pushObject(m, "Amf3Object");
        lua_setglobal(L, name);
    }
};

// Every message starts 0A 0B 01; member "a" is 03 61; the dynamic members end with 01.
TEST_F(MessageBindingsTest, EachSetterWritesItsKind) {
    // The encoding of a message of type 1, to be kept in step with the inner:setType(1) that every
    // case runs first.
    const std::string inner = "0A 0B 01 07 63 6D 64 04 01 01";
    // member holds only the bytes of the value; the name and the closing 01 are added when the
    // expectation is built.
    struct Case {
        const char* set;
        std::string member;  // "" when nothing is stored
    };
    // Fractions are cut toward zero: 2.7 goes out as the double 2.0, -2.7 as -2.0. 3e12 is held at
    // 2147483647. Integers take 29 bits on the wire, so -1 becomes four FF bytes. Lengths and
    // counts are written as twice the number plus one: the text '12' and a list of two both start
    // with 05. One element that does not convert refuses the whole list, as {1, 'x'} does.
    const std::vector<Case> cases = {
        // setValue picks the kind from the script value; a number is a long, which travels as a double.
        {"m:setValue('a', 2.7)", "05 40 00 00 00 00 00 00 00"},
        {"m:setValue('a', -2.7)", "05 C0 00 00 00 00 00 00 00"},
        {"m:setValue('a', 3e12)", "05 41 DF FF FF FF C0 00 00"},
        {"m:setValue('a', true)", "03"},
        {"m:setValue('a', 'x')", "06 03 78"},
        {"m:setValue('a', inner)", inner},
        {"m:setValue('a', {})", ""},
        {"m:setValue('a', print)", ""},
        {"m:setIntValue('a', 5)", "04 05"},
        {"m:setIntValue('a', -1)", "04 FF FF FF FF"},
        {"m:setLongValue('a', 5)", "05 40 14 00 00 00 00 00 00"},
        {"m:setDoubleValue('a', 0.5)", "05 3F E0 00 00 00 00 00 00"},
        {"m:setBooleanValue('a', false)", "02"},
        {"m:setStringValue('a', 12)", "06 05 31 32"},
        {"m:setAmf3ObjectValue('a', inner)", inner},
        {"m:setIntVectorValue('a', {1, 2})", "09 05 01 04 01 04 02"},
        {"m:setIntVectorValue('a', {1, 'x'})", ""},
        {"m:setLongVectorValue('a', {1})", "09 03 01 05 3F F0 00 00 00 00 00 00"},
        {"m:setStringVectorValue('a', {'x'})", "09 03 01 06 03 78"},
        {"m:setAmf3ObjectVectorValue('a', {inner, inner})", "09 05 01 " + inner + " " + inner},
        // A copy of the nested message is taken at the call: later changes do not show.
        {"m:setValue('a', inner) inner:setType(2)", inner},
    };
    for (const Case& c : cases) {
        // Both globals are made anew, so nothing stored by one case shows in the bytes of the
        // next. A script error ends the test before a half-built m is compared.
        ASSERT_EQ(
            run("inner = Amf3Object:create() inner:setType(1) m = Amf3Object:create() " + std::string(c.set)),
            0)
            << c.set;
        const std::string expected = c.member.empty() ? "0A 0B 01 01" : "0A 0B 01 03 61 " + c.member + " 01";
        EXPECT_EQ(encodedGlobal(), toHex(hex(expected))) << c.set;
    }
    // The type travels as an integer member ahead of sid: CE 13 is 78 * 128 + 19 = 10003.
    ASSERT_EQ(run("m = Amf3Object:create() m:setType(MSG_USER_INFO) m:setStringValue('sid', 'ab')"), 0);
    EXPECT_EQ(encodedGlobal(), "0A 0B 01 07 63 6D 64 04 CE 13 07 73 69 64 06 05 61 62 01");
}

// One message serves all the cases, so their order counts: the second changes its type to 4002,
// and the check after the loop relies on that.
TEST_F(MessageBindingsTest, ReadersReturnValuesDefaultsAndMessages) {
    Amf3Object* m = Amf3Object::create();
    m->setType(4001);
    m->setValue("i", 7);
    m->setValue("d", 3.9);
    m->setValue("neg", -3.9);
    m->setValue("s", "text");
    m->setValue("b", true);
    Amf3Object* obj = Amf3Object::create();
    obj->setType(5);
    m->setValue("obj", obj);
    m->setVectorValue("ints", std::vector<int>{1, 2, 3});
    m->setVectorValue("longs", std::vector<long>{4, -5});
    // The same pointer goes in twice but separate copies are stored: a script that sets the first
    // to type 9 still reads 5 from the second.
    m->setVectorValue("objs", std::vector<Amf3Object*>{obj, obj});
    setGlobal("m", m);

    struct Case {
        const char* body;
        const char* result;
        const char* logLine = nullptr;
    };
    // 3.9 reads as the integer 3 and -3.9 as -3. A missing name or a value the reader does not
    // take gives the caller's default, or else 0, false, an empty string or an empty table;
    // getObjectValue gives nil. A wrong argument count returns nil and logs a line, while a self
    // of the wrong class raises an error and logs nothing.
    const std::vector<Case> cases = {
        {"return m:getType()", "4001"},
        {"m:setType(4002) return m:getType()", "4002"},
        {"return m:getIntValue('i') .. m:getIntValue('d') .. m:getIntValue('missing', 9) .. "
         "m:getIntValue('missing')",
         "7390"},
        {"return m:getLongValue('i') .. m:getLongValue('neg') .. m:getLongValue('s', 4)", "7-34"},
        // An integer is not a float: the default comes back.
        {"return m:getFloatValue('i', 1.5) .. '|' .. m:getFloatValue('d') .. '|' .. m:getFloatValue('x')",
         "1.5|3.9|0"},
        {"return tostring(m:getBoolValue('b')) .. tostring(m:getBoolValue('s', true)) .. "
         "tostring(m:getBoolValue('x'))",
         "truetruefalse"},
        {"return m:getStringValue('s') .. m:getStringValue('i', 'dflt') .. '[' .. m:getStringValue('x') .. "
         "']'",
         "textdflt[]"},
        {"return tostring(m:hasValue('obj')) .. tostring(m:hasValue('nope'))", "truefalse"},
        {"local o = m:getObjectValue('obj') return tolua.type(o) .. o:getType()", "Amf3Object5"},
        {"return m:getObjectValue('s')", "nil"},
        // getObjectValue copies, getObjectArray shares.
        {"m:getObjectValue('obj'):setType(6) return m:getObjectValue('obj'):getType()", "5"},
        {"local a = m:getObjectArray('objs') a[1]:setType(9) local b = m:getObjectArray('objs')"
         " return #a .. b[1]:getType() .. b[2]:getType()",
         "295"},
        {"return #m:getObjectArray('missing') .. #m:getIntArray('s')", "00"},
        {"return table.concat(m:getIntArray('ints'), ',') .. '|' .. table.concat(m:getLongArray('longs'), "
         "',')",
         "1,2,3|4,-5"},
        {"return m:dump()", "amf3"},
        {"return m:dump(true):sub(1, 17)", "{\n\"dynamic\":true,"},
        {"return m:getIntValue()", "nil", "getIntValue has wrong number of arguments: 0, was expecting 1 "},
        {"return m:setValue('a')", "nil", "setValue has wrong number of arguments: 1, was expecting 2 "},
        {"return Amf3Object.setIntValue(ExtraParams:create(), 'a', 1)",
         "error: error in function 'lua_framework_Amf3Object_setValue'.\n     argument #1 is 'ExtraParams'; "
         "'Amf3Object' expected.\n"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        EXPECT_EQ(eval(c.body), c.result) << c.body;
        if (c.logLine)
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine}) << c.body;
        else
            EXPECT_TRUE(log.lines().empty()) << c.body;
    }
    // Read through the C++ pointer: the script's global is the same object, not a copy.
    EXPECT_EQ(m->getType(), 4002);
}

TEST_F(MessageBindingsTest, DecodeFromFileReadsTheRootThroughTheSearchPaths) {
    const auto writeBytes = [&](const char* name, const std::string& bytes) {
        const amf3::Bytes b = hex(bytes);
        assets.write(name, std::string(b.begin(), b.end()));
    };
    writeBytes("data/ints.amf", "09 05 01 04 01 04 02");
    // 07 announces three bytes (3 * 2 + 1). They are read unsigned, so FF comes back as 255.
    writeBytes("data/bytes.amf", "0C 07 00 7F FF");
    writeBytes("data/objects.amf", "09 03 01 0A 0B 01 07 63 6D 64 04 03 01");
    // The two FF bytes lie behind a complete message: decoding ends with the root value and
    // ignores them.
    writeBytes("data/message.amf", "0A 0B 01 07 63 6D 64 04 CE 13 01 FF FF");
    writeBytes("data/bad.amf", "12");
    // Cut inside a name: 07 promises three bytes and one follows, so the result is nil, not a
    // partial message.
    writeBytes("data/truncated.amf", "0A 0B 01 07 63");
    // A root that is a list or a byte array is read by calling the array getters without a name.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"return table.concat(Amf3Utils:decodeFromFile('data/ints.amf'):getIntArray(), ',')", "1,2"},
        {"return table.concat(Amf3Utils:decodeFromFile('data/bytes.amf'):getByteArray(), ',')", "0,127,255"},
        {"return Amf3Utils:decodeFromFile('data/objects.amf'):getObjectArray()[1]:getType()", "3"},
        {"return Amf3Utils:decodeFromFile('data/message.amf'):getType()", "10003"},
        {"return #Amf3Utils:decodeFromFile('data/message.amf'):getByteArray()", "0"},
        {"return Amf3Utils:decodeFromFile('data/bad.amf')", "nil"},
        {"return Amf3Utils:decodeFromFile('data/truncated.amf')", "nil"},
        {"return Amf3Utils:decodeFromFile('data/missing.amf')", "nil"},
    };
    for (const auto& [body, result] : cases) EXPECT_EQ(eval(body), result) << body;
    // A static method checks that it is called on its class table.
    EXPECT_NE(eval("return Amf3Utils.decodeFromFile('data/ints.amf')")
                  .find("error in function 'lua_framework_Amf3Utils_decodeFromFile'"),
              std::string::npos);
}

}  // namespace
