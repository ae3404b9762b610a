#!/usr/bin/env python3
"""Writes the seeds of the harnesses whose inputs are made by other programs:
  ifo           a VIDEO_TS folder authored by dvdauthor (a menu and two title sets)
  sessions      a bootable (El Torito) image made by xorriso, as a sparse image
  continuation  multisession discs made by genisoimage and a disc grown in place by xorriso
Needs ffmpeg, dvdauthor, xorriso and genisoimage. Usage: tests/fuzz/make_image_seeds.py [repository folder]"""
import os
import struct
import subprocess
import sys
import tempfile

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
corpus = lambda name: os.path.join(root, 'tests', 'fixtures', name, 'corpus')


def run(*args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(harness, name, data):
    os.makedirs(corpus(harness), exist_ok=True)
    with open(os.path.join(corpus(harness), name), 'wb') as f:
        f.write(data)


def sparse(data, limit=None):
    """The sessions harness's form: the sector count, then each non-zero sector with its address."""
    count = len(data) // 2048 if limit is None else min(limit, len(data) // 2048)
    out = [struct.pack('<I', count)]
    for lba in range(count):
        sector = data[lba * 2048:(lba + 1) * 2048]
        if sector.strip(b'\0'):
            out.append(struct.pack('<I', lba) + sector)
    return b''.join(out)


def tree(folder, files):
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(content)


with tempfile.TemporaryDirectory() as tmp:
    # ---- VIDEO_TS: records of (name index, u32 size, content of IFO and BUP files) ----
    names = ['VIDEO_TS.IFO', 'VIDEO_TS.VOB', 'VIDEO_TS.BUP', 'VTS_01_0.IFO', 'VTS_01_0.VOB', 'VTS_01_1.VOB',
             'VTS_01_2.VOB', 'VTS_01_0.BUP', 'VTS_02_0.IFO', 'VTS_02_1.VOB', 'VTS_02_0.BUP', 'README.TXT']
    for clip, seconds in (('menu', 1), ('one', 2), ('two', 3)):
        run('ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', f'testsrc=duration={seconds}:size=720x576:rate=25',
            '-f', 'lavfi', '-i', f'sine=duration={seconds}', '-target', 'pal-dvd', f'{clip}.mpg', cwd=tmp)
    with open(os.path.join(tmp, 'dvd.xml'), 'w') as f:
        f.write('<dvdauthor dest="dvd"><vmgm><menus><pgc><vob file="menu.mpg"/></pgc></menus></vmgm>'
                '<titleset><titles><pgc><vob file="one.mpg"/></pgc></titles></titleset>'
                '<titleset><titles><pgc><vob file="two.mpg"/></pgc></titles></titleset></dvdauthor>')
    env = dict(os.environ, VIDEO_FORMAT='PAL')
    subprocess.run(['dvdauthor', '-x', 'dvd.xml'], cwd=tmp, check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    folder = os.path.join(tmp, 'dvd', 'VIDEO_TS')
    records = []
    for name in sorted(os.listdir(folder)):
        data = open(os.path.join(folder, name), 'rb').read()
        content = data if not name.endswith('.VOB') else b''
        records.append(bytes([names.index(name)]) + struct.pack('<I', len(data)) + content)
    write('ifo', 'dvdauthor-menu-two-title-sets', b''.join(records))
    # The same folder without its menu VOB and with the first title VOB grown past its room.
    write('ifo', 'missing-menu-vob', b''.join(r for r in records if r[0] != names.index('VIDEO_TS.VOB')))
    grown = [bytes([r[0]]) + struct.pack('<I', struct.unpack('<I', r[1:5])[0] + 20 * 2048) + r[5:]
             if r[0] == names.index('VTS_01_1.VOB') else r for r in records]
    write('ifo', 'title-vob-too-large', b''.join(grown))

    # ---- El Torito: a bootable image with a no-emulation boot file ----
    tree(os.path.join(tmp, 'boot'), {'boot/loader.bin': bytes(range(256)) * 8, 'README': b'bootable\n'})
    run('xorriso', '-as', 'mkisofs', '-quiet', '-R', '-J', '-V', 'BOOTABLE', '-b', 'boot/loader.bin', '-no-emul-boot',
        '-boot-load-size', '4', '-o', 'eltorito.iso', 'boot', cwd=tmp)
    write('sessions', 'eltorito-no-emulation', sparse(open(os.path.join(tmp, 'eltorito.iso'), 'rb').read()))

    # ---- continuation: header (disc, project, session, session starts) and the sparse disc ----
    def continuation(name, disc, project, starts, image, session=0):
        head = bytes([disc, project, session, len(starts) - 1]) + b''.join(struct.pack('<I', s) for s in starts)
        write('continuation', name, head + sparse(image, 32768))

    # Two sessions as a CD-R holds them: the second starts behind the first and its lead-out gap.
    tree(os.path.join(tmp, 's1'), {'first/a.txt': b'first session\n', 'keep.bin': b'k' * 5000})
    tree(os.path.join(tmp, 's2'), {'second/b.txt': b'second session\n'})
    run('genisoimage', '-quiet', '-R', '-J', '-V', 'FIRST', '-o', 's1.iso', 's1', cwd=tmp)
    first = open(os.path.join(tmp, 's1.iso'), 'rb').read()
    start2 = len(first) // 2048 + 11400
    run('genisoimage', '-quiet', '-R', '-J', '-V', 'SECOND', '-C', f'0,{start2}', '-M', 's1.iso', '-o', 's2.iso', 's2',
        cwd=tmp)
    second = open(os.path.join(tmp, 's2.iso'), 'rb').read()
    disc = first + bytes(start2 * 2048 - len(first)) + second
    continuation('cd-r-two-sessions-burn', 0, 4 | 0, [0, start2], disc)
    continuation('cd-r-first-of-two', 0, 0, [0, start2], disc, session=1)
    # One session of ISO 9660 and UDF on a BD-R, and a DVD+RW grown in place by xorriso.
    run('genisoimage', '-quiet', '-R', '-J', '-udf', '-V', 'BOTH', '-o', 'both.iso', 's1', cwd=tmp)
    continuation('bd-r-iso-udf', 3, 4 | 1, [0], open(os.path.join(tmp, 'both.iso'), 'rb').read())
    run('xorriso', '-outdev', 'grown.iso', '-map', 's1', '/', '-commit', cwd=tmp)
    run('xorriso', '-dev', 'grown.iso', '-map', 's2', '/more', '-commit', cwd=tmp)
    continuation('dvd+rw-grown-in-place-burn', 2, 4 | 0, [0], open(os.path.join(tmp, 'grown.iso'), 'rb').read())
