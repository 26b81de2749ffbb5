// The sale being rung up; it lives in memory, and a tab taken up again
// ("heldId") also in its held-sale record.

function emptyCart() {
  return {
    items: [], nick: '', table: 0, exchange: null, discountRaw: '', clientId: '',
    delivery: false, cep: '', address: '', district: '', feeRaw: '', zoneId: '', delivererId: '',
    dphone: '', service: null, cod: false, openedAt: 0, heldId: '',
  };
}

let cart = emptyCart();
