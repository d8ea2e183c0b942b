// Kosinski and Kosinski Moduled decompressors on arbitrary bytes. Byte 0 chooses: bit 7 the
// moduled form; bit 6 an offset of bits 0-3 (else 0); bits 4-5 the plain decoder's output
// limit (1 MiB, 4096, 256 or 0 bytes). The rest is the data. Checks: the output stays
// within the limit (the size word for the moduled form), the stream lies inside the data,
// and its bytes alone decode to the same output.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "compression/kosinski.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    const size_t offset = (control & 0x40) ? control & 0x0Fu : 0;
    const bool moduled = (control & 0x80) != 0;
    constexpr size_t LIMITS[] = {KOSINSKI_MAX_OUTPUT, 4096, 256, 0};
    const size_t limit = LIMITS[(control >> 4) & 3];

    size_t consumed = 0;
    const auto decoded = moduled ? kosinskiModuledDecompress(bytes, offset, &consumed)
                                 : kosinskiDecompress(bytes, offset, limit, &consumed);
    if (!decoded) {
        if (decoded.reason().empty()) std::abort();
        return 0;
    }
    if (offset + consumed > bytes.size()) std::abort();
    if (moduled) {
        if (decoded->size() != readBE16(bytes, static_cast<int64_t>(offset))) std::abort();
    } else if (decoded->size() > limit) {
        std::abort();
    }
    const std::span<const uint8_t> stream = bytes.subspan(offset, consumed);
    size_t again = 0;
    const auto alone = moduled ? kosinskiModuledDecompress(stream, 0, &again)
                               : kosinskiDecompress(stream, 0, limit, &again);
    if (!alone || *alone != *decoded || again != consumed) std::abort();
    return 0;
}
