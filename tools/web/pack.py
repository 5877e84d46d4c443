#!/usr/bin/env python3
"""Packs the shipped data files of a dist/ folder into one file for the page.

  pack.py DIST OUT     every regular, non-executable file of DIST that the
                       game ships (not a hidden or temporary file)

Format (read by kxhost.js): b"KXF1", the count, then per file the name's
length, the name (UTF-8), the size and the bytes; numbers little-endian u32.
"""
import os
import stat
import struct
import sys


def shipped(dist):
    for name in sorted(os.listdir(dist)):
        path = os.path.join(dist, name)
        st = os.lstat(path)
        if not stat.S_ISREG(st.st_mode) or st.st_mode & 0o111:
            continue
        low = name.lower()
        if name.startswith('.') or low.endswith(('.tmp', '.bad')):
            continue
        yield name, path


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: pack.py DIST OUT')
    dist, out = sys.argv[1:]
    files = list(shipped(dist))
    if not any(n == 'KXBOWLS.INI' for n, _ in files):
        sys.exit(f'pack.py: {dist} has no KXBOWLS.INI: not a built dist folder')
    blob = bytearray(b'KXF1' + struct.pack('<I', len(files)))
    for name, path in files:
        with open(path, 'rb') as f:
            data = f.read()
        n = name.encode()
        blob += struct.pack('<I', len(n)) + n + struct.pack('<I', len(data)) + data
    tmp = out + '.part'
    with open(tmp, 'wb') as f:
        f.write(blob)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, out)
    print(f'{len(files)} files, {len(blob)} bytes -> {out}')


if __name__ == '__main__':
    main()
