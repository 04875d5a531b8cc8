#!/usr/bin/env python3
"""Writes a large, realistic 8080 program for timing the assembler against
other assemblers: the same program in this assembler's dialect and in Z80
syntax (the 8080 subset, one Z80 instruction per 8080 instruction, so that
every assembler must produce the same machine code), plus a description of
the program's code blocks for the byte comparison.

    gen.py LINES OUTDIR

writes, for LINES source lines:
    OUTDIR/prog.asm      this assembler's dialect
    OUTDIR/prog.z80      Z80 syntax (pasmo, z80asm)
    OUTDIR/prog_sdas.s   Z80 syntax as sdasz80 writes it ('#' immediates, .db)
    OUTDIR/prog_crasm.asm  Z80 syntax as crasm writes it (labels in column 1)
    OUTDIR/blocks.txt    the byte length of every block, one a line

The program is deterministic: the same LINES always gives the same files.

What a line holds, in round figures: 80 % instructions (some with a label,
some with a comment after them), 8 % data (.BYTE lists, .WORD lists of
addresses, .ASCII texts), 7 % comment lines, 4 % blank lines, and the rest
label-only lines and constant assignments at the top. At most about 3,900
names in all, since the symbol table holds 4,096: labels are spread over the
program, never reused, and jumps and calls go to any of them, forward and
back. The location counter is set back to 0 before it passes F000 hex, so
a long program is a series of blocks that each start at address 0.
"""

import sys

MaxNames = 3900
BlockLimit = 0xF000


