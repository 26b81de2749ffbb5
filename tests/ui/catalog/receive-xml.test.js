// An invoice's XML with a DOCTYPE or an entity declaration is refused before
// the web view's parser ever sees it, so no entity is expanded.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const XML = '<?xml version="1.0" encoding="UTF-8"?><nfeProc><NFe><infNFe Id="NFe1"><ide><mod>55</mod></ide>' +
  '<det><prod><xProd>CERVEJA</xProd></prod></det></infNFe></NFe></nfeProc>';

// receive-xml.js over a parser that records what it was handed and answers
// a document without the invoice element.
function loadXml() {
  const parsed = [];
  class DOMParser {
    parseFromString(text) {
      parsed.push(text);
      const none = { getElementsByTagNameNS: () => [] };
      return { documentElement: {}, ...none };
    }
  }
  const ctx = loadTested(['ui/app/catalog/receive-xml.js'], { DOMParser, nfeInvoiceFrom: (x) => x,
    stripControls: (s) => s });
  ctx.parsed = parsed;
  return ctx;
}

test('a DOCTYPE or an entity declaration is refused as not XML, unparsed', () => {
  const entity = '<!ENTITY x SYSTEM "file:///etc/passwd">';
  const cases = [
    ['internal entities', XML.replace('?>', `?><!DOCTYPE nfeProc [<!ENTITY e0 "ha"><!ENTITY e1 "&e0;&e0;">]>`)],
    ['an external entity', XML.replace('?>', `?><!DOCTYPE nfeProc [${entity}]>`)],
    ['a bare DOCTYPE', XML.replace('?>', '?><!DOCTYPE nfeProc>')],
    ['lower case', XML.replace('?>', '?><!doctype nfeProc>')],
    ['an entity declaration alone', XML.replace('<nfeProc>', `${entity}<nfeProc>`)],
  ];
  for (const [label, text] of cases) {
    const R = loadXml();
    assert.deepEqual({ ...R.parseNfe(text) }, { error: 'O arquivo não é um XML válido.' }, label);
    assert.deepEqual(R.parsed, [], `${label}: never handed to the parser`);
  }
  const R = loadXml();
  assert.deepEqual({ ...R.parseNfe(XML) }, { error: R.NFE_NOT_NFE }, 'without a DOCTYPE the parser reads it');
  assert.deepEqual(R.parsed, [XML]);
});
