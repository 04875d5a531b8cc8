#!/usr/bin/env python3
"""Writes sources full of odd and faulty lines, for checking that a faster
build of as85 gives the same listing and hex file as the build before it.
Where gen.py writes the clean code that is timed, this reaches the corners:
every error letter, all radixes and suffixes, character constants, long
lines, carriage returns, Ctrl-Z, form feeds, NUL and bytes above 127, a
full symbol table and a full name pool.

    noise.py SEED LINES OUT.asm [--many-names]

With --many-names the source names more symbols than the table holds: with
long spellings for an odd SEED, so that the pool fills ('O'), with short
ones for an even SEED, so that the table does ('S'). Deterministic per SEED.
"""

import sys

sys.path.insert(0, __import__('os').path.dirname(__file__))
from gen import Random  # noqa: E402

MNEMONICS = ['ACI', 'ADC', 'ADD', 'ADI', 'ANA', 'ANI', 'CALL', 'CC', 'CM', 'CMA', 'CMC', 'CMP',
             'CNC', 'CNZ', 'CP', 'CPE', 'CPI', 'CPO', 'CZ', 'DAA', 'DAD', 'DCR', 'DCX', 'DI', 'EI',
             'HLT', 'IN', 'INR', 'INX', 'JC', 'JM', 'JMP', 'JNC', 'JNZ', 'JP', 'JPE', 'JPO', 'JZ',
             'LDA', 'LDAX', 'LHLD', 'LXI', 'MOV', 'MVI', 'NOP', 'ORA', 'ORI', 'OUT', 'PCHL', 'POP',
             'PUSH', 'RAL', 'RAR', 'RC', 'RET', 'RIM', 'RLC', 'RM', 'RNC', 'RNZ', 'RP', 'RPE', 'RPO',
             'RRC', 'RST', 'RZ', 'SBB', 'SBI', 'SHLD', 'SIM', 'SPHL', 'STA', 'STAX', 'STC', 'SUB',
             'SUI', 'XCHG', 'XRA', 'XRI', 'XTHL', '.BYTE', '.WORD', '.ASCII', '.PAGE', '.ABS', '.REL',
             '.GLOBL', 'MOVE', 'JMPX', 'CPX', 'NOPE', 'LONGNAME', 'mov', 'Mvi', 'jmp', '.byte', '.ascii']
REGISTERS = ['A', 'B', 'C', 'D', 'E', 'H', 'L', 'M', 'a', 'm', 'X', 'SP', 'BC', '7', 'AF']
PAIRS = ['BC', 'DE', 'HL', 'SP', 'AF', 'bc', 'de', 'hl', 'sp', 'af', 'CD', 'MA', 'CB', 'B', 'PSW', 'HLX']
ODD = ['\x0c', '\x00', '\x7f', '\xa0', '\xff', '\x01', '\x1b', '"', '!', '@', '[', '`', '{', '~', '|', '&',
       '%', '^', '\\', '?', '<', '>']


