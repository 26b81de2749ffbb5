// Bridge benchmark: the round trip of a small command call, and of a
// whole-document save of a generated business document of about 5 MB and
// 50 MB sent as one string, against the page's own JSON.stringify time of
// the same document, with the longest main-loop block during each save:
// the main thread's processor time between two ticks of a 2 ms timer, and
// the time between them, which on a loaded machine also holds waits for a
// processor (measured as well over a time when nothing is sent).
// The save is the real save_db of a signed-in administrator: the first
// one stores the whole document, the ones timed after it find it unchanged
// but one sale, as the page's saves do. "bench_transfer" (PDV_BENCH=1)
// carries the same text and does nothing with it. The round trips start
// after the page's JSON.stringify, which is timed on its own; each figure
// is the best of three.
'use strict';
const { spawnSync } = require('child_process');
const path = require('path');

if (!process.env.PDV_BENCH_INNER) {
  // A virtual display and a private session bus of our own.
  const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1280x1024x24 -noreset', process.execPath, __filename],
    { stdio: ['ignore', 'inherit', 'pipe'], env: { ...process.env, PDV_BENCH_INNER: '1' } });
  if (r.status !== 0) process.stderr.write(r.stderr);
  process.exit(r.status === null ? 1 : r.status);
}

const { startApp, inPage } = require(path.join(__dirname, '..', 'tests', 'e2e', 'harness'));

// Runs in the page: a document of roughly "mb" megabytes of JSON text.
const MAKE_DOC = `function makeDoc(mb, admin) {
  const sales = [];
  const doc = { products: [], sales, clients: [], settings: { storeName: 'Adega Teste' }, users: [admin] };
  for (let i = 0; i < 2000; i++) {
    doc.products.push({ id: 'p' + i, name: 'Cerveja Lata 350ml nº ' + i, price: 499 + i, cost: 300, stock: i % 50, barcode: String(7890000000000 + i), category: 'Cervejas' });
  }
  let size = JSON.stringify(doc).length;
  for (let i = 0; size < mb * 1e6; i++) {
    const sale = { id: 's' + i, at: 1765000000000 + i * 60000, total: 1598, user: 'u1', method: 'dinheiro',
      items: [{ productId: 'p' + (i % 2000), qty: 2, price: 799, name: 'Cerveja Lata 350ml' }, { productId: 'p' + ((i + 7) % 2000), qty: 1, price: 0, name: 'Gelo 5kg' }] };
    sales.push(sale);
    size += JSON.stringify(sale).length + 1;
  }
  return doc;
}`;

async function main() {
  const app = await startApp({ env: { PDV_BENCH: '1' } });
  await app.driver.manage().setTimeouts({ script: 600000 });
  try {
    const admin = await inPage(app.driver, `async () => {
      const u = await pdvHost.invoke('bootstrap_admin', { name: 'Dona', pin: '482613' });
      return { id: u.id, name: u.name, role: u.role };
    }`);
    if (admin.err) throw new Error(admin.err);
    const small = await inPage(app.driver, `async () => {
      const times = [];
      for (let i = 0; i < 200; i++) {
        const t = performance.now();
        await pdvHost.invoke('app_info');
        times.push(performance.now() - t);
      }
      times.sort((a, b) => a - b);
      return [times[100], times[190]];
    }`);
    console.log(`small call round trip: median ${small.ok[0].toFixed(2)} ms, p95 ${small.ok[1].toFixed(2)} ms`);
    for (const mb of [5, 50]) {
      const r = await inPage(app.driver, `async () => {
        ${MAKE_DOC}
        const doc = makeDoc(${mb}, ${JSON.stringify(admin.ok)});
        const best = { stringify: Infinity, first: 0, save: Infinity, transfer: Infinity, gap: 0, busy: 0, idle: 0, bytes: 0 };
        const stalled = (s) => { best.gap = Math.max(best.gap, s.gap); best.busy = Math.max(best.busy, s.busy); };
        let t = performance.now();
        await pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
        best.first = performance.now() - t;
        for (let run = 0; run < 3; run++) {
          doc.sales[run].total += 1;
          t = performance.now();
          const text = JSON.stringify(doc);
          best.stringify = Math.min(best.stringify, performance.now() - t);
          best.bytes = text.length;
          await pdvHost.invoke('bench_stall');
          t = performance.now();
          await pdvHost.invoke('save_db', { json: text });
          best.save = Math.min(best.save, performance.now() - t);
          stalled(await pdvHost.invoke('bench_stall'));
          t = performance.now();
          await pdvHost.invoke('bench_transfer', { json: text });
          best.transfer = Math.min(best.transfer, performance.now() - t);
          stalled(await pdvHost.invoke('bench_stall'));
        }
        // The same measure over as long a time with nothing sent: what the
        // machine's load alone makes of the gap.
        await new Promise((res) => setTimeout(res, best.save + best.transfer));
        best.idle = (await pdvHost.invoke('bench_stall')).gap;
        return best;
      }`);
      if (r.err) throw new Error(r.err);
      const b = r.ok;
      const goal = { 5: 3, 50: 4 }[mb];
      console.log(`${(b.bytes / 1e6).toFixed(1)} MB document: page JSON.stringify ${b.stringify.toFixed(1)} ms; ` +
        `first save (stores every row) ${b.first.toFixed(0)} ms; ` +
        `save of one changed sale, transfer + save_db: ${b.save.toFixed(1)} ms = ${(b.save / b.stringify).toFixed(2)}x (goal ${goal}x); ` +
        `transfer alone ${b.transfer.toFixed(1)} ms = ${(b.transfer / b.stringify).toFixed(2)}x; ` +
        `longest main-loop block ${b.busy.toFixed(1)} ms of processor time (goal 50 ms), ` +
        `${b.gap.toFixed(1)} ms between two ticks (${b.idle.toFixed(1)} ms with nothing sent)`);
    }
  } finally {
    await app.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
