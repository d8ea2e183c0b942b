#pragma once
// A little-endian byte source over a file or a block of memory, with the GIF sub-block
// helpers. Reads past the end of the data give 0 and set the exhausted() flag, so a
// parser can stop instead of reading on.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

enum class SourceKind : uint8_t {
    File = 0,    // the source is a file name
    Memory = 1,  // the source is a block of bytes; any value other than 1 behaves as File
};

// open() result when the file cannot be opened or the memory block is missing.
inline constexpr int BYTE_READER_OPEN_FAILED = 100;

class ByteReader {
public:
    explicit ByteReader(SourceKind kind);
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    SourceKind kind() const { return kind_; }
    bool isMemory() const { return kind_ == SourceKind::Memory; }

    // File kind: closes a file still open, then opens fileName for binary reading.
    // Returns 0, or BYTE_READER_OPEN_FAILED (also when the reader is of memory kind).
    int open(const std::string& fileName);
    // Memory kind: reads from the block, which must outlive the reading. A block whose
    // address is missing (null) fails, as does a reader of file kind.
    int open(std::span<const uint8_t> data);
    // File kind: closes the file; memory kind: forgets the block. Closing twice does nothing.
    void close();
    bool isOpen() const;

    // The next byte; 0 at the end of the data.
    uint8_t readByte();
    // The next two / four bytes, little-endian; missing bytes read as 0.
    uint16_t readU16();
    uint32_t readU32();
    // Reads up to size x count bytes into buffer and returns the number of whole items
    // read. Bytes of a partial last item are stored too; the rest of the buffer is untouched.
    size_t readBlock(void* buffer, size_t size, size_t count);
    // Sets the read position to offset bytes from the start (negative offsets give 0).
    // A position past the end is allowed; reads from there give 0.
    void seek(int64_t offset);
    int64_t tell() const;

    // True once a read has asked for bytes past the end of the data (or the reader is
    // closed); seek() clears it.
    bool exhausted() const { return exhausted_; }

    // GIF data sub-block: a length byte n, then n bytes into buffer (which holds 256
    // bytes). Returns n, or fewer when the data ends inside the sub-block.
    int readSubBlock(uint8_t* buffer);
    // Skips sub-blocks until a length of 0 (or the end of the data) has been read.
    void skipSubBlocks();

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    SourceKind kind_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    const uint8_t* base_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;  // memory kind only; the file keeps its own position
    bool exhausted_ = false;
};
