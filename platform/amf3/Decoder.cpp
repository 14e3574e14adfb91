/*
 * Turns one AMF3 value in a byte buffer into a tree whose nodes are made in an arena. decode()
 * starts a reader at depth 1; value() reads a marker and hands over to the method for that type,
 * and containers come back for their children. On the way the reader fills tables of strings,
 * traits and objects in input order, because a reference in the input is an index into one of
 * them. Each value also reports its height and expanded size, by which a later reference to it is
 * held to the depth and size limits. Malformed input ends the decode at the first failure, with a
 * reason and an offset.
 */
#include "amf3/Decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <type_traits>

#include "amf3/Nodes.h"

namespace amf3 {
namespace {

using detail::Arena;
using detail::Node;

// What the limits need to know about a decoded value.
struct Info {
    size_t height = 1;  // levels below and including the value, references expanded
    size_t size = 1;    // expanded size
};

// One shared node stands for the empty string value. It comes from plain new and not from the
// reader's arena, and the immortal count keeps it through any number of releases.
Node* emptyText() {
    static detail::TextNode* node = [] {
        auto* n = new detail::TextNode;
        n->type = Type::String;
        n->refs = detail::kImmortal;
        return n;
    }();
    return node;
}

// The state of one decode: a cursor over the input, the reference tables and the budget of
// expanded units. The reading methods return false on failure and the callers pass that straight
// up, so after a false the cursor and the tables are no longer meaningful.
class Reader {
public:
    // The size is cut to 32 bits because string table entries keep 32-bit offsets. The
    // initializers run in the order the fields are declared, so size_ has to stay declared before
    // arena_, whose first block is computed from it.
    Reader(const uint8_t* data, size_t size, const DecodeLimits& limits)
        : data_(data),
          size_(std::min<size_t>(size, UINT32_MAX)),
          limits_(limits),
          expandedLimit_(limits.expandedLimit(size)),
          arena_(Arena::make(arenaSize(size_))) {
        // Rough counts for messages of records, so that the tables seldom grow; what is reserved
        // and not used is never touched.
        strings_.reserve(size_ / 16);
        stringNodes_.reserve(size_ / 16);
        objects_.reserve(size_ / 64);
    }
    // Each traits_ entry owns one reference, unlike the other tables, and gives it back here.
    // Values left in keep_, or in members_ when an object failed halfway, may point into the
    // arena, so they are dropped before the arena is released.
    ~Reader() {
        for (Node* t : traits_) detail::release(t);
        keep_.clear();
        members_.clear();
        arena_->release();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool value(size_t depth, Value& out, Info& info);
    // value() with integers and doubles, the forms records are mostly made of, read in place.
    [[gnu::always_inline]] bool readChild(size_t depth, Value& out, Info& info) {
        // Nine bytes cover a marker and a double, so the two forms below read without further
        // checks. Closer to the end of the input, or too deep, value() takes over and reports the
        // proper error.
        if (depth <= limits_.maxDepth && remaining() > 8) {
            uint8_t marker = data_[pos_];
            if (marker == static_cast<uint8_t>(Type::Integer)) {
                ++pos_;
                uint32_t u;
                if (!u29(u)) return false;
                put(out, Value::integer(integer29(u)));
                info = Info{};
                return charge(1);
            }
            if (marker == static_cast<uint8_t>(Type::Double)) {
                ++pos_;
                put(out, Value::number(std::bit_cast<double>(be64())));
                info = Info{};
                return charge(1);
            }
        }
        return value(depth, out, info);
    }
    size_t position() const { return pos_; }
    // The root can be a value without a node, such as a number, or a node from elsewhere, such as
    // the shared empty string; the arena is told of a root only when it made the node itself.
    void setRoot(const Value& root) {
        if (Node* n = root.node(); n && n->arena == arena_) arena_->setRoot(n);
    }
    const std::string& error() const { return error_; }

private:
    // A message of records takes about five times its size as a tree; a message of texts little
    // more than its size. The first block is only reserved: a generous size costs nothing, up to
    // a gigabyte (a reservation far beyond the machine's memory could be refused; more blocks
    // follow when needed).
    static size_t arenaSize(size_t input) { return std::min(input * 6 + 1024, size_t{1} << 30); }

    // A string table entry: where the text lies in the input.
    struct Text {
        uint32_t offset;
        uint32_t size;
    };
    std::string_view view(Text t) const { return {reinterpret_cast<const char*>(data_) + t.offset, t.size}; }
    // The tables hold no counted references: every node they name is in the tree until the
    // decode ends (what the tree drops meanwhile is kept in keep_).
    struct Entry {
        Node* node;  // null: a date, held in date
        Value date;
        Info info;
        // Stays false until the value's height and size are known. reference() refuses such an
        // entry, so an array that contains a reference to itself fails and no cycle can form.
        bool complete = false;
    };

    // Bit 28 is the sign: 0x1FFFFFFF is 536870911, less 536870912 gives -1, while 0x0FFFFFFF stays
    // 268435455, the largest value.
    static int32_t integer29(uint32_t u) {  // sign-extended from 29 bits
        return (u & 0x10000000) ? static_cast<int32_t>(u) - 0x20000000 : static_cast<int32_t>(u);
    }
    // Every value is read into a fresh undefined one: nothing to release first.
    static void put(Value& out, Value&& v) { new (&out) Value(std::move(v)); }
    bool fail(const char* why);
    size_t remaining() const { return size_ - pos_; }
    // Compares with what is left instead of adding to pos_, so a huge count cannot wrap around.
    bool need(size_t n) { return n <= remaining() || fail("truncated"); }
    // expanded_ never passes expandedLimit_, so the subtraction cannot wrap. With a limit of 100
    // and 90 used, 10 more units are accepted and 11 are refused.
    bool charge(size_t units) {
        if (units > expandedLimit_ - expanded_) return fail("value expands beyond the size limit");
        expanded_ += units;
        return true;
    }
    bool u8(uint8_t& out) {
        if (pos_ >= size_) return fail("truncated");
        out = data_[pos_++];
        return true;
    }
    // Reads a variable-length integer of one to four bytes: the high bit of the first three says
    // that another byte follows, and their low 7 bits are the payload. The bytes 0x81 0x00 give 1
    // << 7 | 0 = 128. With four bytes at hand no byte needs its own bounds check; otherwise
    // u29Long() goes byte by byte.
    [[gnu::always_inline]] bool u29(uint32_t& out) {
        if (remaining() < 4) return u29Long(out);
        const uint8_t* p = data_ + pos_;
        uint32_t v = p[0];
        if (v < 0x80) {
            out = v;
            pos_ += 1;
            return true;
        }
        v = (v & 0x7F) << 7 | (p[1] & 0x7F);
        if (p[1] < 0x80) {
            out = v;
            pos_ += 2;
            return true;
        }
        v = v << 7 | (p[2] & 0x7F);
        if (p[2] < 0x80) {
            out = v;
            pos_ += 3;
            return true;
        }
        // The fourth byte has no continuation bit and gives all 8 bits: 21 + 8 = 29.
        out = v << 8 | p[3];
        pos_ += 4;
        return true;
    }
    bool u29Long(uint32_t& out);
    // Callers check need() first.
    uint64_t be64() {
        uint64_t out = 0;
        for (int i = 0; i < 8; ++i) out = out << 8 | data_[pos_++];
        return out;
    }
    uint32_t be32() {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i) out = out << 8 | data_[pos_++];
        return out;
    }
    [[gnu::always_inline]] inline bool text(
        std::string_view& out);  // a string without marker, through the string table
    bool reference(uint32_t header, size_t depth, Value& out, Info& info);
    size_t remember(const Value& v);
    void complete(size_t entry, const Info& info);
    static void addChild(const Info& child, Info& parent);

