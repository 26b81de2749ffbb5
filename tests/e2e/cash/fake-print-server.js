// A loopback print scheduler that speaks just enough IPP for the host's
// printer list, queue state, raw jobs and job follow-up; "jobs" collects
// what each job received. refuse(op, status) makes it answer operation "op"
// with an IPP error "status" from then on, as a scheduler that refuses.
'use strict';
const http = require('http');

const OP = { createJob: 0x0005, sendDocument: 0x0006, cancelJob: 0x0008, getJobAttributes: 0x0009,
  getPrinterAttributes: 0x000b, getDefault: 0x4001, getPrinters: 0x4002 };
const JOB_COMPLETED = 9;

function attr(tag, name, value) {
  const n = Buffer.from(name);
  const v = Buffer.isBuffer(value) ? value : Buffer.from(String(value));
  const head = Buffer.alloc(3); head[0] = tag; head.writeUInt16BE(n.length, 1);
  const len = Buffer.alloc(2); len.writeUInt16BE(v.length);
  return Buffer.concat([head, n, len, v]);
}
function int32(n) { const b = Buffer.alloc(4); b.writeInt32BE(n); return b; }

// Splits a request into its operation, request id, attributes and data.
function parseIpp(buf) {
  const op = buf.readUInt16BE(2);
  const id = buf.readUInt32BE(4);
  const attrs = {};
  let i = 8;
  let last = '';
  while (i < buf.length) {
    const tag = buf[i++];
    if (tag === 0x03) break;
    if (tag < 0x10) continue;
    const nl = buf.readUInt16BE(i); i += 2;
    const name = buf.slice(i, i + nl).toString(); i += nl;
    const vl = buf.readUInt16BE(i); i += 2;
    const value = buf.slice(i, i + vl); i += vl;
    if (name) last = name;
    (attrs[last] = attrs[last] || []).push(value);
  }
  return { op, id, attrs, data: buf.slice(i) };
}

function printerGroup(name) {
  return Buffer.concat([Buffer.from([0x04]), attr(0x42, 'printer-name', name),
    attr(0x45, 'printer-uri-supported', `ipp://localhost/printers/${name}`),
    attr(0x23, 'printer-state', int32(3)), attr(0x21, 'printer-type', int32(0x800c))]);
}

function answer(server, jobs, r) {
  const refused = server.refusals.get(r.op);
  if (refused) return { status: refused, groups: [] };
  const uri = r.attrs['printer-uri'] ? r.attrs['printer-uri'][0].toString() : '';
  const target = decodeURIComponent(uri.replace(/^.*\/printers\//, ''));
  switch (r.op) {
    case OP.getPrinters: return { status: 0, groups: server.names.map(printerGroup) };
    case OP.getPrinterAttributes:
      return server.names.includes(target) ? { status: 0, groups: [printerGroup(target)] } : { status: 0x0406, groups: [] };
    case OP.createJob:
      return { status: 0, groups: [Buffer.concat([Buffer.from([0x02]), attr(0x21, 'job-id', int32(jobs.length + 1))])] };
    case OP.sendDocument:
      jobs.push({ printer: target, data: [...r.data] });
      return { status: 0, groups: [] };
    case OP.getJobAttributes:
      return { status: 0, groups: [Buffer.concat([Buffer.from([0x02]), attr(0x23, 'job-state', int32(JOB_COMPLETED))])] };
    case OP.cancelJob: return { status: 0, groups: [] };
    case OP.getDefault: return { status: 0x0406, groups: [] };
    default: return { status: 0x0501, groups: [] };
  }
}

async function fakePrintServer(names) {
  const jobs = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const r = parseIpp(Buffer.concat(chunks));
      const { status, groups } = answer(server, jobs, r);
      const head = Buffer.alloc(8); head[0] = 2; head[1] = 0; head.writeUInt16BE(status, 2); head.writeUInt32BE(r.id, 4);
      const ops = Buffer.concat([Buffer.from([0x01]), attr(0x47, 'attributes-charset', 'utf-8'),
        attr(0x48, 'attributes-natural-language', 'en')]);
      const body = Buffer.concat([head, ops, ...groups, Buffer.from([0x03])]);
      res.writeHead(200, { 'Content-Type': 'application/ipp', 'Content-Length': body.length });
      res.end(body);
    });
  });
  server.names = names;
  server.refusals = new Map();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    server: `127.0.0.1:${server.address().port}`, jobs,
    setNames: (n) => { server.names = n; },
    refuse: (op, status) => { server.refusals.set(op, status); },
    accept: () => { server.refusals.clear(); },
    close: () => server.close(),
  };
}

module.exports = { fakePrintServer, OP };
