// Promotions by category: checking and building a new one.
/* global uid */

// The problem with the typed promotion {category, pct (text), from, to,
// dateFrom, dateTo}, or "".
function categoryPromoProblem(v) {
  if (!v.category) return 'Escolha a categoria.';
  const pct = parseInt(String(v.pct ?? ''), 10);
  if (!(pct >= 1 && pct <= 99)) return 'Desconto: informe de 1 a 99%.';
  if (!v.from !== !v.to) return 'Informe o horário inicial e o final, ou deixe os dois vazios.';
  if (v.dateFrom && v.dateTo && v.dateTo < v.dateFrom) return 'A data final vem antes da inicial.';
  return '';
}

// The stored record of a checked promotion; "days" are weekday numbers.
function categoryPromoRecord(v, days) {
  return {
    id: uid(), category: v.category, pct: parseInt(String(v.pct), 10), active: true, days: [...days],
    from: v.from || '', to: v.to || '', dateFrom: v.dateFrom || '', dateTo: v.dateTo || '',
  };
}

// The category promotions of "settings" as they stand (read only).
function categoryPromosOf(settings) {
  return settings && Array.isArray(settings.categoryPromos) ? settings.categoryPromos : [];
}

// The settings list of category promotions, created empty when missing.
// Only a change calls it: merely looking must not alter the settings, which
// an operator may not save.
function categoryPromoList(settings) {
  if (!Array.isArray(settings.categoryPromos)) settings.categoryPromos = [];
  return settings.categoryPromos;
}