    bool string(size_t depth, Value& out, Info& info);
    bool xml(Type type, size_t depth, Value& out, Info& info);
    bool date(size_t depth, Value& out, Info& info);
    bool byteArray(size_t depth, Value& out, Info& info);
    bool traits(uint32_t header, Node*& out);
    bool object(size_t depth, Value& out, Info& info);
    bool array(size_t depth, Value& out, Info& info);
    template <class T, size_t Width>
    bool numberVector(Type type, size_t depth, Value& out, Info& info);
    bool objectVector(size_t depth, Value& out, Info& info);
    bool dictionary(size_t depth, Value& out, Info& info);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    DecodeLimits limits_;
    size_t expandedLimit_;
    // Units charged so far, for the whole decode; nothing is given back when a value is dropped.
    size_t expanded_ = 0;
    Arena* arena_;
    // The tables live as long as the decode: a small message keeps them on the stack.
    alignas(std::max_align_t) char scratch_[8192];
    // Must stay declared before the tables that allocate from it, so that it is destroyed after
    // them. Once the scratch buffer is full, further blocks come from the default memory resource.
    std::pmr::monotonic_buffer_resource scratchResource_{scratch_, sizeof scratch_};
    std::pmr::vector<Text> strings_{&scratchResource_};
    // The string value of each table entry, made when a string value first needs it (sparse).
    std::pmr::vector<Node*> stringNodes_{&scratchResource_};
    std::pmr::vector<Node*> traits_{&scratchResource_};
    std::pmr::vector<Entry> objects_{&scratchResource_};
    std::pmr::vector<Value> keep_{&scratchResource_};
    // The dynamic members of the objects being read, innermost last: each object's list is made in
    // the arena at its exact size once all its members are read.
    std::vector<Members::Entry> members_;
    Node* lastTraits_ = nullptr;  // the traits made last
    std::string error_;
};

// Keeps the first reason, which is the one nearest the cause, and returns false so that a caller
// can fail in one expression. The offset is where the cursor stands, so a caller that wants
// another position moves pos_ first.
bool Reader::fail(const char* why) {
    if (error_.empty()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s at offset %zu", why, pos_);
        error_ = buf;
    }
    return false;
}

// The checked form for the last three bytes of the input. A lone 0x05 gives 5; a lone 0x85
// announces another byte, and u8() fails with "truncated".
bool Reader::u29Long(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!u8(b)) return false;
        if (i == 3) {
            out = out << 8 | b;
            return true;
        }
        out = out << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

// Reads a name: a member, class or type name. The low bit of the header tells text from reference:
// 7 means three bytes follow, 6 means table entry 3, and 1 is the empty string. The result points
// into the input, so whoever keeps it must copy it. No text node is made here; string() does that
// if the same entry is later used as a value.
inline bool Reader::text(std::string_view& out) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) {
        uint32_t index = header >> 1;
        if (index >= strings_.size()) return fail("string reference to a missing entry");
        out = view(strings_[index]);
        // A reference costs the full length again: a few bytes of input can name a long text over
        // and over, and the budget has to see that.
        return charge(out.size());
    }
    size_t n = header >> 1;
    if (!need(n)) return false;
    out = std::string_view(reinterpret_cast<const char*>(data_ + pos_), n);
    // The empty string is never a table entry.
    if (n) strings_.push_back({static_cast<uint32_t>(pos_), static_cast<uint32_t>(n)});
    pos_ += n;
    return charge(n);
}

