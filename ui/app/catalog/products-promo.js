// The product's own promotion as typed in the form: its checks and the stored record.
/* global parseMoney, parseIntSafe */

function prodPromoTimesProblem(from, to) {
  if ((from === '') !== (to === '')) {
    return 'Informe o horário inicial e o final da promoção (ou deixe os dois vazios).';
  }
  if (from !== '' && from === to) return 'O horário inicial e o final da promoção não podem ser iguais.';
  return '';
}

function prodPromoAmountProblem(kind, take, pay, price, retail) {
  if (kind === 'bundle') {
    if (take < 2 || take > 99) return 'Informe quantas unidades o cliente leva (de 2 a 99).';
    if (pay < 1 || pay >= take) return 'O "pague" deve ser pelo menos 1 e menor que o "leve".';
    return '';
  }
  return price >= retail ? 'O preço promocional deve ser menor que o preço de varejo.' : '';
}

// The promotion typed in "r" {kind, active, price, take, pay, from, to,
// dateFrom, dateTo, days} for a product of retail price "retail":
// {promo} (null when the promotion has no content) or {error}.
function prodPromoFromForm(r, retail) {
  const kind = r.kind === 'bundle' ? 'bundle' : 'price';
  const take = parseIntSafe(r.take);
  const pay = parseIntSafe(r.pay);
  const price = parseMoney(r.price);
  const has = kind === 'bundle' ? take > 0 || pay > 0 : price > 0;
  if (!has) return { promo: null };
  const from = String(r.from ?? '').trim();
  const to = String(r.to ?? '').trim();
  const dateFrom = String(r.dateFrom ?? '').trim();
  const dateTo = String(r.dateTo ?? '').trim();
  const error = prodPromoAmountProblem(kind, take, pay, price, retail) || prodPromoTimesProblem(from, to)
    || (dateFrom && dateTo && dateFrom > dateTo ? 'A data final da promoção é anterior à inicial.' : '');
  if (error) return { error };
  const days = [...new Set((r.days || []).map(Number).filter((d) => Number.isInteger(d) && d >= 0 && d <= 6))]
    .sort((a, b) => a - b);
  const amount = kind === 'bundle' ? { take, pay } : { price };
  return { promo: { kind, active: r.active !== false, ...amount, days, from, to, dateFrom, dateTo } };
}

// Whether a stored promotion has content worth a badge: a bundle with
// "take" above 0, or a price above 0.
function prodPromoHasContent(pr) {
  if (!pr) return false;
  return pr.kind === 'bundle' ? Number(pr.take) > 0 : Number(pr.price) > 0;
}
