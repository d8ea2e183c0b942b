#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ from the test fixtures in tests/data and
from small inputs made here. Run from anywhere: python3 fuzz/make_corpus.py

The formats are written by the short encoders below (GIF LZW, BMP, PNG with Python's zlib,
S1/S2/S3 mappings, Nemesis with a fixed code table, greedy Kosinski, assembly mappings
sources), independently of the program's own writers.
"""
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'tests', 'data')
CORPUS = os.path.join(HERE, 'corpus')


def fixture(path):
    with open(os.path.join(DATA, path), 'rb') as f:
        return f.read()


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ---------------------------------------------------------------- GIF

def lzw(pixels, min_code):
    """Plain LZW with growing codes; a clear code when the table is full."""
    clear, end = 1 << min_code, (1 << min_code) + 1
    out, acc, nbits = bytearray(), 0, 0
    width = min_code + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 255)
            acc >>= 8
            nbits -= 8

    table = {bytes([i]): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    cur = b''
    for p in pixels:
        cand = cur + bytes([p])
        if cand in table:
            cur = cand
            continue
        emit(table[cur])
        if nxt < 4096:
            table[cand] = nxt
            nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            nxt = end + 1
            width = min_code + 1
        cur = bytes([p])
    if cur:
        emit(table[cur])
    emit(end)
    if nbits:
        out.append(acc & 255)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([min_code]) + bytes(blocks) + b'\0'


def gif(w, h, pixels, colours, version=b'89a', transparent=None, local=False, interlaced=False,
        extra_images=0, comment=None, application=False):
    bits = max(1, (len(colours) - 1).bit_length())
    table = b''.join(bytes(c) for c in colours) + b'\0' * (3 * ((1 << bits) - len(colours)))
    min_code = max(2, bits)
    out = b'GIF' + version + struct.pack('<HH', w, h)
    out += bytes([0 if local else 0x80 | (bits - 1), 0, 0]) + (b'' if local else table)
    if application:
        out += b'\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
    if comment is not None:
        out += b'\x21\xfe' + bytes([len(comment)]) + comment + b'\0'
    if transparent is not None:
        out += b'\x21\xf9\x04\x01\x00\x00' + bytes([transparent]) + b'\0'
    for k in range(1 + extra_images):
        flags = (0x80 | (bits - 1) if local else 0) | (0x40 if interlaced else 0)
        out += b'\x2c' + struct.pack('<HHHH', 0, 0, w, h) + bytes([flags]) + (table if local else b'')
        out += lzw(pixels if k == 0 else [(p + k) % len(colours) for p in pixels], min_code)
    return out + b'\x3b'


def gif_corpus():
    for name in ('im_rose_200.gif', 'im_rose_interlaced.gif', 'im_animated.gif'):
        put('gif', name, fixture('gif/' + name))
    grey = [(i * 16, i * 16, i * 16) for i in range(16)]
    put('gif', 'one_pixel.gif', gif(1, 1, [1], [(0, 0, 0), (255, 255, 255)], version=b'87a'))
    put('gif', 'gradient_16.gif', gif(16, 8, [(x + y) % 16 for y in range(8) for x in range(16)], grey,
                                      transparent=3, comment=b'made by make_corpus.py'))
    put('gif', 'local_table.gif', gif(8, 8, [(x * y) % 4 for y in range(8) for x in range(8)],
                                      [(255, 0, 0), (0, 255, 0), (0, 0, 255), (9, 9, 9)], local=True,
                                      interlaced=True))
    put('gif', 'two_frames.gif', gif(5, 3, [x % 2 for _ in range(3) for x in range(5)],
                                     [(1, 2, 3), (4, 5, 6)], extra_images=1, application=True))
    # Long runs make long LZW chains and a full 12-bit table.
    put('gif', 'table_full.gif', gif(64, 80, [((x * 7) ^ (y * 3)) % 16 for y in range(80) for x in range(64)],
                                     grey))
    put('gif', 'truncated.gif', gif(8, 8, list(range(64)), [(i, i, i) for i in range(64)])[:60])


# ---------------------------------------------------------------- BMP

def bmp(w, h, pixels, table_entries=256, pixel_offset=None):
    stride = (w + 3) & ~3
    table = b''.join(bytes([i, 255 - i, (i * 7) & 255, 0]) for i in range(table_entries))
    if pixel_offset is None:
        pixel_offset = 54 + len(table)
    rows = b''
    for y in range(h - 1, -1, -1):
        rows += bytes(pixels[y * w:(y + 1) * w]) + b'\0' * (stride - w)
    body = table + b'\0' * (pixel_offset - 54 - len(table)) + rows
    header = b'BM' + struct.pack('<IHHI', 54 + len(body), 0, 0, pixel_offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    return header + info + body


def bmp_corpus():
    for name in ('im_8bit.bmp', 'im_4bit.bmp', 'im_24bit.bmp', 'im_rle8.bmp', 'im_os2.bmp', 'im_v5.bmp',
                 'im_1bit.bmp', 'im_32bit_alpha.bmp'):
        put('bmp', name, fixture('bmp/' + name))
    put('bmp', 'one_pixel.bmp', bmp(1, 1, [7]))
    put('bmp', 'padded_3x2.bmp', bmp(3, 2, [1, 2, 3, 4, 5, 6]))
    put('bmp', 'short_table_5x3.bmp', bmp(5, 3, list(range(15)), table_entries=16))
    # Pixel offset 0 stands for the usual 1078.
    normal = bytearray(bmp(4, 4, [i * 3 for i in range(16)]))
    normal[10:14] = b'\0\0\0\0'
    put('bmp', 'offset_zero_4x4.bmp', bytes(normal))
    # The last row's padding may be missing.
    put('bmp', 'no_last_padding_6x2.bmp', bmp(6, 2, list(range(12)))[:-2])
    # Rows stored top-down: a negative height.
    top_down = bytearray(bmp(3, 2, [1, 2, 3, 4, 5, 6]))
    top_down[22:26] = struct.pack('<i', -2)
    put('bmp', 'top_down_3x2.bmp', bytes(top_down))


# ---------------------------------------------------------------- PNG

def png(w, h, depth, colour_type, rows, plte=None, trns=None, iend=True):
    """A PNG of unfiltered rows (each row's bytes as stored, filter byte 0 added here)."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour_type, 0, 0, 0))
    if plte is not None:
        out += chunk(b'PLTE', bytes(c for rgb in plte for c in rgb))
    if trns is not None:
        out += chunk(b'tRNS', bytes(trns))
    out += chunk(b'IDAT', zlib.compress(b''.join(b'\0' + bytes(row) for row in rows), 9))
    return out + (chunk(b'IEND', b'') if iend else b'')


def png_corpus():
    for name in sorted(os.listdir(os.path.join(DATA, 'png'))):
        if name.endswith('.png'):
            put('png', name, fixture('png/' + name))
    put('png', 'indexed_1x1.png', png(1, 1, 8, 3, [[0]], plte=[(1, 2, 3)]))
    put('png', 'indexed_4bit_trns.png', png(3, 2, 4, 3, [[0x01, 0x20], [0x33, 0x10]], plte=[(0, 0, 0), (9, 9, 9), (200, 0, 50), (7, 7, 7)], trns=[255, 0]))
    put('png', 'grey_1bit_5x2.png', png(5, 2, 1, 0, [[0b10110000], [0b01001000]]))
    put('png', 'rgba16_1x1.png', png(1, 1, 16, 6, [[1, 2, 3, 4, 5, 6, 7, 8]]))
    put('png', 'no_iend.png', png(2, 1, 8, 2, [[1, 2, 3, 4, 5, 6]], iend=False))


# ---------------------------------------------------------------- mappings

def mappings(frames, layout):
    """frames: lists of (y, shape, pattern, x); a file with its table at 0."""
    table = bytearray()
    records = bytearray()
    start = 2 * len(frames)
    for pieces in frames:
        table += struct.pack('>H', start + len(records))
        if layout == 1:
            records += bytes([len(pieces)])
            for y, shape, pattern, x in pieces:
                records += struct.pack('>bBHb', y, shape, pattern, x)
        else:
            records += struct.pack('>H', len(pieces))
            for y, shape, pattern, x in pieces:
                if layout == 2:
                    two = (pattern & 0xF800) | ((pattern & 0x7FF) >> 1)
                    records += struct.pack('>bBHHh', y, shape, pattern, two, x)
                else:
                    records += struct.pack('>bBHh', y, shape, pattern, x)
    out = bytes(table + records)
    return out + (b'\0' if layout == 1 and len(out) % 2 else b'')


def mappings_corpus():
    frames = [
        [(-16, 0x0F, 0x0000, -16)],
        [(-8, 0x05, 0x2010, -8), (8, 0x00, 0x8804, 0), (0, 0x0A, 0x7FFF, 12)],
        [],
        [(-128, 0x03, 0x1801, -100), (127, 0x0C, 0x6800, 100)],
    ]
    for layout in (1, 2, 3):
        file = mappings(frames, layout)
        put('mappings', 's%d_table_at_0.bin' % layout, bytes([layout - 1, 0, 0]) + file)
        # The same table inside a "ROM" of junk, read at its offset.
        rom = bytes((i * 37) & 255 for i in range(0x40)) + file + b'\xff' * 8
        put('mappings', 's%d_in_rom.bin' % layout, bytes([layout - 1, 0, 0x40]) + rom)
        put('mappings', 's%d_one_frame.bin' % layout, bytes([layout - 1, 0, 0]) + mappings([[(0, 0x0F, 0, 0)]], layout))
    put('mappings', 's2_e2e.bin', bytes([1, 0, 0]) + fixture('e2e/expected_out.smp'))
    many = [[(i % 100 - 50, i & 15, i * 3, i - 64) for i in range(k % 5)] for k in range(40)]
    put('mappings', 's3_forty_frames.bin', bytes([2, 0, 0]) + mappings(many, 3))


# ---------------------------------------------------------------- Nemesis

def nemesis(tiles, xor=False):
    """A fixed table: 6-bit codes for the first 63 run symbols met, everything else inline."""
    data = bytearray(tiles)
    if xor:
        for row in range(len(data) // 4 - 1, 0, -1):
            for i in range(4):
                data[row * 4 + i] ^= data[row * 4 - 4 + i]
    pixels = []
    for b in data:
        pixels += [b >> 4, b & 15]
    runs = []
    i = 0
    while i < len(pixels):
        n = 1
        while i + n < len(pixels) and n < 8 and pixels[i + n] == pixels[i]:
            n += 1
        runs.append((n - 1, pixels[i]))
        i += n
    codes = {}
    for r in runs:
        if r not in codes and len(codes) < 63:
            codes[r] = len(codes)  # 6-bit codes 0-62; 63 would start the inline prefix
    table = bytearray()
    for index in range(16):
        mine = [(r, c) for r, c in codes.items() if r[1] == index]
        if mine:
            table.append(0x80 | index)
            for (repeat, _), code in mine:
                table += bytes([repeat << 4 | 6, code])
    table.append(0xFF)
    acc, nbits, stream = 0, 0, bytearray()
    for r in runs:
        if r in codes:
            value, width = codes[r], 6
        else:
            value, width = (0x3F << 7) | (r[0] << 4) | r[1], 13
        acc = (acc << width) | value
        nbits += width
        while nbits >= 8:
            nbits -= 8
            stream.append((acc >> nbits) & 255)
    if nbits:
        stream.append((acc << (8 - nbits)) & 255)
    header = (0x8000 if xor else 0) | (len(tiles) // 32)
    return struct.pack('>H', header) + bytes(table) + bytes(stream)


def sample_tiles():
    return {
        'e2e_tiles': fixture('e2e/tiles.tlp'),
        'noise_cut_code': fixture('compression/noise_cut_code.tlp'),
        'blank': b'\0' * 64,
        'stripes': bytes((0x12 if (i // 4) % 2 else 0x34) for i in range(96)),
        'gradient': bytes(((i % 16) << 4) | ((i * 5) % 16) for i in range(128)),
    }


def nemesis_corpus():
    for name, tiles in sample_tiles().items():
        put('nemesis_decode', name + '.nem', b'\0' + nemesis(tiles))
        put('nemesis_decode', name + '_xor.nem', b'\0' + nemesis(tiles, xor=True))
        put('nemesis_roundtrip', name + '.tlp', tiles)
    # Data at offset 3 (first byte 0xF3), behind three junk bytes.
    put('nemesis_decode', 'at_offset_3.nem', b'\xf3' + b'\x12\x34\x56' + nemesis(sample_tiles()['gradient']))
    put('nemesis_roundtrip', 'partial_tile.tlp', bytes(range(45)))
    put('nemesis_roundtrip', 'one_colour_runs.tlp', b'\x11' * 32 + b'\xff' * 32 + b'\x1f' * 32)


# ---------------------------------------------------------------- Kosinski

def kosinski(data):
    """Greedy Kosinski: the longest earlier match at each position, else a literal. A new
    descriptor field is placed as soon as the current one has used its 16 bits."""
    out = bytearray(2)
    field = {'at': 0, 'value': 0, 'used': 0}

    def bit(b):
        field['value'] |= b << field['used']
        field['used'] += 1
        if field['used'] == 16:
            out[field['at']:field['at'] + 2] = struct.pack('<H', field['value'])
            field.update(at=len(out), value=0, used=0)
            out.extend(b'\0\0')

    i = 0
    while i < len(data):
        length, distance = 0, 0
        for d in range(1, min(i, 8192) + 1):
            n = 0
            while i + n < len(data) and n < 256 and data[i + n] == data[i + n - d]:
                n += 1
            if n > length:
                length, distance = n, d
        if 2 <= length <= 5 and distance <= 256:
            bit(0); bit(0); bit((length - 2) >> 1); bit((length - 2) & 1)
            out.append(256 - distance)
        elif length >= 3:
            value = 0x2000 - distance
            bit(0); bit(1)
            out.append(value & 0xFF)
            if length <= 9:
                out.append(((value >> 5) & 0xF8) | (length - 2))
            else:
                out += bytes([(value >> 5) & 0xF8, length - 1])
        else:
            length = 1
            bit(1)
            out.append(data[i])
        i += length
    bit(0); bit(1)
    out += b'\x00\xf0\x00'
    out[field['at']:field['at'] + 2] = struct.pack('<H', field['value'])
    return bytes(out)


def kosinski_moduled(data):
    """Size word, then 4096-byte modules, each after the first on a 16-byte boundary."""
    out = bytearray(struct.pack('>H', len(data)))
    for start in range(0, max(len(data), 1), 4096):
        while (len(out) - 2) % 16:
            out.append(0)
        out += kosinski(data[start:start + 4096])
    return bytes(out + b'\0' * (len(out) % 2))


def kosinski_corpus():
    tiles = sample_tiles()
    text = b'the kosinski stream repeats the kosinski stream' * 3
    # Byte 0: bit 7 moduled, bit 6 offset in bits 0-3, bits 4-5 output limit (0: 1 MiB).
    put('kosinski_decode', 'tiles.kos', b'\0' + kosinski(tiles['e2e_tiles']))
    put('kosinski_decode', 'gradient.kos', b'\0' + kosinski(tiles['gradient']))
    put('kosinski_decode', 'text_at_offset_5.kos', b'\x45' + b'\x12\x34\x56\x78\x9a' + kosinski(text))
    put('kosinski_decode', 'blank_limit_256.kos', b'\x20' + kosinski(bytes(1000)))
    put('kosinski_decode', 'truncated.kos', b'\0' + kosinski(tiles['stripes'])[:-4])
    put('kosinski_decode', 'two_modules.kosm', b'\x80' + kosinski_moduled(tiles['e2e_tiles'] * 10))
    put('kosinski_decode', 'one_module.kosm', b'\x80' + kosinski_moduled(text))
    for name in ('e2e_tiles', 'gradient', 'stripes', 'blank'):
        put('kosinski_roundtrip', name + '.bin', tiles[name])
    put('kosinski_roundtrip', 'text.bin', text)
    put('kosinski_roundtrip', 'partial_tile.bin', bytes(range(45)))


# ---------------------------------------------------------------- palette files

def palette_corpus():
    pal = fixture('e2e/palette.bin')
    # byte 0: command (bits 0-1), number style (bits 2-3), negative offset (bit 7);
    # bytes 1-2 offset, 3 begin, 4 count, 5-6 unused, then the file.
    put('palette_files', 'palette_im_0.bin', bytes([2, 0, 0, 0, 0, 0, 0]) + pal)
    put('palette_files', 'palette_im_48_hex.bin', bytes([2 | 4, 0, 0, 48, 0, 0, 0]) + pal)
    put('palette_files', 'ram_palette.bin', bytes([1, 0, 8, 16, 32, 0, 0]) + b'\0' * 8 + pal)
    put('palette_files', 'ram_palette_octal.bin', bytes([1 | 8, 0, 2, 60, 10, 0, 0]) + pal)
    put('palette_files', 'palette_ex.bin', bytes([3, 0, 0, 8, 40, 0, 0]))
    # A ROM with a pointer record at 16: source 0x20, first entry 0, 2 * 15 + 2 colours.
    rom = bytearray(16) + struct.pack('>IHH', 0x20, 0x0000, 0x000F) + bytearray(8) + pal
    put('palette_files', 'rom_palette.bin', bytes([0, 0, 16, 0, 0, 0, 0]) + bytes(rom))
    rom2 = bytearray(16) + struct.pack('>IHH', 0x20, 0x0060, 0x003F) + bytearray(8) + pal
    put('palette_files', 'rom_palette_high.bin', bytes([0 | 4, 0, 16, 0, 0, 0, 0]) + bytes(rom2))


# ---------------------------------------------------------------- console

def console_corpus():
    def typed(text):
        return b'\x01' + text + b'\n'

    def keys(codes):
        # Each byte flips key b + 1 and runs a frame; 0xFF runs a frame with no change.
        return b'\x02' + bytes((c - 1) if c else 0xFF for c in codes) + b'\n'

    def file(n, data):
        return b'\x03' + bytes([n]) + struct.pack('>H', len(data)) + data

    TOGGLE = b'\xfe'
    UP, DOWN, PGUP, PGDN, HOME, END = b'\x80', b'\x81', b'\x96', b'\x95', b'\x97', b'\x98'
    K4, K9, Q, W, E, R, O = 5, 10, 16, 17, 18, 19, 24
    A, S, D, F, G, Z, X, C, V, B, M = 30, 31, 32, 33, 34, 44, 45, 46, 47, 48, 50
    DIK_UP, DIK_LEFT, DIK_RIGHT, DIK_DOWN, ESC = 200, 203, 205, 208, 1

    put('console', 'view_commands.txt', b'\n'.join([
        b'version', b'grid', b'aim', b'show_palette_map', b'display_status', b'status 10 20',
        b'origin 100 0x40', b'set_background 255 0 7', b'clear', b'clear_palette', b'help', b'']))
    put('console', 'create_and_edit.txt', b'create_mappings_s2\nedit\nadd_fragment\ninc_frame\n' +
        typed(TOGGLE) +
        keys([F, F, Q, W, R, R, B, E, DIK_RIGHT, DIK_RIGHT, DIK_DOWN, DIK_DOWN, D, D, C, C, 0, 0, S, S, X, X,
              A, A, Z, Z, V, V, G, G, K4, K4, K9, K9, O, O, M, M, ESC, ESC]) +
        typed(TOGGLE) + b'del_fragment\ndec_frame\nedit\nsave_mappings s2.smp\nsave_mappings_s1 s1.smp\n'
        b'save_mappings_s3 s3.smp\ndelete_mappings\nload_mappings_s1 s1.smp 0\ndelete_mappings\n'
        b'load_mappings_s3 s3.smp\n')
    put('console', 'files.txt', b'\n'.join([
        b'load_mappings_s2 a.smp 0', b'import_pattern a.tlp 0', b'palette_im a.pal 0',
        b'import_pattern a.nem', b'export_pattern out.tlp', b'import_pattern out.CMP 0',
        b'pattern a.gif', b'bmp_pattern_to_bitmap sheet.bmp', b'pattern sheet.bmp', b'pattern a.bmp',
        b'rom_palette a.pal 0', b'ram_palette a.pal 2 16 8', b'palette_ex out.pal 0 64',
        b'screenshot shot.bmp', b'pattern shot.bmp', b'save_mappings_s2 again.smp',
        b'delete_mappings', b'load_mappings_s2 again.smp', b'']))
    put('console', 'typing.txt', typed(b'cre\tx\r') + typed(b'\x7f\x7f\x7f\x7fmappings_s1\r') +
        typed(b'grid\rgri' + UP + UP + DOWN + b'\r') + typed(PGUP * 3 + PGDN + HOME + END) +
        typed(TOGGLE + b'edit\r' + TOGGLE) + typed(b'edit\r') +
        b'\x04' + bytes([0x2A - 1, 0x1E - 1, 0x1C - 1, 0xAA - 1, 0x29 - 1, 0xA9 - 1]) + b'\n')
    put('console', 'written_files.txt', file(6, b'\x00\x04\x00\x06\x00\x00\x00\x01\xf8\x05\x00\x00\x00\x00\xf8') +
        b'load_mappings_s3 f0 0\n' + file(7, bytes(range(64))) + b'import_pattern f1\npalette_im f1 16\n'
        b'rom_palette f1 4\nload_mappings_s1 f1 2\n' + file(0, fixture('gif/im_animated.gif')) +
        b'pattern a.gif\n')
    # A picture that converts: 16 x 8, every index in palette line 0.
    grey = [(i * 16, i * 16, i * 16) for i in range(16)]
    tiles_gif = gif(16, 8, [(x + y) % 16 for y in range(8) for x in range(16)], grey)
    put('console', 'pattern_round_trip.txt', file(6, tiles_gif) +
        b'pattern f0\nbmp_pattern_to_bitmap sheet.bmp\npattern sheet.bmp\nexport_pattern t.tlp\n'
        b'import_pattern t.CMP\ncreate_mappings_s3\nedit\n' + typed(TOGGLE) + keys([R, R, V, V, 0, 0]) +
        b'screenshot shot.bmp\n')


# ---------------------------------------------------------------- assembly sources

def asm_corpus():
    # Selector byte: bit 0 DPLC, bits 1-2 version - 1, bit 3 another file after a form feed,
    # bits 4-5 the table.
    def put_asm(name, dplc, version, text, table=0):
        put('asm', name, bytes([(1 if dplc else 0) | (version - 1) << 1 | table << 4]) + text.encode())
    put_asm('macro_local_v1.asm', False, 1,
            'Map_Obj:\tmappingsTable\n\tmappingsTableEntry.w\t.open\n\tmappingsTableEntry.w .shut\n'
            '\tmappingsTableEntry.w\t.open\n\n.open:\tspriteHeader\n'
            '\tspritePiece\t-$18, -$10, 3, 4, $20, 1, 0, 1, 0\t; jaw\n\tspritePiece\t0, 8, 1, 1, 5, 0, 1, 0, 1\n'
            '.open_End\n\n.shut:\tspriteHeader\n.shut_End\n\n\teven\n')
    put_asm('macro_two_player_v2.asm', False, 2,
            'Map_Box:\tmappingsTable\n\tmappingsTableEntry.w\tMap_Box_0004\n\n'
            'Map_Box_0004:\tspriteHeader\n\tspritePiece2P\t-8, -$10, 2, 4, $1A, 0, 0, 3, 1, $D, 0, 0, 3, 1\n'
            '\tspritePiece\t8, 0, 4, 1, $7FF, 1, 1, 0, 0\nMap_Box_0004_End\n\n\teven\n')
    put_asm('raw_two_tables_v3.asm', False, 3,
            'Map_Ship_:\n\t\tdc.w Frame_4000-Map_Ship_; 0\n\t\tdc.w Frame_4008-Map_Ship_; 1\n'
            'Map_ShipB:\nMap_ShipB_:\n\t\tdc.w Frame_4008-Map_ShipB_, Frame_4000-Map_ShipB_\n'
            'Frame_4000:\tdc.w 1\n\t\tdc.b  $E0,  $B,   0,   0, $FF, $F4\n'
            'Frame_4008:\tdc.w 2\n\t\t; wing\n\t\tdc.b  $F0-4,   1, $20,  $C,   0, 12/2\n'
            '\t\tdc.b  -(8),   0, 1<<3|1, $1F&$F,   0,   0\n', table=1)
    put_asm('raw_bytes_v1.asm', False, 1,
            'Map_Old:\n\t\tdc.w .a-Map_Old, .b-Map_Old\n.a:\tdc.b 1\n\t\tdc.b $F8, 5, 0, 0, $F8\n'
            '.b:\tdc.b 0\n\t\teven\n')
    put_asm('dplc_macro_v3.asm', True, 3,
            '.offsets:\tmappingsTable\n\tmappingsTableEntry.w\t.frame0\n\tmappingsTableEntry.w\t.frame1\n\n'
            '.frame1:\n.frame0:\tdplcHeader\n\tdplcEntry\t$10, $1FF\n\tdplcEntry\t3, 0\n.frame0_End\n\n\teven\n')
    put_asm('dplc_raw_v2.asm', True, 2,
            'PLC_Ship_:\n\t\tdc.w word_7000-PLC_Ship_\n\t\tdc.w word_7002-PLC_Ship_\nword_7000:\tdc.w 0\n'
            'word_7002:\tdc.w 2\n\t\tdc.w $5000\n\t\tdc.w $0FDF\t\t; tail\n')
    asm_quirk_corpus(put_asm)


def asm_quirk_corpus(put_asm):
    """Sources that assemble although a tidy reader refuses them."""
    put_asm('after_end_inside_v1.asm', False, 1,
            'Base = 4\nMap_Orb:\tmappingsTable\n\tmappingsTableEntry.w\t.half\n\tmappingsTableEntry.w\t.whole\n'
            '\tmappingsTableEntry.w\t.half+2\n\n.whole:\tspriteHeader\n\tspritePiece\t-8, -$10, 2, 2, Base, 0, 0, 0, 0\n'
            '.half:\tspritePiece\t-8, 0, 2, 2, Base*2, 0, 0, 0, 0\n.dot\tEQU\t*+1\n.whole_End\n'
            '\tspritePiece\t0, 8, 1, 1, 8, 0, 0, 0, 0\n\n\teven\n')
    put_asm('self_and_end_label_v2.asm', False, 2,
            'Map_Pair:\tmappingsTable\n\tmappingsTableEntry.w\tMap_Pair\n\tmappingsTableEntry.w\tMap_Pair_A\n'
            '\tmappingsTableEntry.w\tMap_Pair_A_End\n\tmappingsTableEntry.w\tMap_Pair_B\n\n'
            'Map_Pair_A:\tspriteHeader\n\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\nMap_Pair_A_End\n'
            'Map_Pair_B:\tspriteHeader\n\tspritePiece\t-4, -4, 1, 1, 4, 0, 0, 0, 0\nMap_Pair_B_End\n\n\teven\n')
    put_asm('counts_and_rows_v3.asm', False, 3,
            'Map_Run_:\n\t\tdc.w word_1006-Map_Run_\n\t\tdc.w word_100E-Map_Run_\n\t\tdc.w word_1016-Map_Run_\n'
            'word_1006:\tdc.w 2\t; reads on\n\t\tdc.b  $F0,   5,   0,   0, $FF, $F8\n'
            'word_100E:\tdc.w 1\n\t\tdc.b  $F8,   5,   0,   4, $FF, $F8\n'
            'word_1016:\tdc.w 0\n\t\tdc.b  $F8,   5,   0,   8, $FF, $F8\n')
    # Bit 3: the text after the form feed is another file read for its labels.
    put('asm', 'split_files_v3.asm', bytes([(3 - 1) << 1 | 8]) + (
        'Map_Splash_:\n\t\tdc.w Frame_4004-Map_Splash_\n\t\tdc.w Frame_5004-Map_Splash_\n'
        'Frame_4004:\tdc.w 1\n\t\tdc.b  $F0,  $B,   0,   0, $FF, $E8\n\f'
        'Map_Splash2_:\n\t\tdc.w Frame_5004-Map_Splash2_\n\t\tdc.w Frame_4004-Map_Splash2_\n'
        'Frame_5004:\tdc.w 1\n\t\tdc.b  $F8,   5,   0,   8, $FF, $F8\n').encode())
    put_asm('cues_short_count_v3.asm', True, 3,
            'PLC_Flash_:\n\t\tdc.w word_4004-PLC_Flash_\n\t\tdc.w word_400A-PLC_Flash_\nword_4004:\tdc.w 1\n'
            '\t\tdc.w $0012\n\t\tdc.w $0031\nword_400A:\tdc.w 0\n\t\tdc.w $0043\n\t\tdc.w 0\n\t\tdc.w $0057\n')


def dplc_corpus():
    """Byte 0 the version (1 + b % 3), bytes 1-2 the table offset, then the file."""
    files = {
        'v1': (1, bytes.fromhex('0004000902300000100 1f020'.replace(' ', ''))),
        'v2': (2, bytes.fromhex('0004000a00023000001000 01f020'.replace(' ', ''))),
        'v3': (3, bytes.fromhex('0006000c0010000100030100 0000020f ffff'.replace(' ', ''))),
        'entry_zero': (2, bytes.fromhex('0000000600060001f020')),
    }
    for name, (version, data) in files.items():
        put('dplc', name, bytes([version - 1, 0, 0]) + data)


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    dplc_corpus()
    gif_corpus()
    bmp_corpus()
    png_corpus()
    mappings_corpus()
    asm_corpus()
    nemesis_corpus()
    kosinski_corpus()
    palette_corpus()
    console_corpus()


if __name__ == '__main__':
    main()
