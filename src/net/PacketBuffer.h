#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/Ref.h"

// Growable byte buffer: frames are assembled in it, bodies handed from the connection worker to the
// main thread, encoded messages handed to a connection. Sizes are the system's 32-bit longs.
class PacketBuffer : public engine::Ref {
public:
    // Unlike other create functions these are not autoreleased: the caller owns the one reference,
    // so a worker thread can make buffers without touching the main thread's pool.
    static PacketBuffer* create();
    static PacketBuffer* create(int32_t size);
    static PacketBuffer* create(const unsigned char* data, int32_t len);

    PacketBuffer(const PacketBuffer&) = delete;
    PacketBuffer& operator=(const PacketBuffer&) = delete;

    // Length 0; keeps and zero-fills the storage when size equals the capacity, else replaces it
    // with size zero-filled bytes.
    void init(int32_t size);
    // Holds exactly a copy of the len bytes.
    void init(const unsigned char* data, int32_t len);
    // Appends a copy, growing to double the capacity or to what is needed, whichever is more. A
    // buffer that would pass 2^31 - 1 bytes is left unchanged.
    void append(const unsigned char* data, int32_t len);
    void reset() { _length = 0; }

    char* getData() const { return _data.get(); }
    int32_t getLength() const { return _length; }
    int32_t getCapacity() const { return _capacity; }
    // Logs "dump packet(N):" and every byte as "%02X ".
    void dump();

private:
    PacketBuffer() = default;
    bool reserve(int64_t needed);

    std::unique_ptr<char[]> _data;
    int32_t _length = 0;
    int32_t _capacity = 64;
};
