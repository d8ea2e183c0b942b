#include "imagefiles/gif_decoder.h"

#include <array>

#include "common/file_reader.h"
#include "imagefiles/byte_reader.h"

namespace {

constexpr int LZW_TABLE_SIZE = 4096;
constexpr uint16_t LZW_MAX_WIDTH = 12;
constexpr int END_OF_DATA = -1;

// Code masks by code width.
constexpr std::array<uint16_t, 13> CODE_MASKS = {0,     0x1,   0x3,   0x7,   0xF,   0x1F,  0x3F,
                                                 0x7F,  0xFF,  0x1FF, 0x3FF, 0x7FF, 0xFFF};

// Block introducers and extension labels.
constexpr uint8_t EXTENSION_INTRODUCER = 0x21;
constexpr uint8_t IMAGE_SEPARATOR = 0x2C;
constexpr uint8_t TRAILER = 0x3B;
constexpr uint8_t LABEL_GRAPHIC_CONTROL = 0xF9;
constexpr uint8_t LABEL_COMMENT = 0xFE;
constexpr uint8_t LABEL_APPLICATION = 0xFF;
constexpr uint8_t LABEL_PLAIN_TEXT = 0x01;

// Screen and image descriptor flags: bit 7 a colour table follows, with
// 2^((flags & 7) + 1) entries; bit 6 of an image descriptor marks interlaced rows.
constexpr uint8_t FLAG_COLOR_TABLE = 0x80;
constexpr uint8_t FLAG_INTERLACED = 0x40;

// A colour table as 256 records of red, green, blue and an unused fourth byte, the
// layout DisplayFrame::loadColors takes. Entries past `count` stay black.
struct ColorTable {
    int count = 0;
    std::array<uint8_t, 256 * 4> records{};
};

// Reads 2^((flags & 7) + 1) entries of three bytes. A table cut short by the end of the
// data reads the missing bytes as 0.
void readColorTable(ByteReader& reader, uint8_t flags, ColorTable& table) {
    table.count = 2 << (flags & 7);
    std::array<uint8_t, 256 * 3> triples{};
    reader.readBlock(triples.data(), 1, static_cast<size_t>(table.count) * 3);
    table.records.fill(0);
    for (int i = 0; i < table.count; ++i) {
        table.records[4 * i] = triples[3 * i];
        table.records[4 * i + 1] = triples[3 * i + 1];
        table.records[4 * i + 2] = triples[3 * i + 2];
    }
}

struct GifImage {
    uint16_t left = 0;  // read and ignored: the result is exactly the first image
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;  // bit 6 (interlaced) is kept here but rows stay in stream order
    ColorTable local;
    bool hasLocalTable() const { return (flags & FLAG_COLOR_TABLE) != 0; }
    bool interlaced() const { return (flags & FLAG_INTERLACED) != 0; }
};

}  // namespace

// The parsed stream. Only the first image's pixels are kept; later images are decoded
// into nothing, so a file of many large frames costs no memory.
struct GifDecoder::GifFile {
    std::array<char, 3> version{};  // stored, never tested
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    uint8_t screenFlags = 0;
    uint8_t backgroundIndex = 0;
    ColorTable global;
    int transparentIndex = -1;
    int imageCount = 0;
    GifImage first;
    std::unique_ptr<IndexedImage> firstPixels;  // null when the first image is empty
    GifImage scratch;                           // descriptor of a later image
};

// LZW state, allocated once and reused by every decode. The tables are fixed arrays, so
// the decode loop allocates nothing.
struct GifDecoder::LzwState {
    uint16_t codeWidth = 0;
    uint16_t clearCode = 0;
    uint16_t endCode = 0;
    uint16_t firstFree = 0;
    uint16_t codeLimit = 0;
    uint16_t nextFree = 0;
    int16_t bytesLeft = 0;  // unread bytes of the current sub-block
    uint16_t bitsLeft = 0;  // unread bits in bitBuffer
    uint32_t bitBuffer = 0;
    std::array<uint8_t, 257> subBlock{};
    uint16_t readIndex = 0;
    std::array<uint8_t, LZW_TABLE_SIZE> stack{};
    std::array<uint8_t, LZW_TABLE_SIZE> suffix{};
    std::array<uint16_t, LZW_TABLE_SIZE> prefix{};
    ByteReader* reader = nullptr;

