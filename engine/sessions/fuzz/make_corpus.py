#!/usr/bin/env python3
"""Turns image files into sparse fuzz inputs: the sector count, then every non-zero sector
with its address. Usage: make_corpus.py OUTDIR IMAGE..."""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    count = len(data) // 2048
    chunks = [struct.pack('<I', count)]
    for lba in range(count):
        sector = data[lba * 2048:(lba + 1) * 2048]
        if sector.strip(b'\0'):
            chunks.append(struct.pack('<I', lba) + sector)
    with open(os.path.join(out, os.path.basename(path) + '.sparse'), 'wb') as f:
        f.write(b''.join(chunks))