// Resolves a reference to an earlier object, date, XML text, byte array, vector or dictionary. The
// limits are applied from the recorded height and size before anything is cloned, so a small input
// cannot grow without bound through nested references.
bool Reader::reference(uint32_t header, size_t depth, Value& out, Info& info) {
    uint32_t index = header >> 1;
    if (index >= objects_.size()) return fail("object reference to a missing entry");
    const Entry& e = objects_[index];
    if (!e.complete) return fail("object reference to an object still being read");
    // Depth counts from 1: a value of height 4 referred to at depth 3 reaches down to level 3 - 1
    // + 4 = 6.
    if (depth - 1 + e.info.height > limits_.maxDepth) return fail("nesting too deep");
    if (!charge(e.info.size)) return false;
    // What scripts can change is copied; what never changes is shared.
    Value source = e.date;
    if (e.node) {
        // adopt() takes over a reference, so one is added first; otherwise `source` would release
        // the one the tree holds.
        detail::retainWithin(e.node);
        source = Value::adopt(e.node);
    }
    out = detail::cloneIn(source, arena_);
    info = e.info;
    return true;
}

// Gives the value the next object number. Containers call this before reading their children,
// since the numbers follow the order in which values begin. The index is returned, not a pointer,
// because objects_ may move as children are added.
size_t Reader::remember(const Value& v) {
    Node* n = v.node();
    objects_.push_back({n, n ? Value() : v, {}, false});
    return objects_.size() - 1;
}