    // The next code, least significant bit first across the sub-blocks, or END_OF_DATA
    // when the data runs out (a zero-length sub-block or the end of the source).
    int readCode() {
        while (bitsLeft < codeWidth) {
            if (bytesLeft == 0) {
                const int length = reader->readSubBlock(subBlock.data());
                if (length == 0) return END_OF_DATA;
                bytesLeft = static_cast<int16_t>(length);
                readIndex = 0;
            }
            bitBuffer |= uint32_t{subBlock[readIndex++]} << bitsLeft;
            bitsLeft = static_cast<uint16_t>(bitsLeft + 8);
            --bytesLeft;
        }
        const int code = static_cast<int>(bitBuffer & CODE_MASKS[codeWidth]);
        bitBuffer >>= codeWidth;
        bitsLeft = static_cast<uint16_t>(bitsLeft - codeWidth);
        return code;
    }

    void resetCodes(int minimumCodeSize) {
        codeWidth = static_cast<uint16_t>(minimumCodeSize + 1);
        nextFree = firstFree;
        codeLimit = static_cast<uint16_t>(1 << codeWidth);
    }

    // Codes grow one bit wider when the table reaches the current limit. At width 12 the
    // table stops growing: no entries are added until the next clear code.
    void widenWhenFull() {
        if (nextFree >= codeLimit && codeWidth < LZW_MAX_WIDTH) {
            codeLimit = static_cast<uint16_t>(codeLimit << 1);
            ++codeWidth;
        }
    }

    // Decodes one image's code stream (minimum code size 2-9) into out, keeping at most
    // `room` bytes; the surplus is dropped. Ends at the end code or when the data runs out.
    void decode(ByteReader& source, int minimumCodeSize, uint8_t* out, size_t room) {
        reader = &source;
        clearCode = static_cast<uint16_t>(1 << minimumCodeSize);
        endCode = static_cast<uint16_t>(clearCode + 1);
        firstFree = static_cast<uint16_t>(clearCode + 2);
        resetCodes(minimumCodeSize);
        bytesLeft = 0;
        bitsLeft = 0;
        bitBuffer = 0;
        readIndex = 0;
        // Entries that the stream uses before defining them read as 0 in every decode,
        // so a damaged file decodes the same way whatever was decoded before it.
        prefix.fill(0);
        suffix.fill(0);

        int oc = 0;       // previous code
        uint8_t fc = 0;   // first character of the previous string
        int c = readCode();
        while (c != END_OF_DATA && c != endCode) {
            if (c == clearCode) {
                resetCodes(minimumCodeSize);
                do {
                    c = readCode();
                } while (c == clearCode);
                if (c == END_OF_DATA || c == endCode) return;
                if (c >= nextFree) c = 0;
                oc = c;
                fc = static_cast<uint8_t>(c);
                if (room > 0) {
                    *out++ = static_cast<uint8_t>(c);
                    --room;
                }
            } else if (room == 0) {
                // Nothing more is written, and the table is read only to write strings, so
                // only the code count and width move on: no prefix chain is walked, and a
                // stream of long strings costs no time beyond its length.
                if (nextFree < codeLimit) ++nextFree;
                widenWhenFull();
            } else {
                int code = c;
                int sp = 0;
                if (code >= nextFree) {  // KwKwK: the previous string plus its first character
                    stack[sp++] = fc;
                    code = oc;
                }
                while (code >= firstFree) {
                    // A valid chain is shorter than the table; a longer one loops through
                    // entries made from codes the stream used before defining them.
                    if (sp >= LZW_TABLE_SIZE - 1) {
                        source.skipSubBlocks();
                        return;
                    }
                    stack[sp++] = suffix[code];
                    code = prefix[code];
                }
                stack[sp++] = static_cast<uint8_t>(code);
                if (nextFree < codeLimit) {
                    suffix[nextFree] = static_cast<uint8_t>(code);
                    fc = static_cast<uint8_t>(code);
                    prefix[nextFree] = static_cast<uint16_t>(oc);
                    ++nextFree;
                    oc = c;
                }
                widenWhenFull();
                const size_t count = static_cast<size_t>(sp) < room ? static_cast<size_t>(sp) : room;
                for (size_t i = 0; i < count; ++i) out[i] = stack[static_cast<size_t>(sp) - 1 - i];
                out += count;
                room -= count;
            }
            c = readCode();
        }
    }
};

GifDecoder::GifDecoder() : lzw_(std::make_unique<LzwState>()) {}

GifDecoder::~GifDecoder() = default;

std::unique_ptr<IndexedImage> GifDecoder::decode(std::span<const uint8_t> data, DisplayFrame* palette) {
    ByteReader reader(SourceKind::Memory);
    if (reader.open(data) != 0) return nullptr;
    return decodeFrom(reader, palette, GIF_MEMORY_PALETTE_ENTRIES);
}

