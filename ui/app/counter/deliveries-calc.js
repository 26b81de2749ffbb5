// Deliveries: zones and couriers, the address and extras of a new delivery,
// status steps, the lists of the deliveries screen and the customer notice.
/* global norm, brl, findClient, bizDayStart, byName */

// The next step of each status: where it goes and the button that takes it there.
const NEXT_STATUS = {
  pendente: { to: 'em rota', label: 'Saiu p/ entrega' },
  'em rota': { to: 'entregue', label: 'Marcar entregue' },
};

// The delivery zones and couriers of document "doc"; empty lists when absent.
function zones(doc) {
  return Array.isArray(doc.deliveryZones) ? doc.deliveryZones : [];
}

function deliverers(doc) {
  return Array.isArray(doc.deliverers) ? doc.deliverers : [];
}

// The words of "text" for matching: runs of a-z and 0-9 once folded.
function matchWords(text) {
  return norm(text).match(/[a-z0-9]+/g) || [];
}

function allIn(words, pool) {
  const set = new Set(pool);
  return words.length > 0 && words.every((w) => set.has(w));
}

// The zone of document "doc" that district "district" falls in, or null:
// same folded name, every word of the zone's name in the district, or every
// word of the district in the zone's name.
function zoneForDistrict(doc, district) {
  const d = matchWords(district);
  if (d.length === 0) return null;
  const folded = norm(district).trim();
  return zones(doc).find((z) => {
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

// The delivery address of cart "c".
function deliveryAddress(c) {
  return addressWithDistrict(c.address, c.district);
}

// The optional fields of the delivery of cart "c", each only when it has a
// value, with the zone's and courier's names from document "doc".
function deliveryExtras(doc, c) {
  const out = {};
  const z = c.zoneId ? zones(doc).find((x) => x.id === c.zoneId) : null;
  if (z) Object.assign(out, { zoneId: z.id, zone: z.name });
  const who = c.delivererId ? deliverers(doc).find((x) => x.id === c.delivererId) : null;
  if (who) Object.assign(out, { delivererId: who.id, deliverer: who.name });
  const phone = String(c.dphone ?? '').trim();
  if (phone) out.phone = phone;
  if (c.cod) out.cod = true;
  return out;
}

// The sales of "sales" on the deliveries screen, newest first; "all" false
// leaves out the delivered ones.
function deliverySales(sales, all) {
  return (sales || [])
    .filter((s) => s && s.delivery && !s.canceled && (all || s.delivery.status !== 'entregue'))
    .sort((a, b) => (Number(b.at) || 0) - (Number(a.at) || 0));
}

// Deliveries among "sales" of the business day starting at "dayStart"
// (bizDayStart) per courier name: [{name, count, fees}].
function todayByCourier(sales, dayStart) {
  const groups = new Map();
  for (const s of deliverySales(sales, true)) {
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

// Gives delivery "d" courier "id" of document "doc" with its name copied; an
// unknown or empty id removes the courier.
function setDeliveryCourier(doc, d, id) {
  const c = deliverers(doc).find((x) => x.id === id);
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

// The notice for the customer of "sale", after its delivery's status, in
// the name of the shop of "settings".
function deliveryMessage(sale, settings) {
  const c = sale.clientId ? findClient(sale.clientId) : null;
  const first = c ? String(c.name ?? '').trim().split(/\s+/)[0] : '';
  const hi = first ? `Olá, ${first}!` : 'Olá!';
  const store = (settings && settings.storeName) || '';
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
