#pragma once
// Kosinski and Kosinski Moduled compression of Genesis data (art, chunks, blocks).
//
// Kosinski is an LZ77 form: descriptor bits in 16-bit little-endian fields, used lowest bit
// first, between the data bytes. A new field is read as soon as the last bit of the one
// before is used, so a stream starts with a field and may end with one.
//   1                      copy the next data byte
//   0 0 a b, d             copy (a * 2 + b) + 2 bytes from 256 - d back (1-256)
//   0 1, lo, hi            distance 0x2000 - (((hi & 0xF8) << 5) | lo) (1-8192); when hi & 7
//                          is not 0, copy (hi & 7) + 2 bytes, else read c:
//                          c = 0 ends the stream, c = 1 does nothing, else copy c + 1 bytes
// Copies may overlap the bytes they write.
//
// Kosinski Moduled: a big-endian word with the total size, then modules of 4096 bytes of
// output each (the last shorter), each its own Kosinski stream. After every module but the
// last the next one starts at a multiple of 16 bytes counted from the byte after the word.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

// Default limit of one decompressed Kosinski stream: 1 MiB, sixteen times the Genesis
// video memory and far above any real stream, so that corrupt data (a copy of 256 bytes
// takes three input bytes) cannot make the decoder fill memory.
inline constexpr size_t KOSINSKI_MAX_OUTPUT = size_t{1} << 20;
// Bytes of output in each module of a moduled stream but the last.
inline constexpr size_t KOSINSKI_MODULE_SIZE = 0x1000;
// Largest input the moduled form can hold: its size field is one word.
inline constexpr size_t KOSINSKI_MODULED_MAX_SIZE = 0xFFFF;

// Decompresses the stream that starts at `offset`. Refuses data that ends early, a copy
// that reaches before the start of the output, and output beyond maxOutput bytes. When
// `consumed` is given, a success stores there the stream's length in bytes, from `offset`
// to the byte that ends it.
Result<std::vector<uint8_t>> kosinskiDecompress(std::span<const uint8_t> data, size_t offset = 0,
                                                size_t maxOutput = KOSINSKI_MAX_OUTPUT,
                                                size_t* consumed = nullptr);

// The shortest Kosinski stream for `data` that the format allows, ending with the end
// marker. No padding follows it.
std::vector<uint8_t> kosinskiCompress(std::span<const uint8_t> data);

// Decompresses the moduled stream at `offset`: ceil(size / 4096) modules, at least one.
// A module that gives more bytes than its share (4096, or the rest of the size for the
// last) is cut to it, as the game keeps only the size word's bytes; one that gives fewer
// is refused. `consumed` receives the length from `offset` to the end of the last module
// (any even-length pad after it is not counted).
Result<std::vector<uint8_t>> kosinskiModuledDecompress(std::span<const uint8_t> data, size_t offset = 0,
                                                       size_t* consumed = nullptr);

// Each 4096-byte module compressed at its shortest, zero pads between modules and one zero
// byte after the last when needed to make the length even. An empty input still gets one
// (empty) module. Empty when data holds more than KOSINSKI_MODULED_MAX_SIZE bytes.
std::vector<uint8_t> kosinskiModuledCompress(std::span<const uint8_t> data);
