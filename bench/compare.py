#!/usr/bin/env python3
"""Checks that another assembler produced the same machine code as as85.

    compare.py AS85_HEX BLOCKS FORMAT OUTPUT

AS85_HEX is as85's hex file: every byte of the program in the order it was
generated, with no addresses. BLOCKS lists the byte length of each block of
the generated program (each starts at address 0). FORMAT is how OUTPUT
holds the other assembler's bytes:
    bin    the bytes in the order they were generated
    ihex   Intel hex records

Prints one word and a count: "stream N" when OUTPUT holds every byte in
the same order; "image N" when OUTPUT is a 64 KiB memory image, in which
later blocks overwrite earlier ones, and the N bytes of that image agree
with the blocks laid over each other in order. Exits with status 1, saying
where, on the first byte that differs.
"""

import sys


def read_as85(path):
    text = open(path, 'rb').read().decode('ascii')
    return bytes.fromhex(''.join(text.split()))


def read_ihex(path):
    """The data of the records in file order, and the memory image."""
    stream = bytearray()
    image = {}
    base = 0
    for raw in open(path, 'rb').read().decode('ascii').split():
        if not raw.startswith(':'):
            continue
        record = bytes.fromhex(raw[1:])
        count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
        if sum(record) & 0xFF:
            sys.exit('%s: bad checksum in %s' % (path, raw))
        if kind == 0:
            data = record[4:4 + count]
            stream += data
            for i, b in enumerate(data):
                image[(base + address + i) & 0xFFFF] = b
        elif kind == 2:
            base = ((record[4] << 8) | record[5]) << 4
        elif kind == 4:
            base = ((record[4] << 8) | record[5]) << 16
    return bytes(stream), image


def first_difference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return i
    return min(len(a), len(b))


def main():
    if len(sys.argv) != 5:
        sys.exit('usage: compare.py AS85_HEX BLOCKS FORMAT OUTPUT')
    expected = read_as85(sys.argv[1])
    blocks = [int(line) for line in open(sys.argv[2]) if line.strip()]
    if sum(blocks) != len(expected):
        sys.exit('as85 made %d bytes, the program has %d' % (len(expected), sum(blocks)))
    kind, path = sys.argv[3], sys.argv[4]
    if kind == 'bin':
        stream, image = open(path, 'rb').read(), None
    elif kind == 'ihex':
        stream, image = read_ihex(path)
    else:
        sys.exit('unknown format ' + kind)
    if stream == expected:
        print('stream', len(expected))
        return
    if image is None or len(blocks) == 1:
        at = first_difference(stream, expected)
        sys.exit('%s: differs from as85 at byte %d of %d (it has %d)' % (path, at, len(expected), len(stream)))
    # A memory image: lay the blocks over each other as a loader would.
    laid = {}
    start = 0
    for size in blocks:
        for address in range(size):
            laid[address] = expected[start + address]
        start += size
    if image != laid:
        wrong = sorted(a for a in set(image) | set(laid) if image.get(a) != laid.get(a))
        sys.exit('%s: memory image differs from as85 at address %04X (%d addresses)' % (path, wrong[0], len(wrong)))
    print('image', len(laid))


if __name__ == '__main__':
    main()
