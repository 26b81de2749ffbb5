// Cash on delivery: what each courier still has to bring back, and the
// settlement that records what he brought.
/* global db, brl, saleCash, cashRefunded, byName */

// Cash that sale "sale" still owes through its courier, in centavos: the
// cash paid net of change, less the cash its returns handed back (goods
// refused at the door), for an unsettled cash-on-delivery sale.
function codOwed(sale) {
  const d = sale && sale.delivery;
  if (!d || !d.cod || d.settled || sale.canceled) return 0;
  return Math.max(0, saleCash(sale) - cashRefunded(db.sales, sale));
}

function codTotal(list) {
  return (list || []).reduce((t, s) => t + codOwed(s), 0);
}

function codPendingAll() {
  return codTotal(db.sales || []);
}

// The sales with cash owed, per courier name: [{name, todo, moving}] where
// "todo" are delivered (can be settled now) and "moving" still on the way.
function codByCourier() {
  const groups = new Map();
  for (const s of db.sales || []) {
    if (codOwed(s) <= 0) continue;
    const name = s.delivery.deliverer || 'Sem entregador';
    const g = groups.get(name) || { name, todo: [], moving: [] };
    (s.delivery.status === 'entregue' ? g.todo : g.moving).push(s);
    groups.set(name, g);
  }
  return [...groups.values()].sort(byName);
}

// The delivered sales of courier "name" that can be settled, oldest first.
function codToSettle(name) {
  const g = codByCourier().find((x) => x.name === name);
  return g ? g.todo.slice().sort((a, b) => (Number(a.at) || 0) - (Number(b.at) || 0)) : [];
}

// Records the settlement of "sales" with "got" centavos received, by
// operator "by" at "at": each sale keeps what it owed, the first one the
// difference. Returns {owed, got, diff}.
function settleDeliveries(sales, got, by, at) {
  const owed = codTotal(sales);
  const diff = got - owed;
  sales.forEach((s, i) => {
    const settled = { at, by, owed: codOwed(s) };
    if (i === 0 && diff !== 0) settled.diff = diff;
    s.delivery.settled = settled;
  });
  return { owed, got, diff };
}

// The audit entry of a settlement with courier "name" of "k" deliveries.
function settleAuditText(name, k, r) {
  return `Acerto com ${name}: ${k} entrega(s), a receber ${brl(r.owed)}, recebido ${brl(r.got)}` +
    (r.diff !== 0 ? ` (diferença ${brl(r.diff)})` : '');
}

// The line under the received amount: what is missing or left over.
function settleDiffText(owed, got) {
  if (got < owed) return `Faltam ${brl(owed - got)} no acerto.`;
  if (got > owed) return `Sobram ${brl(got - owed)}: confira.`;
  return '';
}
