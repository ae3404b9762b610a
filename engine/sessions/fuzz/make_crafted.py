#!/usr/bin/env python3
"""Writes small hand-made ISO 9660 images that once broke the session readers, in the sparse
fuzz input form (see SessionsFuzzHarness.h), into the corpus folder given (default
tests/fixtures/sessions/corpus). tst_sessions checks what each one lists.

  crafted-rr-moved-to-root   Rock Ridge: the root's "rr_moved" folder is the root itself
  crafted-cl-to-ancestor     Rock Ridge: \\A\\B\\UP is a child link (CL) back to \\A, \\SELF one to the root
  crafted-bad-record         ISO 9660: the middle one of three records has a broken length
  crafted-joliet-bad-name    Joliet: one name of odd byte length (not UCS-2) among good ones
"""
import os
import struct
import sys

SECTOR = 2048
PVD, SVD, TERM = 16, 17, 18


def both16(v):
    return struct.pack('<H', v) + struct.pack('>H', v)


def both32(v):
    return struct.pack('<I', v) + struct.pack('>I', v)


def record(name, lba, size, directory=False, system_use=b''):
    """One directory record (ECMA-119 9.1) with its system use area."""
    pad = b'' if len(name) % 2 else b'\0'
    body = (bytes([0]) + both32(lba) + both32(size) + bytes([121, 1, 2, 3, 4, 5, 0])
            + bytes([2 if directory else 0, 0, 0]) + both16(1) + bytes([len(name)]) + name + pad + system_use)
    if (len(body) + 1) % 2:
        body += b'\0'
    return bytes([len(body) + 1]) + body


def susp(sig, payload):
    return sig + bytes([4 + len(payload), 1]) + payload


def nm(name):
    return susp(b'NM', b'\0' + name)


def directory(lba, parent_lba, entries, root_rr=False, rr=False):
    """A one-sector directory: ".", "..", then the entries (already made records)."""
    dot_su = b''
    if root_rr:
        dot_su = susp(b'SP', b'\xbe\xef\0') + susp(b'RR', b'\x81')
    elif rr:
        dot_su = susp(b'RR', b'\x80')
    data = record(b'\0', lba, SECTOR, True, dot_su) + record(b'\1', parent_lba, SECTOR, True)
    for e in entries:
        data += e
    assert len(data) <= SECTOR
    return data


def descriptor(kind, root_lba, total, joliet=False):
    d = bytearray(SECTOR)
    d[0] = kind
    d[1:7] = b'CD001\1'
    if kind == 255:
        return bytes(d)
    d[40:72] = (b'CRAFTED' + b' ' * 25) if not joliet else ('CRAFTED'.encode('utf-16-be') + b'\0 ' * 9)
    d[80:88] = both32(total)
    if joliet:
        d[88:91] = b'%/E'
    d[120:124] = both16(1)
    d[124:128] = both16(1)
    d[128:132] = both16(SECTOR)
    d[156:190] = record(b'\0', root_lba, SECTOR, True)
    d[881] = 1
    return bytes(d)


def sparse(sectors, total):
    out = struct.pack('<I', total)
    for lba in sorted(sectors):
        data = sectors[lba].ljust(SECTOR, b'\0')
        out += struct.pack('<I', lba) + data
    return out


def image(dirs, total, joliet_dirs=None, data=None):
    sectors = {PVD: descriptor(1, min(dirs), total)}
    if joliet_dirs:
        sectors[SVD] = descriptor(2, min(joliet_dirs), total, joliet=True)
        sectors[TERM] = descriptor(255, 0, total)
    else:
        sectors[SVD] = descriptor(255, 0, total)
    sectors.update(dirs)
    sectors.update(joliet_dirs or {})
    sectors.update(data or {})
    return sparse(sectors, total)


def rr_moved_to_root():
    root = 20
    entries = [record(b'A.TXT;1', 30, 6, system_use=nm(b'a.txt')),
               record(b'RR_MOVED', root, SECTOR, True, nm(b'rr_moved'))]
    return image({root: directory(root, root, entries, root_rr=True)}, 40, data={30: b'hello\n'})


def cl_to_ancestor():
    root, a, b = 20, 21, 22
    cl = susp(b'CL', both32(a))
    return image({
        root: directory(root, root, [record(b'A', a, SECTOR, True, nm(b'a')),
                                     record(b'SELF', 30, 0, False, nm(b'self') + susp(b'CL', both32(root)))], root_rr=True),
        a: directory(a, root, [record(b'B', b, SECTOR, True, nm(b'b'))], rr=True),
        b: directory(b, a, [record(b'UP', 30, 0, False, nm(b'up') + cl),
                            record(b'F.TXT;1', 30, 6, system_use=nm(b'f.txt'))], rr=True),
    }, 40, data={30: b'hello\n'})


def bad_record():
    root = 20
    broken = bytearray(record(b'BAD.TXT;1', 31, 4))
    broken[0] = 10          # a length shorter than any record
    entries = [record(b'FIRST.TXT;1', 30, 6), bytes(broken), record(b'THIRD.TXT;1', 32, 6)]
    return image({root: directory(root, root, entries)}, 40,
                 data={30: b'first\n', 31: b'bad\n', 32: b'third\n'})


def joliet_bad_name():
    root, jroot = 20, 21
    iso = [record(b'ONE.TXT;1', 30, 4), record(b'TWO.TXT;1', 31, 4), record(b'THREE.TXT;1', 32, 6)]
    jol = [record('one.txt'.encode('utf-16-be'), 30, 4),
           record('two.txt'.encode('utf-16-be')[:-1], 31, 4),     # odd length: not UCS-2
           record('three.txt'.encode('utf-16-be'), 32, 6)]
    return image({root: directory(root, root, iso)}, 40, joliet_dirs={jroot: directory(jroot, jroot, jol)},
                 data={30: b'one\n', 31: b'two\n', 32: b'three\n'})


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', '..', '..', 'tests', 'fixtures', 'sessions', 'corpus')
    for name, make in [('crafted-rr-moved-to-root', rr_moved_to_root), ('crafted-cl-to-ancestor', cl_to_ancestor),
                       ('crafted-bad-record', bad_record), ('crafted-joliet-bad-name', joliet_bad_name)]:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(make())


if __name__ == '__main__':
    main()
