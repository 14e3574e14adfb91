#pragma once

// Payload nodes and the arena a decoded message lives in; internal to the codec.

#include <cstring>
#include <new>

#include "amf3/Value.h"

namespace amf3::detail {

// One decoded message's storage: blocks handed out front to back and freed together once the
// last node made in them is gone (each node holds the arena; so does the decoder while it runs).
// Blocks are reserved, not touched: only the pages a tree fills become resident, so the first
// block can be sized generously from the message. Large blocks are mapped on their own and asked
// for huge pages: a tree of hundreds of megabytes then costs a few hundred page faults, not tens
// of thousands.
class Arena final : public std::pmr::memory_resource {
public:
    // The arena lives at the start of its first block.
    static Arena* make(size_t firstBlock) {
        size_t size = std::max(firstBlock, size_t{1024});
        void* p = allocateBlock(size);
        return new (p) Arena(size);
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void retain() noexcept { ++live_; }
    void release() noexcept {
        if (--live_ == 0) destroy();
    }

    // A decoded tree that nothing outside it ever referenced or changed holds only nodes of this
    // arena, none with storage of its own elsewhere: when its root goes, everything goes, without a
    // walk. Anything else marks the arena shared, and its nodes are freed one by one.
    void setRoot(Node* root) noexcept { root_ = root; }
    void markShared() noexcept { shared_ = true; }
    bool freesWhole(const Node* n) const noexcept { return n == root_ && !shared_; }
    void releaseWhole() noexcept { destroy(); }

    void* take(size_t bytes, size_t align) {
        uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~(uintptr_t{align} - 1);
        if (p + bytes <= reinterpret_cast<uintptr_t>(end_)) {
            cur_ = reinterpret_cast<char*>(p + bytes);
            return reinterpret_cast<void*>(p);
        }
        return grow(bytes, align);
    }

private:
    struct Block {
        Block* next;
        size_t size;
    };
    static constexpr size_t kMapped = size_t{16} << 20;  // blocks from here on are mapped
    static constexpr size_t kHuge = size_t{2} << 20;

    static size_t mappedSize(size_t size) { return (size + kHuge - 1) & ~(kHuge - 1); }
    static void* allocateBlock(size_t& size);
    static void freeBlock(void* p, size_t size) noexcept;

    explicit Arena(size_t size)
        : cur_(reinterpret_cast<char*>(this + 1)),
          end_(reinterpret_cast<char*>(this) + size),
          next_(std::min(size, kMapped)),
          size_(size) {}
    ~Arena() override = default;
    void destroy() noexcept {
        for (Block* b = blocks_; b;) {
            Block* next = b->next;
            freeBlock(b, b->size);
            b = next;
        }
        size_t size = size_;
        this->~Arena();
        freeBlock(this, size);
    }
    void* grow(size_t bytes, size_t align) {
        size_t size = std::max(next_, bytes + align + sizeof(Block));
        void* p = allocateBlock(size);
        auto* block = new (p) Block{blocks_, size};
        blocks_ = block;
        if (next_ < kMapped) next_ *= 2;
        cur_ = reinterpret_cast<char*>(block + 1);
        end_ = reinterpret_cast<char*>(block) + size;
        return take(bytes, align);
    }
    void* do_allocate(size_t bytes, size_t align) override { return take(bytes, align); }
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }

    char* cur_;
    char* end_;
    size_t next_;
    size_t size_;  // of the first block
    size_t live_ = 1;
    Node* root_ = nullptr;
    bool shared_ = false;
    Block* blocks_ = nullptr;  // the blocks after the first
};

inline std::pmr::memory_resource* resourceOf(Arena* a) {
    return a ? static_cast<std::pmr::memory_resource*>(a) : std::pmr::get_default_resource();
}

inline void* allocateNode(Arena* a, size_t bytes, size_t align) {
    if (a) {
        void* p = a->take(bytes, align);
        a->retain();
        return p;
    }
    return ::operator new(bytes);
}

// Texts and byte arrays: the header followed by the bytes.
struct TextNode : Node {
    uint32_t size = 0;
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
};

inline TextNode* makeText(Arena* a, Type t, const void* bytes, size_t n) {
    void* p = allocateNode(a, sizeof(TextNode) + n, alignof(TextNode));
    auto* node = new (p) TextNode;
    node->type = t;
    node->arena = a;
    node->size = static_cast<uint32_t>(n);
    if (n) std::memcpy(node->data(), bytes, n);
    return node;
}

template <class T>
struct Box : Node {
    Box() = default;
    template <class... A>
    requires(sizeof...(A) > 0) explicit Box(A&&... args) : value(std::forward<A>(args)...) {}
    T value{};
};

// A composite node; its containers take their storage from the same arena.
template <class T>
Box<T>* makeBox(Arena* a, Type t) {
    void* p = allocateNode(a, sizeof(Box<T>), alignof(Box<T>));
    Box<T>* node;
    if constexpr (std::is_same_v<T, Object> || std::is_same_v<T, Array>)
        node = new (p) Box<T>(resourceOf(a));
    else
        node = new (p) Box<T>();
    // The items of vectors and dictionaries live on the heap: their tree needs the walk.
    if constexpr (!std::is_same_v<T, Object> && !std::is_same_v<T, Array>)
        if (a) a->markShared();
    node->type = t;
    node->arena = a;
    return node;
}

inline Box<Traits>* makeTraits(Arena* a, Traits t) {
    void* p = allocateNode(a, sizeof(Box<Traits>), alignof(Box<Traits>));
    auto* node = new (p) Box<Traits>(std::move(t));
    node->type = Type::Object;
    node->traits = true;
    node->arena = a;
    return node;
}

template <class T>
T& payload(const Value& v) {
    return static_cast<Box<T>*>(v.node())->value;
}

// A copy made in arena a (on the heap when null) that shares no composite with v.
Value cloneIn(const Value& v, Arena* a);

}  // namespace amf3::detail
