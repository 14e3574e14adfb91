#include "amf3/Value.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "amf3/Nodes.h"

namespace amf3 {

using detail::Arena;
using detail::Box;
using detail::makeBox;
using detail::Node;
using detail::TextNode;

void Name::assignHeap(const char* s, size_t n) {
    // The size is stored in 32 bits, so a longer name is refused before anything is allocated.
    if (n > UINT32_MAX) throw std::length_error("amf3::Name");
    heap_.data = static_cast<char*>(::operator new(n + 1));
    std::memcpy(heap_.data, s, n);
    heap_.data[n] = '\0';
    heap_.size = static_cast<uint32_t>(n);
    // Set last, so that an allocation that throws leaves the tag as it was.
    inline_[kTag] = static_cast<char>(kHeap);
}

std::ostream& operator<<(std::ostream& os, const Name& n) {
    return os << n.view();
}

namespace detail {

void* Arena::allocateBlock(size_t& size) {
    if (size < kMapped) return ::operator new(size);
    // Mapped at a huge-page boundary so that the kernel can back it with huge pages.
    size = mappedSize(size);
    void* p = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
    if (aligned > start) ::munmap(p, aligned - start);
    if (uintptr_t tail = start + size + kHuge - (aligned + size)) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void Arena::freeBlock(void* p, size_t size) noexcept {
    if (size < kMapped)
        ::operator delete(p);
    else
        ::munmap(p, size);
}

void noteShared(Node* n) noexcept {
    // There is no null check: n must belong to an arena, which the callers below test first.
    n->arena->markShared();
}

// Gives up one reference and destroys the node when it was the last. Null and immortal nodes are
// left untouched.
void release(Node* n) noexcept {
    if (!n || n->refs == kImmortal || --n->refs) return;
    Arena* a = n->arena;
    // Has to come before any destructor runs. releaseWhole returns the memory of every node in the
    // arena, n included, so nothing may touch n afterwards.
    if (a && a->freesWhole(n)) return a->releaseWhole();
    // Tested before the type because a traits node also carries Type::Object; the switch would
    // destroy it as a Box<Object>.
    if (n->traits) {
        static_cast<Box<Traits>*>(n)->~Box();
    } else {
        // The type selects the Box whose destructor runs, so it must match the payload the node
        // was made with. A new composite type needs a case here, or its payload is never
        // destroyed.
        switch (n->type) {
            case Type::Object:
                static_cast<Box<Object>*>(n)->~Box();
                break;
            case Type::Array:
                static_cast<Box<Array>*>(n)->~Box();
                break;
            case Type::VectorInt:
                static_cast<Box<Vector<int32_t>>*>(n)->~Box();
                break;
            case Type::VectorUint:
                static_cast<Box<Vector<uint32_t>>*>(n)->~Box();
                break;
            case Type::VectorDouble:
                static_cast<Box<Vector<double>>*>(n)->~Box();
                break;
            case Type::VectorObject:
                static_cast<Box<VectorObject>*>(n)->~Box();
                break;
            case Type::Dictionary:
                static_cast<Box<Dictionary>*>(n)->~Box();
                break;
            default:  // texts and byte arrays hold nothing to destroy
                break;
        }
    }
    // Uses the local copy, since n has already been destroyed. An arena node's memory is not
    // returned singly: release only lowers the arena's count of live nodes, and the last one frees
    // all blocks.
    if (a)
        a->release();
    else
        ::operator delete(n);
}

}  // namespace detail

namespace {

// Returned by Object::traits() when the object has no traits node, so callers get a reference and
// need no null check.
const Traits kAnonymousSealed{};

// One traits node serves every object made by Value::dynamicObject. It is built on first use, and
// kImmortal makes release skip it, so it is never freed.
Node* anonymousDynamic() {
    static Box<Traits>* node = [] {
        auto* n = new Box<Traits>(Traits{"", {}, true, false});
        n->type = Type::Object;
        n->traits = true;
        n->refs = detail::kImmortal;
        return n;
    }();
    return node;
}

template <class T>
Value boxed(Type t, T&& v) {
    // The null arena puts the node on the heap, so values built through the factories below belong
    // to no message.
    auto* node = makeBox<std::decay_t<T>>(nullptr, t);
    node->value = std::forward<T>(v);  // a move keeps the node's own storage
    return Value::adopt(node);
}

// Differs from == in two cases: a NaN equals a NaN of the same bits, and 0.0 differs from -0.0.
bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

}  // namespace

Value Value::string(std::string_view s) {
    return adopt(detail::makeText(nullptr, Type::String, s.data(), s.size()));
}
Value Value::xmlDocument(std::string_view s) {
    return adopt(detail::makeText(nullptr, Type::XmlDocument, s.data(), s.size()));
}
Value Value::xml(std::string_view s) {
    return adopt(detail::makeText(nullptr, Type::Xml, s.data(), s.size()));
}
Value Value::byteArray(std::span<const uint8_t> bytes) {
    return adopt(detail::makeText(nullptr, Type::ByteArray, bytes.data(), bytes.size()));
}
Value Value::object(Object o) {
    return boxed(Type::Object, std::move(o));
}
Value Value::dynamicObject() {
    auto* node = makeBox<Object>(nullptr, Type::Object);
    // Points at the shared node instead of allocating traits for each object; naming a sealed
    // member later goes through mutableTraits.
    node->value.shareTraits(anonymousDynamic());
    return adopt(node);
}
Value Value::array(Array a) {
    return boxed(Type::Array, std::move(a));
}
Value Value::vectorInt(Vector<int32_t> v) {
    return boxed(Type::VectorInt, std::move(v));
}
Value Value::vectorUint(Vector<uint32_t> v) {
    return boxed(Type::VectorUint, std::move(v));
}
Value Value::vectorDouble(Vector<double> v) {
    return boxed(Type::VectorDouble, std::move(v));
}
Value Value::vectorObject(VectorObject v) {
    return boxed(Type::VectorObject, std::move(v));
}
Value Value::dictionary(Dictionary d) {
    return boxed(Type::Dictionary, std::move(d));
}

std::optional<std::string_view> Value::asString() const {
    // The three text kinds have the same layout, so one accessor serves them and only type() tells
    // them apart. The view points into the node and is valid only as long as the node lives.
    if (type_ != Type::String && type_ != Type::XmlDocument && type_ != Type::Xml) return std::nullopt;
    auto* t = static_cast<const TextNode*>(n_);
    return std::string_view(t->data(), t->size);
}
std::optional<std::span<const uint8_t>> Value::asByteArray() const {
    if (type_ != Type::ByteArray) return std::nullopt;
    auto* t = static_cast<const TextNode*>(n_);
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t->data()), t->size);
}