class Random:
    """xorshift64*: the same numbers on every Python, unlike the library's."""

    def __init__(self, seed):
        self.state = seed or 1

    def next(self):
        x = self.state
        x ^= (x >> 12)
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= (x >> 27)
        self.state = x
        return ((x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 32

    def below(self, n):
        return self.next() % n

    def pick(self, items):
        return items[self.next() % len(items)]

    def chance(self, percent):
        return self.next() % 100 < percent


# Operand expressions: ('num', value) | ('char', c) | ('sym', name, offset)
def num(v):
    return ('num', v)


REGS = ['B', 'C', 'D', 'E', 'H', 'L', 'M', 'A']
PAIRS_SP = ['BC', 'DE', 'HL', 'SP']
PAIRS_AF = ['BC', 'DE', 'HL', 'AF']
PAIRS_BD = ['BC', 'DE']
ALU_REG = ['ADD', 'ADC', 'SUB', 'SBB', 'ANA', 'XRA', 'ORA', 'CMP']
ALU_IMM = ['ADI', 'ACI', 'SUI', 'SBI', 'ANI', 'XRI', 'ORI', 'CPI']
JUMPS = ['JNZ', 'JZ', 'JNC', 'JC', 'JPO', 'JPE', 'JP', 'JM']
CALLS = ['CNZ', 'CZ', 'CNC', 'CC', 'CPO', 'CPE', 'CP', 'CM']
RETURNS = ['RNZ', 'RZ', 'RNC', 'RC', 'RPO', 'RPE', 'RP', 'RM']
SINGLES = ['RLC', 'RRC', 'RAL', 'RAR', 'CMA', 'STC', 'CMC', 'DAA', 'XCHG', 'XTHL',
           'SPHL', 'PCHL', 'NOP', 'EI', 'DI', 'HLT']

SIZE = {'MOV': 1, 'MVI': 2, 'LXI': 3, 'LDA': 3, 'STA': 3, 'LHLD': 3, 'SHLD': 3,
        'LDAX': 1, 'STAX': 1, 'INX': 1, 'DCX': 1, 'INR': 1, 'DCR': 1, 'DAD': 1,
        'PUSH': 1, 'POP': 1, 'JMP': 3, 'CALL': 3, 'RET': 1, 'RST': 1, 'IN': 2, 'OUT': 2}
for m in ALU_REG + RETURNS + SINGLES:
    SIZE[m] = 1
for m in ALU_IMM:
    SIZE[m] = 2
for m in JUMPS + CALLS:
    SIZE[m] = 3

WORDS = ['INIT', 'LOOP', 'NEXT', 'DONE', 'SKIP', 'PRINT', 'READ', 'WRITE', 'PUTC',
         'GETC', 'WAIT', 'DELAY', 'SHIFT', 'CONV', 'FIND', 'TEST', 'FILL', 'MOVE',
         'SCAN', 'SEND', 'RECV', 'POLL', 'TICK', 'BEEP', 'CRLF', 'HEXO', 'DIGIT',
         'CHECK', 'FAIL', 'RETRY', 'PARSE', 'STORE', 'LOAD', 'CLEAR', 'TABLE', 'BUF',
         'MSG', 'KEY', 'DISP', 'CMD']
CONSTANT_WORDS = ['PORT', 'MASK', 'BIT', 'CNT', 'LEN', 'CHR', 'BAUD', 'MODE']
COMMENTS = ['save the count', 'next character', 'wait for the device', 'point at the table',
            'low byte first', 'carry means done', 'one more time', 'restore the registers',
            'clear the flags', 'into the buffer', 'end of the line?', 'skip the blank',
            'double it', 'advance the pointer', 'back to the caller', 'the status bit',
            'shift in the carry', 'compare with the limit', 'ten times', 'all done']
TEXTS = ['READY', 'ERROR IN LINE', 'PRESS ANY KEY', 'MEMORY TEST', 'CHECKSUM OK',
         'BAD COMMAND', 'LOADING', 'STACK OVERFLOW', 'DONE.', 'ENTER ADDRESS',
         'TAPE READ ERROR', 'MONITOR V2.1', 'OVERRUN', 'BREAK AT', 'INSERT DISK']


def pick_weighted(rng, table):
    total = sum(w for w, _ in table)
    r = rng.below(total)
    for w, item in table:
        if r < w:
            return item
        r -= w
    raise AssertionError


class Program:
    """The program as a list of lines, each a dict, rendered per dialect."""

    def __init__(self, lines):
        self.rng = Random(0x8085 + lines)
        self.total = lines
        self.lines = []
        self.blocks = [0]
        self.address = 0
        label_count = max(20, min(MaxNames - 150, lines // 20))
        constant_count = max(8, min(120, lines // 200))
        self.constants = []
        used = set()
        for i in range(constant_count):
            name = '%s%d' % (CONSTANT_WORDS[i % len(CONSTANT_WORDS)], i // len(CONSTANT_WORDS))
            self.constants.append((name, self.rng.below(0x100)))
        self.labels = []
        i = 0
        while len(self.labels) < label_count:
            name = '%s%d' % (self.rng.pick(WORDS), i)
            i += 1
            if name not in used:
                used.add(name)
                self.labels.append(name)
        # Which line defines which label: spread evenly, after the header.
        self.label_at = {}
        first = constant_count + 4
        span = lines - first - 2
        for k, name in enumerate(self.labels):
            self.label_at[first + (k * span) // label_count] = name
        pool = sum(len(n) for n, _ in self.constants) + sum(len(n) for n in self.labels)
        assert pool < 32000, 'names would not fit the name pool'

    # Operands
    def byte_operand(self):
        r = self.rng.below(100)
        if r < 55:
            return num(self.rng.below(0x100))
        if r < 70:
            return ('char', self.rng.pick('ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'))
        return ('sym', self.rng.pick(self.constants)[0], 0)

    def word_operand(self):
        r = self.rng.below(100)
        if r < 70:
            return ('sym', self.rng.pick(self.labels), 0)
        if r < 85:
            return ('sym', self.rng.pick(self.labels), 1 + self.rng.below(16))
        return num(self.rng.below(0x10000))

    def instruction(self):
        rng = self.rng
        kind = pick_weighted(rng, [
            (20, 'mov'), (10, 'mvi'), (6, 'lxi'), (4, 'ldsta'), (2, 'lhld'), (2, 'ldax'),
            (5, 'inxdcx'), (6, 'inrdcr'), (2, 'dad'), (8, 'alureg'), (6, 'aluimm'),
            (4, 'jmp'), (8, 'jcc'), (6, 'call'), (1, 'ccc'), (3, 'ret'), (1, 'rcc'),
            (4, 'pushpop'), (4, 'single'), (2, 'io'), (1, 'rst')])
        if kind == 'mov':
            while True:
                a, b = rng.pick(REGS), rng.pick(REGS)
                if not (a == 'M' and b == 'M'):
                    return ('MOV', [a, b])
        if kind == 'mvi':
            return ('MVI', [rng.pick(REGS), self.byte_operand()])
        if kind == 'lxi':
            return ('LXI', [rng.pick(PAIRS_SP), self.word_operand()])
        if kind == 'ldsta':
            return (rng.pick(['LDA', 'STA']), [self.word_operand()])
        if kind == 'lhld':
            return (rng.pick(['LHLD', 'SHLD']), [self.word_operand()])
        if kind == 'ldax':
            return (rng.pick(['LDAX', 'STAX']), [rng.pick(PAIRS_BD)])
        if kind == 'inxdcx':
            return (rng.pick(['INX', 'DCX']), [rng.pick(PAIRS_SP)])
        if kind == 'inrdcr':
            return (rng.pick(['INR', 'DCR']), [rng.pick(REGS)])
        if kind == 'dad':
            return ('DAD', [rng.pick(PAIRS_SP)])
        if kind == 'alureg':
            return (rng.pick(ALU_REG), [rng.pick(REGS)])
        if kind == 'aluimm':
            return (rng.pick(ALU_IMM), [self.byte_operand()])
        if kind == 'jmp':
            return ('JMP', [('sym', rng.pick(self.labels), 0)])
        if kind == 'jcc':
            return (rng.pick(JUMPS), [('sym', rng.pick(self.labels), 0)])
        if kind == 'call':
            return ('CALL', [('sym', rng.pick(self.labels), 0)])
        if kind == 'ccc':
            return (rng.pick(CALLS), [('sym', rng.pick(self.labels), 0)])
        if kind == 'ret':
            return ('RET', [])
        if kind == 'rcc':
            return (rng.pick(RETURNS), [])
        if kind == 'pushpop':
            return (rng.pick(['PUSH', 'POP']), [rng.pick(PAIRS_AF)])
        if kind == 'single':
            return (rng.pick(SINGLES), [])
        if kind == 'io':
            return (rng.pick(['IN', 'OUT']), [num(rng.below(0x100))])
        return ('RST', [rng.below(8)])

    def data(self):
        rng = self.rng
        r = rng.below(100)
        if r < 45:
            items = [self.byte_operand() for _ in range(1 + rng.below(8))]
            return ('.BYTE', items), len(items)
        if r < 70:
            items = [('sym', rng.pick(self.labels), 0) for _ in range(1 + rng.below(4))]
            return ('.WORD', items), 2 * len(items)
        text = rng.pick(TEXTS)
        return ('.ASCII', text), len(text)

    def add(self, line, size=0):
        self.lines.append(line)
        self.address += size
        self.blocks[-1] += size

    def build(self):
        rng = self.rng
        self.add({'comment': 'Generated program of %d lines for timing the assembler.' % self.total})
        self.add({'comment': 'The 8080 subset: the same code in every dialect.'})
        for name, value in self.constants:
            self.add({'assign': (name, num(value))})
        self.add({})
        self.add({'org': True})
        while len(self.lines) < self.total - 1:
            n = len(self.lines)
            label = self.label_at.get(n)
            if self.address > BlockLimit - 64:
                if label is None:
                    self.add({'org': True})
                    self.blocks.append(0)
                    self.address = 0
                    continue
            r = rng.below(100)
            if label is not None and r < 15:
                self.add({'label': label})
                continue
            if label is None and r < 7:
                self.add({'comment': rng.pick(COMMENTS)})
                continue
            if label is None and r < 11:
                self.add({})
                continue
            if r < 19:
                op, size = self.data()
                self.add({'label': label, 'op': op}, size)
                continue
            op = self.instruction()
            line = {'label': label, 'op': op}
            if rng.chance(30):
                line['note'] = rng.pick(COMMENTS)
            self.add(line, SIZE[op[0]])
        self.add({'end': True})
        assert len(self.lines) == self.total


# Renderers ---------------------------------------------------------------

def hex_as85(v):
    text = '%X' % v
    if text[0] in 'ABCDEF':
        text = '0' + text
    return text + ('H' if v % 3 == 0 else '')


def expr_as85(e):
    if e[0] == 'num':
        return hex_as85(e[1])
    if e[0] == 'char':
        return "'%s'" % e[1]
    return e[1] + ('+%d.' % e[2] if e[2] else '')


def value_of_char(c):
    return ord(c)


class Z80:
    """Z80 syntax; the subclasses below change what their assembler wants."""
    imm = ''          # prefix of an immediate operand
    comment_col = 32

    def hexnum(self, v):
        text = '%X' % v
        if text[0] in 'ABCDEF':
            text = '0' + text
        return text + 'h'

    def expr(self, e, immediate=False):
        p = self.imm if immediate else ''
        if e[0] == 'num':
            return p + self.hexnum(e[1])
        if e[0] == 'char':
            return p + self.hexnum(ord(e[1]))
        return p + e[1] + ('+%d' % e[2] if e[2] else '')

    def mem(self, e):
        return '(' + self.expr(e) + ')'

    def port(self, e):
        return '(' + self.expr(e) + ')'

    def reg(self, r):
        return '(hl)' if r == 'M' else r.lower()

    def pair(self, p):
        return p.lower()

    def instruction(self, op, args):
        R, P, E = self.reg, self.pair, self.expr
        cond = {'NZ': 'nz', 'Z': 'z', 'NC': 'nc', 'C': 'c', 'PO': 'po', 'PE': 'pe', 'P': 'p', 'M': 'm'}
        if op == 'MOV':
            return 'ld %s,%s' % (R(args[0]), R(args[1]))
        if op == 'MVI':
            return 'ld %s,%s' % (R(args[0]), E(args[1], True))
        if op == 'LXI':
            return 'ld %s,%s' % (P(args[0]), E(args[1], True))
        if op == 'LDA':
            return 'ld a,%s' % self.mem(args[0])
        if op == 'STA':
            return 'ld %s,a' % self.mem(args[0])
        if op == 'LHLD':
            return 'ld hl,%s' % self.mem(args[0])
        if op == 'SHLD':
            return 'ld %s,hl' % self.mem(args[0])
        if op == 'LDAX':
            return 'ld a,(%s)' % P(args[0])
        if op == 'STAX':
            return 'ld (%s),a' % P(args[0])
        if op in ('INX', 'DCX'):
            return '%s %s' % ('inc' if op == 'INX' else 'dec', P(args[0]))
        if op in ('INR', 'DCR'):
            return '%s %s' % ('inc' if op == 'INR' else 'dec', R(args[0]))
        if op == 'DAD':
            return 'add hl,%s' % P(args[0])
        alu = {'ADD': 'add a,', 'ADC': 'adc a,', 'SUB': 'sub ', 'SBB': 'sbc a,',
               'ANA': 'and ', 'XRA': 'xor ', 'ORA': 'or ', 'CMP': 'cp '}
        if op in alu:
            return alu[op] + R(args[0])
        alui = {'ADI': 'add a,', 'ACI': 'adc a,', 'SUI': 'sub ', 'SBI': 'sbc a,',
                'ANI': 'and ', 'XRI': 'xor ', 'ORI': 'or ', 'CPI': 'cp '}
        if op in alui:
            return alui[op] + E(args[0], True)
        if op == 'JMP':
            return 'jp ' + E(args[0])
        if op == 'CALL':
            return 'call ' + E(args[0])
        if op in JUMPS:
            return 'jp %s,%s' % (cond[op[1:]], E(args[0]))
        if op in CALLS:
            return 'call %s,%s' % (cond[op[1:]], E(args[0]))
        if op == 'RET':
            return 'ret'
        if op in RETURNS:
            return 'ret ' + cond[op[1:]]
        if op in ('PUSH', 'POP'):
            return '%s %s' % (op.lower(), P(args[0]))
        single = {'RLC': 'rlca', 'RRC': 'rrca', 'RAL': 'rla', 'RAR': 'rra', 'CMA': 'cpl',
                  'STC': 'scf', 'CMC': 'ccf', 'DAA': 'daa', 'XCHG': 'ex de,hl',
                  'XTHL': 'ex (sp),hl', 'SPHL': 'ld sp,hl', 'PCHL': 'jp (hl)', 'NOP': 'nop',
                  'EI': 'ei', 'DI': 'di', 'HLT': 'halt'}
        if op in single:
            return single[op]
        if op == 'IN':
            return 'in a,%s' % self.port(args[0])
        if op == 'OUT':
            return 'out %s,a' % self.port(args[0])
        if op == 'RST':
            return 'rst ' + self.hexnum(args[0] * 8)
        raise AssertionError(op)

    def data(self, op):
        name, items = op
        if name == '.BYTE':
            return 'db ' + ','.join(self.expr(e) for e in items)
        if name == '.WORD':
            return 'dw ' + ','.join(self.expr(e) for e in items)
        return 'db "%s"' % items

    def label(self, name):
        return name + ':'

    def assign(self, name, e):
        return '%s: equ %s' % (name, self.expr(e))

    def org(self):
        return '\torg 0'

    def header(self):
        return None

    def end(self):
        return '\tend'

    def body(self, label, text):
        head = self.label(label) if label else ''
        return head + '\t' + text

    def render(self, line):
        if 'comment' in line:
            return '; ' + line['comment']
        if 'assign' in line:
            return self.assign(*line['assign'])
        if 'org' in line:
            return self.org()
        if 'end' in line:
            return self.end()
        if 'op' not in line:
            return self.label(line['label']) if line.get('label') else ''
        op = line['op']
        text = self.data(op) if op[0].startswith('.') else self.instruction(*op)
        out = self.body(line.get('label'), text)
        if 'note' in line:
            out = out.ljust(self.comment_col) + '; ' + line['note']
        return out


class Sdas(Z80):
    imm = '#'

    def hexnum(self, v):
        return '0x%02X' % v

    def data(self, op):
        name, items = op
        if name == '.BYTE':
            return '.db ' + ','.join(self.expr(e) for e in items)
        if name == '.WORD':
            return '.dw ' + ','.join(self.expr(e) for e in items)
        return '.ascii "%s"' % items

    def assign(self, name, e):
        return '%s = %s' % (name, self.expr(e))

    def org(self):
        return '\t.org 0'

    def header(self):
        return '\t.area\tCODE (ABS)'

    def end(self):
        return ''


class Crasm(Z80):
    def hexnum(self, v):
        text = '%X' % v
        if text[0] in 'ABCDEF':
            text = '0' + text
        return text + 'H'

    def label(self, name):
        return name

    def render(self, line):
        # A name alone on a line would be taken for a macro call.
        if line.get('label') and len(line) == 1:
            return '%s = *' % line['label']
        return super().render(line)

    def data(self, op):
        name, items = op
        if name == '.BYTE':
            return 'db ' + ','.join(self.expr(e) for e in items)
        if name == '.WORD':
            return 'dw ' + ','.join(self.expr(e) for e in items)
        return 'asc "%s"' % items

    def assign(self, name, e):
        return '%s = %s' % (name, self.expr(e))

    def org(self):
        return '\t* = 0'

    def header(self):
        return '\tcpu z80'

    def end(self):
        return ''


def render_as85(line):
    if 'comment' in line:
        return '; ' + line['comment']
    if 'assign' in line:
        name, e = line['assign']
        return '%s = %s' % (name, expr_as85(e))
    if 'org' in line:
        return '\t. = 0'
    if 'end' in line:
        return '\t.END'
    if 'op' not in line:
        return line['label'] + ':' if line.get('label') else ''
    name, args = line['op']
    if name == '.ASCII':
        text = '.ASCII "%s"' % args
    elif name.startswith('.'):
        text = name + ' ' + ','.join(expr_as85(e) for e in args)
    elif not args:
        text = name
    else:
        parts = []
        for a in args:
            if isinstance(a, int):
                parts.append(str(a))
            elif isinstance(a, str):
                parts.append(a)
            else:
                parts.append(expr_as85(a))
        text = name + ' ' + ','.join(parts)
    out = (line['label'] + ':' if line.get('label') else '') + '\t' + text
    if 'note' in line:
        out = out.expandtabs(8).ljust(32) + '; ' + line['note']
    return out


def write(path, lines, header=None):
    with open(path, 'w', newline='\n') as f:
        if header:
            f.write(header + '\n')
        for text in lines:
            f.write(text)
            f.write('\n')


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen.py LINES OUTDIR')
    count = int(sys.argv[1])
    out = sys.argv[2]
    program = Program(count)
    program.build()
    write(out + '/prog.asm', (render_as85(l) for l in program.lines))
    for dialect, name in ((Z80(), 'prog.z80'), (Sdas(), 'prog_sdas.s'), (Crasm(), 'prog_crasm.asm')):
        write(out + '/' + name, (dialect.render(l) for l in program.lines), dialect.header())
    with open(out + '/blocks.txt', 'w') as f:
        for size in program.blocks:
            f.write('%d\n' % size)


if __name__ == '__main__':
    main()
