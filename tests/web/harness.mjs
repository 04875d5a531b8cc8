// Shared by the playground's browser tests: serves the built site, starts
// Debian's Chromium headless through puppeteer-core (no browser download),
// and runs the command-line programs on the same sources for comparison.
// Environment: AS85_SITE (default build-web/site), AS85_BIN (the folder of
// the native as85 and as85sim, default build-test), CHROMIUM (default
// /usr/bin/chromium), AS85_ARTIFACTS (default the site's parent folder).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../../web/server.mjs';

const root = resolve(import.meta.dirname, '../..');
export const site = resolve(root, process.env.AS85_SITE ?? 'build-web/site');
export const bin = resolve(root, process.env.AS85_BIN ?? 'build-test');
export const artifacts = resolve(process.env.AS85_ARTIFACTS ?? join(site, '..'));
export const examplesFolder = join(root, 'examples');

export async function openPlayground() {
  const server = await serve(site, 0);
  const url = `http://localhost:${server.address().port}/`;
  const profile = mkdtempSync(join(tmpdir(), 'as85-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`],
  });
  const pageErrors = [];
  const failedRequests = [];  // "STATUS URL" of each request the site answered with an error
  let page;
  try {
    page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    page.on('pageerror', (error) => pageErrors.push(String(error)));
    page.on('response', (response) => {
      if (response.status() >= 400) failedRequests.push(`${response.status()} ${response.url()}`);
    });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="1"]');
  } catch (error) {
    // A page that never gets ready must not leave the browser running.
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    browser, page, url, pageErrors, failedRequests,
    // The site's server goes away, as the network would.
    stopServer() {
      server.close();
      server.closeAllConnections();
    },
    async close() {
      await browser.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Replaces the editor's text as a person would: select all, then paste.
export async function pasteSource(page, text) {
  // The middle of the editor's visible part: the content's own middle lies
  // below the editor when the text is longer than it.
  await page.click('#source .cm-scroller');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.$eval('#source .cm-content', (content, value) => {
    const data = new DataTransfer();
    data.setData('text/plain', value);
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

// Puts text in the editor as a paste would, then assembles with Ctrl+Enter.
export async function assembleInPage(page, text, name = 'PROG.ASM') {
  await page.$eval('#file-name', (input, value) => { input.value = value; }, name);
  await pasteSource(page, text);
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
}

// The editor's text, as the page reads it.
export const sourceInPage = (page) => page.$eval('#source', (editor) => editor.value);

// A program both suites run, its addresses in its comments.
// 8085 T-states: LXI 10, MVI 7, ADD r 4, DCR r 4, JNZ 10 taken and 7 not,
// CALL 18, INR r 4, RET 10, HLT 5.
export const countdown = `        .ABS
        . = 2000H
START:  LXI SP,2100H    ; 2000
        MVI A,5         ; 2003
        MVI B,3         ; 2005
LOOP:   ADD B           ; 2007
        DCR B           ; 2008
        JNZ LOOP        ; 2009
        CALL SUB        ; 200C
        HLT             ; 200F
SUB:    INR A           ; 2010
        RET             ; 2011
        .END START
`;

// Clicks a button and waits until a run it starts has come back.
export async function press(page, id) {
  await page.click('#' + id);
  await page.waitForFunction(() => !document.getElementById('step').disabled);
}

export const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Runs the command-line as85 on source in a scratch folder; returns its
// console, listing and hex file.
export function assembleOnCommandLine(source, name = 'PROG.ASM') {
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-'));
  try {
    writeFileSync(join(folder, name), source);
    const console = execFileSync(join(bin, 'as85'), [name], { cwd: folder, encoding: 'latin1' });
    const stem = name.replace(/\.[^.]*$/, '');
    return {
      console,
      listing: readFileSync(join(folder, stem + '.LST'), 'latin1'),
      hex: readFileSync(join(folder, stem + '.HEX'), 'latin1'),
      folder,
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Presses a key or clicks a button (trigger, given the page) that offers a
// download, and reads the download instead of following it: { name, text }.
export async function readDownload(page, trigger) {
  const download = page.evaluate(() => new Promise((done) => {
    const follow = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function read() {
      HTMLAnchorElement.prototype.click = follow;
      fetch(this.href).then((r) => r.text()).then((text) => done({ name: this.download, text }));
    };
  }));
  await trigger(page);
  return download;
}

// Picks an example from the menu and waits until the page has assembled it.
export async function chooseExample(page, name) {
  const assembled = page.evaluate(() => new Promise((done) => {
    document.addEventListener('assembled', () => done(), { once: true });
  }));
  await page.select('#examples', name);
  await assembled;
}