// Handing out a composite for changing lets foreign values in: its tree is freed node by node.
#define AMF3_ACCESSOR(T, TYPE, NAME)                                                   \
    T* Value::NAME() {                                                                 \
        if (type_ != Type::TYPE) return nullptr;                                       \
        if (n_->arena) detail::noteShared(n_);                                         \
        return &static_cast<Box<T>*>(n_)->value;                                       \
    }                                                                                  \
    const T* Value::NAME() const {                                                     \
        return type_ == Type::TYPE ? &static_cast<const Box<T>*>(n_)->value : nullptr; \
    }
// Which overload is called matters. The non-const one marks the arena shared even if the caller
// then changes nothing, which costs the tree its one-step freeing; reading through a const Value
// avoids that.
AMF3_ACCESSOR(Object, Object, asObject)
AMF3_ACCESSOR(Array, Array, asArray)
AMF3_ACCESSOR(VectorObject, VectorObject, asVectorObject)
AMF3_ACCESSOR(Dictionary, Dictionary, asDictionary)
#undef AMF3_ACCESSOR

const Vector<int32_t>* Value::asVectorInt() const {
    // Only const access is given to the number vectors here. cloneIn relies on this when it shares
    // their nodes instead of copying them.
    return type_ == Type::VectorInt ? &static_cast<const Box<Vector<int32_t>>*>(n_)->value : nullptr;
}
const Vector<uint32_t>* Value::asVectorUint() const {
    return type_ == Type::VectorUint ? &static_cast<const Box<Vector<uint32_t>>*>(n_)->value : nullptr;
}
const Vector<double>* Value::asVectorDouble() const {
    return type_ == Type::VectorDouble ? &static_cast<const Box<Vector<double>>*>(n_)->value : nullptr;
}

