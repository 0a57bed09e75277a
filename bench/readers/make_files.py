#!/usr/bin/env python3
"""Writes the data files of the readers bench: ROWS rows of LEN float32
words (64 MB at the default 2048 x 8192) in the H, L and V formats, every
word finite. The cache file is made from the H file by the program itself.

    make_files.py DIR [ROWS LEN]
"""
import math
import os
import struct
import sys
from array import array

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 2048
n = int(sys.argv[3]) if len(sys.argv) > 3 else 8192

# A decaying oscillation, every row the same: the readers' cost does not
# depend on the values.
row = array("f", (math.exp(-i / n) * math.cos(0.05 * i) * 1000.0 for i in range(n)))
row_bytes = row.tobytes()

with open(os.path.join(out, "big.h"), "wb") as f:
    frame = struct.pack("<i", 4 + 4 * n)
    record = frame + struct.pack("<i", n // 2) + row_bytes + frame
    for _ in range(rows):
        f.write(record)

with open(os.path.join(out, "big.l"), "wb") as f:
    header = array("f", [0.0] * 512)
    header[99] = n // 2
    header[100] = 5000.0
    header[219] = rows
    header[220] = header[222] = 1.0
    header[229] = 4000.0
    f.write(header.tobytes())
    for _ in range(rows):
        f.write(row_bytes)

with open(os.path.join(out, "big.fid"), "wb") as f:
    # blocks, traces, np, ebytes, tbytes, bbytes, version, status (float,
    # complex), block headers
    f.write(struct.pack("<6ihhi", rows, 1, n, 4, 4 * n, 4 * n + 28, 0, 0x19, 1))
    block = bytes(28) + row_bytes
    for _ in range(rows):
        f.write(block)
