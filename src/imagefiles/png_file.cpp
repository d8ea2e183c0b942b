/*
 * Reads and writes PNG files held in memory through libspng. parsePng checks the signature, then
 * walks the raw chunks itself to require a whole IEND chunk and to total the IDAT bytes. It then
 * has libspng read the header under size limits, and refuses any image whose rows could not come
 * from that much compressed data, before a pixel buffer is made. Indexed files then go through
 * decodeIndexed, which unpacks sub-byte pixels and pairs each palette entry with its tRNS alpha;
 * every other kind goes through decodeRgba. encodePng checks its inputs, has libspng build an
 * 8-bit indexed file in its own buffer, and copies that buffer out.
 */
#include "imagefiles/png_file.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "common/bytes.h"

namespace {

// File layout: the 8-byte signature, then chunks of length (4 bytes, big-endian), type (4
// letters), data, CRC (4). IHDR comes first; the pixel data is the zlib stream spread over
// the IDAT chunks; IEND ends the file.
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The length, type and CRC fields that surround each chunk's data: 4 + 4 + 4 bytes.
constexpr int64_t CHUNK_OVERHEAD = 12;
// Deflate cannot make more than 1032 bytes from one input byte (a 258-byte match coded in
// two bits), so the IDAT data bounds the image it can hold.
constexpr int64_t MAX_INFLATE_RATIO = 1032;
// The largest chunk length PNG allows, 2^31 - 1.
constexpr size_t CHUNK_SIZE_LIMIT = 0x7FFFFFFF;
// 16 << 20 is 16 MiB.
constexpr size_t CHUNK_CACHE_LIMIT = size_t{16} << 20;  // decompressed text and profiles

// Deleter so that a Context frees its libspng context on every return path.
struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Deleter for the buffer returned by spng_get_png_buffer, released with std::free.
struct BufferFree {
    void operator()(void* buffer) const { std::free(buffer); }
};

// Wraps a libspng error code in a Failure that carries libspng's own text for that code.
Failure spngFailure(int error) { return fail(std::string("corrupt png file (") + spng_strerror(error) + ")"); }

// What a walk over the chunks finds: the bytes of IDAT data, and whether the file reaches
// to the end of a whole IEND chunk.
struct ChunkWalk {
    int64_t idatBytes = 0;
    bool complete = false;
};

// Starts just after the signature, which the caller has already checked. Each step needs 8 bytes
// for length and type, then length + 4 more for the data and CRC. A chunk that would run past the
// end stops the walk with complete still false. For example, a 13-byte IHDR at offset 8 moves at
// to 8 + 12 + 13 = 33.
ChunkWalk walkChunks(std::span<const uint8_t> data) {
    ChunkWalk walk;
    int64_t at = sizeof(PNG_SIGNATURE);
    while (fits(data, at, 8)) {
        const int64_t length = readBE32(data, at);
        if (!fits(data, at + 8, length + 4)) break;
        const std::string_view type(reinterpret_cast<const char*>(data.data() + at + 4), 4);
        // The lengths of all IDAT chunks are summed, whether there is one such chunk or many.
        if (type == "IDAT") walk.idatBytes += length;
        if (type == "IEND") {
            walk.complete = true;
            break;
        }
        at += CHUNK_OVERHEAD + length;
    }
    return walk;
}

// Samples per pixel, used for the byte estimate in parsePng; indexed and greyscale both count as
// 1.
int channelsOf(uint8_t colorType) {
    switch (colorType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

// A readable name for the file's kind. For example, colour type indexed at depth 4 gives "indexed
// png, 4 bits".
std::string kindOf(const spng_ihdr& ihdr) {
    std::string name;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: name = "greyscale png"; break;
        case SPNG_COLOR_TYPE_TRUECOLOR: name = "truecolour png"; break;
        case SPNG_COLOR_TYPE_INDEXED: name = "indexed png"; break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: name = "greyscale png with alpha"; break;
        default: name = "truecolour png with alpha"; break;
    }
    return name + ", " + std::to_string(ihdr.bit_depth) + (ihdr.bit_depth == 1 ? " bit" : " bits");
}

// Asks libspng for the rows packed as stored rather than expanded, then unpacks each index itself.
Result<DecodedImage> decodeIndexed(spng_ctx* context, const spng_ihdr& ihdr, DecodedImage decoded) {
    spng_plte plte{};
    if (const int error = spng_get_plte(context, &plte)) return spngFailure(error);
    size_t size = 0;
    if (const int error = spng_decoded_image_size(context, SPNG_FMT_PNG, &size)) return spngFailure(error);
    // Rows as stored: pixels of fewer than 8 bits fill each byte from its high bits.
    const int32_t width = static_cast<int32_t>(ihdr.width);
    const int32_t height = static_cast<int32_t>(ihdr.height);
    // For example, a width of 10 at 4 bits gives (40 + 7) / 8 = 5 bytes a row.
    const size_t stride = (static_cast<size_t>(width) * ihdr.bit_depth + 7) / 8;
    // libspng's own size for SPNG_FMT_PNG must match this packing, or the unpacking below would
    // read the wrong bytes.
    if (size != stride * static_cast<size_t>(height)) return fail("png image of an unexpected size");
    std::vector<uint8_t> packed(size);
    if (const int error = spng_decode_image(context, packed.data(), packed.size(), SPNG_FMT_PNG, 0)) {
        return spngFailure(error);
    }

    IndexedImage& image = decoded.indexed.emplace();
    if (!image.create(width, height)) return fail("out of memory for the png image");
    const int bits = ihdr.bit_depth;
    // At 2 bits, perByte is 4 and mask is 3. Pixel x = 5 sits in byte 1 at shift 8 - 2 * (1 + 1) =
    // 4. At 8 bits, perByte is 1 and the shift is always 0.
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    int highest = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = packed.data() + stride * static_cast<size_t>(y);
        uint8_t* out = image.row(y);
        for (int32_t x = 0; x < width; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            out[x] = static_cast<uint8_t>((in[x / perByte] >> shift) & mask);
            // The largest index seen is kept so that the palette can be checked once, after the
            // whole image is unpacked.
            highest = std::max<int>(highest, out[x]);
        }
    }
    // With a 16-entry palette, any pixel of index 16 or more refuses the file, and the error names
    // the highest index found.
    if (highest >= static_cast<int>(plte.n_entries)) {
        return fail("png pixel uses colour " + std::to_string(highest) + " of a palette of " +
                    std::to_string(plte.n_entries));
    }

    spng_trns trns{};
    const int trnsError = spng_get_trns(context, &trns);
    // A missing tRNS chunk is not an error; every entry then stays opaque.
    if (trnsError != 0 && trnsError != SPNG_ECHUNKAVAIL) return spngFailure(trnsError);
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        decoded.colors.push_back(Rgb{plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
        // Entries past the end of the tRNS list get alpha 255.
        const bool listed = trnsError == 0 && i < trns.n_type3_entries;
        decoded.alpha.push_back(listed ? trns.type3_alpha[i] : 255);
        // Only the first fully transparent entry becomes the colour key, and only while the key is
        // still negative; later ones keep just their alpha.
        if (decoded.alpha.back() == 0 && image.colorKey < 0) image.colorKey = static_cast<int32_t>(i);
    }
    return decoded;
}

// Every non-indexed kind ends as 8-bit RGBA. SPNG_DECODE_TRNS turns the tRNS colour of greyscale
// or truecolour files into alpha 0.
Result<DecodedImage> decodeRgba(spng_ctx* context, const spng_ihdr& ihdr, DecodedImage decoded) {
    RgbaImage& rgba = decoded.rgba.emplace();
    if (!rgba.create(static_cast<int32_t>(ihdr.width), static_cast<int32_t>(ihdr.height))) {
        return fail("out of memory for the png image");
    }
    if (ihdr.bit_depth < 16) {
        size_t size = 0;
        if (const int error = spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size)) return spngFailure(error);
        // The buffer holds width * height * 4 bytes, and libspng's size must agree before decoding
        // into it.
        if (size != rgba.pixels.size()) return fail("png image of an unexpected size");
        if (const int error = spng_decode_image(context, rgba.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
            return spngFailure(error);
        }
        return decoded;
    }
    // 16-bit samples are rounded to the nearest 8-bit value (libspng's own RGBA8 conversion
    // can be one higher).
    std::vector<uint16_t> wide;
    size_t size = 0;
    if (const int error = spng_decoded_image_size(context, SPNG_FMT_RGBA16, &size)) return spngFailure(error);
    // 16-bit samples need twice the bytes of the 8-bit buffer, hence the comparison with size * 2.
    if (size != rgba.pixels.size() * 2) return fail("png image of an unexpected size");
    wide.resize(rgba.pixels.size());
    if (const int error = spng_decode_image(context, wide.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS)) {
        return spngFailure(error);
    }
    // Adding 128 and dividing by 257 rounds to the nearest value: 65535 gives 255, 32896 gives 128
    // and 128 gives 0.
    for (size_t i = 0; i < wide.size(); ++i) rgba.pixels[i] = static_cast<uint8_t>((wide[i] + 128u) / 257u);
    return decoded;
}

}  // namespace

// fits turns away input shorter than 8 bytes before the bytes are compared.
bool hasPngSignature(std::span<const uint8_t> data) {
    return fits(data, 0, sizeof(PNG_SIGNATURE)) && std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), data.begin());
}

