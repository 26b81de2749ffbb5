// The sample catalogue offered while there are no products yet.
/* global uid, isoDay */

// name, barcode, category, cost, price, wholesale price, wholesale from,
// units per box, stock, minimum stock (money in centavos).
const PROD_DEMO = [
  ['Cerveja Lata 350ml', '7891000000011', 'Cerveja', 270, 450, 380, 12, 12, 96, 24],
  ['Cerveja Long Neck 355ml', '7891000000028', 'Cerveja', 340, 650, 520, 6, 24, 48, 12],
  ['Vodka 1L', '7891000000035', 'Destilado', 2200, 3490, 3100, 6, 6, 18, 6],
  ['Whisky 8 anos 1L', '7891000000042', 'Destilado', 6500, 8990, 8200, 3, 6, 9, 3],
  ['Vinho Tinto Seco 750ml', '7891000000059', 'Vinho', 2400, 3990, 3500, 6, 6, 20, 6],
  ['Refrigerante 2L', '7891000000066', 'Bebida', 600, 999, 850, 6, 6, 30, 6],
  ['Gelo 5kg', '7891000000073', 'Outros', 400, 1000, 0, 0, 1, 25, 5],
  ['Energético 250ml', '7891000000080', 'Bebida', 450, 899, 750, 12, 24, 40, 12],
];

// The sample products as new records; the first beer gets a lot expiring
// 20 days after "now" and the first wine one expired 3 days before, so the
// expiry screens have something to show.
function prodDemoList(now) {
  const list = PROD_DEMO.map(([name, barcode, category, cost, price, wholesalePrice, wholesaleMin,
    packSize, stock, minStock]) => ({
    id: uid(), name, barcode, category, brand: '', cost, price, wholesalePrice, wholesaleMin, packSize,
    stock, minStock, lot: '', expiry: '', isKit: false, kit: [], promo: null, dose: null,
  }));
  const d = new Date(now);
  const dayFrom = (n) => isoDay(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
  const beer = list.find((p) => p.category === 'Cerveja');
  beer.lot = 'L2026A';
  beer.expiry = dayFrom(20);
  const wine = list.find((p) => p.category === 'Vinho');
  wine.lot = 'VX90';
  wine.expiry = dayFrom(-3);
  return list;
}