void Reader::complete(size_t entry, const Info& info) {
    objects_[entry].info = info;
    objects_[entry].complete = true;
}

// The parent is one level higher than its highest child, and sizes add up: children of heights 1
// and 3 make a parent of height 4.
void Reader::addChild(const Info& child, Info& parent) {
    parent.height = std::max(parent.height, child.height + 1);
    parent.size += child.size;
}

// Reads a string value, which shares its table with the names that text() reads. Repeated values
// share one node, so a reference costs one unit here and info keeps its size of 1.
bool Reader::string(size_t, Value& out, Info& info) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) {
        uint32_t index = header >> 1;
        if (index >= strings_.size()) return fail("string reference to a missing entry");
        // Names get a table entry but no node, so this list can be shorter than strings_; the new
        // slots are null until a value needs them.
        if (stringNodes_.size() <= index) stringNodes_.resize(index + 1);
        Node*& node = stringNodes_[index];
        if (node) {
            detail::retainWithin(node);
        } else {
            // Made for the first string value of a name or class name; the tree holds it.
            std::string_view t = view(strings_[index]);
            node = detail::makeText(arena_, Type::String, t.data(), t.size());
        }
        put(out, Value::adopt(node));
        return charge(1);  // shared, not copied
    }
    size_t n = header >> 1;
    if (!need(n) || !charge(1 + n)) return false;
    // The empty string takes no table number; adding one would shift each later reference.
    if (n == 0) {
        put(out, Value::adopt(emptyText()));
        return true;
    }
    Node* node = detail::makeText(arena_, Type::String, data_ + pos_, n);
    strings_.push_back({static_cast<uint32_t>(pos_), static_cast<uint32_t>(n)});
    pos_ += n;
    // Fills the gap left by names read since: with three slots here and five earlier entries, the
    // new text is number 5, slots 3 and 4 become null and its node lands in slot 5.
    stringNodes_.resize(strings_.size());
    stringNodes_.back() = node;
    put(out, Value::adopt(node));
    info.size = 1 + n;
    return true;
}

bool Reader::xml(Type type, size_t depth, Value& out, Info& info) {
    // XML texts live in the object table, not the string table.
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    size_t n = header >> 1;
    // Length and budget are checked before the text is copied, so an invented length allocates
    // nothing.
    if (!need(n) || !charge(1 + n)) return false;
    put(out, Value::adopt(detail::makeText(arena_, type, data_ + pos_, n)));
    pos_ += n;
    info.size = 1 + n;
    complete(remember(out), info);
    return true;
}

bool Reader::date(size_t depth, Value& out, Info& info) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    // Nine units: one for the value and eight for its bytes. A date has no node, so remember()
    // stores the value itself.
    if (!need(8) || !charge(9)) return false;
    put(out, Value::date(std::bit_cast<double>(be64())));
    info.size = 9;
    complete(remember(out), info);
    return true;
}

bool Reader::byteArray(size_t depth, Value& out, Info& info) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    size_t n = header >> 1;
    if (!need(n) || !charge(1 + n)) return false;
    put(out, Value::adopt(detail::makeText(arena_, Type::ByteArray, data_ + pos_, n)));
    pos_ += n;
    info.size = 1 + n;
    // A byte array has no children, so its entry is complete as soon as it is made.
    complete(remember(out), info);
    return true;
}

