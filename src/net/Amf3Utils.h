#pragma once

#include <string>

class Amf3Object;
class PacketBuffer;

// Turns messages into AMF3 bytes and back.
class Amf3Utils {
public:
    // The root as one AMF3 value in a new buffer of exactly the encoded bytes, autoreleased; null
    // for a null message or one the format cannot carry.
    static PacketBuffer* encodeObject(Amf3Object* message);
    // The first AMF3 value of the buffer as a new message, autoreleased; bytes after it are
    // ignored. Null when the buffer does not hold one complete, well-formed value.
    static Amf3Object* decodeObject(const PacketBuffer* buffer);
    // The whole file, found through the search paths, decoded like decodeObject; null when the
    // file is missing or does not decode.
    static Amf3Object* decodeFromFile(const std::string& path);
};
