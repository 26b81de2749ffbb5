// A small file system of a test's own, to be filled up to its last byte:
// the full disk under the data folder, as a shop meets it.
'use strict';
const { execFileSync, spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, inPage, namespaceOf } = require('./harness');
const { Key } = require('selenium-webdriver');
const { ADMIN_PIN, resizeWindow, seedAdmin, signIn, waitPage, payCart, click, By } = require('./frame-helpers');

const MOUNT = ['-t', 'tmpfs', '-o', 'size=3m,mode=0700', 'tmpfs'];

// Root mounts the small file system where everyone sees it.
function rootDisk(t, dir) {
  try {
    execFileSync('mount', [...MOUNT, dir], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    return { why: `no tmpfs could be mounted: ${e.message.split('\n')[0]}` };
  }
  t.after(() => {
    execFileSync('umount', ['-l', dir]);
    fs.rmdirSync(dir);
  });
  return { dir };
}

const IN_NAMESPACE = ['--user', '--map-root-user', '--mount', 'sh', '-c'];

// Anyone else mounts it in a user and mount namespace of the test's own,
// held open by a process that ends with the test (or with the test
// process). From outside the folder is reached through that process's
// /proc/PID/root; the harness starts the program inside the namespace.
function namespaceDisk(t, dir) {
  const probe = spawnSync('unshare', [...IN_NAMESPACE, 'mount "$@"', 'sh', ...MOUNT, dir], { encoding: 'utf8' });
  if (probe.error || probe.status !== 0) {
    const said = probe.error ? probe.error.message : probe.stderr.trim().split('\n')[0];
    return { why: `not root, and no tmpfs could be mounted in a user namespace (${said})` };
  }
  const holder = spawn('unshare', [...IN_NAMESPACE, 'mount "$@" && exec cat >/dev/null', 'sh', ...MOUNT, dir],
    { stdio: ['pipe', 'ignore', 'ignore'] });
  holder.unref();
  holder.stdin.unref();
  const seen = path.join('/proc', String(holder.pid), 'root', dir);
  const outside = fs.statSync(dir).dev;
  const nap = new Int32Array(new SharedArrayBuffer(4));
  for (let waited = 0; ; waited += 20) {
    let dev = outside;
    try {
      dev = fs.statSync(seen).dev;
    } catch {
      // The namespace is not there yet.
    }
    if (dev !== outside) break;
    if (waited > 10000) {
      holder.kill('SIGKILL');
      return { why: 'the tmpfs in a user namespace did not come up in 10 s' };
    }
    Atomics.wait(nap, 0, 0, 20);
  }
  t.after(() => {
    holder.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return { dir: seen };
}

// A small file system as the data home ({dir}); {why} where none can be
// mounted here.
function smallDisk(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-full-'));
  const disk = process.getuid() === 0 ? rootDisk(t, dir) : { why: 'not root' };
  const made = disk.dir ? disk : namespaceDisk(t, dir);
  if (!made.dir) {
    fs.rmdirSync(dir);
    return { why: disk.why === 'not root' ? made.why : `${disk.why}; ${made.why}` };
  }
  return made;
}

// Fills the file system of "dir" up to its last byte; returns the filler.
function fill(dir) {
  const filler = path.join(dir, 'enchimento');
  const fd = fs.openSync(filler, 'w');
  const chunk = Buffer.alloc(64 * 1024, 1);
  try {
    for (;;) fs.writeSync(fd, chunk);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  }
  for (let size = 4096; size >= 1; size = Math.floor(size / 2)) {
    try {
      for (;;) fs.writeSync(fd, chunk.subarray(0, size));
    } catch (e) {
      if (e.code !== 'ENOSPC') throw e;
    }
  }
  fs.closeSync(fd);
  return filler;
}

// The program may still be letting go of the file just after it says it
// exits: wait for the lock. A file on a disk of a namespace is read inside
// it (sqlite3 would follow /proc/PID/root out of it).
function sqlite(file, sql) {
  const ns = namespaceOf(file);
  const args = ['-cmd', '.timeout 5000', ns ? ns.path : file, sql];
  const [cmd, all] = ns ? ['nsenter', [...ns.enter, 'sqlite3', ...args]] : ['sqlite3', args];
  return execFileSync(cmd, all, { encoding: 'utf8' }).trim();
}

const BEER = { id: 'p1', name: 'Cerveja Lata', barcode: '7891234567895', price: 650, cost: 300, stock: 9 };

// The program on a small disk of its own, the administrator signed in, BEER
// in the catalogue and the register open; null (the test skipped) where no
// small disk can be mounted.
async function shopOnSmallDisk(t) {
  const disk = smallDisk(t);
  if (!disk.dir) {
    console.log(`# skipped: ${disk.why}`);
    t.skip(disk.why);
    return null;
  }
  const app = await startApp({ dataHome: disk.dir });
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  const seeded = await inPage(driver, `async () => {
    db.products.push(${JSON.stringify(BEER)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: 0 });
    db.settings.autoBackup = false;
    save();
    return flushSave();
  }`);
  if (!seeded.ok) throw new Error(`seeding: ${JSON.stringify(seeded)}`);
  return { app, driver, admin, dir: disk.dir, file: path.join(disk.dir, 'com.tarvo.pdv', 'pdv-tarvo.db') };
}

// Rings BEER up at the counter, with "discount" typed into the cart's
// field when given, and pays while the disk refuses the save: the receipt's
// "not stored" note is closed.
async function sellUnstored(driver, discount) {
  await inPage(driver, "async () => { go('pdv'); }");
  await waitPage(driver, "!!document.querySelector('#q')");
  const q = await driver.findElement(By.css('#q'));
  for (const ch of BEER.barcode) await q.sendKeys(ch);
  await q.sendKeys(Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
  if (discount) {
    const field = await driver.findElement(By.css('#pdv_discount'));
    await field.sendKeys(discount, Key.ENTER);
    await waitPage(driver, `cart.discountRaw === ${JSON.stringify(discount)}`);
  }
  await payCart(driver);
  await waitPage(driver, "!!document.querySelector('#modal [data-unstored]')");
  await click(driver, '#modal [data-close]');
}

module.exports = { smallDisk, fill, sqlite, shopOnSmallDisk, sellUnstored, BEER };
