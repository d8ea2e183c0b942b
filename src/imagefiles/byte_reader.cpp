/*
 * ByteReader reads either a stdio file or a memory block supplied by the caller, chosen once at
 * construction. Every member tests the kind first, so a file reader never touches base_ and a
 * memory reader never touches file_. readU16 and readU32 are built from readByte, so a short
 * source gives zeros in the high bytes and sets exhausted_, which only open() and seek() clear.
 * The sub-block helpers read a length byte and then that many bytes.
 */
#include "imagefiles/byte_reader.h"

#include <algorithm>
#include <cstring>

ByteReader::ByteReader(SourceKind kind) : kind_(kind) {}

ByteReader::~ByteReader() = default;

int ByteReader::open(const std::string& fileName) {
    if (isMemory()) return BYTE_READER_OPEN_FAILED;
    close();
    file_.reset(std::fopen(fileName.c_str(), "rb"));
    if (!file_) return BYTE_READER_OPEN_FAILED;
    exhausted_ = false;
    return 0;
}

int ByteReader::open(std::span<const uint8_t> data) {
    // A null data pointer fails even for an empty span, because isOpen() treats base_ != nullptr
    // as the open state.
    if (!isMemory() || data.data() == nullptr) return BYTE_READER_OPEN_FAILED;
    base_ = data.data();
    size_ = data.size();
    position_ = 0;
    exhausted_ = false;
    return 0;
}

void ByteReader::close() {
    file_.reset();
    base_ = nullptr;
    size_ = 0;
    position_ = 0;
}

bool ByteReader::isOpen() const { return isMemory() ? base_ != nullptr : file_ != nullptr; }

uint8_t ByteReader::readByte() {
    if (isMemory()) {
        if (base_ == nullptr || position_ >= size_) {
            exhausted_ = true;
            return 0;
        }
        return base_[position_++];
    }
    if (!file_) {
        exhausted_ = true;
        return 0;
    }
    const int c = std::fgetc(file_.get());
    if (c == EOF) {
        exhausted_ = true;
        return 0;
    }
    return static_cast<uint8_t>(c);
}

uint16_t ByteReader::readU16() {
    const uint16_t low = readByte();
    const uint16_t high = readByte();
    // Low byte first: the bytes 0x34 then 0x12 give 0x1234.
    return static_cast<uint16_t>(low | high << 8);
}

uint32_t ByteReader::readU32() {
    const uint32_t low = readU16();
    const uint32_t high = readU16();
    return low | high << 16;
}

size_t ByteReader::readBlock(void* buffer, size_t size, size_t count) {
    if (buffer == nullptr || size == 0 || count == 0) return 0;
    // Clamping count keeps size * count from wrapping. With size 8 and count SIZE_MAX, at most
    // SIZE_MAX / 8 items are asked for.
    if (count > SIZE_MAX / size) count = SIZE_MAX / size;
    const size_t wanted = size * count;
    size_t got = 0;
    if (isMemory()) {
        if (base_ != nullptr && position_ < size_) {
            got = std::min(wanted, size_ - position_);
            std::memcpy(buffer, base_ + position_, got);
            position_ += got;
        }
    } else if (file_) {
        got = std::fread(buffer, 1, wanted, file_.get());
    }
    if (got < wanted) exhausted_ = true;
    // A partial item counts as none. With size 4 and 10 bytes copied, the result is 2, though all
    // 10 bytes are in buffer.
    return got / size;
}

void ByteReader::seek(int64_t offset) {
    if (offset < 0) offset = 0;
    exhausted_ = false;
    if (isMemory()) {
        // There is no bound check here. readByte and readBlock treat position_ >= size_ as the end
        // of the data.
        position_ = static_cast<size_t>(offset);
    } else if (file_) {
        std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET);
    }
}

int64_t ByteReader::tell() const {
    if (isMemory()) return static_cast<int64_t>(position_);
    if (!file_) return 0;
    const long at = std::ftell(file_.get());
    // An ftell failure reports position 0 rather than -1.
    return at < 0 ? 0 : at;
}

int ByteReader::readSubBlock(uint8_t* buffer) {
    const uint8_t length = readByte();
    if (length == 0) return 0;
    // A 256-byte buffer always suffices, because length is at most 255.
    return static_cast<int>(readBlock(buffer, 1, length));
}

void ByteReader::skipSubBlocks() {
    // Each length byte moves the position forward by at least one, so this ends at the
    // terminator or at the end of the data.
    for (;;) {
        const uint8_t length = readByte();
        if (length == 0 || exhausted_) return;
        if (isMemory()) {
            // readByte() succeeded, so position_ <= size_ here.
            if (length > size_ - position_) {
                position_ = size_;
                exhausted_ = true;
                return;
            }
            position_ += length;
        } else {
            uint8_t scratch[256];
            // A short read means the data ended, and readBlock has already set exhausted_.
            if (readBlock(scratch, 1, length) < length) return;
        }
    }
}
