// Postal-code fields: the mask, the host's look-up and the typing behaviour.
/* global invoke, errText, digitsOf, scanPacer, lastKeyAt, readUnderWay, readEndWait */

// Digits of the last look-up of each field, so the same code is not asked twice.
const cepAsked = new WeakMap();

// At most 8 digits, written "ddddd-ddd" once there are more than 5.
function maskCep(text) {
  const d = digitsOf(text).slice(0, 8);
  return d.length > 5 ? `${d.slice(0, 5)}-${d.slice(5)}` : d;
}

// Promise of {street, district, city, uf}; rejects with the host's text.
function cepLookup(cep) {
  if (!invoke) return Promise.reject('A busca de CEP só funciona no programa instalado. Digite o endereço.');
  return invoke('cep_lookup', { cep: String(cep ?? '') });
}

// Per field, the pacer of its keys (scanPacer) and the look-up waiting for
// them to pause: {pacer, waiting}.
const cepPaces = new WeakMap();

// Resolves true once the keys typed into "field" pause, at once after a
// person's key; false when a later change of the field took its place. A
// barcode read into the field is over by the pause, and the field has its
// text back: the code's first 8 digits are never looked up, and no answer
// fills an address or moves the focus in the middle of the read.
function cepKeysPause(field) {
  let p = cepPaces.get(field);
  if (!p) {
    p = { waiting: null };
    p.pacer = scanPacer(() => {
      const w = p.waiting;
      p.waiting = null;
      if (w) w(true);
    });
    cepPaces.set(field, p);
  }
  if (p.waiting) p.waiting(false);
  const paused = new Promise((resolve) => {
    p.waiting = resolve;
  });
  p.pacer.key(lastKeyAt(), true, digitsOf(field.value).length <= 1);
  return paused;
}

// Resolves once no barcode read is under way: a page that a busy PC held
// up can see the keys pause before the rest of a read has come in.
function cepReadOver() {
  return new Promise((resolve) => {
    readEndWait(resolve, readUnderWay, 50);
  });
}

// Takes the code the field shows now as already looked up (a stored address).
function cepRemember(field) {
  const d = digitsOf(field.value);
  if (d.length === 8) cepAsked.set(field, d);
}

function cepSay(field, hint, text, isError) {
  if (hint) {
    hint.textContent = text;
    hint.classList.toggle('err', !!isError);
  }
  field.classList.toggle('bad', !!isError);
}

// The asker of a look-up as it stands now: {field, hint}, or null once it is
// gone. By default the field itself, while it is on the page.
function cepAsker(field, hint) {
  return () => (field.isConnected ? { field, hint } : null);
}

// Runs on every change of "field": masks it and, at 8 digits not asked
// before, looks the code up. The answer goes to onFound(result, say) only
// while the asker ("live"(), see cepAsker) still holds those digits;
// say(text, isError) writes its hint.
async function cepAuto(field, hint, onFound, live = cepAsker(field, hint)) {
  field.value = maskCep(field.value);
  const paused = cepKeysPause(field);
  const digits = digitsOf(field.value);
  if (digits.length < 8) {
    cepAsked.delete(field);
    return cepSay(field, hint, '', false);
  }
  if (cepAsked.get(field) === digits) return;
  if (!(await paused)) return;
  await cepReadOver();
  if (digitsOf(field.value) !== digits || cepAsked.get(field) === digits) return;
  cepAsked.set(field, digits);
  cepSay(field, hint, 'Buscando o CEP…', false);
  let result;
  let failure;
  let failed = false;
  try {
    result = await cepLookup(digits);
  } catch (e) {
    failure = e;
    failed = true;
  }
  const now = live();
  const still = now && digitsOf(now.field.value) === digits;
  if (failed) {
    if (cepAsked.get(field) === digits) cepAsked.delete(field);
    if (still) {
      cepAsked.delete(now.field);
      cepSay(now.field, now.hint, errText(failure), true);
    }
    return;
  }
  if (!still) return;
  const say = (text, isError) => cepSay(now.field, now.hint, text, isError);
  say('', false);
  onFound(result, say);
}
