// Runs a benchmark file again inside a virtual display and a private
// session bus of its own, so the program's window needs no screen.
'use strict';
const { spawnSync } = require('child_process');

// In the outer run: runs "file" in the display and exits with its status.
// In the inner run: returns at once.
function inVirtualDisplay(file) {
  if (process.env.PDV_BENCH_INNER) return;
  const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1920x1080x24 -noreset', process.execPath, file],
    { stdio: ['ignore', 'inherit', 'pipe'], env: { ...process.env, PDV_BENCH_INNER: '1' } });
  if (r.status !== 0) process.stderr.write(r.stderr);
  process.exit(r.status === null ? 1 : r.status);
}

module.exports = { inVirtualDisplay };
