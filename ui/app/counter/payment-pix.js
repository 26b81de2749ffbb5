// The payment dialog's Pix panel: the payment code, its QR code and the copy button.
/* global db, esc, brl, toast, pixPayload, qrEncode, qrSvg, setCustomerPay, copyText */

const PIX_QR_PX = 200;

function shopPixKey() {
  return String((db.settings && db.settings.pixKey) ?? '').trim();
}

// The receiver of the shop's Pix code; the store name stands in for a
// missing Pix name.
function shopPixConfig() {
  const s = db.settings || {};
  const name = String(s.pixName ?? '').trim() || String(s.storeName ?? '');
  return { key: shopPixKey(), name, city: String(s.pixCity ?? '') };
}

// The panel's markup for "pending" centavos. The customer window's Pix is
// cleared first and set again only when a code is shown.
function pixPanelHtml(pending) {
  setCustomerPay(null);
  if (!shopPixKey()) return '<p class="muted">Para mostrar o QR Code, cadastre a chave Pix em Ajustes.</p>';
  if (pending <= 0) return '<p class="muted">Digite o valor para gerar o QR Code.</p>';
  let code;
  let svg;
  try {
    code = pixPayload(shopPixConfig(), pending);
    svg = qrSvg(qrEncode(code), PIX_QR_PX);
  } catch (e) {
    return `<p class="bad">${esc(e && e.message ? e.message : String(e))}</p>`;
  }
  setCustomerPay({ code, amount: pending });
  return `<div class="pay-qr">${svg}</div><div class="pay-pix-side">` +
    `<p class="pay-pix-amt"><b>${esc(`${brl(pending)} via Pix`)}</b></p>` +
    '<p class="muted">Peça para o cliente ler o QR Code. Só conclua a venda depois de ver o pagamento ' +
    'no app do banco.</p>' +
    `<label>Pix copia e cola<input id="pay_pix_code" readonly value="${esc(code)}"></label>` +
    '<button type="button" class="btn small" data-action="payCopyPix">Copiar código</button></div>';
}

// Copies the code shown in the panel to the clipboard; when that fails the
// code is left selected for Ctrl+C.
async function copyPixCode(field) {
  if (!field) return;
  if (await copyText(field.value)) {
    toast('Código Pix copiado.');
    return;
  }
  field.select();
  toast('Não foi possível copiar. Selecione o código e copie com Ctrl+C.', true);
}
