// Time to encode a Pix payment code and the largest text as QR codes, and
// to build the Pix payload itself.
'use strict';
const { loadTested } = require('../tests/ui/load.js');
const { cpfValid, cnpjValid } = require('../tests/ui/engines-stubs.js');

const ctx = loadTested(['ui/qr.js', 'ui/pix.js'], { cpfValid, cnpjValid });

function bench(label, fn) {
  for (let i = 0; i < 5; i++) fn();
  const runs = 200;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < runs; i++) fn();
  const ms = Number(process.hrtime.bigint() - t0) / 1e6 / runs;
  console.log(`${label}: ${ms.toFixed(3)} ms`);
}

const payload = ctx.pixPayload({ key: 'loja.exemplo@exemplo.com.br', name: 'Emporio Tarvo', city: 'Sao Paulo' }, 12345);
bench(`pixPayload (${payload.length} bytes)`, () => ctx.pixPayload({ key: '529.982.247-25', name: 'Bar', city: 'Rio' }, 4590));
bench(`qrEncode + qrSvg, Pix code (${payload.length} bytes, version ${ctx.qrEncode(payload).version})`,
  () => ctx.qrSvg(ctx.qrEncode(payload), 240));
bench('qrEncode, 412 bytes (version 15)', () => ctx.qrEncode('a'.repeat(412)));
