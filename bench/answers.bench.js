// How soon the program answers where a shop waits on it without work to
// show for the wait: a second launch handing over to the running copy and
// ending, and a supplier's invoice XML with nested entities (nine levels,
// a billion characters if expanded) refused. The real-window tests check
// only that each ends; the times are here. Each figure is the best of
// three, with its goal and the ratio figure / goal (at most 1 meets it).
'use strict';
const path = require('path');

require(path.join(__dirname, 'virtual-display')).inVirtualDisplay(__filename);

const E2E = path.join(__dirname, '..', 'tests', 'e2e');
const { startPlain, inPage } = require(path.join(E2E, 'harness'));
const { startSignedIn, waitPage } = require(path.join(E2E, 'frame-helpers'));

function row(what, ms, goal) {
  console.log(`${what.padEnd(64)} ${ms.toFixed(1).padStart(8)} ms   goal ${String(goal).padStart(5)} ms   ` +
    `${(ms / goal).toFixed(2)}x`);
  return ms <= goal;
}

async function bestOf(times, once) {
  let best = Infinity;
  for (let i = 0; i < times; i++) best = Math.min(best, await once());
  return best;
}

async function secondLaunch() {
  const first = startPlain();
  try {
    await first.output.waitFor(/pdv-shell: ready/, 30000);
    return await bestOf(3, async () => {
      const started = process.hrtime.bigint();
      const second = startPlain({ dataHome: first.dataHome });
      const code = await second.exited;
      if (code !== 0) throw new Error(`the second launch ended with ${code}:\n${second.output.text}`);
      return Number(process.hrtime.bigint() - started) / 1e6;
    });
  } finally {
    first.child.kill();
    await first.exited;
  }
}

// A minimal invoice with nine levels of nested entities in an item name.
function entityBomb() {
  let decl = '<!ENTITY e0 "ha">';
  for (let i = 1; i < 9; i++) decl += `<!ENTITY e${i} "${`&e${i - 1};`.repeat(10)}">`;
  return `<?xml version="1.0"?><!DOCTYPE nfeProc [${decl}]><nfeProc><NFe><infNFe><det nItem="1"><prod>` +
    '<xProd>&e8;</xProd></prod></det></infNFe></NFe></nfeProc>';
}

async function bombRefused() {
  const t = { after: (fn) => cleanups.push(fn) };
  const cleanups = [];
  const { driver } = await startSignedIn(t);
  try {
    await inPage(driver, "async () => { go('receive'); }");
    await waitPage(driver, "view === 'receive' && !!document.querySelector('.receive-screen')");
    return await bestOf(3, async () => {
      await inPage(driver, 'async () => { clearToasts(); }');
      const r = await inPage(driver, `async () => {
        const started = performance.now();
        openNfeFile(new File([${JSON.stringify(entityBomb())}], 'nota.xml', { type: 'text/xml' }));
        while (!document.querySelector('#toast .toast')) await new Promise((res) => setTimeout(res, 5));
        return [performance.now() - started, document.querySelector('#toast .toast').textContent];
      }`);
      if (!r.ok || !/não é um XML válido/.test(r.ok[1])) throw new Error(`not refused: ${JSON.stringify(r)}`);
      return r.ok[0];
    });
  } finally {
    for (const fn of cleanups.reverse()) await fn();
  }
}

async function main() {
  let met = true;
  met = row('second launch: hands over to the running copy and ends', await secondLaunch(), 1000) && met;
  met = row('invoice XML with nine levels of nested entities refused', await bombRefused(), 5000) && met;
  if (!met) console.log('(a figure above its goal)');
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
