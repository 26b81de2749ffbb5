// The refusal dialog's word on the changes made after the refused one: said
// stored only once the host has stored them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFrame } = require('../frame-env.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = ['ui/app/frame/save-alerts.js'];
// Names on paths these tests never take.
const UNREACHED = ['saveDirty', 'lastSaveOutcome', 'persistNow', 'HOST'];

// One paragraph of the dialog, as the page would hold it.
function paragraph(cls) {
  const classes = new Set([cls]);
  return {
    textContent: 'Gravando as demais alterações…', dataset: {},
    classList: { remove: (c) => classes.delete(c), has: (c) => classes.has(c) },
  };
}

function page() {
  const rest = paragraph('muted');
  const place = paragraph('hidden');
  let open = true;
  const modal = { querySelector: () => null };
  const ctx = loadFrame(FILES, {
    unreached: UNREACHED,
    globals: {
      document: {
        querySelector: (sel) => {
          if (!open) return null;
          if (sel === '#modal [data-refusal-rest]') return rest;
          if (sel === '#modal [data-refusal-place]') return place;
          return null;
        },
      },
      openModal: () => modal,
      closeModal: () => { open = false; },
      toast: (m, err) => ctx.toasts.push([m, !!err]),
      unsavedCount: () => ctx.pending,
      finishHeldSignOut: () => {},
      storeHeld: async () => true,
    },
  });
  ctx.toasts = [];
  ctx.pending = 0;
  ctx.run('var saveDirty = false; var lastSaveOutcome = "refused";');
  ctx.rest = rest;
  ctx.place = place;
  ctx.close = () => { open = false; };
  return ctx;
}

test('the rest is said stored only once no change waits for the host', () => {
  const ctx = page();
  ctx.showSaveRefusal('Sem permissão para alterar produtos.');
  ctx.pending = 2;
  ctx.saveSettled();
  assert.equal(ctx.rest.textContent, 'Gravando as demais alterações…', 'later changes still on their way');
  ctx.run('lastSaveOutcome = "failed"');
  ctx.saveSettled();
  assert.match(ctx.rest.textContent, /ainda não foram gravadas: o sistema tenta de novo/);
  ctx.pending = 0;
  ctx.run('lastSaveOutcome = "stored"');
  ctx.saveSettled();
  assert.equal(ctx.rest.textContent, 'O restante continua gravado normalmente.');
  // Said once: a later failure does not take it back.
  ctx.pending = 1;
  ctx.run('lastSaveOutcome = "failed"');
  ctx.saveSettled();
  assert.equal(ctx.rest.textContent, 'O restante continua gravado normalmente.');
});

test('where a refused sale went is said in the dialog, or in a toast once it is closed', () => {
  const ctx = page();
  ctx.showSaveRefusal('Desconto acima do limite do seu perfil (5%).');
  assert.equal(ctx.place.classList.has('hidden'), true, 'nothing to say before the cart is settled');
  ctx.noteRefusalPlace('A venda voltou para o carrinho para ser corrigida.');
  assert.equal(ctx.place.textContent, 'A venda voltou para o carrinho para ser corrigida.');
  assert.equal(ctx.place.classList.has('hidden'), false);
  ctx.close();
  ctx.noteRefusalPlace('A venda recusada foi guardada como a comanda "Venda recusada".');
  assert.deepEqual(ctx.toasts, [['A venda recusada foi guardada como a comanda "Venda recusada".', true]]);
});