// Gives the first entry whose name is not less than the one sought: the match if there is one,
// otherwise the place to insert it. It depends on entries_ being sorted.
std::pmr::vector<Members::Entry>::iterator Members::lower(std::string_view name) {
    return std::lower_bound(entries_.begin(), entries_.end(), name,
                            [](const Entry& e, std::string_view n) { return std::string_view(e.first) < n; });
}

const Value* Members::find(std::string_view name) const {
    return const_cast<Members*>(this)->find(name);
}

Value* Members::find(std::string_view name) {
    auto it = lower(name);
    return it != entries_.end() && it->first == name ? &it->second : nullptr;
}

Value& Members::operator[](std::string_view name) {
    auto it = lower(name);
    if (it != entries_.end() && it->first == name) return it->second;
    // Inserting at the position found by lower keeps the order: "b" goes between "a" and "c". The
    // entry starts with a default Value. Later entries move and the storage may too, so pointers
    // obtained from find do not survive an insertion.
    return entries_
        .emplace(it, std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple())
        ->second;
}

bool Members::erase(std::string_view name) {
    auto it = lower(name);
    if (it == entries_.end() || it->first != name) return false;
    entries_.erase(it);
    return true;
}

// Takes entries in any order and leaves them sorted, with each name once. Values that lose to a
// later entry of the same name are moved to dropped if it is given; otherwise they go with their
// entries.
void Members::assign(std::pmr::vector<Entry>&& entries, std::pmr::vector<Value>* dropped) {
    auto less = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    // Neighbours nearly always differ in their first byte: no full comparison for them.
    auto before = [](std::string_view a, std::string_view b) {
        // The bytes are compared as unsigned to agree with string_view's order. Where char is
        // signed, a byte of 0x80 or more would otherwise sort before ASCII, and lower would miss
        // entries.
        if (!a.empty() && !b.empty() && a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        return a < b;
    };
    bool ordered = true;
    // The comparison is strict, so two equal neighbours count as unordered and also reach the
    // removal of duplicates below.
    for (size_t i = 1; i < entries.size() && ordered; ++i)
        ordered = before(entries[i - 1].first, entries[i].first);
    if (!ordered) {
        // Stability matters: equal names keep their reading order, so the last of a run is the
        // last one read.
        std::stable_sort(entries.begin(), entries.end(), less);
        // Of a repeated name the last one read wins.
        size_t out = 0;
        // Compacts in place, with out as the next free slot. For b=1, a=2, b=3 the sort gives a=2,
        // b=1, b=3; b=1 is skipped, b=3 moves to slot 1, and the tail from slot 2 is erased.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i + 1 < entries.size() && entries[i].first == entries[i + 1].first) {
                if (dropped) dropped->push_back(std::move(entries[i].second));
                continue;
            }
            if (out != i) entries[out] = std::move(entries[i]);
            ++out;
        }
        entries.erase(entries.begin() + static_cast<ptrdiff_t>(out), entries.end());
    }
    // A pmr vector keeps its own memory resource on move assignment. The buffer is taken over only
    // if both use the same resource; otherwise the entries are moved one by one.
    entries_ = std::move(entries);
}

Object::Object(Traits t) : traits_(detail::makeTraits(nullptr, std::move(t))) {}

Object::Object(const Object& o)
    : sealedValues(o.sealedValues),
      dynamicMembers(o.dynamicMembers),
      externalData(o.externalData),
      traits_(o.traits_) {
    // Both objects now point at the same traits node, so it needs a second reference to balance
    // the release in each destructor.
    detail::retain(traits_);
}

// The argument is already a separate copy, which makes self-assignment harmless. The swap leaves
// the old traits in o, whose destructor releases them.
Object& Object::operator=(Object o) noexcept {
    sealedValues = std::move(o.sealedValues);
    dynamicMembers = std::move(o.dynamicMembers);
    externalData = std::move(o.externalData);
    std::swap(traits_, o.traits_);
    return *this;
}

Object::~Object() {
    detail::release(traits_);
}

const Traits& Object::traits() const {
    return traits_ ? static_cast<const Box<Traits>*>(traits_)->value : kAnonymousSealed;
}