// Reads an object's traits from the bits above the object's own inline bit: bit 1 for inline
// traits, bit 2 externalizable, bit 3 dynamic, the rest the number of sealed names. A header of
// 0x2B is an inline dynamic object with two sealed names; 0x05 refers to traits entry 1.
bool Reader::traits(uint32_t header, Node*& out) {
    if (!(header & 2)) {
        size_t index = header >> 2;
        if (index >= traits_.size()) return fail("traits reference to a missing entry");
        out = traits_[index];
        const Traits& t = static_cast<detail::Box<Traits>*>(out)->value;
        // Referring to traits is charged for the names again, so that many tiny objects with long
        // names use up the budget.
        size_t units = t.className.size();
        for (const auto& name : t.sealedNames) units += name.size() + 1;
        return charge(units);
    }
    Traits t;
    t.externalizable = header & 4;
    t.dynamic = header & 8;
    size_t sealed = header >> 4;
    std::string_view className;
    if (!text(className)) return false;
    // The format gives no length for such a body, so without knowing the class there is no way to
    // find where the next value starts.
    if (t.externalizable) return fail("externalizable object of an unknown class");
    if (!need(sealed)) return false;  // every name takes at least one byte
    t.className = className;
    t.sealedNames.resize(sealed);
    for (auto& name : t.sealedNames) {
        std::string_view view;
        if (!text(view)) return false;
        name = view;
    }
    // Writers that never refer to traits repeat them for every record: records of one shape share
    // one node (traits are copied before they are changed).
    if (lastTraits_ && static_cast<detail::Box<Traits>*>(lastTraits_)->value == t) {
        out = lastTraits_;
        detail::retainWithin(out);
        // A shared node still takes a table entry of its own, because references count each inline
        // definition. The extra reference is the one the destructor gives back for this entry.
        traits_.push_back(out);
        return true;
    }
    // Traits that own storage of their own need their destructor.
    if (t.sealedNames.capacity() || t.className.capacity() > std::string().capacity()) arena_->markShared();
    out = detail::makeTraits(arena_, std::move(t));
    lastTraits_ = out;
    traits_.push_back(out);
    return true;
}

// Reads the traits, then the sealed values in the order of their names, then for dynamic traits
// name and value pairs up to an empty name. The node goes into `out` first, so that after a
// failure the half-filled object is released along with the tree.
bool Reader::object(size_t depth, Value& out, Info& info) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    Node* traitsNode;
    if (!traits(header, traitsNode)) return false;
    auto* node = detail::makeBox<Object>(arena_, Type::Object);
    put(out, Value::adopt(node));
    Object& target = node->value;
    target.shareTraits(traitsNode);
    // Before the members, so that this object's number is lower than those of the objects inside
    // it.
    size_t entry = remember(out);
    const Traits& t = target.traits();
    info.size = 1 + t.className.size();
    for (const auto& name : t.sealedNames) info.size += name.size();
    size_t sealed = t.sealedNames.size();
    // Needed even though traits() checked the count of an inline definition: a traits reference
    // brings a count that was checked at another place in the input. It bounds the reserve below.
    if (!need(sealed)) return false;  // a value takes at least one byte
    target.sealedValues.reserve(sealed);
    for (size_t i = 0; i < sealed; ++i) {
        Info child;
        if (!readChild(depth + 1, target.sealedValues.emplace_back(), child)) return false;
        addChild(child, info);
    }
    if (t.dynamic) {
        // members_ is one stack for nested objects, and this object's part starts here. If an
        // outer object has read two members and its third is an object of four, the inner base is
        // 2; the stack grows to six, the inner object takes its four away, and the outer one goes
        // on from two.
        const size_t base = members_.size();
        for (;;) {
            std::string_view name;
            if (!text(name)) return false;
            if (name.empty()) break;
            if (name.size() > Name::kInlineMax) arena_->markShared();  // kept on the heap
            // Read into a local and not into a slot of members_, which may be reallocated while a
            // nested object adds its own members.
            Value member;
            Info child;
            if (!readChild(depth + 1, member, child)) return false;
            addChild(child, info);
            info.size += name.size();
            members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                                  std::forward_as_tuple(std::move(member)));
        }
        std::pmr::vector<Members::Entry> members(arena_);
        members.reserve(members_.size() - base);
        std::move(members_.begin() + static_cast<ptrdiff_t>(base), members_.end(), std::back_inserter(members));
        members_.erase(members_.begin() + static_cast<ptrdiff_t>(base), members_.end());
        // A repeated name drops a value that a later reference may name: keep it until the end.
        target.dynamicMembers.assign(std::move(members), &keep_);
    }
    complete(entry, info);
    // One unit for the object itself; names and children were charged as they were read.
    return charge(1);
}

