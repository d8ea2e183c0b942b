/*
 * decodeImage sends raw bytes to the PNG, BMP or GIF reader by their leading signature and turns
 * each reader's output into a DecodedImage. A BMP result passes through either as RGBA or as an
 * indexed image whose colour table is cut or extended to cover every pixel value and made fully
 * opaque. A GIF result always carries 256 colours, and only the decoder's colour key is made
 * transparent.
 */
#include "imagefiles/decoded_image.h"

#include <algorithm>

#include "common/bytes.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_decoder.h"
#include "imagefiles/png_file.h"

namespace {

bool startsWith(std::span<const uint8_t> data, std::string_view signature) {
    return fits(data, 0, static_cast<int64_t>(signature.size())) &&
           std::equal(signature.begin(), signature.end(), data.begin());
}

Result<DecodedImage> fromBmp(std::span<const uint8_t> data) {
    Result<BmpContents> bmp = parseBmp(data);
    if (!bmp) return fail(bmp.reason());
    DecodedImage decoded;
    decoded.kind = bmp->kind;
    if (bmp->rgba) {
        decoded.rgba = std::move(*bmp->rgba);
        return decoded;
    }
    // The table as long as the file says, or longer when a pixel names an entry past it.
    const int highest = *std::max_element(bmp->image.pixels.begin(), bmp->image.pixels.end());
    // A 16-entry table with a pixel of value 20 gives 21 entries.
    const size_t entries = static_cast<size_t>(std::max(bmp->tableEntries, highest + 1));
    decoded.colors.assign(bmp->colors.begin(), bmp->colors.begin() + static_cast<std::ptrdiff_t>(entries));
    decoded.alpha.assign(entries, 255);
    decoded.indexed = std::move(bmp->image);
    // Every BMP table entry is opaque, so no entry serves as the key.
    decoded.indexed->colorKey = -1;
    return decoded;
}

// Through the GIF decoder's memory path, which loads all 256 entries into a display palette.
Result<DecodedImage> fromGif(std::span<const uint8_t> data) {
    GifDecoder decoder;
    DisplayFrame palette;
    std::unique_ptr<IndexedImage> image = decoder.decode(data, &palette);
    if (!image) return fail("corrupt or unsupported gif file");
    DecodedImage decoded;
    decoded.kind = "indexed gif, 8 bits";
    for (int i = 0; i < 256; ++i) decoded.colors.push_back(palette.getColor(i));
    decoded.alpha.assign(256, 255);
    // Only an in-range transparent index is marked, and -1 leaves every entry opaque.
    if (image->colorKey >= 0 && image->colorKey < 256) decoded.alpha[static_cast<size_t>(image->colorKey)] = 0;
    decoded.indexed = std::move(*image);
    return decoded;
}

}  // namespace

Result<DecodedImage> decodeImage(std::span<const uint8_t> data) {
    // PNG is tested first. For BMP and GIF, only two or three leading bytes have to match here.
    if (hasPngSignature(data)) return parsePng(data);
    if (startsWith(data, "BM")) return fromBmp(data);
    if (startsWith(data, "GIF")) return fromGif(data);
    return fail("not a png, bmp or gif file");
}

bool hasImageSignature(std::span<const uint8_t> data) {
    // This test is stricter than decodeImage for GIF: "GIF" followed by anything other than 87a or
    // 89a is not counted here, yet decodeImage still tries to decode it.
    return hasPngSignature(data) || startsWith(data, "BM") || startsWith(data, "GIF87a") || startsWith(data, "GIF89a");
}
