// The sale being rung up; it lives only in memory, never in the document.

function emptyCart() {
  return {
    items: [], nick: '', table: 0, exchange: null, discountRaw: '', clientId: '',
    delivery: false, cep: '', address: '', district: '', feeRaw: '', zoneId: '', delivererId: '',
    dphone: '', service: null, cod: false, openedAt: 0,
  };
}

let cart = emptyCart();
