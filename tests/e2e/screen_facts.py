#!/usr/bin/env python3
# Facts about the client's own screenshots (8-bit BMPs of the 320 x 200 buffer,
# whose pixels keep their palette indexes whatever the light of the day).
#
#   screen_facts.py count FILE INDEX... [--crop WxH+X+Y]
#       pixels of each index, one count per index
#   screen_facts.py tinted REF FILE TABLES COLOR... [--crop WxH+X+Y]
#       pixels of FILE that differ from REF (the same view without the effect) in
#       the way a damage number's outline tints them: entry [REF pixel][COLOR] of
#       colour mapping table 2 (TABLES: a tileset's unpacked .cmp); one count per colour
#   screen_facts.py window PPM BMP INDEX... [--crop WxH+X+Y]
#       pixels of a capture of the window (a PPM of the X server's picture, whose
#       last 200 rows are the buffer) in the colour that INDEX has in the palette of
#       the client's screenshot BMP taken shortly before (within 8 per channel,
#       for the slow change of the day's light); one count per index
import struct
import sys


def read_bmp8(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'BM':
        raise SystemExit('%s: not a BMP' % path)
    offset = struct.unpack_from('<I', data, 10)[0]
    w, h = struct.unpack_from('<ii', data, 18)
    if struct.unpack_from('<H', data, 28)[0] != 8:
        raise SystemExit('%s: not an 8-bit BMP' % path)
    stride = (w + 3) & ~3
    rows = [data[offset + r * stride:offset + r * stride + w] for r in range(abs(h))]
    if h > 0:
        rows.reverse()  # stored bottom-up
    return w, abs(h), rows


def read_bmp8_palette(path):
    with open(path, 'rb') as f:
        data = f.read()
    header = struct.unpack_from('<I', data, 14)[0]
    base = 14 + header
    return [tuple(data[base + 4 * i + 2 - c] for c in range(3)) for i in range(256)]


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or fields[3] != b'255':
        raise SystemExit('%s: not an 8-bit P6 PPM' % path)
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return w, h, [[tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def window(args):
    plain = strip_crop(args)
    w, h, rows = read_ppm(plain[0])
    pal = read_bmp8_palette(plain[1])
    wanted = [int(a) for a in plain[2:]]
    top = h - 200  # the sky band, if any, is above the buffer
    x0, y0, x1, y1 = area(args, w, 200)
    counts = dict.fromkeys(wanted, 0)
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = rows[top + y][x]
            for i in wanted:
                # The palette's 6-bit components are shown scaled to 8 bits.
                if all(abs(p[c] - pal[i][c]) <= 8 for c in range(3)):
                    counts[i] += 1
    print(' '.join(str(counts[i]) for i in wanted))


def area(args, w, h):
    if '--crop' not in args:
        return 0, 0, w, h
    spec = args[args.index('--crop') + 1]
    size, _, rest = spec.partition('+')
    cw, ch = (int(v) for v in size.split('x'))
    cx, cy = (int(v) for v in rest.split('+'))
    return max(0, cx), max(0, cy), min(w, cx + cw), min(h, cy + ch)


def strip_crop(args):
    if '--crop' in args:
        i = args.index('--crop')
        return args[:i] + args[i + 2:]
    return args


def count(args):
    plain = strip_crop(args)
    w, h, rows = read_bmp8(plain[0])
    x0, y0, x1, y1 = area(args, w, h)
    wanted = [int(a) for a in plain[1:]]
    counts = dict.fromkeys(wanted, 0)
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            if row[x] in counts:
                counts[row[x]] += 1
    print(' '.join(str(counts[i]) for i in wanted))


def tinted(args):
    plain = strip_crop(args)
    w, h, ref = read_bmp8(plain[0])
    _, _, shot = read_bmp8(plain[1])
    with open(plain[2], 'rb') as f:
        table2 = f.read()[2 * 65536:3 * 65536]
    colours = [int(a) for a in plain[3:]]
    x0, y0, x1, y1 = area(args, w, h)
    counts = dict.fromkeys(colours, 0)
    for y in range(y0, y1):
        for x in range(x0, x1):
            d, v = ref[y][x], shot[y][x]
            if v == d:
                continue
            for c in colours:
                if v == table2[d * 256 + c]:
                    counts[c] += 1
    print(' '.join(str(counts[c]) for c in colours))


if __name__ == '__main__':
    {'count': count, 'tinted': tinted, 'window': window}[sys.argv[1]](sys.argv[2:])