std::unique_ptr<IndexedImage> GifDecoder::decodeFile(const std::string& fileName, DisplayFrame* palette) {
    // Files are read whole through the file reader (no FIFO can block) and decoded from memory.
    const Result<std::vector<uint8_t>> bytes = readFile(fileName);
    if (!bytes) return nullptr;
    ByteReader reader(SourceKind::Memory);
    if (reader.open(*bytes) != 0) return nullptr;
    return decodeFrom(reader, palette, GIF_FILE_PALETTE_ENTRIES);
}

std::unique_ptr<IndexedImage> GifDecoder::decodeFrom(ByteReader& reader, DisplayFrame* palette,
                                                     int paletteEntries) {
    auto gif = std::make_unique<GifFile>();
    const bool parsed = parseStream(reader, *gif);
    reader.close();
    if (!parsed || gif->imageCount == 0 || !gif->firstPixels) return nullptr;

    const ColorTable* table = nullptr;
    if (gif->first.hasLocalTable()) {
        table = &gif->first.local;
    } else if ((gif->screenFlags & FLAG_COLOR_TABLE) != 0) {
        table = &gif->global;
    } else {
        return nullptr;
    }
    // Entries between the end of a short table and paletteEntries are loaded black.
    if (palette != nullptr) palette->loadColors(table->records.data(), paletteEntries);
    gif->firstPixels->colorKey = gif->transparentIndex;
    return std::move(gif->firstPixels);
}

bool GifDecoder::parseStream(ByteReader& reader, GifFile& gif) {
    if (reader.readByte() != 'G' || reader.readByte() != 'I' || reader.readByte() != 'F') return false;
    for (char& v : gif.version) v = static_cast<char>(reader.readByte());

    // Logical screen descriptor: width, height, flags, background index, aspect (ignored).
    gif.screenWidth = reader.readU16();
    gif.screenHeight = reader.readU16();
    gif.screenFlags = reader.readByte();
    gif.backgroundIndex = reader.readByte();
    reader.readByte();
    if ((gif.screenFlags & FLAG_COLOR_TABLE) != 0) readColorTable(reader, gif.screenFlags, gif.global);

    // A stream without its trailer ends at the end of the data with what was decoded.
    std::array<uint8_t, 256> block{};
    for (;;) {
        const uint8_t introducer = reader.readByte();
        if (reader.exhausted() || introducer == TRAILER) return true;
        if (introducer == IMAGE_SEPARATOR) {
            if (!decodeImage(reader, gif)) return false;
        } else if (introducer == EXTENSION_INTRODUCER) {
            const uint8_t label = reader.readByte();
            if (label == LABEL_GRAPHIC_CONTROL) {
                // Sub-block: flags, delay (2 bytes), transparent index. A short sub-block
                // reads its missing bytes as 0. The terminator is left to the introducer
                // loop, which ignores it. The last such block decides for the whole file.
                block.fill(0);
                reader.readSubBlock(block.data());
                gif.transparentIndex = (block[0] & 1) != 0 ? block[3] : -1;
            } else if (label == LABEL_COMMENT) {
                // An empty first sub-block is already the terminator.
                if (reader.readSubBlock(block.data()) != 0) reader.skipSubBlocks();
            } else if (label == LABEL_APPLICATION || label == LABEL_PLAIN_TEXT) {
                reader.skipSubBlocks();
            }
            // Any other label: the following bytes are read as introducers.
        }
        // Any other byte is ignored.
    }
}

bool GifDecoder::decodeImage(ByteReader& reader, GifFile& gif) {
    const bool isFirst = gif.imageCount == 0;
    GifImage& image = isFirst ? gif.first : gif.scratch;
    image.left = reader.readU16();
    image.top = reader.readU16();
    image.width = reader.readU16();
    image.height = reader.readU16();
    image.flags = reader.readByte();

    IndexedImage* pixels = nullptr;
    if (isFirst && image.width > 0 && image.height > 0) {
        // A first image of width or height 0 gives no result; one above
        // MAX_IMAGE_PIXELS is refused like a failed allocation.
        gif.firstPixels = std::make_unique<IndexedImage>();
        if (!gif.firstPixels->create(image.width, image.height)) return false;
        pixels = gif.firstPixels.get();
    }
    if (image.hasLocalTable()) readColorTable(reader, image.flags, image.local);
    ++gif.imageCount;

    const uint8_t minimumCodeSize = reader.readByte();
    if (reader.exhausted()) return true;  // cut off before its data: pixels stay 0
    if (minimumCodeSize < 2 || minimumCodeSize > 9) return false;
    // Later images are decoded for their side effects on the stream only.
    lzw_->decode(reader, minimumCodeSize, pixels ? pixels->pixels.data() : nullptr,
                 pixels ? pixels->pixels.size() : 0);

    // The terminator after the image data is consumed; any other byte is read again as
    // the next introducer.
    const int64_t at = reader.tell();
    if (reader.readByte() != 0) reader.seek(at);
    return true;
}
