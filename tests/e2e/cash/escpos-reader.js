// Reads captured ESC/POS bytes back into the commands a printer would act
// on and the runs of text between them. A control byte that is not part of
// a known command comes out as {cmd: 'control', byte}.
'use strict';

const ARG_COUNT = { 0x40: 0, 0x74: 1, 0x61: 1, 0x45: 1, 0x21: 1, 0x70: 3 };

function readEscpos(bytes) {
  const out = [];
  let text = [];
  const flush = () => {
    if (text.length) out.push({ text });
    text = [];
  };
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    if (b === 0x1b && bytes[i + 1] in ARG_COUNT) {
      flush();
      const n = ARG_COUNT[bytes[i + 1]];
      out.push({ cmd: 'ESC ' + String.fromCharCode(bytes[i + 1]), args: [...bytes.slice(i + 2, i + 2 + n)] });
      i += 1 + n;
    } else if (b === 0x1d && bytes[i + 1] === 0x56) {
      flush();
      out.push({ cmd: 'GS V', args: [bytes[i + 2]] });
      i += 2;
    } else if ((b < 0x20 && b !== 0x0a) || b === 0x7f) {
      flush();
      out.push({ cmd: 'control', byte: b });
    } else {
      text.push(b);
    }
  }
  flush();
  return out;
}

// The commands of "ops" as "ESC a 1"-style words.
function commandWords(ops) {
  return ops.filter((o) => o.cmd).map((o) => (o.cmd === 'control' ? `control ${o.byte}` : [o.cmd, ...o.args].join(' ')));
}

// The text runs of "ops" as lines of bytes (line feeds split them).
function textLines(ops) {
  const all = [].concat(...ops.filter((o) => o.text).map((o) => o.text));
  const lines = [[]];
  for (const b of all) {
    if (b === 0x0a) lines.push([]);
    else lines[lines.length - 1].push(b);
  }
  return lines.filter((l) => l.length);
}

module.exports = { readEscpos, commandWords, textLines };