Result<DecodedImage> parsePng(std::span<const uint8_t> data) {
    if (!hasPngSignature(data)) return fail("not a png file");
    // The raw walk runs before libspng sees the data, so a file cut short before IEND gets its own
    // message.
    const ChunkWalk walk = walkChunks(data);
    if (!walk.complete) return fail("truncated png file (no whole iend chunk)");
    Context context(spng_ctx_new(0));
    if (!context) return fail("out of memory for the png decoder");
    // These limits make spng_get_ihdr refuse oversize headers with SPNG_EUSER_WIDTH or
    // SPNG_EUSER_HEIGHT, which the code below reports.
    spng_set_image_limits(context.get(), PNG_MAX_DIMENSION, PNG_MAX_DIMENSION);
    spng_set_chunk_limits(context.get(), CHUNK_SIZE_LIMIT, CHUNK_CACHE_LIMIT);
    if (const int error = spng_set_png_buffer(context.get(), data.data(), data.size())) return spngFailure(error);

    spng_ihdr ihdr{};
    if (const int error = spng_get_ihdr(context.get(), &ihdr)) {
        if (error == SPNG_EUSER_WIDTH || error == SPNG_EUSER_HEIGHT) {
            return fail("png images wider or taller than " + std::to_string(PNG_MAX_DIMENSION) +
                        " pixels are not supported");
        }
        return spngFailure(error);
    }
    // The product is taken in 64 bits, so 65535 x 65535 cannot overflow before the comparison.
    const int64_t pixels = int64_t{ihdr.width} * ihdr.height;
    if (pixels > MAX_IMAGE_PIXELS) {
        return fail("png image of " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) +
                    " pixels is larger than " + std::to_string(MAX_IMAGE_PIXELS) + " pixels");
    }
    // Bytes of one unfiltered row. For example, 100 pixels of truecolour with alpha at 16 bits
    // gives (100 * 16 * 4 + 7) / 8 = 800.
    const int64_t rowBytes = (int64_t{ihdr.width} * ihdr.bit_depth * channelsOf(ihdr.color_type) + 7) / 8;
    // Refuses the file when even the densest deflate could not give that many bytes from the IDAT
    // total. For example, 800 bytes a row over 1000 rows needs at least 776 IDAT bytes, since 775
    // * 1032 falls short of 800000.
    if (rowBytes * ihdr.height > walk.idatBytes * MAX_INFLATE_RATIO) {
        return fail("png image data too short for " + std::to_string(ihdr.width) + " x " +
                    std::to_string(ihdr.height) + " pixels");
    }

    DecodedImage start;
    start.kind = kindOf(ihdr);
    // start carries only the kind; the chosen helper fills in the pixels and, for indexed files,
    // the palette.
    Result<DecodedImage> decoded = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED
                                       ? decodeIndexed(context.get(), ihdr, std::move(start))
                                       : decodeRgba(context.get(), ihdr, std::move(start));
    // The chunks after the image must be whole and sound too.
    if (decoded) {
        // Runs only after a successful decode, and its error replaces the decoded image.
        if (const int error = spng_decode_chunks(context.get())) return spngFailure(error);
    }
    return decoded;
}

