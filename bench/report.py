#!/usr/bin/env python3
"""Turns the benchmark's measurements into one table and a plot.

    report.py RESULTS.jsonl CHECKS.jsonl OUTDIR [BASELINE]

Prints the table (Markdown) with the targets' verdicts under it, and writes
OUTDIR/table.md, OUTDIR/times.dat and OUTDIR/time.png (when gnuplot is
there).
"""

import json
import os
import shutil
import subprocess
import sys

PEERS = ['sdasz80', 'crasm', 'pasmo', 'z80asm']
ORDER = ['as85', 'baseline', 'floor'] + PEERS
NAMES = {'floor': 'I/O floor'}


def load(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def seconds(s):
    return '%.3f' % s if s < 10 else '%.1f' % s


def main():
    results, checks, out = load(sys.argv[1]), load(sys.argv[2]), sys.argv[3]
    if len(sys.argv) > 4 and sys.argv[4]:
        NAMES['baseline'] = 'as85 at %s' % sys.argv[4]
    by = {(r['who'], r['lines']): r for r in results}
    verdict = {(c['who'], c['lines']): c['check'] for c in checks}
    sizes = sorted({r['lines'] for r in results})
    rows = ['| lines | program | same bytes as as85 | wall time (median) | CPU time (mean) | lines/s | MB/s '
            '| × I/O floor | × fastest peer | peak memory |',
            '|---:|---|---|---:|---:|---:|---:|---:|---:|---:|']
    for lines in sizes:
        floor = by[('floor', lines)]['seconds']
        peer_times = [by[(p, lines)]['seconds'] for p in PEERS if (p, lines) in by]
        fastest = min(peer_times) if peer_times else None
        for who in ORDER:
            r = by.get((who, lines))
            if r is None:
                continue
            t = r['seconds']
            if who == 'as85':
                check = 'reference'
            elif who == 'baseline':
                check = 'same listing and hex file'
            elif who == 'floor':
                check = '—'
            else:
                kind, count = verdict.get((who, lines), '? 0').split()
                check = ('all %s bytes, in order' % count if kind == 'stream'
                         else 'memory image only: %s bytes (overlapping blocks overwrite)' % count)
            rows.append('| %s | %s | %s | %s s | %s s | %s | %.1f | %.2f | %s | %.1f MiB |' % (
                format(lines, ','), NAMES.get(who, who), check, seconds(t), seconds(r['cpu']),
                format(int(lines / t), ','), r['source'] / t / 1e6, t / floor,
                '%.3f' % (t / fastest) if fastest else '—', r['kib'] / 1024))
    table = '\n'.join(rows)

    notes = []
    big, small = sizes[-1], sizes[0]
    a = by[('as85', big)]
    floor = by[('floor', big)]['seconds']
    peer_times = {p: by[(p, big)]['seconds'] for p in PEERS if (p, big) in by}
    if peer_times:
        best = min(peer_times, key=peer_times.get)
        speedup = peer_times[best] / a['seconds']
        notes.append('- %s lines: as85 is %.1f× faster than the fastest peer (%s) — target at least 20×: %s'
                     % (format(big, ','), speedup, best, 'met' if speedup >= 20 else 'missed'))
    ratio = a['seconds'] / floor
    notes.append('- %s lines: as85 takes %.2f× the I/O floor — target at most 3×: %s'
                 % (format(big, ','), ratio, 'met' if ratio <= 3 else 'missed'))
    peak = a['kib'] / 1024
    notes.append('- peak memory of as85 at %s lines: %.1f MiB — target under 8 MiB: %s'
                 % (format(big, ','), peak, 'met' if peak < 8 else 'missed'))
    low = by[('as85', small)]['kib'] / 1024
    notes.append('- peak memory at %s and %s lines: %.1f and %.1f MiB, %.2f MiB apart — target within 1 MiB: %s'
                 % (format(small, ','), format(big, ','), low, peak, abs(peak - low),
                    'met' if abs(peak - low) <= 1 else 'missed'))
    per_line = ['%s ns at %s' % (format(by[('as85', n)]['seconds'] / n * 1e9, '.0f'), format(n, ','))
                for n in sizes]
    notes.append('- as85 time per line: ' + ', '.join(per_line)
                 + ' (a fixed start-up cost weighs on the small sizes)')
    text = table + '\n\n' + '\n'.join(notes) + '\n'
    machine = os.path.join(out, 'machine.txt')
    if os.path.exists(machine):
        text = open(machine).read() + text
    print(text)

    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, 'table.md'), 'w') as f:
        f.write(text)
    present = [w for w in ORDER if any((w, n) in by for n in sizes)]
    with open(os.path.join(out, 'times.dat'), 'w') as f:
        f.write('# lines ' + ' '.join(present) + '\n')
        for lines in sizes:
            f.write('%d %s\n' % (lines, ' '.join(
                '%.6f' % by[(w, lines)]['seconds'] if (w, lines) in by else 'NaN' for w in present)))
    if shutil.which('gnuplot'):
        plot = ['set terminal pngcairo size 800,520 font "sans,10"' if has_cairo() else
                'set terminal png size 800,520',
                'set output "%s"' % os.path.join(out, 'time.png'),
                'set title "Assembling a generated 8080 program, listing written"',
                'set xlabel "source lines"', 'set ylabel "wall time, s (median)"',
                'set logscale xy', 'set grid', 'set key top left',
                'set format x "%.0s%c"', 'set xtics (%s)' % ', '.join(str(n) for n in sizes),
                'set xrange [%d:%d]' % (sizes[0] // 2, sizes[-1] * 2)]
        series = []
        for i, who in enumerate(present):
            series.append('"%s" using 1:%d with linespoints lw 2 title "%s"'
                          % (os.path.join(out, 'times.dat'), i + 2, NAMES.get(who, who)))
        plot.append('plot ' + ', '.join(series))
        subprocess.run(['gnuplot'], input='\n'.join(plot), text=True, check=True)


def has_cairo():
    try:
        r = subprocess.run(['gnuplot', '-e', 'set terminal'], capture_output=True, text=True)
        return 'pngcairo' in (r.stdout + r.stderr)
    except OSError:
        return False


if __name__ == '__main__':
    main()
