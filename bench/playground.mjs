// Times the playground's check as you type: the page assembles the source
// a moment after each change (web/js/dialect.js's assembleIn, the whole of
// what the editor's check runs), and a person feels every millisecond of it.
// Runs in headless Chromium against the built site on a generated program.
//   node bench/playground.mjs SITE PROGRAM [RUNS]
// Prints the median and the worst of RUNS checks (default 9), and of the
// hover over a name. It never fails on a time.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

process.env.AS85_SITE = resolve(process.argv[2]);
const { openPlayground } = await import('../tests/web/harness.mjs');
const source = readFileSync(process.argv[3], 'latin1');
const runs = Number(process.argv[4] ?? 9);

const playground = await openPlayground();
try {
  const times = await playground.page.evaluate(async (text, count) => {
    const { assembleIn } = await import('./js/dialect.js');
    const { describeWord } = await import('./js/module.js');
    const time = (action) => {
      const start = performance.now();
      action();
      return performance.now() - start;
    };
    const checks = [];
    const hovers = [];
    for (let i = 0; i < count; i++) {
      checks.push(time(() => assembleIn('as85', text, 'PROG.ASM')));
      hovers.push(time(() => describeWord('L1')));
    }
    return { checks, hovers };
  }, source, runs);
  const lines = source.split('\n').length - 1;
  const report = (what, list) => {
    const sorted = [...list].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(`${what}: median ${median.toFixed(0)} ms, worst ${sorted.at(-1).toFixed(0)} ms (${list.length} runs)`);
  };
  console.log(`${process.argv[3]}: ${lines} lines`);
  report('check as you type', times.checks);
  report('hover over a name', times.hovers);
} finally {
  await playground.close();
}
