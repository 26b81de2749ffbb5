// A supplier's order from the purchase suggestions: as chat text, as thermal-printer text and as CSV rows.
/* global db, fmtDate, posRow, csvReais, productCost, restockToBuy, restockLineCost, ESC_INIT, ESC_CENTER,
   ESC_BIG, ESC_NORMAL, ESC_LEFT, ESC_CUT, POS_SEP, stripControls */

function restockStoreName() {
  return String((db.settings && db.settings.storeName) || '');
}

// "24 un (2 cx de 12)" when the quantity is whole boxes, else "25 un".
function restockQtyText(l) {
  const boxes = l.box > 1 && l.qty % l.box === 0 ? ` (${l.qty / l.box} cx de ${l.box})` : '';
  return `${l.qty} un${boxes}`;
}

// The order of group "g" as plain text, over its lines with a quantity.
function restockOrderText(g, now = Date.now()) {
  const lines = restockToBuy(g.lines);
  const head = 'Pedido' + (g.supplier ? ` para ${g.supplier.name}` : '') + ` — ${restockStoreName()}`;
  const rows = lines.map((l) => `• ${restockQtyText(l)} — ${l.product.name}`);
  return `${head}\n${fmtDate(now)}\n\n${rows.join('\n')}\n\nTotal: ${lines.length} item(ns)`;
}

// The order of group "g" for the thermal printer.
function restockEscpos(g, now = Date.now()) {
  const lines = restockToBuy(g.lines);
  return ESC_INIT + ESC_CENTER + ESC_BIG + 'PEDIDO\n' + ESC_NORMAL +
    `${g.supplier ? stripControls(g.supplier.name) : 'Sem fornecedor'}\n${fmtDate(now)}\n` + ESC_LEFT + POS_SEP +
    lines.map((l) => posRow(l.product.name, `${l.qty} un`)).join('') + POS_SEP +
    `${lines.length} item(ns)\n\n\n\n` + ESC_CUT;
}

const RESTOCK_CSV_HEAD = ['Fornecedor', 'Produto', 'Codigo', 'Estoque', 'Minimo', 'MediaDia', 'Motivo', 'Comprar',
  'CustoUnit', 'CustoTotal'];

// The rows of the CSV export (header first), over the lines with a
// quantity, in group order.
function restockCsvRows(groups) {
  const rows = [RESTOCK_CSV_HEAD];
  for (const g of groups) {
    for (const l of restockToBuy(g.lines)) {
      rows.push([g.supplier ? g.supplier.name : '', l.product.name, l.product.barcode || '', l.stock, l.min,
        l.perDay.toFixed(2), l.reason, l.qty, csvReais(productCost(l.product)), csvReais(restockLineCost(l))]);
    }
  }
  return rows;
}