// Copy on write: a null or shared traits node is replaced by a private one, so a change never
// shows in other objects. The new node is on the heap, so an object in an arena must have had its
// arena marked shared, as the non-const asObject does, or freeing the arena whole would skip it.
Traits& Object::mutableTraits() {
    if (!traits_ || traits_->refs != 1) {
        // The copy is made before the release, since traits() reads the old node.
        Node* own = detail::makeTraits(nullptr, traits());
        detail::release(traits_);
        traits_ = own;
    }
    return static_cast<Box<Traits>*>(traits_)->value;
}

void Object::shareTraits(Node* traits) {
    // Retains before releasing, so that passing the node already held cannot free it in between.
    detail::retainWithin(traits);
    detail::release(traits_);
    traits_ = traits;
}

const Value* Object::sealed(std::string_view name) const {
    const auto& names = traits().sealedNames;
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return nullptr;
    size_t i = static_cast<size_t>(it - names.begin());
    // Names and values are matched by position. A name can exist without a value when sealedValues
    // is shorter, and that also yields nullptr.
    return i < sealedValues.size() ? &sealedValues[i] : nullptr;
}

void Object::setSealed(std::string_view name, Value value) {
    const auto& names = traits().sealedNames;
    auto it = std::find(names.begin(), names.end(), name);
    // Computed before mutableTraits, which may replace the traits node and leave names and it
    // dangling. With names x and y, setting z gives i = 2; the name is appended and the values
    // grow to three.
    size_t i = static_cast<size_t>(it - names.begin());
    if (it == names.end()) mutableTraits().sealedNames.emplace_back(name);
    if (sealedValues.size() <= i) sealedValues.resize(i + 1);
    sealedValues[i] = std::move(value);
}

bool operator==(const Object& a, const Object& b) {
    return a.traits() == b.traits() && a.sealedValues == b.sealedValues && a.externalData == b.externalData &&
           a.dynamicMembers == b.dynamicMembers;
}

namespace {

template <class T>
bool equalNumbers(const Vector<T>* x, const Vector<T>* y) {
    if (x->fixed != y->fixed) return false;
    if constexpr (std::is_same_v<T, double>)
        return std::equal(x->items.begin(), x->items.end(), y->items.begin(), y->items.end(), sameBits);
    else
        return x->items == y->items;
}

}  // namespace

// Compares type first, then content, without conversion: Integer 1 differs from Double 1.0, and a
// String from an Xml of the same text. Both sides are const, so the accessors used here leave the
// arenas unmarked.
bool operator==(const Value& a, const Value& b) {
    if (a.type_ != b.type_) return false;
    if (a.sameAs(b)) return true;
    switch (a.type_) {
        case Type::Integer:
            return a.i_ == b.i_;
        case Type::Double:
        case Type::Date:
            return sameBits(a.d_, b.d_);
        case Type::String:
        case Type::XmlDocument:
        case Type::Xml:
            return *a.asString() == *b.asString();
        case Type::ByteArray: {
            auto x = *a.asByteArray(), y = *b.asByteArray();
            return std::equal(x.begin(), x.end(), y.begin(), y.end());
        }
        case Type::Object:
            return *a.asObject() == *b.asObject();
        case Type::Array:
            return *a.asArray() == *b.asArray();
        case Type::VectorInt:
            return equalNumbers(a.asVectorInt(), b.asVectorInt());
        case Type::VectorUint:
            return equalNumbers(a.asVectorUint(), b.asVectorUint());
        case Type::VectorDouble:
            return equalNumbers(a.asVectorDouble(), b.asVectorDouble());
        case Type::VectorObject:
            return *a.asVectorObject() == *b.asVectorObject();
        case Type::Dictionary:
            return *a.asDictionary() == *b.asDictionary();
        default:
            return true;  // undefined, null, false, true carry nothing else
    }
}

