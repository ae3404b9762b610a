#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses in tests/fuzz to tests/fixtures/<name>/corpus.
Each seed is named after what it shows. Usage: tests/fuzz/make_seeds.py [repository folder]"""
import json
import os
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
seeds = {}


def seed(harness, name, data):
    seeds.setdefault(harness, {})[name] = data.encode('utf-8') if isinstance(data, str) else data


# ---- INI reader: settings file, language files, PLS playlists --------------------------------------
seed('ini', 'settings-crlf.ini',
     '[Quellmore]\r\nSleep=1\r\nSaveLog=1\r\nTheme=Carbon\r\nDiscColor=$00ABA601\r\nDevice=0\r\n\r\n'
     '[DataCD]\r\nColumn1=360\r\nMaximized=0\r\n[Quellmore - Data]\r\nPath=/home/user/Pictures\r\n')
seed('ini', 'playlist.pls',
     '[playlist]\nFile1=/music/one.flac\nTitle1=One\nLength1=215\nFile2=two.mp3\nNumberOfEntries=2\nVersion=2\n')
seed('ini', 'odd-lines.ini',
     'key before any section=1\n; comment=1\n[ Spaced ]\n  Key = v \nDup=1\nDup=2\n[unterminated\n=no key\n'
     'no equals\n[Spaced]\nLater=1\n[Empty]\n[Last]\nX=$1F\nDate=2024-05-01T10:00:00\nNoBreak=1')
seed('ini', 'utf8-bom.ini', b'\xef\xbb\xbf[Quellmore]\nTheme=D\xc3\xa9j\xc3\xa0 vu\n')
seed('ini', 'utf16le-bom.ini', b'\xff\xfe' + '[Quellmore]\r\nTheme=Dark\r\n'.encode('utf-16-le'))
seed('ini', 'utf16be-bom.ini', b'\xfe\xff' + '[A]\nB=\u00e9\n'.encode('utf-16-be'))
seed('ini', 'windows-1252.ini', b'[Sonvell]\nTitle=Caf\xe9 \x80 \x93quoted\x94\n')
seed('ini', 'mixed-line-ends.ini', b'[A]\r\nX=1\nY=2\r\n\r[B]\rZ=3\n')

# ---- language file lookup with code pages -----------------------------------------------------------
seed('language', 'cp1251.lng', b'[Language]\r\nCodepage=1251\r\n[Messages]\r\nNoDisc=\xcd\xe5\xf2 \xe4\xe8\xf1\xea\xe0\r\n')
seed('language', 'cp932.lng', b'[Language]\nCodepage=932\n[Captions3]\nNoDisc=\x83f\x83B\x83X\x83N\x82\xc8\x82\xb5\n')
seed('language', 'cp1253-hex.lng', b'[language]\ncodepage=$4E5\n[Buttons]\nOK=\xc5\xed\xf4\xdc\xf7\xe5\xe9\n')
seed('language', 'utf8.lng', '[Language]\nCodepage=65001\n[Menus]\nDisc=Disque \u00e9crit\nEmpty=\n')
seed('language', 'utf16-bom.lng', b'\xff\xfe' + '[Language]\r\nCodepage=1200\r\n[Messages]\r\nSaveSettings=\u8a2d\u5b9a\r\n'.encode('utf-16-le'))
seed('language', 'unknown-codepage.lng', '[Language]\nCodepage=99999\n[Messages]\nSaveSettings=x\n')
seed('language', 'undecodable.lng', b'[Language]\nCodepage=65001\n[Messages]\nSaveSettings=\xff\xfe\xfd\n')
seed('language', 'koi8r.lng', b'[Language]\nCodepage=20866\n[Strings]\nOf=\xc9\xda\n')
seed('language', 'no-codepage.lng', b'[Messages]\nWelcome=Bienvenue \xe0 vous\n')

# ---- file lists (*.vrel) -------------------------------------------------------------------------------
item = 'date="01/02/2024 10:00:00" parameter="" priority="0" hidden="0"'
seed('filelist', 'saved.vrel',
     f'<compilation name="HOLIDAY"><dir name="Photos" {item} size="0">'
     f'<file name="a.jpg" {item} size="4194304" source="/home/u/a.jpg"/>'
     f'<dir name="trip" {item} size="0"><file name="b &amp; c.png" {item} size="10" source="/x/b &amp; c.png"/></dir>'
     f'</dir><file name="readme.txt" {item} size="11" source="/home/u/readme.txt"/></compilation>')
seed('filelist', 'imported-session.vrel',
     '<compilation name="CONT"><dir name="old" date="x" parameter="m" priority="0" hidden="0" size="0">'
     '<file name="kept.bin" date="x" parameter="m" priority="50" hidden="1" size="2048" source="\\old\\kept.bin"/>'
     '</dir><file name="new.txt" date="" parameter="" priority="100" hidden="0" size="5" source="/n"/></compilation>')
seed('filelist', 'foreign-order.vrel',
     '<?xml version="1.0" encoding="UTF-8"?>\n<!-- by hand -->\n<list name="X">\n'
     '  <file size="3" source="/s" name="s"/>\n  <dir hidden="1" name="D" size="77"><file name="in" size="0" source=""/></dir>\n</list>\n')
seed('filelist', 'same-names.vrel',
     '<compilation name="N"><file name="Same" size="1" source="/1"/><dir name="same" size="0"/>'
     '<dir name="SAME" size="0"><dir name="x" size="0"/></dir><file name="\u00c9t\u00e9" size="2" source="/2"/>'
     '<file name="\u00e9t\u00e9" size="2" source="/3"/><dir name="a/b" size="0"/></compilation>')
seed('filelist', 'utf16.vrel', b'\xff\xfe' + '<compilation name="W"><file name="f" size="1" source="/f"/></compilation>'.encode('utf-16-le'))
seed('filelist', 'cdata-and-entities.vrel',
     '<compilation name="&lt;disc&gt;"><dir name="&#x41;&#66;" size="0"><![CDATA[ stray ]]>text</dir></compilation>')
# Found by fuzzing: the folder path through the second of two folders of one name.
seed('filelist', 'equal-folder-names-path.vrel', '<compilation><dir name="SAME"/><dir name="SAME"><dir name="r"/></dir></compilation>')
seed('filelist', 'refused-contents.vrel', '<compilation name="x"><file name="a" size="1"><file name="b" size="1"/></file></compilation>')

# ---- temporary list -------------------------------------------------------------------------------------
seed('templist', 'lf.tmp', '/home/u/one.txt\n/home/u/two dir\n\n/last\n')
seed('templist', 'crlf-no-final-break.tmp', 'C:/odd\r\n\r\n/x/\u00e9\r\n/end')
seed('templist', 'utf16-bom.tmp', b'\xff\xfe' + '/a\r\n/b\r\n'.encode('utf-16-le'))
seed('templist', 'windows-1252.tmp', b'/caf\xe9\n/\x80\n')
seed('templist', 'empty.tmp', b'')
seed('templist', 'only-breaks.tmp', '\n\r\n\n')

# ---- CUE sheets ---------------------------------------------------------------------------------------------
seed('cuesheet', 'written.cue',
     'CATALOG 0123456789012\r\nCDTEXTFILE "disc.cdt"\r\nFILE "disc.bin" BINARY\r\n  REM SESSION 01\r\n'
     '  TRACK 01 AUDIO\r\n    ISRC USABC2400001\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n'
     '    INDEX 00 03:10:00\r\n    INDEX 01 03:12:00\r\n  REM SESSION 02\r\n  TRACK 03 MODE1/2352\r\n    INDEX 01 20:00:00\r\n')
seed('cuesheet', 'by-hand.cue',
     'REM GENRE Jazz\nPERFORMER "The Band"\nTITLE "Live at \'the\' Hall"\nfile "my disc.bin" binary\n'
     ' track 1 audio\n  title "Intro"\n  performer Someone\n  index 1 0:00:00\n'
     ' track 2 mode2/2352\n  index 0 1:02:03\n  index 1 1:04:00\n  index 2 1:10:00\n')
# Found by fuzzing: a first session numbered 0 was not written back.
seed('cuesheet', 'first-session-zero.cue', 'FILE "n" BINARY\nREM SESSION 0\nTRACK 1 AUDIO\nINDEX 1 0:20:00\nREM SESSION 1\nTRACK 3 MODE1/2352\nINDEX 1 2:20:00')
seed('cuesheet', 'refused-wave.cue', 'FILE "a.wav" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n')
seed('cuesheet', 'refused-no-index.cue', 'FILE "a.bin" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n')


# ---- BIN/CUE discs with CD-Text packs ---------------------------------------------------------------------
def packs(texts, first=1, block=0):
    """CD-Text packs of titles (disc first, then the tracks), with zero CRC bytes (the harness seals
    them) and the three size-information packs."""
    out = []
    stream = b''.join(t.encode('latin-1') + b'\0' for t in texts)
    seq = 0
    track = 0
    pos_in_text = 0
    offsets = []
    at = 0
    for i, t in enumerate(texts):
        offsets.append((at, i))
        at += len(t) + 1
    for start in range(0, len(stream), 12):
        chunk = stream[start:start + 12].ljust(12, b'\0')
        owner = max(i for off, i in offsets if off <= start)
        char_pos = min(15, start - offsets[owner][0])
        out.append(bytes([0x80, owner if owner == 0 else first + owner - 1, seq, (block << 4) | char_pos]) + chunk + b'\0\0')
        seq += 1
    info = bytearray(36)
    info[0] = 0x00
    info[1] = first
    info[2] = first + len(texts) - 2
    info[4] = seq
    info[20 + block] = seq + 2
    info[28 + block] = 0x09
    for k in range(3):
        out.append(bytes([0x8F, k, seq, block << 4]) + bytes(info[k * 12:(k + 1) * 12]) + b'\0\0')
        seq += 1
    return b''.join(out)


cue2 = 'CDTEXTFILE "d.cdt"\nFILE "d.bin" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 00 00:00:40\n  INDEX 01 00:01:00\n'
seed('cuedisc', 'audio-with-cdtext', cue2.encode() + b'\0' + packs(['Album', 'First song', 'Second']) + b'\0' + b'\x01\x02' * 100)
cue3 = 'FILE "m.bin" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:01:10\n'
seed('cuedisc', 'mixed-mode', cue3.encode() + b'\0\0' + b'\0\xff' * 1176)
cue4 = 'CDTEXTFILE "x.cdt"\nFILE "x.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n'
seed('cuedisc', 'cdtext-second-block', cue4.encode() + b'\0' + packs(['Disc', 'Song'], block=0) + packs(['Disque', 'Chanson'], block=1) + b'\0')
# Found by fuzzing: a BIN file whose name begins with ':' was looked for among Qt's resources.
seed('cuedisc', 'bin-name-with-colon', b'FILE ":" BINARY\nTRACK 1 AUDIO\nINDEX 1 0:00:00')
seed('cuedisc', 'track-beyond-bin', b'FILE "b.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 05:00:00\n\0\0')

# ---- emulated drive descriptions --------------------------------------------------------------------------
base = {
    'pace': 0,
    'drives': [
        {'letter': 'D', 'vendor': 'QMEMU', 'product': 'Writer', 'revision': '1.00', 'writer': True,
         'medium': {'type': 11, 'status': -1, 'capacity': 0, 'sessions': []}},
        {'letter': 'e', 'product': 'Reader', 'writer': False, 'readSpeeds': [7200, 1385],
         'medium': {'type': 2, 'status': 1, 'capacity': 359847,
                    'cdText': {'title': 'Album', 'performer': 'Band', 'code': '0123456789012'},
                    'sessions': [{'tracks': [
                        {'format': 'audio', 'start': 0, 'sectors': 4500, 'cdText': {'title': 'One'}, 'isrc': 'USABC2400001'},
                        {'format': 'audio', 'start': -1, 'sectors': 3000}]},
                        {'tracks': [{'format': 'data', 'start': -1, 'sectors': 64, 'file': 'drives.json'}]}]}},
    ]}
seed('drives', 'two-drives', json.dumps(base, indent=1))
faults = {'activationError': '', 'scanError': 0, 'drives': [
    {'letter': 'F', 'writeSpeeds': [5540, 2770], 'medium': {'type': 19, 'sessions': []},
     'faults': {'mediumQueryError': 0, 'eraseRefused': 'The disc refused', 'writeErrorAtSector': 100,
                'unreadable': [{'lba': 16, 'count': 2, 'retries': 1}, {'lba': 30, 'retries': -1}]}}]}
seed('drives', 'faults', json.dumps(faults))
seed('drives', 'activation-error', json.dumps({'activationError': 'The engine is broken', 'drives': []}))
seed('drives', 'scan-error', json.dumps({'scanError': 7, 'drives': [{'letter': 'D'}]}))
seed('drives', 'medium-query-error', json.dumps({'drives': [{'letter': 'G', 'medium': {'type': 4}, 'faults': {'mediumQueryError': 5}}]}))
seed('drives', 'same-letter-twice', json.dumps({'drives': [{'letter': 'D'}, {'letter': 'd'}]}))
seed('drives', 'not-json', 'drives: [D]')
state = {'type': 11, 'status': 1, 'capacity': 2295104, 'sessions': [{'tracks': [
    {'format': 'dvd', 'start': 0, 'sectors': 300, 'file': 'track-0.img', 'offset': 0}]}]}
seed('drives', 'with-stored-state', json.dumps({'drives': [{'letter': 'D', 'medium': {'type': 11}}]}).encode() + b'\0' + json.dumps(state).encode())
seed('drives', 'dvd-rw-overwritable', json.dumps({'drives': [{'letter': 'H', 'medium': {'type': 8, 'sessions': [
    {'tracks': [{'format': 'dvd', 'sectors': 32, 'offset': 2}]}]}}]}))

# Found by fuzzing: sector numbers beyond any integer, and sums of them beyond 64 bits.
seed('drives', 'huge-sector-numbers', json.dumps({'drives': [{'letter': 'D', 'medium': {'type': 11, 'capacity': 1e300, 'sessions': [
    {'tracks': [{'start': 9e18, 'sectors': 9e18, 'offset': -1e30}]}, {'tracks': [{'sectors': -5}]}]},
    'faults': {'writeErrorAtSector': -1e300, 'unreadable': [{'lba': 1e20}]}}]}))

# ---- Drevik's CUE completion: the sheet, NUL, first and last track, then NUL-separated texts ------------
engine_cue = 'FILE "disc.bin" BINARY\r\nTRACK 01 AUDIO\r\n  INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\n  INDEX 00 03:10:20\r\n  INDEX 01 03:12:20\r\n'
seed('cuecompletion', 'two-tracks-full-cdtext',
     engine_cue.encode() + b'\0\x01\x02' + b'\0'.join(t.encode() for t in
     ['Album', 'Band', 'Writer', 'First "Song"', 'Singer', 'W1', 'Second\r\nLine', '', 'W2']))
seed('cuecompletion', 'no-cdtext-lf', engine_cue.replace('\r\n', '\n').encode() + b'\0\x01\x02')
seed('cuecompletion', 'windows-1252-sheet', b'FILE "caf\xe9.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00' + b'\0\x01\x01' +
     'Caf\u00e9'.encode() + b'\0\0\0' + 'Tr\u00e4ck'.encode())
seed('cuecompletion', 'beyond-latin1', engine_cue.encode() + b'\0\x01\x01' +
     '\u65e5\u672c'.encode() + b'\0\0' + 'Sj\u00f3n'.encode() + b'\0' + '\u00c3\u00a9'.encode())
seed('cuecompletion', 'track-ten-and-repeats', ('FILE "b.bin" BINARY\n' + ''.join(
    f'TRACK {n:02d} AUDIO\n INDEX 01 00:{n:02d}:00\n' for n in range(1, 12)) + 'TRACK 10 AUDIO\n').encode() +
     b'\0\x09\x0b' + b'\0'.join(f'T{n}'.encode() for n in range(30)))
seed('cuecompletion', 'empty-sheet', b'\0\x01\x00' + b'Only a disc title')

# ---- command lines: the arguments, NUL-separated -----------------------------------------------------------
for name, args in {
        'corvale-unattended': ['DATA', 'folder/', 'D', '-B', 'HOLIDAY', '-X'],
        'corvale-no-name': ['iso', 'file.txt', 'e', '-bm', '-x'],
        'corvale-templist': ['BOOT', 'templist.tmp', 'Z'],
        'folder-contents': ['UDF', 'folder/*', 'D:', '-M'],
        'file-list': ['DATA', 'list.vrel'],
        'drevik': ['e:', '/tmp/out.bin', '-X'],
        'sonvell': ['list.m3u', 'd', '-b', '-x'],
        'pellamy-mode': [' avchd '],
        'line-break': ['DATA', 'two\nlines', 'D'],
        'empty-first': ['', 'ignored', 'D'],
        'utf8-and-latin1': ['DATA', 'd\u00e9j\u00e0 vu/', 'D']}.items():
    seed('commandline', name, b'\0'.join(a.encode('utf-8') for a in args))
seed('commandline', 'invalid-utf8', b'DATA\0caf\xe9\xff/\0D\0-B\0\xc3')

# ---- style files (themes/*.vsf) ---------------------------------------------------------------------------
themes = os.path.join(root, 'themes')
for name in sorted(os.listdir(themes)):
    with open(os.path.join(themes, name), 'rb') as f:
        seed('themes', name, f.read())
seed('themes', 'minimal.vsf', '[Palette]\nWindow=#000000\nWindowText=white\n')
seed('themes', 'bad-colour.vsf', '[Palette]\nWindow=#12345\nWindowText=#ffffff\n[StyleSheet]\nQWidget{}')
seed('themes', 'sheet-only.vsf', '[StyleSheet]\nQPushButton { color: red; border-image: url(:/x.png) 3 3 3 3; }\n')
seed('themes', 'odd-sheet.vsf', '[Palette]\nWindow=#101010\nWindowText=#eeeeee\n[Buttons]\nHot=transparent\n'
     '[StyleSheet]\nQWidget { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #fff, stop:1 #000); }\n'
     'QCheckBox::indicator:checked:hover { image: none; } * { font: bold 900px; } {{{ }}} QPushButton:!enabled')

# ---- the update check's answer, then NUL-separated markers -----------------------------------------------
seed('update', 'version', '7.3')
seed('update', 'version-crlf', '12.04\r\n')
seed('update', 'too-large', '2147483648.1')
seed('update', 'html-page', '<html><body><IMG SRC="logo.png"><a href="/download/7.3.ver">7.3</a>'
     '<img src="http://cdn.example/x.GIF"><A HREF=rel.html>x</A></body></html>')
seed('update', 'markers', 'before<b>7.4</b>after\0<b>\0>\0</b')
seed('update', 'tags-without-ends', '<A<A<A HREF=' + '<IMG SRC="' * 3 + '<a href="x')

for harness, files in seeds.items():
    folder = os.path.join(root, 'tests', 'fixtures', harness, 'corpus')
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
