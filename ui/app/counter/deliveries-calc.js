// Deliveries: zones and couriers, the address and extras of a new delivery,
// status steps, the lists of the deliveries screen and the customer notice.
/* global db, cart, norm, brl, findClient, bizDayStart, byName */

// The next step of each status: where it goes and the button that takes it there.
const NEXT_STATUS = {
  pendente: { to: 'em rota', label: 'Saiu p/ entrega' },
  'em rota': { to: 'entregue', label: 'Marcar entregue' },
};

// The shop's delivery zones and couriers; empty lists when absent.
function zones() {
  return Array.isArray(db.deliveryZones) ? db.deliveryZones : [];
}

function deliverers() {
  return Array.isArray(db.deliverers) ? db.deliverers : [];
}

// The words of "text" for matching: runs of a-z and 0-9 once folded.
function matchWords(text) {
  return norm(text).match(/[a-z0-9]+/g) || [];
}

function allIn(words, pool) {
  const set = new Set(pool);
  return words.length > 0 && words.every((w) => set.has(w));
}

// The zone that district "district" falls in, or null: same folded name,
// every word of the zone's name in the district, or every word of the
// district in the zone's name.
function zoneForDistrict(district) {
  const d = matchWords(district);
  if (d.length === 0) return null;
  const folded = norm(district).trim();
  return zones().find((z) => {
    const n = matchWords(z.name);
    return (n.length > 0 && norm(z.name).trim() === folded) || allIn(n, d) || allIn(d, n);
  }) || null;
}

// "address" trimmed, with " - district" when the district's words are not
// all in it already.
function addressWithDistrict(address, district) {
  const a = String(address ?? '').trim();
  const d = String(district ?? '').trim();
  if (!d || allIn(matchWords(d), matchWords(a))) return a;
  return a ? `${a} - ${d}` : d;
}

// The zone of delivery "d" as receipts and slips show it beside the
// address: empty when the address already holds its words (the district
// appended to the address is usually the zone's name).
function deliveryZoneShown(d) {
  const zone = String((d && d.zone) ?? '').trim();
  return zone && !allIn(matchWords(zone), matchWords(d.address)) ? zone : '';
}

function deliveryAddress() {
  return addressWithDistrict(cart.address, cart.district);
}

// The optional fields of the cart's delivery, each only when it has a value.
function deliveryExtras() {
  const out = {};
  const z = cart.zoneId ? zones().find((x) => x.id === cart.zoneId) : null;
  if (z) Object.assign(out, { zoneId: z.id, zone: z.name });
  const c = cart.delivererId ? deliverers().find((x) => x.id === cart.delivererId) : null;
  if (c) Object.assign(out, { delivererId: c.id, deliverer: c.name });
  const phone = String(cart.dphone ?? '').trim();
  if (phone) out.phone = phone;
  if (cart.cod) out.cod = true;
  return out;
}

// The sales on the deliveries screen, newest first; "all" false leaves out
// the delivered ones.
function deliverySales(all) {
  return (db.sales || [])
    .filter((s) => s && s.delivery && !s.canceled && (all || s.delivery.status !== 'entregue'))
    .sort((a, b) => (Number(b.at) || 0) - (Number(a.at) || 0));
}

// Deliveries of the business day starting at "dayStart" (bizDayStart) per
// courier name: [{name, count, fees}].
function todayByCourier(dayStart) {
  const groups = new Map();
  for (const s of deliverySales(true)) {
    if (bizDayStart(Number(s.at) || 0) !== dayStart) continue;
    const name = s.delivery.deliverer || 'Sem entregador';
    const g = groups.get(name) || { name, count: 0, fees: 0 };
    g.count += 1;
    g.fees += Number(s.fee) || 0;
    groups.set(name, g);
  }
  return [...groups.values()].sort(byName);
}

// Moves delivery "d" one step on; false when it has no next step.
function advanceDelivery(d) {
  const next = NEXT_STATUS[d.status];
  if (!next) return false;
  d.status = next.to;
  return true;
}

// Gives delivery "d" courier "id" with its name copied; an unknown or empty
// id removes the courier.
function setDeliveryCourier(d, id) {
  const c = deliverers().find((x) => x.id === id);
  if (c) {
    d.delivererId = c.id;
    d.deliverer = c.name;
  } else {
    delete d.delivererId;
    delete d.deliverer;
  }
}

// The phone to notify the customer of "sale" on: the delivery's, else the client's.
function deliveryPhone(sale) {
  const own = String((sale.delivery && sale.delivery.phone) || '').trim();
  if (own) return own;
  const c = sale.clientId ? findClient(sale.clientId) : null;
  return c ? String(c.phone ?? '').trim() : '';
}

// The notice for the customer of "sale", after its delivery's status.
function deliveryMessage(sale) {
  const c = sale.clientId ? findClient(sale.clientId) : null;
  const first = c ? String(c.name ?? '').trim().split(/\s+/)[0] : '';
  const hi = first ? `Olá, ${first}!` : 'Olá!';
  const store = (db.settings && db.settings.storeName) || '';
  const d = sale.delivery || {};
  const total = brl(sale.total);
  if (d.status === 'entregue') {
    return `${hi} Seu pedido #${sale.number} da ${store} foi entregue. Obrigado e bom proveito!`;
  }
  if (d.status === 'em rota') {
    const who = d.deliverer ? ` com ${d.deliverer}` : '';
    return `${hi} Seu pedido #${sale.number} da ${store} saiu para entrega${who}. Total: ${total}. Já já chega aí!`;
  }
  return `${hi} Recebemos seu pedido #${sale.number} na ${store} e já estamos separando. Total: ${total}.`;
}
