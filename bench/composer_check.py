#!/usr/bin/env python3
"""Scores kazane -D6 consoles against a corpus, for bench/composer.sh.

  composer_check.py others ANSWERS CONSOLE...
      The -Y report's first-ply alternatives against an answer file (verdo's format, whose
      fields after a problem's name are every first move that mates in the shortest length):
      per problem, the line's first move and the other first moves the report names must be
      exactly the listed ones.
  composer_check.py lengths PROBLEMS_TSV CONSOLE...
      The -C lengths against problems.tsv's recorded lengths, per problem.

Consoles are read as kazane writes them (Shift_JIS, or UTF-8 with -u). Prints one line per
problem that differs, then a line of totals; the exit status is 0 whether or not they differ
(the figures are the result), 2 on a usage error.
"""
import os
import re
import sys

NAME = re.compile(r'読込み成功！\[(.*)\]')
LINE = re.compile(r'D6: 手数 (\d+) \(([^)]*)\), 手順 (.*)$')
OTHER = re.compile(r'D6: 余詰(?: \(最終手\))? 1手目 (.*)$')
UNDECIDED = re.compile(r'D6: 余詰か不明 1手目 (.*)$')
TOTALS = re.compile(r'D6: 余詰 (\d+) 通り')


def lines_of(path):
    data = open(path, 'rb').read()
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError:
        text = data.decode('cp932', errors='replace')
    return text.splitlines()


def problems_of(consoles):
    """Yields, per problem solved: its name, and the console lines about it."""
    for console in consoles:
        name, lines = None, []
        for line in lines_of(console):
            m = NAME.search(line)
            if m:
                if name is not None:
                    yield name, lines
                name, lines = m.group(1), []
            elif name is not None:
                lines.append(line)
        if name is not None:
            yield name, lines


def first_move(text):
    """The ten-byte move text (in Shift_JIS) at the start of text."""
    return text.encode('cp932', errors='replace')[:10]


def others(answers_path, consoles):
    answers = {}
    for line in lines_of(answers_path):
        fields = line.rstrip('\r\n').split('\t')
        if len(fields) >= 2 and not fields[0].startswith('#'):
            answers[fields[0]] = set(f.encode('cp932', errors='replace') for f in fields[1:] if f)
    total = same = 0
    for name, lines in problems_of(consoles):
        key = os.path.basename(name)
        if key not in answers:
            continue
        total += 1
        found, undecided, first, reported = set(), [], None, False
        for line in lines:
            m = LINE.match(line)
            if m:
                first = first_move(m.group(3))
            m = OTHER.match(line)
            if m:
                found.add(first_move(m.group(1)))
            m = UNDECIDED.match(line)
            if m:
                undecided.append(first_move(m.group(1)))
            if TOTALS.match(line):
                reported = True
        if first is not None:
            found.add(first)
        expected = answers[key]
        if reported and not undecided and found == expected:
            same += 1
            continue
        why = []
        if not reported:
            why.append('no report')
        shown = lambda moves: ' '.join(m.decode('cp932', errors='replace') for m in sorted(moves))
        if expected - found:
            why.append('missing ' + shown(expected - found))
        if found - expected:
            why.append('not listed ' + shown(found - expected))
        if undecided:
            why.append('undecided ' + shown(undecided))
        print(f'{key}\t' + '; '.join(why))
    print(f'first-ply alternatives as listed: {same} of {total}')


def lengths(tsv_path, consoles):
    recorded = {}
    for line in lines_of(tsv_path):
        fields = line.split('\t')
        if len(fields) >= 4:
            recorded[(fields[0], fields[1])] = int(fields[3])
    total = same = 0
    for name, lines in problems_of(consoles):
        key = (os.path.basename(os.path.dirname(name)), os.path.basename(name)[:-4])
        if key not in recorded:
            continue
        total += 1
        printed, note = None, ''
        for line in lines:
            m = LINE.match(line)
            if m:
                printed, note = int(m.group(1)), m.group(2)
        if printed == recorded[key]:
            same += 1
            continue
        shown = '-' if printed is None else str(printed)
        print(f'{key[0]}/{key[1]}\trecorded {recorded[key]}\tprinted {shown}\t{note}')
    print(f'printed length as recorded: {same} of {total}')


def main(argv):
    if len(argv) < 4 or argv[1] not in ('others', 'lengths'):
        sys.stderr.write(__doc__)
        return 2
    (others if argv[1] == 'others' else lengths)(argv[2], argv[3:])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