class Noise:
    def __init__(self, seed, many_names):
        self.rng = Random(seed * 7919 + 1)
        self.names = []
        self.many = many_names
        # Long names fill the pool ('O') first, short ones the table ('S').
        self.longest = 30 if many_names and seed % 2 else 6 if many_names else 10

    def name(self):
        rng = self.rng
        if self.names and rng.chance(60):
            return rng.pick(self.names)
        length = 1 + rng.below(self.longest)
        first = rng.pick('ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz_$.')
        rest = ''.join(rng.pick('ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$.abz') for _ in range(length - 1))
        text = first + rest
        if self.many or len(self.names) < 300:
            self.names.append(text)
        return text

    def number(self):
        rng = self.rng
        digits = ''.join(rng.pick('0123456789ABCDEFabcdef') for _ in range(1 + rng.below(6)))
        digits = rng.pick('0123456789') + digits
        return digits + rng.pick(['', '', 'H', 'h', 'Q', 'q', '.', '#', 'B', 'D', 'O'])

    def char(self):
        rng = self.rng
        c = rng.pick("AZaz09 ;'\t\",()")
        return "'" + c + ("'" if rng.chance(85) else '')

    def primary(self, depth):
        rng = self.rng
        r = rng.below(100)
        if r < 30:
            return self.number()
        if r < 55:
            return self.name()
        if r < 62:
            return '.'
        if r < 70:
            return self.char()
        if r < 78 and depth < 3:
            return rng.pick(['H', 'L', 'h', 'l']) + rng.pick(['(', ' (']) + self.expr(depth + 1) + rng.pick([')', ')', ''])
        if r < 86 and depth < 3:
            return '(' + self.expr(depth + 1) + rng.pick([')', ')', ''])
        if r < 90:
            return ''
        return rng.pick(['H', 'L', '$', '+', ',', '*'])

    def expr(self, depth=0):
        rng = self.rng
        text = rng.pick(['', '', '', '-', '+', ' -']) + self.primary(depth)
        for _ in range(rng.below(4)):
            text += rng.pick(['+', '-', '*', '/', ' + ', ' - ', '*0', '/0']) + self.primary(depth)
        return text

    def operands(self, mnemonic):
        rng = self.rng
        up = mnemonic.upper()
        if up == '.ASCII':
            d = rng.pick(['"', '/', "'", '|', 'x'])
            body = ''.join(rng.pick('ABC ;\t\'"/|xyz,.') for _ in range(rng.below(12)))
            return rng.pick(['', ' ', '\t']) + d + body + (d if rng.chance(80) else '')
        if up in ('MOV',):
            return rng.pick(REGISTERS) + rng.pick([',', ',', ' ', ', ']) + rng.pick(REGISTERS)
        if up in ('MVI',):
            return rng.pick(REGISTERS) + rng.pick([',', ',', '']) + self.expr()
        if up in ('LXI',):
            return rng.pick(PAIRS) + rng.pick([',', ',', '']) + self.expr()
        if up in ('PUSH', 'POP', 'DAD', 'INX', 'DCX', 'LDAX', 'STAX'):
            return rng.pick(PAIRS)
        if up in ('INR', 'DCR', 'ADD', 'ADC', 'SUB', 'SBB', 'ANA', 'XRA', 'ORA', 'CMP'):
            return rng.pick(REGISTERS)
        if up in ('.GLOBL',):
            return ','.join(rng.pick([self.name(), self.name(), '5', '']) for _ in range(1 + rng.below(4)))
        if up in ('.BYTE', '.WORD'):
            return ','.join(self.expr() for _ in range(1 + rng.below(9)))
        if rng.chance(15):
            return ''
        return self.expr()

    def line(self):
        rng = self.rng
        r = rng.below(100)
        if r < 4:
            return ''
        if r < 8:
            return ';' + ''.join(rng.pick('abc ;\'"\t') for _ in range(rng.below(20)))
        if r < 10:
            return rng.pick(ODD) + self.expr()
        if r < 11:
            # A name of a thousand characters fills a twelfth of the pool.
            fill = 'X' if self.longest != 6 and rng.chance(50) else ';'
            return fill * (1000 + rng.below(60)) + ' NOP'
        if r < 13:
            return '\t' + rng.pick(['.', '. ', '.']) + ' = ' + self.expr()
        if r < 20:
            return self.name() + rng.pick(['=', ' = ', '\t=\t']) + self.expr() + rng.pick(['', ' 3', ' ;x'])
        text = ''
        for _ in range(rng.below(3)):
            text += self.name() + rng.pick([':', ': ', ' :', ':\t'])
        if rng.chance(8):
            return text + self.expr() + ',' + self.expr()
        mnemonic = rng.pick(MNEMONICS)
        text += rng.pick(['\t', ' ', '  ', '']) + mnemonic
        ops = self.operands(mnemonic)
        if ops or rng.chance(50):
            text += rng.pick([' ', '\t', '  ']) + ops
        if rng.chance(20):
            text += rng.pick([' ; note', ';', '\x0c more', ' extra', '\x00hidden', ' ,'])
        return text

    def ending(self, line):
        rng = self.rng
        r = rng.below(100)
        if r < 5:
            return line + '\r\n'
        if r < 7:
            return line + '\x1a'
        if r < 9 and len(line) > 3:
            k = rng.below(len(line))
            return line[:k] + '\r' + line[k:] + '\n'
        return line + '\n'


def main():
    if len(sys.argv) < 4:
        sys.exit('usage: noise.py SEED LINES OUT.asm [--many-names]')
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    noise = Noise(seed, '--many-names' in sys.argv[4:])
    parts = []
    for _ in range(count):
        parts.append(noise.ending(noise.line()))
    # Half of the sources end with .END and a tail that must not be read.
    if seed % 2 == 0:
        parts.append('\t.END ' + noise.expr() + '\n' + 'NOT READ: MVI A,1\n')
    data = ''.join(parts).encode('latin-1')
    if seed % 3 == 0:
        data = data.rstrip(b'\n')  # a last line without its line feed
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
