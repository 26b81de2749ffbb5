// The order of names on every list: Brazilian Portuguese, as the shop reads it.

const NAME_COLLATOR = new Intl.Collator('pt-BR');

// Orders two records by their "name" (a missing name first).
function byName(a, b) {
  return NAME_COLLATOR.compare(String(a.name ?? ''), String(b.name ?? ''));
}
