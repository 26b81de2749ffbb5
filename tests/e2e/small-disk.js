// A small file system of a test's own, to be filled up to its last byte:
// the full disk under the data folder, as a shop meets it.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, inPage } = require('./harness');
const { ADMIN_PIN, seedAdmin, signIn } = require('./frame-helpers');

// A small file system as the data home ({dir}); {why} where the test may
// not mount one.
function smallDisk(t) {
  if (process.getuid() !== 0) return { why: 'mounting a small file system needs root' };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-full-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=3m,mode=0700', 'tmpfs', dir]);
  } catch (e) {
    fs.rmdirSync(dir);
    return { why: `no tmpfs could be mounted: ${e.message.split('\n')[0]}` };
  }
  t.after(() => {
    execFileSync('umount', ['-l', dir]);
    fs.rmdirSync(dir);
  });
  return { dir };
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

// The program may still be letting go of the file just after it says it exits: wait for the lock.
const sqlite = (file, sql) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', file, sql], { encoding: 'utf8' }).trim();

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
  await driver.manage().window().setRect({ width: 1280, height: 800 }).catch(() => {});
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

module.exports = { smallDisk, fill, sqlite, shopOnSmallDisk, BEER };