// The named members come first and end with an empty name; the header's count is for the dense
// part after them. A header of 7 followed by an empty name is a plain array of three elements.
bool Reader::array(size_t depth, Value& out, Info& info) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    size_t dense = header >> 1;
    auto* node = detail::makeBox<Array>(arena_, Type::Array);
    put(out, Value::adopt(node));
    Array& target = node->value;
    size_t entry = remember(out);
    for (;;) {
        std::string_view name;
        if (!text(name)) return false;
        if (name.empty()) break;
        if (name.size() > Name::kInlineMax) arena_->markShared();  // kept on the heap
        Value member;
        Info child;
        if (!readChild(depth + 1, member, child)) return false;
        addChild(child, info);
        info.size += name.size();
        target.associative.emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                                        std::forward_as_tuple(std::move(member)));
    }
    // Checked only now, when the named members no longer count among the remaining bytes, and
    // before the reserve that relies on it.
    if (!need(dense)) return false;
    target.dense.reserve(dense);
    for (size_t i = 0; i < dense; ++i) {
        Info child;
        if (!readChild(depth + 1, target.dense.emplace_back(), child)) return false;
        addChild(child, info);
    }
    complete(entry, info);
    return charge(1);
}

// Reads a vector of fixed-width numbers, big-endian and without markers. Elements cannot refer to
// objects, so the entry is made after the loop, already complete.
template <class T, size_t Width>
bool Reader::numberVector(Type type, size_t depth, Value& out, Info& info) {
    uint32_t header;
    uint8_t fixed;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    size_t count = header >> 1;
    // The count has at most 28 bits, so its product with 8 stays below 2^31. Passing need() here
    // lets the loop read without checks.
    if (!u8(fixed) || !need(count * Width) || !charge(1 + count * Width)) return false;
    auto* node = detail::makeBox<Vector<T>>(arena_, type);
    put(out, Value::adopt(node));
    Vector<T>& vec = node->value;
    vec.fixed = fixed != 0;
    vec.items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // For the signed form the 32 bits are kept as they are: 0xFFFFFFFF becomes -1.
        if constexpr (Width == 8)
            vec.items.push_back(std::bit_cast<double>(be64()));
        else
            vec.items.push_back(static_cast<T>(be32()));
    }
    info.size = 1 + count * Width;
    complete(remember(out), info);
    return true;
}

bool Reader::objectVector(size_t depth, Value& out, Info& info) {
    uint32_t header;
    uint8_t fixed;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    size_t count = header >> 1;
    auto* node = detail::makeBox<VectorObject>(arena_, Type::VectorObject);
    put(out, Value::adopt(node));
    VectorObject& target = node->value;
    size_t entry = remember(out);
    std::string_view typeName;
    // Each element takes at least its marker byte, so a count above the remaining bytes is refused
    // before the list is sized.
    if (!u8(fixed) || !text(typeName) || !need(count)) return false;
    target.typeName = typeName;
    info.size += typeName.size();
    target.fixed = fixed != 0;
    target.items.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Info child;
        if (!value(depth + 1, target.items[i], child)) return false;
        addChild(child, info);
    }
    complete(entry, info);
    return charge(1);
}

