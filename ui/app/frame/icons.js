// Inline drawings for the screen keys and a few named actions (24-unit box).

const ICON_PATHS = {
  dash: 'M12 3 2 12h3v9h6v-6h2v6h6v-9h3z',
  pdv: 'M3 3h3l2.4 11h10.2L21 6H7.2L6.6 3.5M9 18a2 2 0 1 0 0 4 2 2 0 0 0 0-4zm9 0a2 2 0 1 0 0 4 2 2 0 0 0 0-4z',
  products: 'M12 2 3 6.5v11L12 22l9-4.5v-11zm0 2.2 6.4 3.2L12 10.6 5.6 7.4zM5 9.1l6 3v7.6l-6-3zm8 10.6v-7.6l6-3v7.6z',
  stock: 'M3 4h18v2H3zm1 2h2v5H4zm14 0h2v5h-2zM3 11h18v2H3zm1 2h2v7H4zm14 0h2v7h-2zM8 7h3v4H8zm5 7h4v6h-4zM3 20h18v2H3z',
  clients: 'M8 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm8 0a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM1 20c0-3.9 3.1-6 7-6s7 2.1 7 6zm15.5 0c0-2-.7-3.7-2-5 .5-.1 1-.1 1.5-.1 3.3 0 6 1.7 6 5.1z',
  deliveries: 'M2 5h12v10H2zm12 4h4l3 3.5V15h-7zM6 19a2 2 0 1 0 0-4 2 2 0 0 0 0 4zm11 0a2 2 0 1 0 0-4 2 2 0 0 0 0 4z',
  tables: 'M2 11h20v2h-2v8h-2v-8H6v8H4v-8H2zm13-9h2v2l1 2v5h-4V6l1-2z',
  suppliers: 'M3 3h18l1 5a3 3 0 0 1-5 2 3 3 0 0 1-5 0 3 3 0 0 1-5 0 3 3 0 0 1-5-2zm1 9h16v9H4zm5 3v6h6v-6z',
  pagar: 'M3 20h18v2H3zM12 2l-5 5h3v8h4V7h3z',
  financeiro: 'M3 6h15a3 3 0 0 1 3 3v9a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2zm0 0 13-3v3M15 11h6v4h-6z',
  cash: 'M2 9h20v11H2zm3 3v2h14v-2zM6 3h12l2 4H4zm5 13h2v2h-2z',
  reports: 'M3 21V3h2v16h16v2zm4-4v-6h3v6zm5 0V6h3v11zm5 0v-8h3v8z',
  users: 'M12 12a5 5 0 1 0 0-10 5 5 0 0 0 0 10zm-9 10c0-4.4 4-7 9-7s9 2.6 9 7z',
  settings: 'M4 3h2v6H4zm0 9h2v9H4zM2 9h6v3H2zm9-6h2v11h-2zm0 14h2v4h-2zm-2-3h6v3H9zm9-11h2v3h-2zm0 6h2v12h-2zm-2-3h6v3h-6z',
  close: 'M5.6 4.2 12 10.6l6.4-6.4 1.4 1.4-6.4 6.4 6.4 6.4-1.4 1.4-6.4-6.4-6.4 6.4-1.4-1.4 6.4-6.4-6.4-6.4z',
  help: 'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm0 2a8 8 0 1 1 0 16 8 8 0 0 1 0-16zm0 3c-2 0-3.5 1.3-3.5 3.2h2c0-.8.6-1.3 1.5-1.3s1.5.5 1.5 1.2c0 1.4-3 1.5-3 4.4h2c0-1.9 3-2.1 3-4.5C15.5 8.3 14 7 12 7zm-1 9.5h2v2h-2z',
  logout: 'M3 3h10v4h-2V5H5v14h6v-2h2v4H3zm13 4 5 5-5 5v-3.5H9v-3h7z',
};

// Markup of each icon by name; the magnifier is stroked, the rest filled.
const ICONS = Object.fromEntries(Object.entries(ICON_PATHS).map(([k, d]) =>
  [k, `<svg viewBox="0 0 24 24" aria-hidden="true" fill="currentColor"><path d="${d}"/></svg>`]));
ICONS.search = '<svg viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2.4">' +
  '<circle cx="10" cy="10" r="6.5"/><path d="m15 15 6 6"/></svg>';