namespace detail {

Value cloneIn(const Value& v, Arena* a) {
    switch (v.type()) {
        case Type::Object: {
            const Object& o = *v.asObject();
            auto* node = makeBox<Object>(a, Type::Object);
            Object& c = node->value;
            // Adopted before it is filled, so that an exception from a later allocation releases
            // the half-built node. The other composite cases do the same.
            Value out = Value::adopt(node);
            Node* traits = o.traitsNode();
            // Traits are shared, not copied. If they live in another arena, that arena now has a
            // node referenced from outside its tree and must not be freed whole.
            if (traits && traits->arena && traits->arena != a) detail::noteShared(traits);
            c.shareTraits(traits);
            c.sealedValues.reserve(o.sealedValues.size());
            for (const Value& s : o.sealedValues) c.sealedValues.push_back(cloneIn(s, a));
            std::pmr::vector<Members::Entry> members(resourceOf(a));
            members.reserve(o.dynamicMembers.size());
            for (const auto& [name, member] : o.dynamicMembers)
                members.emplace_back(name, cloneIn(member, a));
            // The source members are already sorted, so assign finds them in order and skips the
            // sort.
            c.dynamicMembers.assign(std::move(members));
            c.externalData = o.externalData;
            return out;
        }
        case Type::Array: {
            const Array& src = *v.asArray();
            auto* node = makeBox<Array>(a, Type::Array);
            Value out = Value::adopt(node);
            Array& c = node->value;
            // Reserving the exact size matters in an arena: its deallocation does nothing, so each
            // buffer outgrown would stay behind as dead space.
            c.associative.reserve(src.associative.size());
            for (const auto& [name, member] : src.associative)
                c.associative.emplace_back(name, cloneIn(member, a));
            c.dense.reserve(src.dense.size());
            for (const Value& item : src.dense) c.dense.push_back(cloneIn(item, a));
            return out;
        }
        case Type::VectorObject: {
            const VectorObject& src = *v.asVectorObject();
            auto* node = makeBox<VectorObject>(a, Type::VectorObject);
            Value out = Value::adopt(node);
            node->value.fixed = src.fixed;
            node->value.typeName = src.typeName;
            node->value.items.reserve(src.items.size());
            for (const Value& item : src.items) node->value.items.push_back(cloneIn(item, a));
            return out;
        }
        case Type::Dictionary: {
            const Dictionary& src = *v.asDictionary();
            auto* node = makeBox<Dictionary>(a, Type::Dictionary);
            Value out = Value::adopt(node);
            node->value.weakKeys = src.weakKeys;
            node->value.entries.reserve(src.entries.size());
            // Keys are cloned as well as values, since a key can itself be a composite.
            for (const auto& [key, member] : src.entries)
                node->value.entries.emplace_back(cloneIn(key, a), cloneIn(member, a));
            return out;
        }
        case Type::ByteArray: {
            auto bytes = *v.asByteArray();
            return Value::adopt(makeText(a, Type::ByteArray, bytes.data(), bytes.size()));
        }
        default: {  // inline kinds, texts and number vectors never change: shared
            Node* n = v.node();
            if (!n || !a || n->arena != a) return v;
            // adopt takes over a reference that already exists, as with the new nodes above, so
            // this one has to be counted first.
            detail::retainWithin(n);
            return Value::adopt(n);
        }
    }
}

}  // namespace detail

// The null arena puts the new nodes on the heap. Texts and number vectors are still shared with v,
// so a clone can keep the arena of a decoded message in memory.
Value clone(const Value& v) {
    return detail::cloneIn(v, nullptr);
}

size_t depthOf(const Value& root, size_t limit) {
    std::vector<std::pair<const Value*, size_t>> pending{{&root, 1}};
    size_t deepest = 0;
    while (!pending.empty()) {
        const Value* v = pending.back().first;
        const size_t depth = pending.back().second;
        pending.pop_back();
        if (depth > limit) return limit + 1;
        deepest = std::max(deepest, depth);
        auto below = [&pending, depth](const Value& child) { pending.emplace_back(&child, depth + 1); };
        switch (v->type()) {
            case Type::Object:
                for (const Value& s : v->asObject()->sealedValues) below(s);
                for (const auto& [name, member] : v->asObject()->dynamicMembers) below(member);
                break;
            case Type::Array:
                for (const auto& [name, member] : v->asArray()->associative) below(member);
                for (const Value& item : v->asArray()->dense) below(item);
                break;
            case Type::VectorObject:
                for (const Value& item : v->asVectorObject()->items) below(item);
                break;
            case Type::Dictionary:
                for (const auto& [key, member] : v->asDictionary()->entries) {
                    below(key);
                    below(member);
                }
                break;
            default:
                break;
        }
    }
    return deepest;
}

}  // namespace amf3