// Keys are full values like the members, so both add to the height and the size.
bool Reader::dictionary(size_t depth, Value& out, Info& info) {
    uint32_t header;
    uint8_t weak;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out, info);
    size_t count = header >> 1;
    auto* node = detail::makeBox<Dictionary>(arena_, Type::Dictionary);
    put(out, Value::adopt(node));
    Dictionary& target = node->value;
    size_t entry = remember(out);
    if (!u8(weak) || !need(count * 2)) return false;  // a key and a value take a byte each at least
    target.weakKeys = weak != 0;
    // Sized before reading, so key and member stay in place while nested values are read into
    // them.
    target.entries.resize(count);
    for (auto& [key, member] : target.entries) {
        Info k, m;
        if (!value(depth + 1, key, k) || !value(depth + 1, member, m)) return false;
        addChild(k, info);
        addChild(m, info);
    }
    complete(entry, info);
    return charge(1);
}

// Reads a marker and the value after it. info is reset to height 1 and size 1, which already fits
// the scalars; the other methods raise it from there.
bool Reader::value(size_t depth, Value& out, Info& info) {
    if (depth > limits_.maxDepth) return fail("nesting too deep");
    uint8_t marker;
    if (!u8(marker)) return false;
    if (marker > kLastMarker) {
        // Steps back so that the reported offset is that of the marker itself.
        --pos_;
        return fail("unknown marker");
    }
    Type type = static_cast<Type>(marker);
    info = Info{};
    switch (type) {
        case Type::Undefined:
            put(out, Value::undefined());
            return charge(1);
        case Type::Null:
            put(out, Value::null());
            return charge(1);
        case Type::False:
        case Type::True:
            put(out, Value::boolean(type == Type::True));
            return charge(1);
        case Type::Integer: {
            uint32_t u;
            if (!u29(u)) return false;
            put(out, Value::integer(integer29(u)));
            return charge(1);
        }
        case Type::Double:
            if (!need(8)) return false;
            put(out, Value::number(std::bit_cast<double>(be64())));
            return charge(1);
        case Type::String:
            return string(depth, out, info);
        case Type::XmlDocument:
        case Type::Xml:
            return xml(type, depth, out, info);
        case Type::Date:
            return date(depth, out, info);
        case Type::Array:
            return array(depth, out, info);
        case Type::Object:
            return object(depth, out, info);
        case Type::ByteArray:
            return byteArray(depth, out, info);
        case Type::VectorInt:
            return numberVector<int32_t, 4>(type, depth, out, info);
        case Type::VectorUint:
            return numberVector<uint32_t, 4>(type, depth, out, info);
        case Type::VectorDouble:
            return numberVector<double, 8>(type, depth, out, info);
        case Type::VectorObject:
            return objectVector(depth, out, info);
        case Type::Dictionary:
            return dictionary(depth, out, info);
    }
    return fail("unknown marker");
}

}  // namespace

// Scales the limit with the input, saturating where the product would overflow; the floor helps
// small inputs and the maximum has the last word. With a factor of 10, a floor of 1000 and a
// maximum of 5000, an input of 50 bytes gets 1000, one of 200 gets 2000 and one of 900 gets 5000.
size_t DecodeLimits::expandedLimit(size_t inputSize) const {
    size_t scaled =
        expansionFactor && inputSize > SIZE_MAX / expansionFactor ? SIZE_MAX : inputSize * expansionFactor;
    return std::min(maxExpandedSize, std::max(expansionFloor, scaled));
}

// Reads one value from the start of the buffer. Bytes after it are not an error; `consumed` tells
// where they begin. Null data counts as empty input and fails as truncated.
DecodeResult decode(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    DecodeResult result;
    if (!data) size = 0;
    try {
        Reader reader(data, size, limits);
        // Declared after the reader, so that a partly read tree is released while the reader still
        // holds the arena.
        Value root;
        Info info;
        if (reader.value(1, root, info)) {
            reader.setRoot(root);
            result.value = std::move(root);
            result.ok = true;
            result.consumed = reader.position();
        } else {
            result.error = reader.error();
        }
    } catch (...) {  // out of memory within the limits: a failed decode, never a crash
        // Starts from a fresh result, so nothing set before the exception is left in it.
        result = DecodeResult{};
        result.error = "out of memory";
    }
    return result;
}

}  // namespace amf3