std::vector<uint8_t> encodePng(const IndexedImage& image, std::span<const Rgb> palette, int transparentIndex) {
    // Every refusal returns an empty vector rather than a Failure, so callers test for empty
    // output.
    if (image.empty() || image.width > PNG_MAX_DIMENSION || image.height > PNG_MAX_DIMENSION) return {};
    if (palette.empty() || palette.size() > 256) return {};
    if (transparentIndex < -1 || transparentIndex >= static_cast<int>(palette.size())) return {};
    // Every pixel must name a palette entry; with a 16-colour palette, any pixel of 16 or more is
    // refused.
    if (*std::max_element(image.pixels.begin(), image.pixels.end()) >= palette.size()) return {};

    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return {};
    // The encoded file goes into libspng's own buffer, which is fetched after encoding.
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.width);
    ihdr.height = static_cast<uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = static_cast<uint32_t>(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        // Alpha 255 here; transparency is set only through tRNS.
        plte.entries[i] = spng_plte_entry{palette[i].red, palette[i].green, palette[i].blue, 255};
    }
    if (spng_set_ihdr(context.get(), &ihdr) != 0 || spng_set_plte(context.get(), &plte) != 0) return {};
    if (transparentIndex >= 0) {
        // Entries past the tRNS list are opaque, so the list ends at the transparent one.
        spng_trns trns{};
        // For example, transparentIndex 3 gives four alphas: 255, 255, 255, 0.
        trns.n_type3_entries = static_cast<uint32_t>(transparentIndex + 1);
        std::fill(std::begin(trns.type3_alpha), std::end(trns.type3_alpha), uint8_t{255});
        trns.type3_alpha[transparentIndex] = 0;
        if (spng_set_trns(context.get(), &trns) != 0) return {};
    }
    // SPNG_ENCODE_FINALIZE finishes the file with IEND, so the buffer holds a whole PNG.
    if (spng_encode_image(context.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
        return {};
    }
    size_t length = 0;
    int error = 0;
    // The buffer is owned from this call on, so the early return and the copy both free it.
    const std::unique_ptr<void, BufferFree> buffer(spng_get_png_buffer(context.get(), &length, &error));
    if (!buffer || error != 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(buffer.get());
    return std::vector<uint8_t>(bytes, bytes + length);
}
