/*
 * Checks the reference-counted byte buffer: what each form of create gives, how storage grows on
 * append, and what reset and init keep. Every buffer is wrapped in a small owner that releases it
 * at the end of the scope, so a failed assertion does not leak it.
 */
#include "net/PacketBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/Log.h"

namespace {

// Owns the one reference that create gives.
struct Owned {
    // Must not be null, as the destructor releases it unchecked. Do not copy an Owned: each copy
    // would release the same single reference.
    PacketBuffer* p;
    explicit Owned(PacketBuffer* buffer) : p(buffer) {}
    ~Owned() { p->release(); }
    PacketBuffer* operator->() const { return p; }
};

std::vector<unsigned char> bytes(size_t n, unsigned char v = 0xAB) {
    return std::vector<unsigned char>(n, v);
}

TEST(PacketBuffer, CreateGivesCallerTheOneReference) {
    Owned b(PacketBuffer::create());
    EXPECT_EQ(b->getReferenceCount(), 1u);
    // Storage is not allocated until it is needed: the capacity already reads 64 while the data
    // pointer is still null.
    EXPECT_EQ(b->getData(), nullptr);
    EXPECT_EQ(b->getLength(), 0);
    EXPECT_EQ(b->getCapacity(), 64);
}

// {capacity, length before, appended, capacity after}
struct Growth {
    // -1 stands for calling create without a capacity.
    int32_t initial;
    int32_t length;
    int32_t append;
    int32_t capacity;
};

// When the data no longer fits, the new capacity is the larger of twice the old one and the exact
// need. 10 + 60 = 70 exceeds 64 and gives 128; 60 + 200 = 260 exceeds 128 too and gives 260. From
// capacity 0 doubling gains nothing, so three bytes give 3.
TEST(PacketBuffer, GrowthRule) {
    for (Growth g : {Growth{-1, 0, 10, 64}, Growth{-1, 10, 60, 128}, Growth{64, 60, 200, 260},
                     Growth{64, 64, 1, 128}, Growth{512, 0, 512, 512}, Growth{0, 0, 3, 3}}) {
        Owned b(g.initial < 0 ? PacketBuffer::create() : PacketBuffer::create(g.initial));
        auto fill = bytes(static_cast<size_t>(g.length), 1);
        if (g.length) b->append(fill.data(), g.length);
        auto more = bytes(static_cast<size_t>(g.append), 2);
        b->append(more.data(), g.append);
        EXPECT_EQ(b->getCapacity(), g.capacity) << g.initial << "/" << g.length << "+" << g.append;
        ASSERT_EQ(b->getLength(), g.length + g.append);
        EXPECT_EQ(b->getData()[0], g.length ? 1 : 2);  // earlier bytes survive the move
        EXPECT_EQ(b->getData()[g.length + g.append - 1], 2);
    }
}

TEST(PacketBuffer, InitKeepsOrReplacesStorage) {
    Owned b(PacketBuffer::create(512));
    EXPECT_EQ(b->getCapacity(), 512);
    EXPECT_EQ(b->getLength(), 0);
    EXPECT_EQ(std::vector<char>(b->getData(), b->getData() + 512), std::vector<char>(512, 0));
    auto data = bytes(100);
    b->append(data.data(), 100);
    // Only the length goes back to zero; the storage stays for reuse.
    b->reset();
    EXPECT_EQ(b->getLength(), 0);
    EXPECT_EQ(b->getCapacity(), 512);

    b->append(data.data(), 100);
    char* storage = b->getData();
    b->init(512);  // same size: kept and zero-filled
    EXPECT_EQ(b->getData(), storage);
    EXPECT_EQ(b->getData()[0], 0);
    // A different size replaces the storage even when the new one is smaller.
    b->init(16);
    EXPECT_EQ(b->getCapacity(), 16);
    EXPECT_EQ(b->getLength(), 0);
}

TEST(PacketBuffer, CreateWithDataHoldsExactCopy) {
    unsigned char src[] = {0x0A, 0x0B, 0x01, 0x01};
    Owned b(PacketBuffer::create(src, 4));
    // Changing the source afterwards proves that the buffer holds its own bytes.
    src[0] = 0;
    EXPECT_EQ(b->getLength(), 4);
    EXPECT_EQ(b->getCapacity(), 4);
    EXPECT_EQ(static_cast<unsigned char>(b->getData()[0]), 0x0A);
}

// A null source or a negative length makes append do nothing. A negative capacity counts as 0, and
// such a buffer still grows normally.
TEST(PacketBuffer, BadArgumentsChangeNothing) {
    Owned b(PacketBuffer::create(8));
    b->append(nullptr, 5);
    auto data = bytes(4);
    b->append(data.data(), -4);
    EXPECT_EQ(b->getLength(), 0);
    Owned negative(PacketBuffer::create(-3));
    EXPECT_EQ(negative->getCapacity(), 0);
    negative->append(data.data(), 4);
    EXPECT_EQ(negative->getLength(), 4);
}

TEST(PacketBuffer, DumpLogsLengthAndHex) {
    unsigned char src[] = {0x0A, 0xFF};
    Owned b(PacketBuffer::create(src, 2));
    // The capture has to exist before dump is called, or the line would be missed.
    engine::LogCapture cap;
    b->dump();
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0], "dump packet(2):\n0A FF ");  // the sink gets the line without its final '\n'
}

}  // namespace
